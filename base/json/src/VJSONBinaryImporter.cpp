// The binary JSON reader and the factory of native objects. The bytes come from blobs, files and
// peers: every count and length is checked against what remains before anything is allocated or
// read, so a bad form fails with VE_STREAM_EOF instead of reading past the end or allocating
// what it claims. Containers are made empty, stored, then filled depth first, so that a reference
// met inside finds every container written before it at its place.
#include <algorithm>
#include <cstring>

#include "JSONInternal.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPointerResolver.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTime.h"

namespace nuxo {

namespace {

// A 16-bit counted text inside a block; false when it runs past the block's end.
bool ReadBlockName(const uint8_t*& ioCursor, const uint8_t* inEnd, VString& outText) {
    int16_t count = 0;
    if (inEnd - ioCursor < ptrdiff_t(sizeof count)) return false;
    memcpy(&count, ioCursor, sizeof count);
    ioCursor += sizeof count;
    if (count < 0 || inEnd - ioCursor < ptrdiff_t(count) * ptrdiff_t(sizeof(UniChar))) return false;
    outText.Clear();
    if (count > 0) {
        UniChar* units = outText.GetCPointerForWrite(count);
        if (units == nullptr) return false;
        memcpy(units, ioCursor, size_t(count) * sizeof(UniChar));
        outText.Validate(count);
        ioCursor += size_t(count) * sizeof(UniChar);
    }
    return true;
}

// A class read with an object gives the object its construction level.
void TakeClassDepth(VJSONObject* inObject) {
    if (VJSONClass* theClass = inObject->GetClass()) inObject->SetConstructionLevel(theClass->GetDepth());
}

}  // namespace

VJSONBinaryImporter::VJSONBinaryImporter(const void* inData, VSize inSize, VJSONStamp* inStamp)
    : fStamp(inStamp), fSize(inData != nullptr ? inSize : 0) {
    if (fStamp) fStamp->Retain();
    if (inData != nullptr) fCursor = fStart = static_cast<const uint8_t*>(inData);
}

VJSONBinaryImporter::~VJSONBinaryImporter() {
    if (fResolver) fResolver->Release();
    if (fStamp) fStamp->Release();
}

VError VJSONBinaryImporter::_Truncated() { return json_internal::Throw(VE_STREAM_EOF); }

bool VJSONBinaryImporter::_Read(void* outBytes, VSize inCount) {
    if (inCount > _Remaining()) return false;
    memcpy(outBytes, fCursor, inCount);
    fCursor += inCount;
    return true;
}

VError VJSONBinaryImporter::_ReadUnits(int32_t inCount, VString& outText) {
    if (inCount < 0 || VSize(inCount) * sizeof(UniChar) > _Remaining()) return _Truncated();
    outText.Clear();
    if (inCount > 0) {
        UniChar* units = outText.GetCPointerForWrite(inCount);
        if (units == nullptr) return json_internal::Throw(VE_MEMORY_FULL);
        memcpy(units, fCursor, VSize(inCount) * sizeof(UniChar));
        outText.Validate(inCount);
        fCursor += VSize(inCount) * sizeof(UniChar);
    }
    return VE_OK;
}

VError VJSONBinaryImporter::GetValue(VJSONValue& outValue) {
    if (fCursor == nullptr || fSize == 0) {
        outValue.SetUndefined();
        return VE_OK;
    }
    bool needsContents = false;
    VError error = _GetValue(outValue, needsContents);
    if (error != VE_OK) return error;
    if (fResolver == nullptr) fResolver = new VJSONPointerResolver(outValue, nullptr, nullptr);
    return needsContents ? _GetValueContents(outValue) : VE_OK;
}

VError VJSONBinaryImporter::_GetValue(VJSONValue& outValue, bool& outNeedsContents) {
    outNeedsContents = false;
    uint8_t tag = 0;
    if (!_Read(&tag, 1)) return _Truncated();
    switch (tag) {
        case kJSONNull: outValue.SetNull(); return VE_OK;
        case kJSONFalse: outValue.SetBool(false); return VE_OK;
        case kJSONTrue: outValue.SetBool(true); return VE_OK;
        case kJSONUndefined: outValue.SetUndefined(); return VE_OK;
        case kJSONString: {
            int32_t count = 0;
            if (!_Read(&count, sizeof count)) return _Truncated();
            VString text;
            VError error = _ReadUnits(count, text);
            if (error == VE_OK) outValue.SetString(text);
            return error;
        }
        case kJSONNumber: {
            double number = 0;
            if (!_Read(&number, sizeof number)) return _Truncated();
            outValue.SetNumber(number);
            return VE_OK;
        }
        case kJSONDate: {
            int64_t milliseconds = 0;
            if (!_Read(&milliseconds, sizeof milliseconds)) return _Truncated();
            outValue.SetDate(0, 0, 0);  // 0 is the empty date
            if (milliseconds != 0) {
                // The day that holds the instant, counted down for instants before day 0 (-1 is
                // the last millisecond of day -1, not a null time); a day beyond what a date's
                // 16-bit year holds is cut to the nearest that fits.
                int64_t dayNumber = milliseconds / json_internal::kMillisecondsPerDay;
                if (milliseconds % json_internal::kMillisecondsPerDay < 0) --dayNumber;
                dayNumber = std::clamp<int64_t>(dayNumber, VTime::ComputeJulianDay(-32768, 1, 1),
                                                VTime::ComputeJulianDay(32767, 12, 31));
                VTime time;
                time.FromJulianDay(int32_t(dayNumber));
                int16_t year, month, day, hour, minute, second, millisecond;
                time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
                outValue.SetDate(year, month, day);
            }
            return VE_OK;
        }
        case kJSONObject: {
            // An older writer marked an undefined object with -2 in place of its body (left unread).
            int16_t first = 0;
            if (_Remaining() >= sizeof first) {
                memcpy(&first, fCursor, sizeof first);
                if (first == kJSONBinaryUndefinedObject) {
                    outValue.SetUndefined();
                    return VE_OK;
                }
            }
            VJSONObject* object = new VJSONObject();
            if (fStamp) object->SetJSONStamp(fStamp);
            outValue.SetObject(object);
            object->Release();
            outNeedsContents = true;
            return VE_OK;
        }
        case kJSONArray: {
            int32_t count = 0;
            if (!_Read(&count, sizeof count)) return _Truncated();
            if (count == -2) {
                outValue.SetUndefined();
                return VE_OK;
            }
            // Each element takes at least one byte: a larger count is a lie, not a reason to allocate.
            if (count < 0 || VSize(count) > _Remaining()) return _Truncated();
            VJSONArray* array = new VJSONArray();
            if (fStamp) array->SetJSONStamp(fStamp);
            if (!array->Resize(size_t(count))) {
                array->Release();
                return json_internal::Throw(VE_MEMORY_FULL);
            }
            outValue.SetArray(array);
            array->Release();
            outNeedsContents = true;
            return VE_OK;
        }
        case kJSONBinaryReferenceTag: {
            int32_t count = 0;
            if (!_Read(&count, sizeof count)) return _Truncated();
            VString path;
            VError error = _ReadUnits(count, path);
            if (error != VE_OK || fResolver == nullptr) return error;
            // The path is the writer's own pointer text, not a URL: it is applied as it stands.
            if (path.GetUniChar(1) == u'#') {
                VString fragment;
                path.GetSubString(2, path.GetLength() - 1, fragment);
                fResolver->ResolveFragment(fragment, outValue);
            } else {
                outValue.SetUndefined();
            }
            return VE_OK;
        }
        default: {
            // A value of a kind this reader does not know: its length counts its own four bytes.
            uint32_t length = 0;
            if (_Remaining() < sizeof length) return _Truncated();
            memcpy(&length, fCursor, sizeof length);
            if (length < sizeof length || VSize(length) > _Remaining()) return _Truncated();
            fCursor += length;
            return VE_OK;
        }
    }
}

VError VJSONBinaryImporter::_GetValueContents(VJSONValue& ioValue) {
    if (VJSONObject* object = ioValue.GetObject()) return _GetObjectContents(object);
    return _GetArrayContents(ioValue.GetArray());
}

VError VJSONBinaryImporter::_GetArrayContents(VJSONArray* inArray) {
    if (inArray == nullptr) return _Truncated();
    if (fDepth >= kMaxDepth) return json_internal::Throw(VE_JSON_TOO_DEEP);
    ++fDepth;
    VError error = VE_OK;
    for (size_t i = 0, count = inArray->GetCount(); i < count && error == VE_OK; ++i) {
        VJSONValue element;
        bool needsContents = false;
        error = _GetValue(element, needsContents);
        if (error != VE_OK) break;
        inArray->SetAt(i, element);
        if (needsContents) error = _GetValueContents(element);
    }
    --fDepth;
    return error;
}

VError VJSONBinaryImporter::_GetObjectContents(VJSONObject* inObject) {
    if (fDepth >= kMaxDepth) return json_internal::Throw(VE_JSON_TOO_DEEP);
    ++fDepth;
    VError error = VE_OK;
    for (;;) {
        int16_t entry = 0;
        if (!_Read(&entry, sizeof entry)) {
            error = _Truncated();
            break;
        }
        if (entry >= 0) {
            VString name;
            error = _ReadUnits(entry, name);
            if (error != VE_OK) break;
            VJSONValue value;
            bool needsContents = false;
            error = _GetValue(value, needsContents);
            inObject->SetProperty(name, value);
            if (error == VE_OK && needsContents) error = _GetValueContents(value);
            if (error != VE_OK) break;
            continue;
        }
        if (entry == kJSONBinaryEndOfObject) break;
        if (entry != kJSONBinaryObjectBlock) continue;  // entries of other writers are passed over

        uint32_t signature = 0;
        int64_t size = 0;
        if (!_Read(&signature, sizeof signature) || !_Read(&size, sizeof size) || size < 0 ||
            uint64_t(size) > _Remaining()) {
            error = _Truncated();
            break;
        }
        const uint8_t* data = fCursor;
        if (signature == kJSONBinaryClassSignature) {
            error = _CreateObjectWithClass(inObject, data, size);
        } else {
            VRefPtr<VJSONObject> classObject(inObject->GetClassObject());
            IJSONObject* delegate = VJSONObjectFactory::Get()->CreateForSignature(inObject, signature, data, VSize(size),
                                                                                  classObject, &error);
            if (delegate) {
                inObject->_SetDelegate(delegate);
                delegate->Release();
            }
            if (classObject.Get() != inObject->GetClassObject()) inObject->_SetClassObject(classObject.Get());
            TakeClassDepth(inObject);
        }
        fCursor = data + size;
        break;
    }
    --fDepth;
    return error;
}


VError VJSONBinaryImporter::_CreateObjectWithClass(VJSONObject* inObject, const uint8_t* inData, int64_t inSize) {
    const uint8_t* cursor = inData;
    const uint8_t* end = inData + inSize;
    VString storeName;
    VString className;
    if (!ReadBlockName(cursor, end, storeName) || !ReadBlockName(cursor, end, className)) return _Truncated();
    // A class this process does not know leaves a plain object with its properties.
    VProcess* process = VProcess::Get();
    VRefPtr<VJSONObject> classObject = process ? process->GetClassObject(storeName, className) : VRefPtr<VJSONObject>();
    if (classObject && VJSONClass::FromClassObject(classObject.Get()) != nullptr) {
        inObject->_SetClassObject(classObject.Get());
        TakeClassDepth(inObject);
    }
    return VE_OK;
}

// ---------------------------------------------------------------------------------------------
// Factory

VJSONObjectFactory* VJSONObjectFactory::Get() {
    static VJSONObjectFactory sFactory;
    return &sFactory;
}

void VJSONObjectFactory::RegisterSignature(uint32_t inSignature, const JSONObjectCreator& inCreator) {
    StLocker<VCriticalSection> lock(&fMutex);
    fCreators[inSignature] = inCreator;
}

void VJSONObjectFactory::UnRegisterSignature(uint32_t inSignature) {
    StLocker<VCriticalSection> lock(&fMutex);
    fCreators.erase(inSignature);
}

bool VJSONObjectFactory::IsSignatureSupported(uint32_t inSignature) const {
    StLocker<VCriticalSection> lock(&fMutex);
    return fCreators.count(inSignature) != 0;
}

IJSONObject* VJSONObjectFactory::CreateForSignature(VJSONObject* inObject, uint32_t inSignature, const void* inData,
                                                    VSize inSize, VRefPtr<VJSONObject>& ioClassObject,
                                                    VError* outError) const {
    JSONObjectCreator creator;
    {
        StLocker<VCriticalSection> lock(&fMutex);
        auto found = fCreators.find(inSignature);
        if (found == fCreators.end()) return nullptr;
        creator = found->second;
    }
    return creator ? creator(inObject, inSignature, inData, inSize, ioClassObject, outError) : nullptr;
}

}  // namespace nuxo
