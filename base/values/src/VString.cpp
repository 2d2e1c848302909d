// String storage: construction, assignment, buffer kinds, growth and copy-on-write.
// A counted buffer holds maximum length + 1 units, padding to an even unit index, then a 32-bit
// counter at unit index (maximum length + 2) rounded down to even, changed only atomically; the
// thread that brings it to 0 frees the buffer. A failed growth leaves the text unchanged.
#include "nuxo/VString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "nuxo/VErrorBase.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VMemory.h"
#include "nuxo/VTextConverters.h"

namespace nuxo {

namespace {

// The longest text a buffer can be asked for, and the allocation in units beyond which buffers
// are made to measure instead of with slack.
constexpr int64_t kMaxStringLength = VString::kMaxLength;
constexpr int64_t kMaxRoundedUnits = 0x80000002;
constexpr int64_t kMaxSlack = 0xA00000;

inline int64_t CounterIndex(int64_t maxLength) { return (maxLength + 2) & ~int64_t(1); }

inline std::atomic_ref<int32_t> Counter(UniChar* buffer, int64_t maxLength) {
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(buffer + CounterIndex(maxLength)));
}

}  // namespace

// ---- construction

VString::VString() : VValueSingle(false), fString(fInlineBuffer), fLength(0), fMaxLength(0), fInlineCapacity(0) {
    fInlineBuffer[0] = 0;
}

VString::VString(InlineCapacity capacity)
    : VValueSingle(false), fString(fInlineBuffer), fLength(0), fMaxLength(capacity.fUnits),
      fInlineCapacity(capacity.fUnits) {
    fInlineBuffer[0] = 0;
}

VString::VString(bool isNull) : VString() {
    if (isNull) fFlags |= kNullFlag;
}

VString::VString(const VString& other) : VString() { _InitCopy(other); }

VString::VString(VString&& other) noexcept : VString() { _InitMove(other); }

VString::VString(UniChar unit) : VString() { FromUniString(&unit, 1); }

VString::VString(const UniChar* text) : VString() { _InitUniCString(text); }

VString::VString(const char* text) : VString() { _InitCString(text); }

VString::VString(const wchar_t* text) : VString() { _InitWideString(text); }

VString::VString(wchar_t* text, VSize) : VString() { _InitWideString(text); }

VString::VString(const void* bytes, VSize byteCount, CharSet charSet) : VString() {
    FromBlock(bytes, byteCount, charSet);
}

VString::VString(UniChar* buffer, VSize bufferBytes) : VString(buffer, UniCStringLength(buffer), bufferBytes) {}

VString::VString(UniChar* buffer, int32_t length, VSize bufferBytes) : VString() {
    if (buffer == nullptr) {
        fFlags |= kNullFlag;
        return;
    }
    fFlags = uint8_t(kNotOwned | kNotShareable | kDirtyFlag);
    fString = buffer;
    fLength = length;
    fMaxLength = bufferBytes == VSize(-1) ? length : int32_t(std::min<VSize>(bufferBytes / 2, INT32_MAX) - 1);
}

VString::VString(const VInlineString& text) : VString() {
    if (text.fBuffer == nullptr) return;
    Counter(text.fBuffer, text.fCapacity).fetch_add(1);
    fString = text.fBuffer;
    fLength = text.fLength;
    fMaxLength = text.fCapacity;
}

VString::VString(const VInlineString& text, bool) : VString() {
    if (text.fBuffer == nullptr) return;
    fFlags = uint8_t(kNotOwned | kDirtyFlag);
    fString = text.fBuffer;
    fLength = text.fLength;
    fMaxLength = text.fCapacity;
}

VString::VString(VSize n, const wchar_t* text) : VString(InlineCapacity{int32_t(n)}) {
    fFlags = uint8_t(kNotOwned | kNotShareable | kDirtyFlag);
    for (VSize i = 0; i < n; ++i) fInlineBuffer[i] = UniChar(text[i]);
    fLength = int32_t(n);
    fInlineBuffer[n] = 0;
}

VString* VString::NewString(int32_t n) {
    if (n < 0) return nullptr;
    void* memory = ::operator new(sizeof(VString) + sizeof(UniChar) * size_t(n), std::nothrow);
    if (memory == nullptr) return nullptr;
    return ::new (memory) VString(InlineCapacity{n});
}

VString::~VString() { _ReleaseBuffer(); }

void VString::_InitCopy(const VString& other) {
    if (other.IsNull()) {
        fFlags |= kNullFlag;
        return;
    }
    if (other._HasCounter()) {
        _ShareCounted(other);
        return;
    }
    if (other.fLength > fMaxLength && !_ReallocBuffer(other.fLength, false)) return;
    memcpy(fString, other.fString, sizeof(UniChar) * size_t(other.fLength));
    fLength = other.fLength;
    fString[fLength] = 0;
}

