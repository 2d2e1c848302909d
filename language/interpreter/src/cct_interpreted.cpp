// The statement loop: the lines of a method one after another from line 1, each dispatched on its
// first token. A line that leaves an error code goes to the process's error-handler method when
// one is enabled, and the method goes on with the next line; otherwise the method stops and its
// caller sees the code.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CVConversions.h"
#include "ExtendedReals.h"
#include "InterpreterOperands.h"
#include "StatementLines.h"
#include "VDBLanguageContext.h"
#include "VZqFormulaBuilder.h"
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

// The commands of an embedded SQL block: its text, its Begin SQL line and its End SQL line.
constexpr int32_t kSQLBlockCommand = 947;
constexpr int32_t kBeginSQLCommand = 948;
constexpr int32_t kEndSQLCommand = 949;

// The state of one run of the loop besides the frame.
struct LoopState {
    std::vector<bouclerec> stack;
    int16_t depth = 0;
    DeclarationState declarations;
    // The call of the SQL block being gathered; a block left open by an error is never run.
    VZqFormulaBuilder sql;
    bool sqlFirstLine = false;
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

// For each and Use lines have handlers of their own, which this loop does not hold yet: such a
// line is refused as unimplemented.
void RunUnhandledLine(cctLink& frame) {
    calculLink link(&frame, frame.lineTokens);
    link.NextToken();
    RaiseSyntaxError(link, 33);
}

// ---- control flow

// The type of the first token of line n.
uint8_t FirstTokenType(const cctLink& frame, int32_t n) {
    calcrec** tokens = frame.lines->GetLine(n);
    if (tokens == nullptr) return plusrien;
    champoper* token = nullptr;
    int16_t position = 0;
    get2champ(tokens, &token, &position);
    return token->type;
}

// Evaluates the current line (its keyword first) into the frame's value.
void EvaluateCondition(cctLink& frame) {
    frame.value.kind = typkind_undefined;
    frame.value.flags = 0;
    calculLink link(&frame, frame.lineTokens);
    link.Execute(&frame.value);
    AbortCheck(frame);
}

// Syntax error 55 positioned on the current line.
void RaiseWrongCondition(cctLink& frame) {
    calculLink link(&frame, frame.lineTokens);
    link.NextToken();
    RaiseSyntaxError(link, 55);
}

bool IsTrue(const champvar& v) { return v.kind == typkind_bool && v.u.boolean != 0; }
bool IsFalse(const champvar& v) { return v.kind == typkind_bool && v.u.boolean == 0; }

void ReleaseCondition(cctLink& frame) {
    effcv(&frame.value);
    frame.value.kind = typkind_undefined;
}

void PushLoop(LoopState& state, int32_t resumeLine) {
    state.stack.emplace_back();
    state.stack.back().resumeLine = int16_t(resumeLine);
    state.depth = int16_t(state.stack.size());
}

void PopLoop(LoopState& state) {
    if (state.stack.empty()) return;
    bouclerec& record = state.stack.back();
    record.iterated = nuxo::VJSONValue();
    DisposeFormula(record.condition);
    delete record.lock;
    state.stack.pop_back();
    state.depth = int16_t(state.stack.size());
}

// Scans the lines after the current one; `step` answers, for a first token and the nesting, the
// line to go to (0: go on scanning) and adjusts the nesting. Without a target the method ends.
template <class Step>
void Scan(cctLink& frame, Step step) {
    int32_t from = frame.line;
    frame.line = 0;
    int32_t nesting = 0;
    for (int32_t n = from + 1; n <= frame.lineCount; ++n) {
        int32_t target = step(n, FirstTokenType(frame, n), nesting);
        if (target != 0) {
            frame.line = target;
            return;
        }
    }
}

void RunIf(cctLink& frame) {
    EvaluateCondition(frame);
    bool taken = IsTrue(frame.value);
    if (!taken && !IsFalse(frame.value) && frame.value.kind != typkind_undefined) RaiseWrongCondition(frame);
    ReleaseCondition(frame);
    if (taken) {
        ++frame.line;
        return;
    }
    Scan(frame, [](int32_t n, uint8_t type, int32_t& nesting) {
        switch (type) {
            case si:
            case caseof: ++nesting; break;
            case sinon:
                if (nesting == 0) return n + 1;
                break;
            case finsi:
                if (nesting == 0) return n + 1;
                --nesting;
                break;
            case endcase:
                if (nesting > 0) --nesting;
                break;
            default: break;
        }
        return 0;
    });
}

// Else, run into after a taken branch of an If or a Case: to the end of the block.
void RunElse(cctLink& frame) {
    Scan(frame, [](int32_t n, uint8_t type, int32_t& nesting) {
        switch (type) {
            case si:
            case caseof: ++nesting; break;
            case finsi:
            case endcase:
                if (nesting == 0) return n + 1;
                --nesting;
                break;
            default: break;
        }
        return 0;
    });
}

void RunCaseOf(cctLink& frame) {
    VDBLanguageContext* context = frame.context;
    Scan(frame, [&](int32_t n, uint8_t type, int32_t& nesting) {
        switch (type) {
            case si:
            case caseof: ++nesting; break;
            case deuxpoint:
                if (nesting == 0) {
                    // The branch is evaluated on its own line, for its errors.
                    frame.line = n;
                    frame.lineTokens = frame.lines->GetLine(n);
                    EvaluateCondition(frame);
                    bool taken = IsTrue(frame.value);
                    if (!taken && !IsFalse(frame.value) && frame.value.kind != typkind_undefined &&
                        context->GetError() == 0)
                        RaiseWrongCondition(frame);
                    ReleaseCondition(frame);
                    if (taken) return n + 1;
                    frame.line = 0;
                }
                break;
            case sinon:
                if (nesting == 0) return n + 1;
                break;
            case finsi:
                if (nesting > 0) --nesting;
                break;
            case endcase:
                if (nesting == 0) return n + 1;
                --nesting;
                break;
            default: break;
        }
        return 0;
    });
}

// ":" run into after a taken branch: to the end of the Case.
void RunCaseBranch(cctLink& frame) {
    Scan(frame, [](int32_t n, uint8_t type, int32_t& nesting) {
        if (type == caseof) {
            ++nesting;
        } else if (type == endcase) {
            if (nesting == 0) return n + 1;
            --nesting;
        }
        return 0;
    });
}

void ScanPastEndWhile(cctLink& frame) {
    Scan(frame, [](int32_t n, uint8_t type, int32_t& nesting) {
        if (type == tantque) {
            ++nesting;
        } else if (type == fintant) {
            if (nesting == 0) return n + 1;
            --nesting;
        }
        return 0;
    });
}

void RunWhile(cctLink& frame, LoopState& state) {
    EvaluateCondition(frame);
    bool taken = IsTrue(frame.value);
    if (!taken && !IsFalse(frame.value)) RaiseWrongCondition(frame);
    ReleaseCondition(frame);
    if (taken) {
        PushLoop(state, frame.line);
        ++frame.line;
        return;
    }
    ScanPastEndWhile(frame);
}

void RunEndWhile(cctLink& frame, LoopState& state) {
    if (state.depth < 1) {
        frame.line = 0;
        return;
    }
    frame.line = state.stack.back().resumeLine;
    PopLoop(state);
}

void RunRepeat(cctLink& frame, LoopState& state) {
    PushLoop(state, frame.line);
    ++frame.line;
}

void RunUntil(cctLink& frame, LoopState& state) {
    if (state.depth < 1) {
        frame.line = 0;
        return;
    }
    EvaluateCondition(frame);
    bool done = IsTrue(frame.value);
    if (!done && !IsFalse(frame.value)) {
        RaiseWrongCondition(frame);
        done = true;
    }
    ReleaseCondition(frame);
    if (done) {
        PopLoop(state);
        ++frame.line;
    } else {
        frame.line = state.stack.back().resumeLine + 1;
    }
}

// The line of the End for that closes the For at the current line, or 0.
int32_t FindEndFor(const cctLink& frame) {
    int32_t nesting = 0;
    for (int32_t n = frame.line + 1; n <= frame.lineCount; ++n) {
        uint8_t type = FirstTokenType(frame, n);
        if (type == pour) {
            ++nesting;
        } else if (type == finpour) {
            if (nesting == 0) return n;
            --nesting;
        }
    }
    return 0;
}

}  // namespace

