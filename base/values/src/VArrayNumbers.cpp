// The array kinds whose elements are stored inline: booleans (one bit each), bytes, words, longs,
// long8s and reals. Elements out of range read as zero; setters ignore them. The stream form is the
// count and the elements in the stream's byte order, each read straight into the storage.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "nuxo/VArrayValue.h"
#include "nuxo/VDuration.h"
#include "nuxo/VTime.h"
#include "nuxo/VStream.h"

namespace nuxo {

namespace {

template <class T>
VError PutElements(VStream* stream, const T* data, int32_t count) {
    if constexpr (sizeof(T) == 1)
        return stream->PutData(data, VSize(count));
    else if constexpr (sizeof(T) == 2)
        return stream->PutWords(reinterpret_cast<const int16_t*>(data), count);
    else if constexpr (sizeof(T) == 4)
        return stream->PutLongs(reinterpret_cast<const int32_t*>(data), count);
    else
        return stream->PutLong8s(reinterpret_cast<const int64_t*>(data), count);
}

template <class T>
VError GetElements(VStream* stream, T* data, int32_t count) {
    if constexpr (sizeof(T) == 1) {
        return stream->GetData(data, VSize(count));
    } else {
        int32_t read = count;
        if constexpr (sizeof(T) == 2)
            return stream->GetWords(reinterpret_cast<int16_t*>(data), &read);
        else if constexpr (sizeof(T) == 4)
            return stream->GetLongs(reinterpret_cast<int32_t*>(data), &read);
        else
            return stream->GetLong8s(reinterpret_cast<int64_t*>(data), &read);
    }
}

template <class T>
bool Passes(T element, T value, CompareMethod method) {
    switch (method) {
        case CM_EQUAL:
            return element == value;
        case CM_SMALLER:
            return element < value;
        case CM_SMALLER_OR_EQUAL:
            return element <= value;
        case CM_BIGGER:
            return element > value;
        case CM_BIGGER_OR_EQUAL:
            return element >= value;
    }
    return false;
}

template <class T>
CompareResult Order(T a, T b) {
    return a < b ? CR_SMALLER : b < a ? CR_BIGGER : CR_EQUAL;
}

}  // namespace

// ---- the inline kinds

template <class T>
T VArrayInline<T>::_Get(int32_t index) const {
    if (!ValidIndex(index)) return T(0);
    T value;
    memcpy(&value, fData + VSize(index - 1) * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void VArrayInline<T>::_Set(int32_t index, T value) {
    if (ValidIndex(index)) memcpy(fData + VSize(index - 1) * sizeof(T), &value, sizeof(T));
}

template <class T>
int32_t VArrayInline<T>::_Find(T value, int32_t start, uint8_t forward, CompareMethod method) const {
    if (fCount == 0 || fData == nullptr || !ValidIndex(start)) return -1;
    if (forward) {
        for (int32_t i = start; i <= fCount; ++i)
            if (Passes(_Get(i), value, method)) return i;
    } else {
        for (int32_t i = start; i >= 1; --i)
            if (Passes(_Get(i), value, method)) return i;
    }
    return -1;
}

template <class T>
int32_t VArrayInline<T>::_QuickFind(T value) const {
    if (fCount == 0 || fData == nullptr) return -1;
    int32_t lo = 0;
    int32_t hi = fCount - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        T element = _Get(mid + 1);
        if (value == element) return mid + 1;
        if (value < element)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

template <class T>
CompareResult VArrayInline<T>::_CompareTo(T other, int32_t index) const {
    return Order(_Get(index), other);
}

template <class T>
void VArrayInline<T>::_SortRange(int32_t from, int32_t to, uint8_t descending) {
    if (from <= 0 || from >= to || to > fCount) return;
    T* data = reinterpret_cast<T*>(LockAndGetData());
    QSort<T>(data + from - 1, to - from + 1, descending);
    UnlockData();
}

template <class T>
T VArrayInline<T>::_GetMax() const {
    T best = std::numeric_limits<T>::lowest();
    for (int32_t i = 1; i <= fCount; ++i) best = std::max(best, _Get(i));
    return best;
}

template <class T>
T VArrayInline<T>::_GetMin() const {
    T best = std::numeric_limits<T>::max();
    for (int32_t i = 1; i <= fCount; ++i) best = std::min(best, _Get(i));
    return best;
}

template <class T>
void VArrayInline<T>::SwapElements(uint8_t* data, int32_t i, int32_t j) {
    T a, b;
    memcpy(&a, data + VSize(i) * sizeof(T), sizeof(T));
    memcpy(&b, data + VSize(j) * sizeof(T), sizeof(T));
    memcpy(data + VSize(i) * sizeof(T), &b, sizeof(T));
    memcpy(data + VSize(j) * sizeof(T), &a, sizeof(T));
}

template <class T>
CompareResult VArrayInline<T>::CompareElements(uint8_t* data, int32_t i, int32_t j) {
    T a, b;
    memcpy(&a, data + VSize(i) * sizeof(T), sizeof(T));
    memcpy(&b, data + VSize(j) * sizeof(T), sizeof(T));
    return Order(a, b);
}

template <class T>
VError VArrayInline<T>::WriteToStream(VStream* stream, int32_t parameter) const {
    _WriteHeader(stream, parameter);
    if (fCount > 0) PutElements(stream, reinterpret_cast<const T*>(fData), fCount);
    return stream->GetLastError();
}

template <class T>
VError VArrayInline<T>::ReadFromStream(VStream* stream, int32_t) {
    int32_t count = 0;
    if (!_ReadCount(stream, int64_t(sizeof(T)), &count)) return stream->GetLastError();
    if (count > 0 && GetElements(stream, reinterpret_cast<T*>(fData), count) != VE_OK) SetCount(0);
    return stream->GetLastError();
}

template class VArrayInline<char>;
template class VArrayInline<int16_t>;
template class VArrayInline<int32_t>;
template class VArrayInline<int64_t>;
template class VArrayInline<double>;
template class VArrayInline<uint64_t>;

// ---- booleans

VArrayBoolean::VArrayBoolean(int32_t count) : VArrayValue(0) { SetCount(count < 0 ? 0 : count); }

VArrayBoolean::VArrayBoolean(const VArrayBoolean& other) : VArrayValue(other) { _CopyStorage(other); }

VValue* VArrayBoolean::Clone() const { return new VArrayBoolean(*this); }

bool VArrayBoolean::SetCount(int32_t count) {
    if (count < 0) count = 0;
    int32_t old = fCount;
    if (!VArrayValue::SetCount(count)) return false;
    // The last byte may still hold bits of elements dropped earlier: new elements are false.
    for (int32_t i = old; i < count && (i & 7) != 0; ++i) _SetBit(i, false);
    return true;
}

uint8_t VArrayBoolean::GetBoolean(int32_t index) const { return ValidIndex(index) && _Bit(index - 1) ? 1 : 0; }

void VArrayBoolean::FromBoolean(uint8_t value, int32_t index) {
    if (ValidIndex(index)) _SetBit(index - 1, value != 0);
}

void VArrayBoolean::MoveElements(int32_t from, int32_t to, int32_t count) {
    if (from < 0 || to < 0 || count <= 0 || from == to || int64_t(from) + count > fCount ||
        int64_t(to) + count > fCount)
        return;
    if (to > from) {
        for (int32_t k = count - 1; k >= 0; --k) _SetBit(to + k, _Bit(from + k));
    } else {
        for (int32_t k = 0; k < count; ++k) _SetBit(to + k, _Bit(from + k));
    }
}

void VArrayBoolean::InitElements(int32_t first, int32_t count) {
    if (first < 0 || count <= 0 || int64_t(first) + count > fCount) return;
    for (int32_t i = first; i < first + count; ++i) _SetBit(i, false);
}

int32_t VArrayBoolean::Find(uint8_t value, int32_t start, uint8_t forward, CompareMethod) const {
    if (fCount == 0 || fData == nullptr || !ValidIndex(start)) return -1;
    for (int32_t i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1)
        if (GetBoolean(i) == value) return i;
    return -1;
}

int32_t VArrayBoolean::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return Find(value.GetBoolean(), start, forward, method);
}

void VArrayBoolean::FromValue(const VValueSingle& value, int32_t index) { FromBoolean(value.GetBoolean(), index); }

void VArrayBoolean::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromBoolean(GetBoolean(index)); }

CompareResult VArrayBoolean::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return Order<int>(GetBoolean(index), value.GetBoolean() != 0 ? 1 : 0);
}

void VArrayBoolean::SwapElements(uint8_t* data, int32_t i, int32_t j) {
    bool a = (data[i >> 3] >> (i & 7)) & 1;
    bool b = (data[j >> 3] >> (j & 7)) & 1;
    if (a == b) return;
    data[i >> 3] = uint8_t(data[i >> 3] ^ (1u << (i & 7)));
    data[j >> 3] = uint8_t(data[j >> 3] ^ (1u << (j & 7)));
}

CompareResult VArrayBoolean::CompareElements(uint8_t* data, int32_t i, int32_t j) {
    return Order<int>((data[i >> 3] >> (i & 7)) & 1, (data[j >> 3] >> (j & 7)) & 1);
}

VError VArrayBoolean::WriteToStream(VStream* stream, int32_t parameter) const {
    _WriteHeader(stream, parameter);
    if (fCount > 0) stream->PutData(fData, VSize(_DataSizeFor(fCount)));
    return stream->GetLastError();
}

VError VArrayBoolean::ReadFromStream(VStream* stream, int32_t) {
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    int32_t count = 0;
    if (stream->Get(&count) != VE_OK) {
        SetCount(0);
        return stream->GetLastError();
    }
    // A count above 0 is followed by (count + 8) / 8 bytes of bits.
    VError err = VE_OK;
    if (count < 0)
        err = VE_STREAM_BAD_SIGNATURE;
    else if (count > 0 && (int64_t(count) + 8) / 8 > stream->GetBytesLeft())
        err = VE_STREAM_EOF;
    else if (!SetCount(0) || !SetCount(count))
        err = VE_MEMORY_FULL;
    if (err != VE_OK) {
        SetCount(0);
        return stream->SetError(err);
    }
    if (count > 0) {
        if (stream->GetData(fData, VSize(_DataSizeFor(count))) != VE_OK) {
            SetCount(0);
        } else {
            // Bits past the count carry no meaning: clear them so that growth finds them false.
            for (int32_t i = count; (i & 7) != 0; ++i) _SetBit(i, false);
        }
    }
    return stream->GetLastError();
}

VValueSingle* VArrayBoolean::CloneValue(int32_t index) const { return _CloneByKind(index); }

// ---- bytes, words, longs, long8s, reals

CompareResult VArrayByte::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return _CompareTo(value.GetByte(), index);
}

