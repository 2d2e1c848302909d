// Strings as values of kind 10: the kind's info, conversions, and the pointer form (a native
// signed 32-bit count followed by the units, no terminator; byte order changes only through
// ByteSwapPtr). The info and the shared empty string are made during static initialisation.
#include <algorithm>
#include <cstring>

#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

inline int32_t ReadCount(const void* ptr) {
    int32_t count;
    memcpy(&count, ptr, sizeof(count));
    return count;
}

inline const UniChar* UnitsOf(const void* ptr) {
    return reinterpret_cast<const UniChar*>(static_cast<const char*>(ptr) + sizeof(int32_t));
}

inline uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

// The pointer form as a string value, for the comparisons of the string kind.
VStr<255> StringFromPtr(const void* ptr) {
    VStr<255> text;
    text.LoadFromPtr(ptr);
    return text;
}

}  // namespace

const VString_info VString::sInfo;
const VString VString::sEmpty;

// ---- value operations

const VValueInfo* VString::GetValueInfo() const { return &sInfo; }

bool VString::FromValueSameKind(const VValue* other) {
    FromString(*static_cast<const VString*>(other));
    return true;
}

void VString::FromValue(const VValueSingle& value) { value.GetString(*this); }

void VString::GetValue(VValueSingle& outValue) const { outValue.FromString(*this); }

void VString::GetString(VString& outString) const { outString.FromString(*this); }

// ---- pointer form

void* VString::LoadFromPtr(const void* ptr, bool) {
    int32_t count = ReadCount(ptr);
    if (count < 0) count = 0;
    const UniChar* units = UnitsOf(ptr);
    if (_PrepareWrite(count, false)) {
        memcpy(fString, units, sizeof(UniChar) * size_t(count));
        fLength = count;
        fString[fLength] = 0;
        _Touch();
    }
    return const_cast<UniChar*>(units + count);
}

void* VString::WriteToPtr(void* ptr, bool, VSize maxBytes) const {
    int32_t count = fLength;
    if (maxBytes != 0 && maxBytes < sizeof(int32_t) + sizeof(UniChar) * VSize(fLength))
        count = maxBytes < sizeof(int32_t) ? 0 : int32_t((maxBytes - sizeof(int32_t)) / sizeof(UniChar));
    memcpy(ptr, &count, sizeof(count));
    char* units = static_cast<char*>(ptr) + sizeof(int32_t);
    memcpy(units, fString, sizeof(UniChar) * size_t(count));
    return units + sizeof(UniChar) * size_t(count);
}

VSize VString::GetSpace(uint64_t&, VSize maxBytes) const {
    VSize space = sizeof(int32_t) + sizeof(UniChar) * VSize(fLength);
    return (maxBytes != 0 && maxBytes < space) ? maxBytes : space;
}

// ---- stream form

VError VString::WriteToStream(VStream* stream, int32_t) const {
    stream->Put<int32_t>(-fLength);
    if (fLength > 0) stream->PutWords(reinterpret_cast<const int16_t*>(fString), fLength);
    return stream->GetLastError();
}

VError VString::ReadFromStream(VStream* stream, int32_t) {
    // The length comes from outside: it is checked against the longest string and against the
    // bytes left before any room is taken, and a bad one stops the stream with the string empty.
    int32_t n = 0;
    if (stream->Get(&n) != VE_OK) return stream->GetLastError();
    if (n == 0) {
        Clear();
    } else if (n < 0) {
        int64_t count = -int64_t(n);
        if (!_CheckStreamUnits(stream, count, 2 * count)) return stream->GetLastError();
        if (!_PrepareWrite(count, false)) {
            Clear();
            return stream->SetError(VE_MEMORY_FULL);
        }
        int32_t read = int32_t(count);
        stream->GetWords(reinterpret_cast<int16_t*>(fString), &read);
        fLength = read;
        fString[fLength] = 0;
        _Touch();
    } else {
        // The older form: the length, a word telling the kind of text, then the units and their
        // terminator for a Unicode text, or n + 1 bytes of an 8-bit text, which is skipped.
        int32_t kind = 0;
        if (stream->Get(&kind) != VE_OK) return stream->GetLastError();
        if (kind == 1 || kind == 2) {
            if (!_CheckStreamUnits(stream, n, 2 * (int64_t(n) + 1))) return stream->GetLastError();
            if (!_PrepareWrite(n, false)) {
                Clear();
                return stream->SetError(VE_MEMORY_FULL);
            }
            int32_t read = n + 1;
            stream->GetWords(reinterpret_cast<int16_t*>(fString), &read);
            fLength = std::min(read, n);
            fString[fLength] = 0;
            _Touch();
        } else {
            if (!_CheckStreamUnits(stream, 0, int64_t(n) + 1)) return stream->GetLastError();
            stream->SetPosByOffset(int64_t(n) + 1);
        }
    }
    if (stream->GetLastError() != VE_OK) Clear();
    return stream->GetLastError();
}

bool VString::_CheckStreamUnits(VStream* stream, int64_t units, int64_t bytes) {
    VError err = VE_OK;
    if (units > kMaxLength)
        err = VE_STREAM_BAD_SIGNATURE;
    else if (bytes > stream->GetBytesLeft())
        err = VE_STREAM_EOF;
    if (err == VE_OK) return true;
    Clear();
    stream->SetError(err);
    return false;
}

// ---- the kind's info

VValue* VString_info::Generate() const { return new VString(); }

VValue* VString_info::Generate(VBlob*) const { return new VString(); }

VValue* VString_info::LoadFromPtr(const void* ptr, bool refOnly) const {
    VString* text = new VString();
    text->LoadFromPtr(ptr, refOnly);
    return text;
}

void* VString_info::ByteSwapPtr(void* ptr, bool fromNative) const {
    uint32_t raw;
    memcpy(&raw, ptr, sizeof(raw));
    uint32_t swapped = __builtin_bswap32(raw);
    memcpy(ptr, &swapped, sizeof(swapped));
    // The loop is bounded by the count in the machine's order.
    int32_t count = int32_t(fromNative ? raw : swapped);
    if (count < 0) count = 0;
    char* units = static_cast<char*>(ptr) + sizeof(int32_t);
    for (int32_t i = 0; i < count; ++i) {
        uint16_t unit;
        memcpy(&unit, units + 2 * i, sizeof(unit));
        unit = Swap16(unit);
        memcpy(units + 2 * i, &unit, sizeof(unit));
    }
    return units + sizeof(UniChar) * size_t(count);
}

CompareResult VString_info::CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const {
    return StringFromPtr(a).CompareToSameKindPtr(b, diacritical);
}

CompareResult VString_info::CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const {
    return StringFromPtr(a).CompareBeginingToSameKindPtr(b, diacritical);
}

CompareResult VString_info::CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const {
    return StringFromPtr(a).CompareToSameKindPtr_Like(b, diacritical);
}

CompareResult VString_info::CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const {
    return StringFromPtr(a).CompareBeginingToSameKindPtr_Like(b, diacritical);
}

CompareResult VString_info::CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                           const VCompareOptions& options) const {
    return StringFromPtr(a).CompareToSameKindPtrWithOptions(b, options);
}

VSize VString_info::GetSizeOfValueDataPtr(const void* ptr) const {
    int32_t count = ReadCount(ptr);
    return sizeof(int32_t) + sizeof(UniChar) * VSize(count < 0 ? 0 : count);
}

}  // namespace nuxo
