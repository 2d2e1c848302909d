// Error objects, their texts and bag forms, the localizer registry, native code conversion and
// the functions that create and push errors.
#include "nuxo/VErrorBase.h"

#include <cerrno>
#include <cstring>

#include "nuxo/ILocalizer.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace ErrorBagKeys {
const char error[] = "error";
const char error_stack[] = "error_stack";
const char error_code[] = "error_code";
const char task_id[] = "task_id";
const char task_name[] = "task_name";
const char parameters[] = "parameters";
}  // namespace ErrorBagKeys

std::map<uint32_t, ILocalizer*> VErrorBase::sLocalizers;

namespace {

void AppendSignature(VString& ioText, OsType signature) {
    for (int shift = 24; shift >= 0; shift -= 8)
        ioText.AppendUniChar(UniChar(uint8_t(signature >> shift)));
}


}  // namespace

// ---- construction

VErrorBase::VErrorBase() : fParameters(new VValueBag) {}

VErrorBase::VErrorBase(VError code) : fError(code), fParameters(new VValueBag) {
    if (VTaskMgr::sInstanceInited.load()) {
        if (VTask* task = VTask::GetCurrent()) {
            fTaskID = task->GetID();
            task->GetName(fTaskName);
        }
    }
}

VErrorBase::VErrorBase(const VErrorBase& other)
    : VObject(other),
      IRefCountable(other),
      fError(other.fError),
      fTaskID(other.fTaskID),
      fTaskName(other.fTaskName),
      fParameters(static_cast<VValueBag*>(other.fParameters->Clone())) {}

VErrorBase::~VErrorBase() {
    if (fParameters != nullptr)
        fParameters->Release();
}

// ---- texts

void VErrorBase::GetErrorString(VString& outText) const {
    outText.Printf("Error code: %d (", VErrorNumber(fError));
    AppendSignature(outText, VErrorSignature(fError));
    outText.AppendUniChar(u')');
}

bool VErrorBase::CallLocalizer(ILocalizer* localizer, VError code, VString& outText) const {
    if (code == 0)
        return true;
    if (localizer != nullptr && localizer->LocalizeErrorMessage(code, outText)) {
        _FormatWithParameters(outText);
        return true;
    }
    outText.Clear();
    return false;
}

void VErrorBase::_FormatWithParameters(VString& ioText) const { ioText.Format(fParameters, true); }

void VErrorBase::_AppendNativeDescription(VError code, VString& outText) {
    const OsType signature = VErrorSignature(code);
    if (signature == kPosixErrorSignature) {
        char buffer[1024];
        buffer[0] = 0;
        // The GNU strerror_r returns the text, which may or may not be in the buffer.
        const char* text = strerror_r(VErrorNumber(code), buffer, sizeof(buffer));
        if (text != nullptr && text[0] != 0)
            outText = VString(text);
    }
    // Mach, Carbon and Cocoa texts do not exist on this platform: the fallbacks apply.
}

void VErrorBase::GetErrorDescription(VString& outText) const {
    outText.Clear();
    if (fError != 0) {
        ILocalizer* localizer = GetLocalizer(VErrorSignature(fError));
        if (localizer == nullptr || !localizer->LocalizeErrorMessage(fError, outText)) {
            outText.Clear();
            _AppendNativeDescription(fError, outText);
        } else {
            _FormatWithParameters(outText);
        }
    }
    if (outText.IsEmpty()) {
        VString description;
        if (fParameters->AttributeExists("error_description"))
            fParameters->GetAttribute("error_description", description);
        if (description.IsEmpty()) {
            GetErrorString(outText);
        } else {
            _FormatWithParameters(description);
            outText = description;
        }
    }
}

void VErrorBase::GetActionDescription(VString& outText) const {
    outText.Clear();
    if (fParameters->AttributeExists("action_description"))
        fParameters->GetAttribute("action_description", outText);
    _FormatWithParameters(outText);
}