int32_t VArrayByte::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(char(value.GetWord() & 0xFF), start, forward, method);
}

void VArrayByte::FromValue(const VValueSingle& value, int32_t index) { _Set(index, value.GetByte()); }

VValueSingle* VArrayByte::CloneValue(int32_t index) const { return _CloneByKind(index); }

void VArrayByte::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromByte(GetByte(index)); }

CompareResult VArrayWord::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return _CompareTo(value.GetWord(), index);
}

int32_t VArrayWord::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.GetWord(), start, forward, method);
}

void VArrayWord::FromValue(const VValueSingle& value, int32_t index) { _Set(index, value.GetWord()); }

VValueSingle* VArrayWord::CloneValue(int32_t index) const { return _CloneByKind(index); }

void VArrayWord::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromWord(GetWord(index)); }

CompareResult VArrayLong::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return _CompareTo(value.GetLong(), index);
}

int32_t VArrayLong::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.GetLong(), start, forward, method);
}

void VArrayLong::FromValue(const VValueSingle& value, int32_t index) { _Set(index, value.GetLong()); }

VValueSingle* VArrayLong::CloneValue(int32_t index) const { return _CloneByKind(index); }

void VArrayLong::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromLong(GetLong(index)); }

CompareResult VArrayLong8::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return _CompareTo(value.GetLong8(), index);
}

