// From the stored token form of a line to what the interpreter works with: the value of a literal
// constant, and the run-time token of a variable.
#include <cstring>

#include "CVConversions.h"
#include "ExtendedReals.h"
#include "InterpreterOperands.h"
#include "TokenStrings.h"
#include "VDBLanguageContext.h"
#include "VUniToMacConverter.h"
#include "VZqTokenStringMap.h"
#include "calculLink.h"
#include "nuxo/VString.h"

void calculLink::GetConstanteValue(const champoper* token, champvar* outValue) {
    const uint8_t* data = token->payload + 2;
    outValue->flags = 0;
    switch (token->payload[0]) {
        case typkind_alpha: {
            VDBLanguageContext* context = GetContext();
            if (context == nullptr || context->IsUnicode()) {
                VZqTokenStringMap* map = frame != nullptr && context != nullptr ? context->GetTokenStringMap() : nullptr;
                if (map != nullptr) {
                    VStringToCV(map->GetString(data), outValue);
                } else {
                    nuxo::VString text;
                    TokenStringToVString(data, text);
                    VStringToCV(text, outValue);
                }
                return;
            }
            outValue->kind = typkind_string;
            outValue->u.string.width = 255;
            bool ascii = true;
            for (int32_t i = 1; i <= data[0]; ++i) ascii = ascii && data[i] < 0x80;
            if (ascii) {
                std::memcpy(outValue->u.string.text, data, size_t(data[0]) + 1);
            } else {
                nuxo::VString text;
                TokenStringToVString(data, text);
                VStringToMacPString(text, outValue->u.string.text, 256);
            }
            return;
        }
        case typkind_real: {
            double real;
            Convert10To8(data, &real);
            outValue->kind = typkind_real;
            outValue->u.real = real;
            return;
        }
        case typkind_date:
            outValue->kind = typkind_date;
            outValue->u.date = datum{ReadTokenInt16(data), ReadTokenInt16(data + 2), ReadTokenInt16(data + 4)};
            return;
        case typkind_longint:
        case typkind_hour:
            outValue->kind = token->payload[0];
            outValue->u.longint = ReadTokenInt32(data);
            return;
        case typkind_long8:
            outValue->kind = typkind_long8;
            outValue->u.long8 = ReadTokenInt64(data);
            return;
        default: outValue->kind = typkind_undefined; return;
    }
}

void FillVariableDef(const champoper* token, vardef* outDef) {
    std::memset(static_cast<void*>(outDef), 0, sizeof(vardef));
    outDef->index1 = -1;
    outDef->index2 = -1;
    switch (token->type) {
        case localvar: outDef->category = 0; break;
        case globglobvar: outDef->category = 2; break;
        case parametre: outDef->category = 3; break;
        default: outDef->category = 1; break;
    }
    if (token->type == variab || token->type == localvar || token->type == globglobvar)
        std::memcpy(outDef->name, token->payload, size_t(token->payload[0]) + 1);
}

champoper_runtime* CreateChampoperRuntimeFromChampoper(calculLink& link) {
    int16_t start = link.pos;
    champoper* token = link.NextToken();
    champoper copy{};
    int32_t size = GetTokenSize(token);
    std::memcpy(&copy, token, size_t(size > 0 ? size : 2));
    vardef def;
    FillVariableDef(&copy, &def);
    if (copy.type == parametre && ReadTokenInt16(copy.payload) == -1 && link.NextToken()->type == leftbracket) {
        champoper* next = link.NextToken();
        if (next->type == constante) {
            champvar value;
            value.kind = typkind_undefined;
            link.GetConstanteValue(next, &value);
            if (value.kind == typkind_real || value.kind == typkind_longint || value.kind == typkind_long8)
                WriteTokenInt16(copy.payload, -cv2long(&value));
            else
                RaiseSyntaxError(link, 46);
            DisposeCV(&value);
        }
    }
    link.pos = start;
    auto* runtime = new champoper_runtime;
    std::memset(runtime, 0, sizeof *runtime);
    if (copy.type == variab || copy.type == localvar || copy.type == globglobvar) {
        runtime->type = tokenVariable;
        runtime->flag = copy.flag;
        runtime->payload[0] = def.category;
        WriteTokenInt32(runtime->payload + 2, def.index1);
        WriteTokenInt32(runtime->payload + 6, def.index2);
        std::memcpy(runtime->payload + 14, def.name, size_t(def.name[0]) + 1);
    } else {
        std::memcpy(runtime, &copy, sizeof copy);
    }
    return runtime;
}
