// Diagnostics from methods: Log event (667) writes a message to one of the program's logs.
#include <syslog.h>

#include <cstdio>

#include "CommandArguments.h"
#include "CommandRegistrations.h"
#include "SystemCommands.h"
#include "calculs.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VValueBag.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VScalars.h"

namespace {

bool IsNumberKind(uint8_t inKind) {
    return inKind == typkind_real || inKind == typkind_int || inKind == typkind_longint || inKind == typkind_long8 ||
           inKind == typkind_float;
}

std::string Utf8(const nuxo::VString& inText) {
    nuxo::StStringConverter<char> converter(inText, nuxo::VTC_UTF_8);
    return std::string(static_cast<const char*>(converter.GetData()), size_t(converter.GetSize()));
}

}  // namespace

void do_logevent(runtimezqLink* link) {
    int32_t output = 0, importance = 0;
    nuxo::VString message;
    if (IsNumberKind(GetParamKind(link, 1))) {
        output = GetLongParam(link, 1);
        GetStringParam(link, 2, message);
        GetLongOptParam(link, 3, &importance);
    } else {
        GetStringParam(link, 1, message);
        GetLongOptParam(link, 2, &importance);
    }
    switch (output) {
        case 0:
            // The platform's event log: none on this system.
            break;
        case 1:
            syslog(importance == 2 ? LOG_ERR : LOG_WARNING, "%s", Utf8(message).c_str());
            break;
        case 2:
            // The application database's request log and (3) the command call log come with the
            // database's logs and the debugger.
        case 3:
            break;
        case 4:
            // The engine takes no diagnostic messages: on to the base logger.
        case 5: {
            nuxo::VProcess* process = nuxo::VProcess::Get();
            nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
            const uint32_t level =
                importance == 2 ? nuxo::EML_Error : importance == 1 ? nuxo::EML_Warning : nuxo::EML_Information;
            if (logger == nullptr || !logger->ShouldLog(level)) break;
            nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
            bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::message), message);
            nuxo::ILoggerBagKeys::SetLevel(*bag, level);
            nuxo::VLong signature;
            signature.FromLong(int32_t(nuxo::MakeOsType("APPL")));
            bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::component_signature), signature);
            logger->LogBag(bag.Get());
            break;
        }
        case 6: {
            // As given: no line end, and a '%' is a character like any other.
            const std::string bytes = Utf8(message);
            std::FILE* stream = importance == 2 ? stderr : stdout;
            std::fwrite(bytes.data(), 1, bytes.size(), stream);
            std::fflush(stream);
            break;
        }
        default:
            break;
    }
}

void InstallSystemCommands() {
    InstallCoreCommandFunction(667, &do_logevent);
}