void getprochaineval(champvar* value, cctLink& frame) {
    VZqFormulaBuilder builder;
    int32_t nesting = 0;
    for (;;) {
        get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
        uint8_t type = frame.token->type;
        if (type == plusrien) break;
        if ((type == parend || type == virgule) && nesting == 0) break;
        if (type == pareng) ++nesting;
        if (type == parend) --nesting;
        if (type == constante && frame.token->payload[0] == typkind_real) {
            // The line stores reals in 10 bytes; the builder takes them in 8.
            champoper copy;
            std::memcpy(&copy, frame.token, 14);
            double real;
            Convert10To8(frame.token->payload + 2, &real);
            std::memcpy(copy.payload + 2, &real, sizeof real);
            builder.Put(&copy);
            continue;
        }
        builder.Put(frame.token);
    }
    value->kind = typkind_undefined;
    value->flags = 0;
    calcrec** formula = builder.Create();
    if (formula == nullptr) return;
    calculLink link(&frame, formula);
    link.Execute(value);
    DisposeFormula(formula);
}

namespace {

// Reads an end or step expression into `target` when it is a number.
void ReadLoopNumber(cctLink& frame, double* target) {
    getprochaineval(&frame.value, frame);
    switch (frame.value.kind) {
        case typkind_real: *target = frame.value.u.real; break;
        case typkind_longint:
        case typkind_hour: *target = frame.value.u.longint; break;
        case typkind_long8: *target = double(frame.value.u.long8); break;
        default: break;
    }
    ReleaseCondition(frame);
}

// Syntax error 45 positioned on the For line: its counter is not a plain variable.
void RaiseWrongFor(cctLink& frame) {
    calculLink link(&frame, frame.lineTokens);
    link.NextToken();
    RaiseSyntaxError(link, 45);
}

// The For line sets its loop up and goes to its End for, which makes the first test.
void RunFor(cctLink& frame, LoopState& state) {
    VDBLanguageContext* context = frame.context;
    int16_t errorBefore = context->GetError();
    PushLoop(state, frame.line + 1);
    bool setUp = false;
    frame.tokenPos = 0;
    get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);  // the keyword
    get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
    if (frame.token->type == pareng) {
        get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
        uint8_t type = frame.token->type;
        if (type == variab || type == localvar || type == globglobvar) {
            bouclerec& record = state.stack.back();
            vardef def;
            FillVariableDef(frame.token, &def);
            std::memcpy(record.varName, def.name, size_t(def.name[0]) + 1);
            record.varScope = def.category;
            get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
            uint8_t next = frame.token->type;
            if (next == leftbracket || next == pointeur || next == leftstring) {
                RaiseWrongFor(frame);
            } else if (next == virgule) {
                getprochaineval(&frame.value, frame);
                context->SetVariable(record.varScope, record.varName, 0, &frame.value, 6);
                ReleaseCondition(frame);
                if (frame.token->type == virgule) ReadLoopNumber(frame, &state.stack.back().limit);
                if (frame.token->type == virgule) ReadLoopNumber(frame, &state.stack.back().step);
                setUp = context->GetError() == errorBefore;
            }
        } else {
            RaiseWrongFor(frame);
        }
    }
    int32_t endFor = FindEndFor(frame);
    if (endFor == 0) {
        calculLink link(&frame, frame.lineTokens);
        link.NextToken();
        RaiseSyntaxError(link, 322);
        PopLoop(state);
        frame.line = 0;
        return;
    }
    if (!setUp) {
        // A loop that could not be set up is skipped: it never runs under an error handler.
        PopLoop(state);
        frame.line = endFor + 1;
        return;
    }
    frame.line = endFor;
}

