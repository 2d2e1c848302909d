// The binary JSON writer: values appended to one growing memory buffer, each container recorded
// with the pointer of its first place so that a second meeting (or a cycle) writes a reference.
// A buffer that cannot grow stops the write with VE_MEMORY_FULL: a stream with bytes missing
// would read back as something else.
#include <cstring>

#include "JSONInternal.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VTime.h"

namespace nuxo {

namespace {

// Below this much free stack an object is not written: its contents would need more.
constexpr size_t kMinFreeStack = 10240;

VError Put(VMemoryBuffer<>& ioBuffer, const void* inData, VSize inSize) {
    VSize used = ioBuffer.GetDataSize();
    VSize needed = used + inSize;
    if (needed < used) return json_internal::Throw(VE_MEMORY_FULL);
    if (needed > ioBuffer.GetAllocatedSize() && !ioBuffer._EnlargeAmortized(needed))
        return json_internal::Throw(VE_MEMORY_FULL);
    if (inSize > 0) memcpy(static_cast<uint8_t*>(ioBuffer.GetDataPtr()) + used, inData, inSize);
    ioBuffer.SetDataSize(needed);
    return VE_OK;
}

template <class T>
VError PutScalar(VMemoryBuffer<>& ioBuffer, T inValue) {
    return Put(ioBuffer, &inValue, sizeof inValue);
}

VError PutTag(VMemoryBuffer<>& ioBuffer, uint8_t inTag) { return Put(ioBuffer, &inTag, 1); }

// A text with a 32-bit count (strings, reference paths).
VError PutText32(VMemoryBuffer<>& ioBuffer, const UniChar* inUnits, int32_t inCount) {
    VError error = PutScalar<int32_t>(ioBuffer, inCount);
    return error != VE_OK ? error : Put(ioBuffer, inUnits, VSize(inCount) * sizeof(UniChar));
}

// A name with a 16-bit count; a longer one cannot be read back, so it is refused.
VError PutName(VMemoryBuffer<>& ioBuffer, const VString& inName) {
    int32_t count = inName.GetLength();
    if (count > kJSONBinaryMaxNameLength) return json_internal::Throw(VE_INVALID_PARAMETER);
    VError error = PutScalar<int16_t>(ioBuffer, int16_t(count));
    return error != VE_OK ? error : Put(ioBuffer, inName.GetCPointer(), VSize(count) * sizeof(UniChar));
}

void AppendEscapedName(const VString& inName, VString& ioText) {
    const UniChar* p = inName.GetCPointer();
    for (int32_t i = 0, n = inName.GetLength(); i < n; ++i) {
        if (p[i] == u'~')
            ioText.AppendUniChar(u'~').AppendUniChar(u'0');
        else if (p[i] == u'/')
            ioText.AppendUniChar(u'~').AppendUniChar(u'1');
        else
            ioText.AppendUniChar(p[i]);
    }
}

}  // namespace

void VJSONBinaryWriter::BuildPathPointerString(const PathPart* inPath, VString& outText) {
    std::vector<const PathPart*> steps;
    for (const PathPart* part = inPath; part != nullptr && part->fParent != nullptr; part = part->fParent)
        steps.push_back(part);
    outText.FromString(VString("#"));
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        outText.AppendUniChar(u'/');
        if ((*it)->fName)
            AppendEscapedName(*(*it)->fName, outText);
        else
            outText.AppendLong8(int64_t((*it)->fIndex));
    }
}

VError VJSONBinaryWriter::StreamValue(const VJSONValue& inValue, VMemoryBuffer<>& ioBuffer) {
    PathPart top{nullptr, nullptr, 0};
    return _StreamValue(inValue, &top, ioBuffer);
}

VError VJSONBinaryWriter::StreamObject(const VJSONObject* inObject, VMemoryBuffer<>& ioBuffer) {
    PathPart top{nullptr, nullptr, 0};
    return _StreamObject(inObject, &top, ioBuffer);
}