void VString::_InitMove(VString& other) {
    if (other.IsNull()) {
        fFlags |= kNullFlag;
        return;
    }
    if (other._IsInline() || (other.fFlags & kNotOwned) != 0) {
        _InitCopy(other);
        return;
    }
    fString = other.fString;
    fLength = other.fLength;
    fMaxLength = other.fMaxLength;
    fFlags = uint8_t((fFlags & ~kOwnership) | (other.fFlags & kNotShareable));
    other._ResetToInline();
}

void VString::_InitUniCString(const UniChar* text) {
    if (text != nullptr) FromUniString(text, UniCStringLength(text));
}

void VString::_InitCString(const char* text) {
    if (text == nullptr) return;
    size_t bytes = strlen(text);
    if (bytes > size_t(kMaxStringLength)) {
        _ThrowError(VE_STRING_TOO_LONG);
        return;
    }
    int32_t count = int32_t(bytes);
    bool ascii = true;
    for (int32_t i = 0; i < count && ascii; ++i) ascii = uint8_t(text[i]) < 0x80;
    if (!ascii) {
        // Malformed sequences become U+FFFD, one per maximal bad subpart, never the character
        // they would smuggle in.
        VTextConverters::Get()->GetStdLibToUnicodeConverter()->ConvertString(text, bytes, nullptr, *this);
        return;
    }
    if (!_PrepareWrite(count, false)) return;
    for (int32_t i = 0; i < count; ++i) fString[i] = UniChar(uint8_t(text[i]));
    fLength = count;
    fString[fLength] = 0;
}

void VString::_InitWideString(const wchar_t* text) {
    if (text == nullptr) return;
    // wchar_t is UTF-32 here: characters past U+FFFF become surrogate pairs, surrogates and values
    // past U+10FFFF become U+FFFD.
    static VToUnicodeConverter_UTF32 sWideDecoder(false, true);
    int64_t units = 0;
    size_t count = 0;
    for (const wchar_t* p = text; *p != 0; ++p, ++count) units += (uint32_t(*p) > 0xFFFF && uint32_t(*p) <= 0x10FFFF) ? 2 : 1;
    if (!_PrepareWrite(units, false)) return;
    VSize consumed = 0;
    int32_t produced = 0;
    sWideDecoder.Convert(text, count * sizeof(wchar_t), consumed, fString, int32_t(units), produced);
    fLength = produced;
    fString[fLength] = 0;
}

// ---- assignment

VString& VString::operator=(VString&& other) noexcept {
    if (this == &other) return *this;
    if (other._IsInline() || (other.fFlags & kNotOwned) != 0) {
        FromString(other);
        return *this;
    }
    _ReleaseBuffer();
    fString = other.fString;
    fLength = other.fLength;
    fMaxLength = other.fMaxLength;
    fFlags = uint8_t((fFlags & ~kOwnership) | (other.fFlags & kNotShareable));
    other._ResetToInline();
    _Touch();
    return *this;
}

void VString::_ShareCounted(const VString& other) {
    Counter(other.fString, other.fMaxLength).fetch_add(1);
    _ReleaseBuffer();
    fString = other.fString;
    fLength = other.fLength;
    fMaxLength = other.fMaxLength;
    fFlags &= uint8_t(~kOwnership);
}

void VString::FromString(const VString& other) {
    if (other.IsNull()) {
        SetNull(true);
        return;
    }
    if (fString == other.fString) return;
    if (other._HasCounter()) {
        _ShareCounted(other);
    } else {
        if (!_PrepareWrite(other.fLength, false)) return;
        memmove(fString, other.fString, sizeof(UniChar) * size_t(other.fLength));
        fLength = other.fLength;
        fString[fLength] = 0;
    }
    _Touch();
}

void VString::FromString(const VInlineString& text) {
    if (fString == text.fBuffer) return;
    if (text.fBuffer == nullptr) {
        _Clear();
    } else {
        Counter(text.fBuffer, text.fCapacity).fetch_add(1);
        _ReleaseBuffer();
        fString = text.fBuffer;
        fLength = text.fLength;
        fMaxLength = text.fCapacity;
        fFlags &= uint8_t(~kOwnership);
    }
    _Touch();
}

void VString::FromUniString(const UniChar* text, int32_t count) {
    if (count < 0) {
        _ThrowError(VE_STRING_TOO_LONG);
        return;
    }
    if (!_PrepareWrite(count, false)) return;
    if (count > 0) memmove(fString, text, sizeof(UniChar) * size_t(count));
    fLength = count;
    fString[fLength] = 0;
    _Touch();
}

