#include "VDBZqDataSourceArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ArraySort.h"
#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "ZqArrays.h"
#include "dbzq/DBZqRawStrings.h"
#include "nuxo/VCollator.h"
#include "nuxo/VDuration.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;

namespace {

// The engine's field types, as the array sources read them.
enum : uint8_t {
    kTypeBoolean = 1,
    kTypeWord = 3,
    kTypeLong = 4,
    kTypeLong8 = 5,
    kTypeReal = 6,
    kTypeTime = 8,
    kTypeDuration = 9,
    kTypeString = 10,
    kTypePicture = 12,
    kTypeText = 14,
};

champvar Undefined() {
    champvar value;
    value.kind = typkind_undefined;
    value.flags = 0;
    return value;
}

VCompareOptions ToCompareOptions(const DBZqCompareOptions& inOptions) {
    VCompareOptions options;
    options.SetIntlManager(inOptions.fIntlMgr);
    options.SetLike(inOptions.fLike);
    options.SetDiacritical(inOptions.fDiacritical);
    options.SetBeginsWith(inOptions.fBeginsWith);
    options.SetEpsilon(inOptions.fEpsilon);
    return options;
}

// Whether the sorted values hold the key: the first not less than it, equal.
template <class T>
bool SortedHolds(const T* inValues, int32_t inCount, T inKey) {
    if (inValues == nullptr || inCount <= 0) return false;
    const T* found = std::lower_bound(inValues, inValues + inCount, inKey);
    return found != inValues + inCount && *found == inKey;
}

// Unaligned element storage read by copy.
template <class T>
std::vector<T> Elements(const champvar& inArray, int32_t inCount) {
    std::vector<T> values(size_t(std::max(inCount, 0)));
    if (inCount > 0) std::memcpy(values.data(), GetArrayElementPtr(&inArray, 1), values.size() * sizeof(T));
    return values;
}

bool ElementsSortedHold64(const void* inFirst, int32_t inCount, int64_t inKey) {
    // Binary search over unaligned 64-bit values.
    int32_t low = 0;
    int32_t high = inCount;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        int64_t value;
        std::memcpy(&value, static_cast<const uint8_t*>(inFirst) + size_t(mid) * 8, 8);
        if (value < inKey)
            low = mid + 1;
        else
            high = mid;
    }
    if (low >= inCount) return false;
    int64_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(inFirst) + size_t(low) * 8, 8);
    return value == inKey;
}

int64_t StampOfDate(const datum& inDate) {
    VTime time;
    time.FromUTCTime(inDate.year, inDate.month, inDate.day, 0, 0, 0, 0);
    return int64_t(time.GetStamp());
}

int64_t StampOf(const VValueSingle& inValue) {
    if (inValue.GetValueInfo() != nullptr && inValue.GetValueInfo()->GetKind() == VK_TIME)
        return int64_t(static_cast<const VTime&>(inValue).GetStamp());
    VTime time;
    inValue.GetTime(time);
    return int64_t(time.GetStamp());
}

int64_t MillisecondsOf(const VValueSingle& inValue) {
    VDuration duration;
    inValue.GetDuration(duration);
    return duration.ConvertToMilliseconds();
}

// A new value of the kind the engine keeps for fields of the type, from the value; null for a
// type whose values are kept as they come.
VValueSingle* ValueForFieldType(uint8_t inFieldType, const VValueSingle& inValue) {
    VValueSingle* value = nullptr;
    switch (inFieldType) {
        case kTypeBoolean: value = new VBoolean; break;
        case kTypeWord: value = new VWord; break;
        case kTypeLong: value = new VLong; break;
        case kTypeLong8: value = new VLong8; break;
        case kTypeReal: value = new VReal; break;
        case kTypeTime: value = new VTime; break;
        case kTypeDuration: value = new VDuration; break;
        case kTypeString:
        case kTypeText: value = new VString; break;
        default: return nullptr;
    }
    value->FromValue(inValue);
    return value;
}

