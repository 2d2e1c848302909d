// Running a command from a call record through the context's jump table.
#include "VDBLanguageContext.h"

#include <cstring>

#include "LanguageErrors.h"
#include "VLegacyLanguage.h"
#include "calcblock.h"
#include "calculs.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

VDBLanguageContext::VDBLanguageContext() {
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    fPreemptive = task != nullptr && task->IsPreemptive() && task != nuxo::VTask::GetMain();
    VLegacyLanguage::sInstance.GetJumpTable(fPreemptive, fJumpTable, fJumpTableSize);
}

VDBLanguageContext::VDBLanguageContext(const VLegacyLanguage& language, bool preemptive) : fPreemptive(preemptive) {
    language.GetJumpTable(preemptive, fJumpTable, fJumpTableSize);
}

VDBLanguageContext::~VDBLanguageContext() { SetCollator(nullptr); }

void VDBLanguageContext::SetCollator(nuxo::VCollator* collator) {
    if (collator != nullptr) collator->Retain();
    if (fCollator != nullptr) fCollator->Release();
    fCollator = collator;
}

nuxo::VCollator* VDBLanguageContext::GetCollator() const {
    if (fCollator != nullptr) return fCollator;
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

int16_t VDBLanguageContext::ExecuteCommand(runtimezqLink* link) {
    if (link->commandNo <= 0 || link->commandNo > fJumpTableSize || fJumpTable == nullptr)
        SyntaxError(link->block, 33, 0);
    else
        fJumpTable[link->commandNo - 1](link);
    return CheckErrorStack(false);
}

int16_t VDBLanguageContext::CheckErrorStack(bool /*runHandler*/) {
    nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
    nuxo::VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
    if (top == nullptr || top->IsEmpty()) return 0;
    nuxo::VError last = top->GetLastError();
    int16_t code = GetLanguageErrorCode(last);
    if (code == 0) code = static_cast<int16_t>(nuxo::VErrorNumber(last));
    top->Flush();
    SetError(code);
    return code;
}

bool VDBLanguageContext::GetContextVariable(uint8_t, const uint8_t*, uint32_t, champvar* outValue, uint32_t* outAttributes,
                                            uint32_t* outCounter) {
    if (outValue != nullptr) {
        outValue->kind = typkind_undefined;
        outValue->flags = 0;
    }
    if (outAttributes != nullptr) *outAttributes = 0;
    if (outCounter != nullptr) *outCounter = 0;
    return false;
}

int32_t VDBLanguageContext::SetContextVariable(uint8_t, const uint8_t*, uint32_t, champvar*, uint32_t, const uint32_t*) {
    return -1;
}

int32_t VDBLanguageContext::ReplaceContextVariable(uint8_t, const uint8_t*, uint32_t, champvar*) { return -1; }

// Compiled code's contexts first turn their internal names into declared ones; names here are
// always declared names, and the form has no multi-byte field to swap.
bool VDBLanguageContext::FlattenVariableName(uint8_t scope, const uint8_t* name, bool, uint8_t* destination,
                                             int32_t room, int32_t* outLength) const {
    int32_t length = name == nullptr ? 0 : name[0];
    if (room < length + 2) return false;
    destination[0] = scope;
    destination[1] = uint8_t(length);
    if (length > 0) std::memcpy(destination + 2, name + 1, size_t(length));
    if (outLength != nullptr) *outLength = length + 2;
    return true;
}

bool VDBLanguageContext::UnflattenVariableName(const uint8_t* bytes, int64_t count, int32_t* outUsed, uint8_t* outScope,
                                               uint8_t* outName, int32_t room, bool) const {
    if (bytes == nullptr || count < 3 || bytes[0] > 3 || int64_t(bytes[1]) + 2 > count || room < 1) {
        if (outScope != nullptr) *outScope = 1;
        if (outName != nullptr && room >= 1) outName[0] = 0;
        if (outUsed != nullptr) *outUsed = 0;
        return false;
    }
    int32_t length = bytes[1];
    int32_t kept = length < room - 1 ? length : room - 1;
    if (outScope != nullptr) *outScope = bytes[0];
    if (outName != nullptr) {
        outName[0] = uint8_t(kept);
        if (kept > 0) std::memcpy(outName + 1, bytes + 2, size_t(kept));
    }
    if (outUsed != nullptr) *outUsed = length + 2;
    return true;
}
