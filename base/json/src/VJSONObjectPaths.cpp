// Property paths: one text that names a value deep inside objects and arrays ("a.b[2].c"), read
// and written in one call. A bracket holds a name or an index as plain text (no quoting); an index
// is read with VString::GetLong, so a word reads as 0. Writing builds what is missing on the way
// and stops, with an error but a true result, at the first scalar it meets.
#include "nuxo/VJSONObject.h"

#include <cmath>

#include "JSONInternal.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VStorageLocker.h"
#include "nuxo/VSystem.h"

namespace nuxo {

using StSharedReadLocker = json_internal::StSharedReadLocker;

namespace {

const VString kLengthName("length");

// Non-empty and decimal digits only: such a part makes a missing container an array.
bool IsNumericPart(const VString& inPart) { return !inPart.IsEmpty() && isvalidnumber(inPart); }

VJSONValue NewContainerFor(const VString& inNextPart) {
    return VJSONValue(IsNumericPart(inNextPart) ? kJSONArray : kJSONObject);
}

// An array whose elements alone would need more than the machine's physical memory cannot be
// built: such an index fails at once instead of exhausting memory on the way.
bool MayGrowTo(size_t inCount) {
    static const uint64_t sMaxElements = [] {
        uint64_t bytes = VSystem::GetPhysicalMemSize();
        return bytes == 0 ? UINT64_MAX : bytes / sizeof(VJSONValue);
    }();
    return inCount <= sMaxElements;
}

// The element at the index, undefined outside the array; count and element read under one lock.
VJSONValue ElementAt(const VJSONArray* inArray, int32_t inIndex) {
    StSharedReadLocker lock(inArray);
    if (inIndex < 0 || size_t(inIndex) >= inArray->GetCount()) return VJSONValue::sUndefined;
    return inArray->GetAt(size_t(inIndex));
}

// Splits the path and reads the container that holds its last part; false when the path cannot be
// split. With one part the container is the object itself.
bool SplitAtLastPart(const VJSONObject* inObject, const VString& inPath, VJSONValue& outContainer, VString& outLast) {
    std::vector<VString> parts;
    if (VJSONObject::ExtractPath(inPath, parts) != VE_OK) return false;
    outLast = parts.back();
    parts.pop_back();
    outContainer = inObject->GetPropertyWithPath(parts);
    return true;
}

}  // namespace

bool isvalidnumber(const VString& inText) {
    const UniChar* p = inText.GetCPointer();
    for (int32_t i = 0, n = inText.GetLength(); i < n; ++i)
        if (p[i] < u'0' || p[i] > u'9') return false;
    return true;
}

VError VJSONObject::ExtractPath(const VString& inPath, std::vector<VString>& outParts) {
    outParts.clear();
    std::vector<VString> pieces;
    inPath.GetSubStrings(UniChar('.'), pieces, true, true);
    for (const VString& piece : pieces) {
        if (piece.FindUniChar(UniChar('[')) <= 0) {
            outParts.push_back(piece);
            if (piece.IsEmpty()) return json_internal::Throw(VE_JSON_PATH_EMPTY_PART, &inPath);
            continue;
        }
        std::vector<VString> cuts;
        piece.GetSubStrings(UniChar('['), cuts, true, true);
        for (size_t i = 0; i < cuts.size(); ++i) {
            VString part = cuts[i];
            if (i > 0) {
                int32_t length = part.GetLength();
                if (length == 0 || part.GetUniChar(length) != UniChar(']')) {
                    outParts.push_back(part);
                    return json_internal::Throw(VE_JSON_PATH_NO_CLOSING_BRACKET, &inPath);
                }
                part.Truncate(length - 1);
            }
            outParts.push_back(part);
            if (part.IsEmpty()) return json_internal::Throw(VE_JSON_PATH_EMPTY_PART, &inPath);
        }
    }
    return VE_OK;
}

VJSONValue VJSONObject::GetPropertyWithPath(const VString& inPath) const {
    std::vector<VString> parts;
    if (ExtractPath(inPath, parts) != VE_OK) return VJSONValue::sUndefined;
    return GetPropertyWithPath(parts);
}

VJSONValue VJSONObject::GetPropertyWithPath(const std::vector<VString>& inParts) const {
    VJSONValue current(const_cast<VJSONObject*>(this));
    for (const VString& part : inParts) {
        if (const VJSONObject* object = current.GetObject()) {
            current = object->GetProperty(part);
        } else if (const VJSONArray* array = current.GetArray()) {
            if (part.EqualToString(kLengthName, false))
                current = VJSONValue(double(array->GetCount()));
            else
                current = ElementAt(array, part.GetLong());
        } else {
            return VJSONValue::sUndefined;
        }
    }
    return current;
}

bool VJSONObject::SetPropertyWithPath(const VString& inPath, const VJSONValue& inValue) {
    std::vector<VString> parts;
    if (ExtractPath(inPath, parts) != VE_OK) return false;
    VJSONValue current(this);
    VString previous;
    for (size_t i = 0; i < parts.size(); ++i) {
        const VString& part = parts[i];
        bool last = i + 1 == parts.size();
        if (VJSONObject* object = current.GetObject()) {
            if (last) {
                object->SetProperty(part, inValue);
                break;
            }
            VJSONValue child = object->GetProperty(part);
            if (child.IsNullOrUndefined()) child = NewContainerFor(parts[i + 1]);
            // Stored back also when it was there, as the language expects of a path assignment.
            object->SetProperty(part, child);
            current = std::move(child);
        } else if (VJSONArray* array = current.GetArray()) {
            int32_t index = part.GetLong();
            if (index >= 0 && size_t(index) >= array->GetCount()) {
                size_t count = size_t(index) + 1;
                if (!MayGrowTo(count)) {
                    _ThrowError(VE_MEMORY_FULL);
                    return false;
                }
                if (!array->Resize(count)) {
                    // A shared array outside a use refuses with its own error, and the walk goes on;
                    // any other refusal is memory that ran out.
                    VStorageLocker* locker = array->_GetStorageLocker();
                    if (locker == nullptr || locker->IsUsedByCurrentTask()) {
                        _ThrowError(VE_MEMORY_FULL);
                        return false;
                    }
                }
            }
            if (last) {
                if (index >= 0) array->SetAt(size_t(index), inValue);
                break;
            }
            VJSONValue child = ElementAt(array, index);
            if (child.IsNullOrUndefined()) child = NewContainerFor(parts[i + 1]);
            if (index >= 0) array->SetAt(size_t(index), child);
            current = std::move(child);
        } else {
            json_internal::Throw(isvalidnumber(part) ? VE_JSON_PATH_INDEX_OF_SCALAR : VE_JSON_PATH_NAME_OF_SCALAR,
                                 &previous);
            break;
        }
        previous = part;
    }
    return true;
}

bool VJSONObject::SetPropertiesWithPaths(const std::vector<std::pair<VString, VJSONValue>>& inValues) {
    bool ok = true;
    for (const auto& pair : inValues) {
        ok = SetPropertyWithPath(pair.first, pair.second);
        if (!ok) break;
    }
    return ok;
}

uint32_t VJSONObject::GetPropertyStampWithPath(const VString& inPath) const {
    VJSONValue container;
    VString last;
    if (!SplitAtLastPart(this, inPath, container, last)) return 0;
    if (const VJSONObject* object = container.GetObject()) return object->GetPropertyStamp(last);
    if (const VJSONArray* array = container.GetArray()) {
        if (last.EqualToUSASCIICString("length")) return uint32_t(array->GetCount());
        int32_t index = last.GetLong();
        return index < 0 ? 0 : uint32_t(array->GetStampAt(size_t(index)));
    }
    return 0;
}

void VJSONObject::TouchPropertyStampWithPath(const VString& inPath) {
    VJSONValue container;
    VString last;
    if (!SplitAtLastPart(this, inPath, container, last)) return;
    if (VJSONObject* object = container.GetObject()) {
        object->TouchPropertyStamp(last);
    } else if (VJSONArray* array = container.GetArray()) {
        if (last.EqualToUSASCIICString("length")) return;
        int32_t index = last.GetLong();
        if (index >= 0) array->TouchStampAt(size_t(index));
    }
}

// ---------------------------------------------------------------------------------------------
// Typed readers of the value at a path

bool VJSONValue::GetBoolByPath(const VJSONValue& inValue, const VString& inPath) {
    const VJSONObject* object = inValue.GetObject();
    return object != nullptr && object->GetPropertyWithPath(inPath).GetType() == kJSONTrue;
}

int32_t VJSONValue::GetLongByPath(const VJSONValue& inValue, const VString& inPath) {
    const VJSONObject* object = inValue.GetObject();
    if (object == nullptr) return 0;
    VJSONValue found = object->GetPropertyWithPath(inPath);
    if (!found.IsNumber()) return 0;
    double number = std::trunc(found.GetNumber());
    // NaN fails both comparisons.
    if (!(number >= double(INT32_MIN) && number <= double(INT32_MAX))) return INT32_MIN;
    return int32_t(number);
}

bool VJSONValue::GetStringByPath(const VJSONValue& inValue, const VString& inPath, VString& outString) {
    const VJSONObject* object = inValue.GetObject();
    if (object == nullptr) return false;
    VJSONValue found = object->GetPropertyWithPath(inPath);
    if (!found.IsString()) return false;
    found.GetString(outString);
    return true;
}

}  // namespace nuxo