bool IsTextValue(const VValueSingle* inValue) {
    return inValue != nullptr && inValue->GetValueInfo() != nullptr && inValue->GetValueInfo()->GetKind() == VK_STRING;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VDBZqDataSourceArray_cv

VDBZqDataSourceArray_cv::VDBZqDataSourceArray_cv(const champvar& inArray, uint8_t inFieldType, VCollator* inCollator)
    : fValueKind(inFieldType), fValues(Undefined()) {
    if (!copycv(&inArray, &fValues)) {
        fValues = Undefined();
        return;
    }
    bool changed = false;
    ConformToUnicodePolicy(true, &fValues, true, &changed);
    fCount = IsArrayKind(fValues.kind) ? GetArraySize(&fValues) : 0;
    _Sort(inCollator);
    _BuildView();
}

VDBZqDataSourceArray_cv::VDBZqDataSourceArray_cv(const VDBZqDataSourceArray_vvalue& inValues, uint8_t inFieldType,
                                                 VCollator*)
    : fValueKind(inFieldType), fValues(Undefined()) {
    const int32_t count = inValues.Count();
    if (NewArray(&fValues, typkind_arrayText, 0, count) != 0) {
        fValues = Undefined();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        VString text;
        inValues.GetNth(i)->GetString(text);
        SetStringInArray(&fValues, i + 1, text);
    }
    fCount = count;
    _BuildView();
}

VDBZqDataSourceArray_cv::VDBZqDataSourceArray_cv(VStream& ioStream, VError* outError) : fValues(Undefined()) {
    const VError err = _Read(ioStream);
    if (outError != nullptr) *outError = err;
    if (err != VE_OK) {
        DisposeCV(&fValues);
        fValues = Undefined();
        fCount = 0;
    }
    _BuildView();
}

VDBZqDataSourceArray_cv::~VDBZqDataSourceArray_cv() { DisposeCV(&fValues); }

bool VDBZqDataSourceArray_cv::IsCompatibleKind(uint8_t inFieldType, uint8_t inArrayKind) {
    switch (inArrayKind) {
        case typkind_arrayReal: return inFieldType == kTypeReal;
        case typkind_arrayInteger: return inFieldType == kTypeWord;
        case typkind_arrayLongint: return inFieldType == kTypeDuration || inFieldType == kTypeLong;
        case typkind_arrayDate: return inFieldType == kTypeTime;
        case typkind_arrayLegacyText:
        case typkind_arrayString:
        case typkind_arrayText: return true;
        case typkind_arrayBoolean: return inFieldType == kTypeBoolean;
        case typkind_arrayLong8: return inFieldType == kTypeLong8;
        case typkind_arrayTime: return inFieldType == kTypeDuration;
        default: return false;
    }
}

void VDBZqDataSourceArray_cv::_Sort(VCollator* inCollator) {
    if (fCount > 1) SortOneArrayCV(&fValues, true, inCollator);
}

void VDBZqDataSourceArray_cv::_BuildView() {
    fFirst = nullptr;
    fStamps.clear();
    fMilliseconds.clear();
    if (fValueKind == kTypeBoolean && fValues.kind != typkind_arrayBoolean) {
        // Read from a stream: the two flags are all there is.
        fBooleans[0] = fContainsTrue ? 1 : 0;
        fBooleans[1] = fContainsFalse ? 1 : 0;
        fFirst = fBooleans;
        return;
    }
    fContainsTrue = fContainsFalse = false;
    if (!IsArrayKind(fValues.kind)) return;
    switch (fValues.kind) {
        case typkind_arrayReal:
        case typkind_arrayLong8:
        case typkind_arrayInteger:
        case typkind_arrayText:
            if (fCount > 0) fFirst = GetArrayElementPtr(&fValues, 1);
            break;
        case typkind_arrayLongint:
        case typkind_arrayTime:
            if (fValueKind == kTypeDuration) {
                for (int32_t value : Elements<int32_t>(fValues, fCount)) fMilliseconds.push_back(int64_t(value) * 1000);
                fFirst = fMilliseconds.empty() ? nullptr : fMilliseconds.data();
            } else if (fCount > 0) {
                fFirst = GetArrayElementPtr(&fValues, 1);
            }
            break;
        case typkind_arrayDate:
            for (const datum& date : Elements<datum>(fValues, fCount)) fStamps.push_back(StampOfDate(date));
            fFirst = fStamps.empty() ? nullptr : fStamps.data();
            break;
        case typkind_arrayBoolean:
            for (int32_t i = fCount; i >= 1 && !(fContainsTrue && fContainsFalse); --i)
                (GetBoolFromArray(&fValues, i) ? fContainsTrue : fContainsFalse) = true;
            fBooleans[0] = fContainsTrue ? 1 : 0;
            fBooleans[1] = fContainsFalse ? 1 : 0;
            fFirst = fBooleans;
            break;
        default: break;
    }
}

bool VDBZqDataSourceArray_cv::_Find64(int64_t inKey) const {
    return fFirst != nullptr && ElementsSortedHold64(fFirst, fCount, inKey);
}

bool VDBZqDataSourceArray_cv::Find(const VValueSingle& inValue, const DBZqCompareOptions& inOptions) const {
    switch (fValueKind) {
        case kTypeBoolean: return inValue.GetBoolean() != 0 ? fContainsTrue : fContainsFalse;
        case kTypeWord:
        case kTypeLong:
            if (fValues.kind == typkind_arrayLongint) {
                const int32_t key = inValue.GetLong();
                return FindWithDataPtr(&key, inOptions);
            }
            if (fValues.kind == typkind_arrayInteger) {
                const int16_t key = inValue.GetWord();
                return SortedHolds(Elements<int16_t>(fValues, fCount).data(), fCount, key);
            }
            return false;
        case kTypeLong8: return fValues.kind == typkind_arrayLong8 && _Find64(inValue.GetLong8());
        case kTypeReal: {
            const double key = inValue.GetReal();
            return FindWithDataPtr(&key, inOptions);
        }
        case kTypeTime: return _Find64(StampOf(inValue));
        case kTypeDuration: return _Find64(MillisecondsOf(inValue));
        default: return false;
    }
}

bool VDBZqDataSourceArray_cv::FindWithDataPtr(const void* inData, const DBZqCompareOptions& inOptions) const {
    if (inData == nullptr) return false;
    switch (fValueKind) {
        case kTypeBoolean: return *static_cast<const uint8_t*>(inData) != 0 ? fContainsTrue : fContainsFalse;
        case kTypeWord:
        case kTypeLong: {
            int32_t key = 0;
            if (fValueKind == kTypeWord) {
                int16_t word;
                std::memcpy(&word, inData, 2);
                key = word;
            } else {
                std::memcpy(&key, inData, 4);
            }
            if (fValues.kind == typkind_arrayLongint)
                return SortedHolds(Elements<int32_t>(fValues, fCount).data(), fCount, key);
            if (fValues.kind == typkind_arrayInteger)
                return key == int16_t(key) && SortedHolds(Elements<int16_t>(fValues, fCount).data(), fCount, int16_t(key));
            return false;
        }
        case kTypeLong8:
        case kTypeTime:
        case kTypeDuration: {
            int64_t key;
            std::memcpy(&key, inData, 8);
            return (fValueKind != kTypeLong8 || fValues.kind == typkind_arrayLong8) && _Find64(key);
        }
        case kTypeReal: {
            if (fValues.kind != typkind_arrayReal) return false;
            double key;
            std::memcpy(&key, inData, 8);
            const std::vector<double> values = Elements<double>(fValues, fCount);
            const double epsilon = std::fabs(inOptions.fEpsilon);
            auto found = std::lower_bound(values.begin(), values.end(), key - epsilon);
            return found != values.end() && std::fabs(*found - key) <= epsilon;
        }
        default: return false;
    }
}

bool VDBZqDataSourceArray_cv::CanBeUsedWithIndex(VIntlMgr* inIntlMgr) const {
    if (fValues.kind != typkind_arrayText || fCount <= 0 || fFirst == nullptr) return true;
    VCollator* collator = inIntlMgr != nullptr ? inIntlMgr->GetCollator() : nullptr;
    if (collator == nullptr) return true;
    for (int32_t i = 1; i <= fCount; ++i) {
        const DBZqRawStringRecord record = DBZqReadRawString(fFirst, i);
        if (!collator->IsPatternCompatibleWithDichotomyAndDiacritics(record.fBuffer, record.fLength)) return false;
    }
    return true;
}

VError VDBZqDataSourceArray_cv::PutInto(VStream& ioStream) const {
    uint8_t arrayKind = fValues.kind;
    switch (fValueKind) {
        case kTypeBoolean: arrayKind = typkind_arrayBoolean; break;
        case kTypeTime:
        case kTypeDuration: arrayKind = typkind_arrayLong8; break;
        case kTypeString:
        case kTypeText: arrayKind = typkind_arrayText; break;
        default: break;
    }
    ioStream.Put(fValueKind);
    ioStream.Put(fCount);
    ioStream.Put(arrayKind);
    switch (fValueKind) {
        case kTypeBoolean:
            ioStream.Put(uint8_t(fContainsTrue ? 1 : 0));
            ioStream.Put(uint8_t(fContainsFalse ? 1 : 0));
            break;
        case kTypeWord:
        case kTypeLong:
            if (arrayKind == typkind_arrayLongint) {
                const std::vector<int32_t> values = Elements<int32_t>(fValues, fCount);
                ioStream.PutLongs(values.data(), fCount);
            } else if (arrayKind == typkind_arrayInteger) {
                const std::vector<int16_t> values = Elements<int16_t>(fValues, fCount);
                ioStream.PutWords(values.data(), fCount);
            }
            break;
        case kTypeLong8:
            if (arrayKind == typkind_arrayLong8) {
                const std::vector<int64_t> values = Elements<int64_t>(fValues, fCount);
                ioStream.PutLong8s(values.data(), fCount);
            }
            break;
        case kTypeReal:
            if (arrayKind == typkind_arrayReal) {
                const std::vector<double> values = Elements<double>(fValues, fCount);
                ioStream.PutReals(values.data(), fCount);
            }
            break;
        case kTypeTime:
        case kTypeDuration: {
            std::vector<int64_t> values(size_t(std::max(fCount, 0)));
            if (fFirst != nullptr && fCount > 0) std::memcpy(values.data(), fFirst, values.size() * 8);
            ioStream.PutLong8s(values.data(), int32_t(values.size()));
            break;
        }
        case kTypeString:
        case kTypeText:
            for (int32_t i = 0; i <= fCount && ioStream.GetLastError() == VE_OK; ++i) {
                VString text;
                if (fValues.kind == typkind_arrayText) GetStringFromArray(&fValues, i, text);
                text.WriteToStream(&ioStream);
            }
            break;
        default: break;
    }
    return ioStream.GetLastError();
}

VError VDBZqDataSourceArray_cv::_Read(VStream& ioStream) {
    uint8_t arrayKind = 0;
    int32_t count = 0;
    ioStream.Get(&fValueKind);
    ioStream.Get(&count);
    ioStream.Get(&arrayKind);
    if (ioStream.GetLastError() != VE_OK) return ioStream.GetLastError();
    if (count < 0) return ioStream.SetError(VE_STREAM_EOF);
    // The array kinds each value kind is written with; any other reads as no value.
    uint8_t expected = 0;
    int32_t width = 0;
    switch (fValueKind) {
        case kTypeBoolean: expected = typkind_arrayBoolean; break;
        case kTypeWord:
        case kTypeLong:
            expected = arrayKind == typkind_arrayInteger ? typkind_arrayInteger : typkind_arrayLongint;
            width = expected == typkind_arrayInteger ? 2 : 4;
            break;
        case kTypeLong8:
        case kTypeTime:
        case kTypeDuration:
            expected = typkind_arrayLong8;
            width = 8;
            break;
        case kTypeReal:
            expected = typkind_arrayReal;
            width = 8;
            break;
        case kTypeString:
        case kTypeText:
            expected = typkind_arrayText;
            width = 4;  // at least a string's length
            break;
        default: return ioStream.SetError(VE_MEMORY_FULL);
    }
    if (arrayKind != expected) {
        fCount = 0;
        return VE_OK;
    }
    if (fValueKind == kTypeBoolean) {
        uint8_t containsTrue = 0;
        uint8_t containsFalse = 0;
        ioStream.Get(&containsTrue);
        ioStream.Get(&containsFalse);
        if (ioStream.GetLastError() != VE_OK) return ioStream.GetLastError();
        fContainsTrue = containsTrue != 0;
        fContainsFalse = containsFalse != 0;
        fCount = count;
        return VE_OK;
    }
    const int64_t elements = fValueKind == kTypeString || fValueKind == kTypeText ? int64_t(count) + 1 : count;
    if (elements * width > ioStream.GetBytesLeft()) return ioStream.SetError(VE_STREAM_EOF);
    if (ResizeArrayCV(&fValues, expected, 0, count, true) != 0) return ioStream.SetError(VE_MEMORY_FULL);
    switch (expected) {
        case typkind_arrayInteger: {
            std::vector<int16_t> values(static_cast<size_t>(count));
            int32_t read = count;
            ioStream.GetWords(values.data(), &read);
            if (count > 0) std::memcpy(GetArrayElementPtr(&fValues, 1), values.data(), values.size() * 2);
            break;
        }
        case typkind_arrayLongint: {
            std::vector<int32_t> values(static_cast<size_t>(count));
            int32_t read = count;
            ioStream.GetLongs(values.data(), &read);
            if (count > 0) std::memcpy(GetArrayElementPtr(&fValues, 1), values.data(), values.size() * 4);
            break;
        }
        case typkind_arrayLong8:
        case typkind_arrayReal: {
            std::vector<int64_t> values(static_cast<size_t>(count));
            int32_t read = count;
            ioStream.GetLong8s(values.data(), &read);
            if (count > 0) std::memcpy(GetArrayElementPtr(&fValues, 1), values.data(), values.size() * 8);
            break;
        }
        case typkind_arrayText:
            for (int32_t i = 0; i <= count; ++i) {
                VString text;
                if (text.ReadFromStream(&ioStream) != VE_OK || !SetStringInArray(&fValues, i, text))
                    return ioStream.GetLastError() != VE_OK ? ioStream.GetLastError() : VE_MEMORY_FULL;
            }
            break;
        default: break;
    }
    if (ioStream.GetLastError() != VE_OK) return ioStream.GetLastError();
    fCount = count;
    return VE_OK;
}

DBZqArrayOfValues* VDBZqDataSourceArray_cv::Creator(OsType, VStream* inStream, VError* outError) {
    if (outError != nullptr) *outError = VE_OK;
    if (inStream == nullptr || inStream->GetLastError() != VE_OK) return nullptr;
    VError err = VE_OK;
    auto* values = new VDBZqDataSourceArray_cv(*inStream, &err);
    if (outError != nullptr) *outError = err;
    if (err != VE_OK) {
        values->Release();
        return nullptr;
    }
    return values;
}

// ---------------------------------------------------------------------------------------------
// VDBZqDataSourceArray_vvalue

bool VDBZqDataSourceArray_vvalue::VValueComparator::operator()(const VValueSingle* a, const VValueSingle* b) const {
    return b->CompareTo(*a, true) == CR_BIGGER;
}

VDBZqDataSourceArray_vvalue::VDBZqDataSourceArray_vvalue(const champvar& inArray, uint8_t inFieldType) {
    if (_ReadElements(inArray, inFieldType)) std::stable_sort(fValues.begin(), fValues.end(), VValueComparator());
}

VDBZqDataSourceArray_vvalue::VDBZqDataSourceArray_vvalue(const champvar& inArray, uint8_t inFieldType,
                                                         bool inKeepDuplicates, VIntlMgr* inIntlMgr,
                                                         UniChar inWildChar) {
    if (!_ReadElements(inArray, inFieldType)) return;
    VCompareOptions options;
    options.SetIntlManager(inIntlMgr);
    options.SetEpsilon(1e-6);
    options.SetLike(false);
    options.SetDiacritical(false);
    std::stable_sort(fValues.begin(), fValues.end(), [&](const VValueSingle* a, const VValueSingle* b) {
        return a->CompareToSameKindWithOptions(b, options) == CR_SMALLER;
    });
    if (inKeepDuplicates || fValues.size() < 2) return;
    options.SetLike(true);
    const bool texts = inFieldType == kTypeString || inFieldType == kTypeText;
    auto endsWithWildChar = [&](const VValueSingle* v) {
        VString text;
        v->GetString(text);
        return text.GetLength() > 0 && text.GetUniChar(text.GetLength()) == inWildChar;
    };
    auto lengthOf = [](const VValueSingle* v) {
        VString text;
        v->GetString(text);
        return text.GetLength();
    };
    std::vector<VValueSingle*> kept;
    kept.push_back(fValues.front());
    for (size_t i = 1; i < fValues.size(); ++i) {
        VValueSingle* v = fValues[i];
        VValueSingle*& p = kept.back();
        const bool equal = v->CompareToSameKindWithOptions(p, options) == CR_EQUAL ||
                           p->CompareToSameKindWithOptions(v, options) == CR_EQUAL;
        if (!equal || !texts) {
            kept.push_back(v);
        } else if (endsWithWildChar(v) && (!endsWithWildChar(p) || lengthOf(v) < lengthOf(p))) {
            delete p;
            p = v;
        } else {
            delete v;
        }
    }
    fValues.swap(kept);
}

VDBZqDataSourceArray_vvalue::VDBZqDataSourceArray_vvalue(VStream& ioStream, VError* outError) {
    VError err = VE_OK;
    int32_t count = 0;
    ioStream.Get(&count);
    err = ioStream.GetLastError();
    // Each value carries at least its 16-bit kind.
    if (err == VE_OK && (count < 0 || int64_t(count) * 2 > ioStream.GetBytesLeft())) err = ioStream.SetError(VE_STREAM_EOF);
    for (int32_t i = 0; err == VE_OK && i < count; ++i) {
        std::unique_ptr<VValue> value(ioStream.GetValue());
        VValueSingle* single = value != nullptr ? value->IsVValueSingle() : nullptr;
        if (single == nullptr) {
            err = ioStream.GetLastError() != VE_OK ? ioStream.GetLastError() : ioStream.SetError(VE_STREAM_EOF);
            break;
        }
        value.release();
        fValues.push_back(single);
        // One kind for all: the searches compare them as one.
        if (single->GetValueInfo() != fValues.front()->GetValueInfo()) {
            err = ioStream.SetError(VE_STREAM_EOF);
            break;
        }
    }
    if (err != VE_OK) _Clear();
    if (outError != nullptr) *outError = err;
}

VDBZqDataSourceArray_vvalue::~VDBZqDataSourceArray_vvalue() { _Clear(); }

void VDBZqDataSourceArray_vvalue::_Clear() {
    for (VValueSingle* value : fValues) delete value;
    fValues.clear();
}

bool VDBZqDataSourceArray_vvalue::_ReadElements(const champvar& inArray, uint8_t inFieldType) {
    const int32_t count = IsArrayKind(inArray.kind) ? GetArraySize(&inArray) : 0;
    for (int32_t i = 1; i <= count; ++i) {
        champvar element = Undefined();
        bool owned = false;
        VValueSingle* value = nullptr;
        if (GetArrayCVElem(&inArray, i, -1, &element, &owned, false) == 0) CVToVValue(&element, &value);
        if (owned) DisposeCV(&element);
        if (value != nullptr && inFieldType == kTypeDuration && inArray.kind != typkind_arrayTime) {
            // Numbers for a time field count seconds.
            auto* duration = new VDuration(value->GetLong8() * 1000);
            delete value;
            value = duration;
        } else if (value != nullptr) {
            if (VValueSingle* converted = ValueForFieldType(inFieldType, *value)) {
                delete value;
                value = converted;
            }
        }
        if (value == nullptr) {
            _Clear();
            return false;
        }
        fValues.push_back(value);
    }
    return true;
}

const VValueSingle* VDBZqDataSourceArray_vvalue::_SameKind(const VValueSingle& inValue,
                                                            std::unique_ptr<VValueSingle>& outConverted) const {
    if (fValues.empty()) return nullptr;
    const VValueInfo* kind = fValues.front()->GetValueInfo();
    if (inValue.GetValueInfo() == kind) return &inValue;
    // The comparisons read both sides as one kind: the value searched takes the array's.
    VValue* clone = fValues.front()->Clone();
    outConverted.reset(clone != nullptr ? clone->IsVValueSingle() : nullptr);
    if (!outConverted) {
        delete clone;
        return nullptr;
    }
    outConverted->FromValue(inValue);
    return outConverted.get();
}

bool VDBZqDataSourceArray_vvalue::Find(const VValueSingle& inSearched, const DBZqCompareOptions& inOptions) const {
    std::unique_ptr<VValueSingle> converted;
    const VValueSingle* same = _SameKind(inSearched, converted);
    if (same == nullptr) return false;
    const VValueSingle& inValue = *same;
    const VCompareOptions options = ToCompareOptions(inOptions);
    auto found = std::lower_bound(fValues.begin(), fValues.end(), &inValue,
                                  [&](const VValueSingle* element, const VValueSingle* value) {
                                      return value->CompareToSameKindWithOptions(element, options) == CR_BIGGER;
                                  });
    return found != fValues.end() && inValue.CompareToSameKindWithOptions(*found, options) == CR_EQUAL;
}

bool VDBZqDataSourceArray_vvalue::Find(const VValueSingle& inSearched, bool inWithOptions, bool inDiacritical) const {
    std::unique_ptr<VValueSingle> converted;
    const VValueSingle* same = _SameKind(inSearched, converted);
    if (same == nullptr) return false;
    const VValueSingle& inValue = *same;
    VCompareOptions options;
    options.SetDiacritical(inDiacritical);
    options.SetLike(inWithOptions);
    auto compare = [&](const VValueSingle* value, const VValueSingle* element) {
        return inWithOptions ? value->CompareToSameKindWithOptions(element, options)
                             : value->CompareToSameKind(element, inDiacritical);
    };
    auto found = std::lower_bound(fValues.begin(), fValues.end(), &inValue,
                                  [&](const VValueSingle* element, const VValueSingle* value) {
                                      return compare(value, element) == CR_BIGGER;
                                  });
    return found != fValues.end() && compare(&inValue, *found) == CR_EQUAL;
}

bool VDBZqDataSourceArray_vvalue::FindWithDataPtr(const void* inData, const DBZqCompareOptions& inOptions) const {
    if (inData == nullptr || fValues.empty()) return false;
    const VCompareOptions options = ToCompareOptions(inOptions);
    // The elements compared with the raw value: a smaller element lies before it.
    auto found = std::lower_bound(fValues.begin(), fValues.end(), inData, [&](const VValueSingle* element, const void* data) {
        return element->CompareToSameKindPtrWithOptions(data, options) == CR_SMALLER;
    });
    return found != fValues.end() && (*found)->CompareToSameKindPtrWithOptions(inData, options) == CR_EQUAL;
}

bool VDBZqDataSourceArray_vvalue::CanBeUsedWithIndex(VIntlMgr* inIntlMgr) const {
    if (!IsTextValue(GetFirst())) return true;
    VCollator* collator = inIntlMgr != nullptr ? inIntlMgr->GetCollator() : nullptr;
    if (collator == nullptr) return true;
    for (const VValueSingle* value : fValues) {
        VString text;
        value->GetString(text);
        if (!collator->IsPatternCompatibleWithDichotomyAndDiacritics(text.GetCPointer(), text.GetLength())) return false;
    }
    return true;
}

VError VDBZqDataSourceArray_vvalue::PutInto(VStream& ioStream) const {
    ioStream.Put(int32_t(fValues.size()));
    for (const VValueSingle* value : fValues) {
        if (ioStream.GetLastError() != VE_OK) break;
        ioStream.PutValue(*value, true);
    }
    return ioStream.GetLastError();
}

DBZqArrayOfValues* VDBZqDataSourceArray_vvalue::Creator(OsType, VStream* inStream, VError* outError) {
    if (outError != nullptr) *outError = VE_OK;
    if (inStream == nullptr || inStream->GetLastError() != VE_OK) return nullptr;
    VError err = VE_OK;
    auto* values = new VDBZqDataSourceArray_vvalue(*inStream, &err);
    if (outError != nullptr) *outError = err;
    if (err != VE_OK) {
        values->Release();
        return nullptr;
    }
    return values;
}
