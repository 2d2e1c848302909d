// The statement loop: the lines of a method one after another from line 1, each dispatched on its
// first token. A line that leaves an error code goes to the process's error-handler method when
// one is enabled, and the method goes on with the next line; otherwise the method stops and its
// caller sees the code.
#include <vector>

#include "VDBLanguageContext.h"
#include "VZqTokens.h"
#include "calculLink.h"
#include "cctLink.h"
#include "nuxo/VStorageLocker.h"

cctLink::cctLink(VDBLanguageContext* inContext, calcblock* inBlock, const VZqTokens* inLines, int32_t inMethodId)
    : context(inContext),
      lines(inLines),
      lineCount(inLines == nullptr ? 0 : inLines->GetLineCount()),
      tokenVersion(inLines == nullptr ? kFormulaVersionUnicode : inLines->GetVersion()),
      tableNo(inBlock->tableNo),
      tableProxy(inBlock->tableProxy),
      block(inBlock),
      formEvent(inBlock->formEvent),
      params(inBlock->params),
      paramCount(inBlock->paramCount),
      methodId(inMethodId) {
    value.kind = typkind_undefined;
}

namespace {

// The state of one run of the loop besides the frame.
struct LoopState {
    std::vector<bouclerec> stack;
    int16_t depth = 0;
    champvar** entryParams = nullptr;
};

void AbortCheck(cctLink& frame) {
    VDBLanguageContext* context = frame.context;
    if (context->IsAborting()) {
        context->SetError(-1000);
    } else if (frame.block != nullptr && frame.block->editRequested != 0) {
        frame.block->editRequested = 0;
        context->SetError(2001);
    }
}

void RunStatement(cctLink& frame) {
    frame.value.kind = typkind_undefined;
    calculLink link(&frame, frame.lineTokens);
    link.Execute(nullptr);
    AbortCheck(frame);
    ++frame.line;
    DisposeCV(&frame.value);
    frame.value.kind = typkind_undefined;
}

// Lines of blocks, declarations and embedded SQL have handlers of their own, which this loop does
// not hold yet: such a line is refused as unimplemented.
void RunUnhandledLine(cctLink& frame) {
    calculLink link(&frame, frame.lineTokens);
    link.NextToken();
    RaiseSyntaxError(link, 33);
}

void HandOffError(cctLink& frame, int32_t lineRun) {
    VDBLanguageContext* context = frame.context;
    if (context->IsOnErrorCallbackEnabled() && !context->IsAborting()) {
        int32_t next = frame.line;
        frame.line = lineRun;
        context->ExecuteOnErrorCallback(context->GetError());
        context->SetError(0);
        frame.line = next;
    }
    AbortCheck(frame);
}

void UnwindStack(LoopState& state) {
    for (int32_t i = state.depth - 1; i >= 0; --i) {
        bouclerec& record = state.stack[size_t(i)];
        record.iterated = nuxo::VJSONValue();
        DisposeFormula(record.condition);
        delete record.lock;
        record.lock = nullptr;
    }
    state.depth = 0;
    state.stack.clear();
}

// A #DECLARE line replaced the parameter array by a copy: the caller's array comes back, and the
// declared result reaches the caller's result slot.
void RestoreParameters(cctLink& frame, LoopState& state) {
    if (frame.params == state.entryParams) return;
    champvar** copy = frame.params;
    frame.params = state.entryParams;
    if (copy != nullptr && state.entryParams != nullptr && copy[0] != nullptr && state.entryParams[0] != nullptr &&
        copy[0] != state.entryParams[0]) {
        // What the caller preset in its result slot gives way to the declared result.
        DisposeCV(state.entryParams[0]);
        copy2cv(copy[0], state.entryParams[0]);
        copy[0]->kind = typkind_undefined;
    }
}

}  // namespace

int16_t cct_interpreted(cctLink& frame) {
    VDBLanguageContext* context = frame.context;
    context->SetError(0);
    if (frame.lineCount > 0 && frame.lines != nullptr) {
        LoopState state;
        state.entryParams = frame.params;
        frame.line = 1;
        do {
            context->CheckTaskThingsToDo();
            if (frame.block != nullptr) frame.block->editRequested = 0;
            frame.lineTokens = frame.lines->GetLine(frame.line);
            frame.tokenPos = 0;
            get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
            int32_t lineRun = frame.line;
            if (context->GetError() == 0) {
                switch (frame.token->type) {
                    case plusrien:
                    case comment:
                    case finsi:
                    case endcase: ++frame.line; break;
                    case tantque:
                    case fintant:
                    case si:
                    case sinon:
                    case caseof:
                    case deuxpoint:
                    case pour:
                    case finpour:
                    case repeter:
                    case jusqua:
                    case tokenForEach:
                    case tokenEndForEach:
                    case tokenUse:
                    case tokenEndUse:
                    case tokenDeclarationVar:
                    case tokenDeclarationMethod:
                    case beginSQL:
                    case endSQL:
                    case codeSQL: RunUnhandledLine(frame); break;
                    default: RunStatement(frame); break;
                }
            }
            if (context->GetError() != 0) HandOffError(frame, lineRun);
        } while (frame.line >= 1 && frame.line <= frame.lineCount && context->GetError() == 0);
        UnwindStack(state);
        RestoreParameters(frame, state);
    }
    return context->GetError();
}