void RunEndFor(cctLink& frame, LoopState& state) {
    if (state.depth < 1) {
        frame.line = 0;
        return;
    }
    VDBLanguageContext* context = frame.context;
    bouclerec& record = state.stack.back();
    champvar& counter = frame.value;
    counter.kind = typkind_undefined;
    context->GetVariable(record.varScope, record.varName, 0, &counter);
    bool ended = false;
    if (record.started == 0) {
        record.started = 1;
    } else {
        switch (counter.kind) {
            case typkind_longint:
            case typkind_hour: {
                // Steps in 64 bits: a counter that would leave the 32-bit range ends the loop.
                int64_t next = int64_t(counter.u.longint) + int64_t(Num2Longint(record.step));
                if (next > INT32_MAX || next < INT32_MIN)
                    ended = true;
                else
                    counter.u.longint = int32_t(next);
                break;
            }
            case typkind_real: counter.u.real += record.step; break;
            case typkind_long8:
                counter.u.long8 = int64_t(uint64_t(counter.u.long8) + uint64_t(TruncToLong8(record.step)));
                break;
            default: break;
        }
        if (!ended) context->SetVariable(record.varScope, record.varName, 0, &counter, 0);
    }
    double value = 0;
    switch (counter.kind) {
        case typkind_real: value = counter.u.real; break;
        case typkind_long8: value = double(counter.u.long8); break;
        case typkind_longint:
        case typkind_hour: value = counter.u.longint; break;
        case typkind_int: value = counter.u.integer; break;
        // A counter that is not a number is never stepped: the loop ends rather than run forever.
        default: ended = true; break;
    }
    ReleaseCondition(frame);
    if (!ended) ended = record.step < 0 ? value < record.limit - 0.000001 : value > record.limit + 0.000001;
    if (ended) {
        PopLoop(state);
        ++frame.line;
    } else {
        frame.line = record.resumeLine;
    }
}

