// The declaration lines. "var" gives variables a kind; "#DECLARE" names the running method's
// parameters and result: each named one becomes a local of the method holding what was passed,
// and the parameter's slot points at that local for the rest of the run, so that "$1" and the
// name are one value (and a named result reaches the caller when the method ends).
#include <vector>

#include "AStack.h"
#include "CVAdjustCopy.h"
#include "InterpreterOperands.h"
#include "LanguageErrors.h"
#include "StatementLines.h"
#include "TokenStrings.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBLanguageRoot.h"
#include "VParameters.h"
#include "VZqVariables.h"
#include "calculLink.h"
#include "cctLink.h"
#include "nuxo/VRefPtr.h"

namespace {

// The two object types that a class name completes.
constexpr int32_t kClassObjectType = 1709;
constexpr int32_t kClassObjectType2 = 1710;

bool WithUnicodeLanguage(const cctLink& frame) {
    VDBLanguageRoot* root = frame.context != nullptr ? frame.context->GetRoot() : nullptr;
    return root == nullptr || root->WithUnicodeLanguage();
}

// Syntax error `code` positioned on the frame's line.
void RaiseOnLine(cctLink& frame, int16_t code) {
    calculLink link(&frame, frame.lineTokens);
    link.NextToken();
    RaiseSyntaxError(link, code);
}

champoper* ReadToken(cctLink& frame) {
    champoper* token = nullptr;
    get2champ(frame.lineTokens, &token, &frame.tokenPos);
    frame.token = token;
    return token;
}

}  // namespace

void RunVarLine(cctLink& frame) {
    frame.tokenPos = 0;
    ReadToken(frame);
    std::vector<int16_t> positions;
    champoper* token = nullptr;
    for (;;) {
        int16_t before = frame.tokenPos;
        token = ReadToken(frame);
        uint8_t type = token->type;
        if (type == variab || type == localvar || type == globglobvar || type == parametre) {
            positions.push_back(before);
            // "${n}": the brace, the number and the closing brace.
            if (type == parametre && ReadTokenInt16(token->payload) == -1)
                for (int i = 0; i < 3; ++i) ReadToken(frame);
            continue;
        }
        // A comma separates names as ";" does.
        if (type == virgule || type == tokenDeclarationSeparator) continue;
        break;
    }

    uint8_t kind = typkind_variant;
    if (token->type == tokenDeclarationType || token->type == deuxpoint) {
        champoper* typeToken = ReadToken(frame);
        if (typeToken->type == tokenPrimitiveType || typeToken->type == fonction) {
            const int32_t number = ReadTokenInt16(typeToken->payload);
            kind = GetTypeKindFromFunctionID(number, WithUnicodeLanguage(frame));
            if (kind == typkind_object) {
                if ((number == kClassObjectType || number == kClassObjectType2) && ReadToken(frame)->type != tokenMember)
                    RaiseOnLine(frame, 341);
            } else if (kind == typkind_undefined) {
                RaiseOnLine(frame, 341);
            } else {
                uint8_t after = ReadToken(frame)->type;
                if (after != plusrien && after != comment) RaiseOnLine(frame, 48);
            }
        }
    }

    for (int16_t position : positions) {
        calculLink link(&frame, frame.lineTokens);
        link.pos = position;
        champoper_runtime* runtime = CreateChampoperRuntimeFromChampoper(link);
        if (runtime == nullptr) continue;
        DefineVariable(runtime, frame.block, frame.context, kind, 0);
        delete runtime;
    }
    ++frame.line;
}

void RunDeclareLine(cctLink& frame, DeclarationState& state) {
    if (frame.paramCount < 0 || frame.params == nullptr) {
        ++frame.line;
        return;
    }
    if (!state.params.empty()) {
        RaiseOnLine(frame, 48);
        ++frame.line;
        return;
    }
    auto declarations = nuxo::VRefPtr<VParameters>::Adopt(new VParameters);
    int16_t position = frame.tokenPos;
    if (!VParameters::GetParametersFromFunction(frame.lineTokens, position, declarations.Get(), true)) {
        RaiseOnLine(frame, 48);
        ++frame.line;
        return;
    }
    state.params.assign(frame.params, frame.params + frame.paramCount + 1);
    frame.params = state.params.data();
    if (frame.block != nullptr) frame.block->params = frame.params;

    auto* context = dynamic_cast<VDBLanguageContext_interpreted*>(frame.context);
    if (context != nullptr && context->GetStack() != nullptr)
        context->GetStack()->UpdateParamsStack(&frame, declarations.Get());
    VZqVariables* locals = context != nullptr ? context->GetVariables(kVariableLocal, 0) : nullptr;
    const bool unicode = WithUnicodeLanguage(frame);
    for (int32_t k = 0; k < declarations->GetCount() && k <= frame.paramCount; ++k) {
        const Parameter& declaration = declarations->Get(k);
        if (declaration.type <= 0) continue;
        const uint8_t kind = GetTypeKindFromFunctionID(declaration.type, unicode);
        champvar* slot = frame.params[k];
        if (slot == nullptr) continue;
        if (declaration.name.IsEmpty()) {
            if (k == 0) {
                effcv(slot);
                BuildEmptyCV(kind, 0, slot);
                slot->flags = kind == typkind_variant ? 0 : 1;
            }
            continue;
        }
        if (locals == nullptr) {
            RaiseOnLine(frame, 48);
            continue;
        }
        uint8_t name[256];
        VStringToTokenString(declaration.name, name, int32_t(sizeof name));
        int32_t error = 0;
        // An undefined value (the result slot as callers preset it) leaves the local empty.
        champvar* initial = slot->kind == typkind_undefined ? nullptr : slot;
        VZqVariable* variable =
            locals->DefineAndSetValue(context->GetCollator(), name, kind, initial, kSetValueAdapt, &error);
        if (error == -2) {
            RaiseOnLine(frame, 54);
        } else if (variable == nullptr || error != 0) {
            RaiseOnLine(frame, 48);
        } else {
            frame.params[k] = &variable->GetAttributedValue()->value;
        }
    }
    ++frame.line;
}