VError VJSONBinaryWriter::StreamArray(const VJSONArray* inArray, VMemoryBuffer<>& ioBuffer) {
    PathPart top{nullptr, nullptr, 0};
    return _StreamArray(inArray, &top, ioBuffer);
}

VError VJSONBinaryWriter::_StreamValue(const VJSONValue& inValue, const PathPart* inPath, VMemoryBuffer<>& ioBuffer) {
    JSONType type = inValue.GetType();
    if (type == kJSONObject || type == kJSONArray) {
        VError error = VE_OK;
        const void* container = type == kJSONObject ? static_cast<const void*>(inValue.GetObject())
                                                    : static_cast<const void*>(inValue.GetArray());
        if (_StreamReference(container, inPath, ioBuffer, error)) return error;
        return type == kJSONObject ? _StreamObject(inValue.GetObject(), inPath, ioBuffer)
                                   : _StreamArray(inValue.GetArray(), inPath, ioBuffer);
    }
    switch (type) {
        case kJSONNull:
        case kJSONFalse:
        case kJSONTrue:
        case kJSONUndefined:
            return PutTag(ioBuffer, uint8_t(type));
        case kJSONString: {
            VError error = PutTag(ioBuffer, kJSONString);
            return error != VE_OK ? error : PutText32(ioBuffer, inValue.GetStringUnits(), inValue.GetStringLength());
        }
        case kJSONNumber: {
            VError error = PutTag(ioBuffer, kJSONNumber);
            return error != VE_OK ? error : PutScalar<double>(ioBuffer, inValue.GetNumber());
        }
        case kJSONDate: {
            // Counted from the date's own fields: a time stamp refuses years before 0 and would
            // write them as a null time (-1). The empty date (all fields 0) counts 0, as a time
            // stamp counts it.
            int16_t year = 0, month = 0, day = 0;
            inValue.GetDate(&year, &month, &day);
            int64_t milliseconds = 0;
            if (year != 0 || month != 0 || day != 0)
                milliseconds = int64_t(VTime::ComputeJulianDay(year, month, day)) * json_internal::kMillisecondsPerDay;
            VError error = PutTag(ioBuffer, kJSONDate);
            return error != VE_OK ? error : PutScalar<int64_t>(ioBuffer, milliseconds);
        }
        default:
            return VE_OK;
    }
}

bool VJSONBinaryWriter::_StreamReference(const void* inContainer, const PathPart* inPath, VMemoryBuffer<>& ioBuffer,
                                         VError& outError) {
    auto found = fWrittenPaths.find(inContainer);
    if (found != fWrittenPaths.end()) {
        outError = PutTag(ioBuffer, kJSONBinaryReferenceTag);
        if (outError == VE_OK)
            outError = PutText32(ioBuffer, found->second.GetCPointer(), found->second.GetLength());
        return true;
    }
    VString path;
    BuildPathPointerString(inPath, path);
    fWrittenPaths.emplace(inContainer, path);
    return false;
}

VError VJSONBinaryWriter::_StreamArray(const VJSONArray* inArray, const PathPart* inPath, VMemoryBuffer<>& ioBuffer) {
    if (inArray == nullptr) return PutTag(ioBuffer, kJSONNull);
    json_internal::StNestingLevel level(fDepth);
    if (level.TooDeep() || VTaskMgr::GetCurrentFreeStackSize() < kMinFreeStack)
        return json_internal::Throw(VE_JSON_TOO_DEEP);
    // The count is taken once: elements added meanwhile by another task are not written.
    size_t count = inArray->GetCount();
    if (count > size_t(INT32_MAX)) return json_internal::Throw(VE_INVALID_PARAMETER);
    VError error = PutTag(ioBuffer, kJSONArray);
    if (error == VE_OK) error = PutScalar<int32_t>(ioBuffer, int32_t(count));
    for (size_t i = 0; i < count && error == VE_OK; ++i) {
        PathPart part{inPath, nullptr, i};
        error = _StreamValue(i < inArray->GetCount() ? inArray->GetAt(i) : VJSONValue::sNull, &part, ioBuffer);
    }
    return error;
}