void VString::FromUniChar(UniChar unit) {
    if (unit == 0)
        Clear();
    else
        FromUniString(&unit, 1);
}

int32_t VString::UniCStringLength(const UniChar* text) {
    if (text == nullptr) return 0;
    const UniChar* p = text;
    while (*p != 0) ++p;
    return int32_t(p - text);
}

// ---- release

void VString::Clear() {
    _Clear();
    _Touch();
}

void VString::_Clear() {
    _ReleaseBuffer();
    _ResetToInline();
}

void VString::DoNullChanged() {
    if (IsNull()) _Clear();
}

void VString::_ReleaseBuffer() {
    if (_IsInline()) return;
    switch (fFlags & kOwnership) {
        case 0:
            ReleaseCountedBuffer(fString, fMaxLength);
            break;
        case kNotShareable:
            VMemory::DisposePtr(fString);
            break;
        default:  // borrowed or the caller's: this holder frees nothing
            break;
    }
}

void VString::ReleaseCountedBuffer(UniChar* buffer, int32_t maxLength) {
    if (buffer != nullptr && Counter(buffer, maxLength).fetch_sub(1) == 1) VMemory::DisposePtr(buffer);
}

UniChar* VString::_RetainBuffer() const {
    if (IsNull() || !_HasCounter()) return nullptr;
    Counter(fString, fMaxLength).fetch_add(1);
    return fString;
}

UniChar* VString::RetainBuffer(int32_t* outLength, int32_t* outMaxLength) const {
    *outLength = 0;
    *outMaxLength = 0;
    if (IsNull() || fLength == 0) return nullptr;
    if (_HasCounter()) {
        Counter(fString, fMaxLength).fetch_add(1);
        *outLength = fLength;
        *outMaxLength = fMaxLength;
        return fString;
    }
    int64_t units = CounterIndex(fLength) + 2;
    UniChar* buffer = static_cast<UniChar*>(VMemory::NewPtr(sizeof(UniChar) * size_t(units), kMemTagRetainedString));
    if (buffer == nullptr) {
        _ThrowError(VE_STRING_TOO_LONG);
        return nullptr;
    }
    memcpy(buffer, fString, sizeof(UniChar) * size_t(fLength));
    buffer[fLength] = 0;
    Counter(buffer, fLength).store(1);
    *outLength = fLength;
    *outMaxLength = fLength;
    return buffer;
}

// ---- growth

bool VString::_ReallocBuffer(int32_t newMaxLength, bool keepText) {
    int32_t keep = keepText ? std::min(fLength, newMaxLength) : 0;
    if (newMaxLength < 0) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    if (newMaxLength <= fInlineCapacity) {
        if (!_IsInline()) {
            if (keep > 0) memcpy(fInlineBuffer, fString, sizeof(UniChar) * size_t(keep));
            _ReleaseBuffer();
            fInlineBuffer[keep] = 0;
            fString = fInlineBuffer;
            fMaxLength = fInlineCapacity;
        }
        return true;
    }

    // A first filling or an unsharing copy takes little slack; small texts grow by 32 units,
    // larger ones by half their size, up to a limit.
    int64_t slack;
    if (fLength == 0 || fLength == newMaxLength)
        slack = 2;
    else if (newMaxLength < 65)
        slack = 32;
    else
        slack = std::min((int64_t(newMaxLength) + 1) / 2, kMaxSlack);
    int64_t units = (newMaxLength + slack + 16) & ~int64_t(15);
    int64_t maxLength = units - 3;
    if (units > kMaxRoundedUnits) {
        if (newMaxLength > kMaxStringLength) {
            _ThrowError(VE_STRING_TOO_LONG);
            return false;
        }
        units = CounterIndex(newMaxLength) + 2;
        maxLength = newMaxLength;
    }

    UniChar* buffer = static_cast<UniChar*>(VMemory::NewPtr(sizeof(UniChar) * size_t(units), kMemTagString));
    if (buffer == nullptr) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    if (keep > 0) memcpy(buffer, fString, sizeof(UniChar) * size_t(keep));
    _ReleaseBuffer();
    fFlags &= uint8_t(~kOwnership);
    buffer[keep] = 0;
    fString = buffer;
    fMaxLength = int32_t(maxLength);
    Counter(buffer, maxLength).store(1);
    return fMaxLength >= newMaxLength;
}

