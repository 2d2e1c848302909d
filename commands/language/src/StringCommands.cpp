// The language's text functions: so far String (command 10), a value as text.
#include "CVConversions.h"
#include "CommandArguments.h"
#include "LanguageDatabase.h"
#include "CommandRegistrations.h"
#include "LanguageCommands.h"
#include "LegacyServices.h"
#include "VDBLanguageContext.h"
#include "ZqNumbers.h"
#include "calcblock.h"
#include "calculs.h"
#include "nuxo/VScalars.h"

namespace {

// The formats of numbers, dates and times are not part of the program yet.
constexpr int16_t kUnimplemented = 33;
constexpr int16_t kBadKind = 54;

ILanguageDatabase* DatabaseOf(runtimezqLink* link) {
    VDBLanguageContext* context = link->block != nullptr ? link->block->context : nullptr;
    ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
    return database != nullptr ? database : gLanguageDatabase;
}

}  // namespace

void do_chaine(runtimezqLink* link) {
    champvar value;
    value.kind = typkind_undefined;
    GetParamCV(link, 1, &value);
    const bool formatted = link->argCount >= 2;
    nuxo::VString text;
    switch (value.kind) {
        case typkind_alpha:
        case typkind_legacyText:
        case typkind_string:
        case typkind_text:
            CVToString(&value, text);
            break;
        case typkind_real: {
            double real = 0;
            CVToReal(&value, &real);
            nuxo::VString format;
            if (formatted && !GetStringParam(link, 2, format)) break;
            if (!formatted) {
                strreel(DatabaseOf(link), real, text, false);
            } else if (format.EqualToStringRaw(nuxo::VString("&xml"))) {
                nuxo::VReal::RealToXMLString(real, text);
            } else {
                zsyntax(kUnimplemented, link);
            }
            break;
        }
        case typkind_int:
        case typkind_longint:
        case typkind_long8: {
            int64_t number = 0;
            CVToLong8(&value, &number);
            if (formatted) {
                zsyntax(kUnimplemented, link);
                break;
            }
            text.AppendLong8(number);
            break;
        }
        case typkind_date:
        case typkind_hour:
            zsyntax(kUnimplemented, link);
            break;
        case typkind_bool: {
            bool flag = false;
            CVToBool(&value, &flag);
            text = gs(50, flag ? 7 : 8);
            if (text.IsEmpty()) text = nuxo::VString(flag ? "True" : "False");
            break;
        }
        case typkind_undefined:
            break;
        case typkind_null:
            text.SetNull(true);
            break;
        default:
            zsyntax(kBadKind, link);
            break;
    }
    effcv(&value);
    returnString(link, text);
}

void InstallLanguageCommands() { InstallCoreCommandFunction(10, &do_chaine); }