VError VJSONBinaryWriter::_StreamObject(const VJSONObject* inObject, const PathPart* inPath, VMemoryBuffer<>& ioBuffer) {
    if (inObject == nullptr) return PutTag(ioBuffer, kJSONNull);
    IJSONObject* delegate = inObject->GetDelegate();
    if (delegate) {
        VJSONValue replacement(const_cast<VJSONObject*>(inObject));
        delegate->IJSON_GetValueToWriteToBuffer(replacement);
        if (replacement.GetObject() != inObject) return _StreamValue(replacement, inPath, ioBuffer);
    }
    json_internal::StNestingLevel level(fDepth);
    if (level.TooDeep() || VTaskMgr::GetCurrentFreeStackSize() < kMinFreeStack)
        return json_internal::Throw(VE_JSON_TOO_DEEP);

    VError error = PutTag(ioBuffer, kJSONObject);
    uint32_t signature = delegate ? delegate->IJSON_GetBinarySignature() : 0;
    // A native object writes its own part: only its own properties go before it.
    std::vector<std::pair<VString, VJSONValue>> properties;
    if (signature != 0)
        inObject->GetOrderedProperties(properties);
    else
        json_internal::GetAllProperties(inObject, properties);
    for (const auto& property : properties) {
        if (error != VE_OK) break;
        error = PutName(ioBuffer, property.first);
        PathPart part{inPath, &property.first, 0};
        if (error == VE_OK) error = _StreamValue(property.second, &part, ioBuffer);
    }
    if (error != VE_OK) return error;

    if (signature == 0) return _StreamClass(inObject, ioBuffer);
    error = PutScalar<int16_t>(ioBuffer, kJSONBinaryObjectBlock);
    if (error == VE_OK) error = PutScalar<uint32_t>(ioBuffer, signature);
    if (error != VE_OK) return error;
    VError delegateError = VE_OK;
    switch (delegate->IJSON_WriteToBuffer(ioBuffer, delegateError)) {
        case kJSONNotHandled: return PutScalar<int64_t>(ioBuffer, 0);
        case kJSONFailed: return delegateError != VE_OK ? delegateError : json_internal::Throw(VE_FILE_CANNOT_WRITE);
        default: return VE_OK;
    }
}

VError VJSONBinaryWriter::_StreamClass(const VJSONObject* inObject, VMemoryBuffer<>& ioBuffer) {
    // Plain objects (no class, or the root class "Object") end without a class block.
    const VJSONClass* theClass = inObject->GetClass();
    if (theClass == nullptr || (theClass->GetSuperclass() == nullptr && theClass->GetName().EqualToUSASCIICString("Object")))
        return PutScalar<int16_t>(ioBuffer, kJSONBinaryEndOfObject);
    const VString& store = theClass->GetStoreName();
    const VString& name = theClass->GetName();
    if (store.GetLength() > kJSONBinaryMaxNameLength || name.GetLength() > kJSONBinaryMaxNameLength)
        return json_internal::Throw(VE_INVALID_PARAMETER);
    VError error = PutScalar<int16_t>(ioBuffer, kJSONBinaryObjectBlock);
    if (error == VE_OK) error = PutScalar<uint32_t>(ioBuffer, kJSONBinaryClassSignature);
    if (error == VE_OK) error = PutScalar<int64_t>(ioBuffer, 2 * int64_t(store.GetLength() + name.GetLength()) + 4);
    if (error == VE_OK) error = PutName(ioBuffer, store);
    if (error == VE_OK) error = PutName(ioBuffer, name);
    return error;
}

}  // namespace nuxo