// ---- embedded SQL

// Evaluates a formula of the builder as a statement and frees it.
void RunBuiltStatement(cctLink& frame, const VZqFormulaBuilder& builder) {
    calcrec** formula = builder.Create();
    if (formula == nullptr) return;
    calculLink link(&frame, formula);
    link.Execute(nullptr);
    DisposeFormula(formula);
}

void LaunchBeginOrEndSQL(bool begin, cctLink& frame) {
    VZqFormulaBuilder builder;
    builder.PutCommand(begin ? kBeginSQLCommand : kEndSQLCommand);
    RunBuiltStatement(frame, builder);
}

void LaunchSQLCommand(VZqFormulaBuilder& builder, cctLink& frame) {
    if (builder.GetLength() == 0) return;
    builder.PutConstant(nuxo::VString());
    builder.PutKeyword(parend);
    RunBuiltStatement(frame, builder);
    builder.Clear();
}

void RunBeginSQL(cctLink& frame, LoopState& state) {
    LaunchBeginOrEndSQL(true, frame);
    state.sql.Clear();
    state.sql.PutCommand(kSQLBlockCommand);
    state.sql.PutKeyword(pareng);
    state.sqlFirstLine = true;
    ++frame.line;
}

void RunSQLText(cctLink& frame, LoopState& state) {
    frame.tokenPos = 0;
    if (!state.sqlFirstLine) {
        state.sql.PutConstant(nuxo::VString("\r"));
        state.sql.PutOperation(op_plus);
    }
    for (;;) {
        int16_t before = frame.tokenPos;
        get2champ(frame.lineTokens, &frame.token, &frame.tokenPos);
        if (frame.token->type != codeSQL) {
            frame.tokenPos = before;
            break;
        }
        champoper piece;
        int32_t size = GetTokenSize(frame.token);
        std::memcpy(&piece, frame.token, size_t(size > 0 && size <= int32_t(sizeof piece) ? size : 2));
        piece.type = constante;
        state.sql.Put(&piece);
        state.sql.PutOperation(op_plus);
    }
    state.sqlFirstLine = false;
    ++frame.line;
}

void RunEndSQL(cctLink& frame, LoopState& state) {
    LaunchSQLCommand(state.sql, frame);
    LaunchBeginOrEndSQL(false, frame);
    ++frame.line;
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
    champvar** entry = state.declarations.entryParams;
    if (frame.params == entry) return;
    champvar** copy = frame.params;
    frame.params = entry;
    if (frame.block != nullptr && frame.block->params == copy) frame.block->params = entry;
    if (copy != nullptr && entry != nullptr && copy[0] != nullptr && entry[0] != nullptr && copy[0] != entry[0]) {
        // What the caller preset in its result slot gives way to the declared result.
        DisposeCV(entry[0]);
        copy2cv(copy[0], entry[0]);
        copy[0]->kind = typkind_undefined;
    }
}

}  // namespace

int16_t cct_interpreted(cctLink& frame) {
    VDBLanguageContext* context = frame.context;
    context->SetError(0);
    if (frame.lineCount > 0 && frame.lines != nullptr) {
        LoopState state;
        state.declarations.entryParams = frame.params;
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
                    case si: RunIf(frame); break;
                    case sinon: RunElse(frame); break;
                    case caseof: RunCaseOf(frame); break;
                    case deuxpoint: RunCaseBranch(frame); break;
                    case tantque: RunWhile(frame, state); break;
                    case fintant: RunEndWhile(frame, state); break;
                    case repeter: RunRepeat(frame, state); break;
                    case jusqua: RunUntil(frame, state); break;
                    case pour: RunFor(frame, state); break;
                    case finpour: RunEndFor(frame, state); break;
                    case beginSQL: RunBeginSQL(frame, state); break;
                    case codeSQL: RunSQLText(frame, state); break;
                    case endSQL: RunEndSQL(frame, state); break;
                    case tokenForEach:
                    case tokenEndForEach:
                    case tokenUse:
                    case tokenEndUse: RunUnhandledLine(frame); break;
                    case tokenDeclarationVar: RunVarLine(frame); break;
                    case tokenDeclarationMethod: RunDeclareLine(frame, state.declarations); break;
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
