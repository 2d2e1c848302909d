// Database parameters: where a selector is handled, request 71, and the scheduler settings.
#include "DatabaseParameters.h"

#include "CPseudoResContainer.h"
#include "SettingsKeys.h"
#include "VZqDatabase.h"
#include "VZqDatabase_application.h"
#include "VZqScheduler.h"
#include "markfold/VPreferences.h"
#include "nuxo/VBlob.h"
#include "nuxo/VStream.h"

using namespace nuxo;

namespace {

constexpr int32_t kModeCurrent = 0x8000;

// The setting of a mode; null for an unknown one.
const StBagKeyWithDefault<int32_t, VLong>* SchedulerKey(int32_t inMode, bool inClient) {
    if (inMode & kModeCurrent) inMode = inClient ? kSchedulerModeRemote : kSchedulerModeStandAlone;
    switch (inMode) {
        case kSchedulerModeStandAlone: return &SettingsCPU::for_mono;
        case kSchedulerModeServer: return &SettingsCPU::for_server;
        case kSchedulerModeRemote: return &SettingsCPU::for_remote;
        default: return nullptr;
    }
}

}  // namespace

int32_t GetSetDBParam(int16_t inTable, int32_t inSelector, bool inSet, int32_t inValue, bool* outUnknown,
                      VString* ioText, VZqDatabase* inDatabase, VDBLanguageContext* inContext) {
    if (outUnknown != nullptr) *outUnknown = false;
    VZqDatabase* host = inDatabase != nullptr ? inDatabase->GetHostDatabase() : nullptr;
    if (host == nullptr) return 0;
    if (host->IsStandAlone())
        return GetSetDBParam_local(inTable, inSelector, inSet, inValue, outUnknown, ioText, inDatabase, inContext);
    // A client: the scheduler applies a written setting at once, before the server hears of it.
    if (inSelector == 12 && inSet) {
        int16_t busyInterval = 0, busyWait = 0, idleWait = 0;
        ConvertSettingToSchedulerValues(inValue, busyInterval, busyWait, idleWait);
        if (VZqScheduler::sInstance != nullptr) VZqScheduler::sInstance->SetSettings(busyInterval, busyWait, idleWait);
    }
    switch (inSelector) {
        case 23: return 0;
        case 41: return host->WithUnicodeLanguage() ? 1 : 0;
        case 89: return host->WithUnicodeTokens() ? 1 : 0;
        // The client's own time-out, web server, request log, resources-folder watcher and SQL
        // case sensitivity come with its connection and its web and SQL layers: nothing yet.
        case 14: case 19: case 20: case 21: case 22: case 24: case 25: case 29: case 40: case 45: case 48: case 52:
            return 0;
        case 34: case 37: case 46: case 47: case 49: case 50: case 51: case 53: case 54: case 55:
        case 56: case 57: case 58: case 59: case 60: case 62: case 63: case 64: case 66: case 67: case 68: case 69:
        case 74: case 79: case 80: case 81: case 83: case 85: case 86: case 90: case 92: case 94: case 101:
        case 102: case 103: case 105: case 107: case 108: case 109: case 110: case 111: case 112: case 113:
        case 114: case 115: case 116: case 117: case 118: case 119: case 128:
            return GetSetDBParam_local(inTable, inSelector, inSet, inValue, outUnknown, ioText, inDatabase, inContext);
        default:
            // The server decides.
            return SendGetSetDBParamRequest(inTable, inSelector, inSet, inValue);
    }
}

int32_t GetSetDBParam_local(int16_t, int32_t, bool, int32_t, bool* outUnknown, VString*, VZqDatabase*,
                            VDBLanguageContext*) {
    if (outUnknown != nullptr) *outUnknown = true;
    return 0;
}

void WriteGetSetDBParamRequest(VStream& ioStream, int16_t inTable, int32_t inSelector, bool inSet, int32_t inValue) {
    ioStream.Put(uint8_t(inSet ? 1 : 0));
    ioStream.Put(inTable);
    ioStream.Put(inSelector);
    ioStream.Put(inValue);
}

int32_t SendGetSetDBParamRequest(int16_t, int32_t, bool, int32_t) {
    // No client connection exists in this program yet: the request cannot be sent.
    return 0;
}

void LoadSchedulerValues(const VPreferences* inSettings, int32_t inMode, bool inClient, int16_t& outBusyInterval,
                         int16_t& outBusyWait, int16_t& outIdleWait) {
    GetStdSchedulerValues(kSchedulerModeStandAlone, outBusyInterval, outBusyWait, outIdleWait);
    const StBagKeyWithDefault<int32_t, VLong>* key = SchedulerKey(inMode, inClient);
    if (inSettings != nullptr && key != nullptr)
        ConvertSettingToSchedulerValues(inSettings->GetValue(*key), outBusyInterval, outBusyWait, outIdleWait);
}

void LoadSchedulerValues(const VZqDatabase* inDatabase, int32_t inMode, int16_t& outBusyInterval,
                         int16_t& outBusyWait, int16_t& outIdleWait) {
    const VPreferences* settings = inDatabase != nullptr ? inDatabase->GetSettings() : nullptr;
    const bool client = inDatabase != nullptr && !inDatabase->IsStandAlone();
    // -1: the mode the program runs in.
    LoadSchedulerValues(settings, inMode == -1 ? kModeCurrent : inMode, client, outBusyInterval, outBusyWait,
                        outIdleWait);
}

bool SaveSchedulerValues(VPreferences* ioSettings, int32_t inMode, bool inClient, int16_t inBusyInterval,
                         int16_t inBusyWait, int16_t inIdleWait) {
    const StBagKeyWithDefault<int32_t, VLong>* key = SchedulerKey(inMode, inClient);
    if (ioSettings == nullptr || key == nullptr) return false;
    ioSettings->SetValue(*key, ConvertSchedulerValuesToSetting(inBusyInterval, inBusyWait, inIdleWait), false);
    return true;
}

int32_t ConvertSchedulerResource(const void* inBytes, size_t inSize) {
    if (inBytes == nullptr || inSize < 6) return -2;
    const auto* bytes = static_cast<const uint8_t*>(inBytes);
    auto word = [bytes](int offset) { return int16_t(uint16_t(bytes[offset] << 8 | bytes[offset + 1])); };
    const int16_t slices = word(0);
    const int16_t idleWait = int16_t(uint16_t(word(2)) << 8);
    const int16_t busyWait = int16_t(uint16_t(word(4)) << 8);
    return ConvertSchedulerValuesToSetting(slices, busyWait, idleWait);
}

void ConvertSchedulerValuesToV12(CPseudoResContainer* inContainer, VPreferences* ioSettings) {
    if (ioSettings == nullptr) return;
    for (int32_t mode = kSchedulerModeStandAlone; mode <= kSchedulerModeRemote; ++mode) {
        int32_t setting = -2;
        if (inContainer != nullptr) {
            VBlobWithPtr blob;
            if (inContainer->GetResBlob(MakeOsType("schd"), mode, false, blob, nullptr) == kResOK)
                setting = ConvertSchedulerResource(blob.GetDataPtr(), blob.GetSize());
        }
        ioSettings->SetValue(*SchedulerKey(mode, false), setting, false);
    }
}