int32_t VArrayLong8::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.GetLong8(), start, forward, method);
}

void VArrayLong8::FromValue(const VValueSingle& value, int32_t index) { _Set(index, value.GetLong8()); }

VValueSingle* VArrayLong8::CloneValue(int32_t index) const { return _CloneByKind(index); }

void VArrayLong8::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromLong8(GetLong8(index)); }

CompareResult VArrayReal::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    return _CompareTo(value.GetReal(), index);
}

int32_t VArrayReal::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.GetReal(), start, forward, method);
}

void VArrayReal::FromValue(const VValueSingle& value, int32_t index) { _Set(index, value.GetReal()); }

VValueSingle* VArrayReal::CloneValue(int32_t index) const { return _CloneByKind(index); }

void VArrayReal::GetValue(VValueSingle& outValue, int32_t index) const { outValue.FromReal(GetReal(index)); }

double VArrayReal::GetSum() const {
    double sum = 0.0;
    for (int32_t i = 1; i <= fCount; ++i) sum += GetReal(i);
    return sum;
}

double VArrayReal::GetAverage() const { return fCount == 0 ? 0.0 : GetSum() / fCount; }

double VArrayReal::GetSquareSum() const {
    if (fCount == 0) return 0.0;
    double average = GetAverage();
    double sum = 0.0;
    for (int32_t i = 1; i <= fCount; ++i) sum += (GetReal(i) - average) * (GetReal(i) - average);
    return sum;
}