void VErrorBase::GetLocation(VString& outText) const {
    const OsType signature = VErrorSignature(fError);
    if (signature == kNuxoSignature) {
        outText = "nuxokit";
        return;
    }
    outText = "component: '";
    AppendSignature(outText, signature);
    outText.AppendUniChar(u'\'');
}

void VErrorBase::GetTaskName(VString& outName, int32_t* outID) const {
    outName = fTaskName;
    if (outID != nullptr)
        *outID = fTaskID;
}

void VErrorBase::DumpToString(VString& outText) const {
    GetErrorString(outText);
    outText.AppendUniChar(u'\n');
    VString part;
    GetErrorDescription(part);
    if (!part.IsEmpty())
        outText.AppendString(part).AppendUniChar(u'\n');
    GetLocation(part);
    if (!part.IsEmpty())
        outText.AppendString(part).AppendUniChar(u'\n');
    GetActionDescription(part);
    if (!part.IsEmpty())
        outText.AppendString(part).AppendUniChar(u'\n');
    VString name;
    int32_t id = 0;
    GetTaskName(name, &id);
    if (name.IsEmpty())
        outText.AppendPrintf("task %d", id);
    else
        outText.AppendPrintf("task %d, name: '%S'", id, &name);
    outText.AppendUniChar(u'\n');
}

CharSet VErrorBase::DebugDump(char* buffer, int& ioSize) const {
    if (VProcess::sInstance != nullptr) {
        VString dump;
        DumpToString(dump);
        int32_t units = std::min<int32_t>(dump.GetLength(), ioSize / 2);
        std::memcpy(buffer, dump.GetCPointer(), size_t(units) * 2);
        ioSize = units * 2;
        return VTC_UTF_16;
    }
    const OsType signature = VErrorSignature(fError);
    char sig[5] = {char(signature >> 24), char(signature >> 16), char(signature >> 8), char(signature), 0};
    int written = std::snprintf(buffer, size_t(std::max(ioSize, 0)), "Error code: %ld, component: '%.4s', task ID: %d",
                                long(VErrorNumber(fError)), sig, fTaskID);
    ioSize = std::min(written, std::max(ioSize - 1, 0));
    return VTC_UTF_8;
}

// ---- bag and JSON forms

void VErrorBase::AddParam(const Param& param) {
    switch (param.fKind) {
        case Param::kText:
            fParameters->SetAttribute(param.fName, param.fText);
            break;
        case Param::kLong: {
            int32_t number = int32_t(param.fNumber);
            fParameters->SetAttribute(param.fName, VLong(&number, false));
            break;
        }
        case Param::kLong8:
            fParameters->SetAttribute(param.fName, VLong8(&param.fNumber, false));
            break;
    }
}

VError VErrorBase::SaveToBag(VValueBag& ioBag) const {
    VLong8 code;
    code.FromLong8(int64_t(fError));
    ioBag.SetAttribute(ErrorBagKeys::error_code, code);
    VLong id;
    id.FromLong(fTaskID);
    ioBag.SetAttribute(ErrorBagKeys::task_id, id);
    ioBag.SetAttribute(ErrorBagKeys::task_name, fTaskName);
    ioBag.ReplaceElement(ErrorBagKeys::parameters, fParameters);
    return VE_OK;
}

VError VErrorBase::LoadFromBag(const VValueBag& bag) {
    VLong8 code;
    if (bag.GetAttribute(ErrorBagKeys::error_code, code))
        fError = VError(code.GetLong8());
    VLong id;
    if (bag.GetAttribute(ErrorBagKeys::task_id, id))
        fTaskID = id.GetLong();
    if (!bag.GetAttribute(ErrorBagKeys::task_name, fTaskName))
        fTaskName.Clear();
    if (VBagArray* elements = bag.GetElements(ErrorBagKeys::parameters)) {
        if (elements->GetCount() > 0) {
            auto* clone = static_cast<VValueBag*>(elements->GetNth(1)->Clone());
            if (clone != nullptr) {
                fParameters->Release();
                fParameters = clone;
            }
        }
    }
    return VE_OK;
}