bool VString::_PrepareWriteSlow(int64_t resultLength, bool keepText) {
    if (resultLength < 0 || resultLength > kMaxStringLength) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    int32_t length = int32_t(resultLength);
    if (_IsShared()) return _ReallocBuffer(keepText ? std::max(fLength, length) : length, keepText);
    if (length > fMaxLength) return _ReallocBuffer(length, keepText);
    return true;
}

bool VString::_ClearBeforeSet() {
    // A small private or unshared counted buffer is kept for the coming short text.
    bool keep = _IsInline();
    if (!keep && fMaxLength <= 32) {
        uint8_t bits = fFlags & kOwnership;
        keep = bits == kNotShareable || (bits == 0 && !_IsShared());
    }
    if (keep) {
        fLength = 0;
        fString[0] = 0;
        return true;
    }
    int32_t old = fLength;
    fLength = 0;
    if (!_ReallocBuffer(0, true)) {
        fLength = old;
        return false;
    }
    return true;
}

// ---- direct access

bool VString::SetUniChar(int32_t pos, UniChar unit) {
    if (pos < 1 || pos > fLength || IsNull()) return false;
    if (!_PrepareWrite(fLength, true)) return false;
    fString[pos - 1] = unit;
    return true;
}

UniChar* VString::GetCPointerForWrite(int32_t size) {
    if (!_PrepareWrite(std::max(size, fLength), true)) return nullptr;
    return fString;
}

bool VString::Validate(int32_t newLength) {
    if (newLength > fMaxLength || newLength < 0) return false;
    fLength = newLength;
    fString[fLength] = 0;
    _Touch();
    return true;
}

bool VString::Swap(VString& other) {
    if (this == &other) return true;
    bool thisInline = _IsInline();
    bool otherInline = other._IsInline();

    if (!thisInline && !otherInline) {
        std::swap(fString, other.fString);
        std::swap(fLength, other.fLength);
        std::swap(fMaxLength, other.fMaxLength);
        uint8_t bits = fFlags & kOwnership;
        fFlags = uint8_t((fFlags & ~kOwnership) | (other.fFlags & kOwnership));
        other.fFlags = uint8_t((other.fFlags & ~kOwnership) | bits);
    } else if (thisInline != otherInline) {
        // The heap buffer moves to the string whose text was inline; that text, still in its
        // inline buffer, is then copied into the other string.
        VString& inlineOne = thisInline ? *this : other;
        VString& heapOne = thisInline ? other : *this;
        int32_t inlineLength = inlineOne.fLength;
        inlineOne.fString = heapOne.fString;
        inlineOne.fLength = heapOne.fLength;
        inlineOne.fMaxLength = heapOne.fMaxLength;
        inlineOne.fFlags = uint8_t((inlineOne.fFlags & ~kOwnership) | (heapOne.fFlags & kOwnership));
        heapOne._ResetToInline();
        if (inlineLength > heapOne.fMaxLength && !heapOne._ReallocBuffer(inlineLength, false)) {
            // Put the heap buffer back where it came from.
            heapOne.fString = inlineOne.fString;
            heapOne.fLength = inlineOne.fLength;
            heapOne.fMaxLength = inlineOne.fMaxLength;
            heapOne.fFlags = uint8_t((heapOne.fFlags & ~kOwnership) | (inlineOne.fFlags & kOwnership));
            inlineOne.fString = inlineOne.fInlineBuffer;
            inlineOne.fLength = inlineLength;
            inlineOne.fMaxLength = inlineOne.fInlineCapacity;
            return false;
        }
        memcpy(heapOne.fString, inlineOne.fInlineBuffer, sizeof(UniChar) * size_t(inlineLength));
        heapOne.fLength = inlineLength;
        heapOne.fString[inlineLength] = 0;
    } else {
        int32_t a = fLength;
        int32_t b = other.fLength;
        if (b > fMaxLength && !_ReallocBuffer(b, true)) return false;
        if (a > other.fMaxLength && !other._ReallocBuffer(a, true)) return false;
        int32_t common = std::min(a, b);
        std::swap_ranges(fString, fString + common, other.fString);
        if (a > b)
            memcpy(other.fString + common, fString + common, sizeof(UniChar) * size_t(a - common));
        else
            memcpy(fString + common, other.fString + common, sizeof(UniChar) * size_t(b - common));
        fLength = b;
        other.fLength = a;
        fString[fLength] = 0;
        other.fString[other.fLength] = 0;
        if (_IsInline() && other._IsInline()) return true;
    }
    _Touch();
    other._Touch();
    return true;
}

bool VString::IsStringValid() const {
    if (!_IsInline() && !VObject::sCppMemMgr->CheckPtr(fString)) return false;
    return fLength <= 0 || fString[fLength] == 0;
}

VValue* VString::Clone() const { return new VString(*this); }

}  // namespace nuxo