double VArrayReal::GetStdDev() const { return fCount == 0 ? 0.0 : GetSquareSum() / fCount; }

// ---- durations

void VArrayDuration::GetDuration(VDuration& outDuration, int32_t index) const {
    outDuration.FromNbMilliseconds(_Get(index));
}

void VArrayDuration::FromDuration(const VDuration& value, int32_t index) { _Set(index, value.ConvertToMilliseconds()); }

CompareResult VArrayDuration::CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const {
    VDuration element;
    GetDuration(element, index);
    return element.CompareTo(value, diacritical);
}

int32_t VArrayDuration::Find(const VDuration& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.ConvertToMilliseconds(), start, forward, method);
}

int32_t VArrayDuration::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    VDuration duration;
    value.GetDuration(duration);
    return Find(duration, start, forward, method);
}

int32_t VArrayDuration::QuickFind(const VDuration& value) const { return _QuickFind(value.ConvertToMilliseconds()); }

void VArrayDuration::FromValue(const VValueSingle& value, int32_t index) {
    VDuration duration;
    value.GetDuration(duration);
    FromDuration(duration, index);
}

void VArrayDuration::GetValue(VValueSingle& outValue, int32_t index) const {
    VDuration duration;
    GetDuration(duration, index);
    outValue.FromDuration(duration);
}

VValueSingle* VArrayDuration::CloneValue(int32_t index) const { return _CloneByKind(index); }

// ---- time stamps

void VArrayTime::GetTime(VTime& outTime, int32_t index) const {
    if (ValidIndex(index)) outTime.FromStamp(_Get(index));
}

void VArrayTime::FromTime(const VTime& value, int32_t index) { _Set(index, value.GetStamp()); }

CompareResult VArrayTime::CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const {
    VTime element(uint64_t(0));
    GetTime(element, index);
    return element.CompareTo(value, diacritical);
}

int32_t VArrayTime::Find(const VTime& value, int32_t start, uint8_t forward, CompareMethod method) const {
    return _Find(value.GetStamp(), start, forward, method);
}

int32_t VArrayTime::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    VTime time;
    time.FromValue(value);
    return Find(time, start, forward, method);
}

void VArrayTime::FromValue(const VValueSingle& value, int32_t index) {
    VTime time;
    time.FromValue(value);
    FromTime(time, index);
}

void VArrayTime::GetValue(VValueSingle& outValue, int32_t index) const {
    VTime time(uint64_t(0));
    GetTime(time, index);
    outValue.FromTime(time);
}

VValueSingle* VArrayTime::CloneValue(int32_t index) const { return _CloneByKind(index); }

}  // namespace nuxo