VJSONObject* VErrorBase::CreateJSONObject() const {
    auto* object = new VJSONObject;
    object->SetProperty("code", VJSONValue(double(VErrorNumber(fError))));
    VString component;
    AppendSignature(component, VErrorSignature(fError));
    object->SetProperty("component", VJSONValue(component));
    VString message;
    GetErrorDescription(message);
    object->SetProperty("message", VJSONValue(message));
    return object;
}

// ---- localizers

void VErrorBase::RegisterLocalizer(uint32_t signature, ILocalizer* localizer) { sLocalizers[signature] = localizer; }

void VErrorBase::UnregisterLocalizer(uint32_t signature) { sLocalizers.erase(signature); }

ILocalizer* VErrorBase::GetLocalizer(uint32_t signature) {
    auto found = sLocalizers.find(signature);
    return found == sLocalizers.end() ? nullptr : found->second;
}

// ---- native codes

namespace {
struct CarbonMapping {
    int32_t fCarbon;
    VError fError;
};
constexpr CarbonMapping kCarbonTable[] = {
    {0, 0},
    {-108, MakeNuxoError(100)},
    {-39, MakeNuxoError(200)},
    {-34, MakeNuxoError(658)},
    {-43, MakeNuxoError(600)},
    {-120, MakeNuxoError(650)},
    {-45, MakeNuxoError(5)},
    {-46, MakeNuxoError(5)},
    {-192, MakeNuxoError(401)},
    {-37, MakeNuxoError(614)},
    {-54, MakeNuxoError(5)},
    {-128, MakeNuxoError(6)},
};
}  // namespace

VError VErrorBase::MAC_MapCarbonErrorToVError(int32_t osStatus) {
    for (const CarbonMapping& mapping : kCarbonTable) {
        if (mapping.fCarbon == osStatus)
            return mapping.fError;
    }
    return MakeVError(kCarbonErrorSignature, osStatus);
}

VError VErrorBase::EncodedNativeErrorToVError(VError error, VError defaultError) {
    const OsType signature = VErrorSignature(error);
    const int32_t number = VErrorNumber(error);
    if (signature == kCarbonErrorSignature) {
        if (number == 0)
            return 0;
        VError mapped = MAC_MapCarbonErrorToVError(number);
        return VErrorSignature(mapped) == kCarbonErrorSignature ? defaultError : mapped;
    }
    if ((signature == kMachErrorSignature || signature == kPosixErrorSignature || signature == kCocoaErrorSignature) &&
        number != 0)
        return defaultError;
    return error == VE_UNKNOWN_ERROR ? defaultError : error;
}

// ---- throwing

void _ThrowError(VError code, const VString* p1, const VString* p2, const VString* p3) {
    if (VProcess::sInstance == nullptr)
        return;
    auto* error = new VErrorBase(code);
    if (p1 != nullptr)
        error->GetBag()->SetAttribute("p1", *p1);
    if (p2 != nullptr)
        error->GetBag()->SetAttribute("p2", *p2);
    if (p3 != nullptr)
        error->GetBag()->SetAttribute("p3", *p3);
    VTask::PushError(error);
    error->Release();
}

VError _ThrowErrorWithParams(VError code, std::initializer_list<VErrorBase::Param> params) {
    if (VProcess::sInstance == nullptr)
        return code;
    auto* error = new VErrorBase(code);
    for (const VErrorBase::Param& param : params)
        error->AddParam(param);
    VTask::PushError(error);
    error->Release();
    return code;
}

void _PushRetainedError(VErrorBase* error, VError outerCode) {
    if (outerCode != 0) {
        VErrorTaskContext* context = VTask::GetErrorContext(false);
        bool filtered = error != nullptr && context != nullptr && context->IsErrorFiltered(error->GetError());
        if (!filtered) {
            auto* outer = new VErrorBase(outerCode);
            VTask::PushError(outer);
            outer->Release();
        }
    }
    VTask::PushRetainedError(error);
}

VError vThrowUserGeneratedError(VError code, const VString& message) {
    auto* error = new VErrorUserGenerated(code, message);
    VTask::PushError(error);
    error->Release();
    return code;
}

}  // namespace nuxo
