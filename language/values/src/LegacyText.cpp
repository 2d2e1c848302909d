// Legacy 8-bit text records and Pascal strings. A length field of 0xFFFF (any value with the top
// bit set) means the handle's size is the length; texts of more than 32000 characters keep it.
#include "LegacyText.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "VUniToMacConverter.h"
#include "nuxo/VString.h"

namespace {

uint16_t LengthField(int32_t size) { return size <= kMaxLegacyTextLength ? uint16_t(size) : uint16_t(0xFFFF); }

// The cut of the two concatenations: at most 32000 characters in all.
void CutConcat(int32_t& first, int32_t& second) {
    if (first < 0) first = 0;
    if (second < 0) second = 0;
    if (int64_t(first) + second > kMaxLegacyTextLength) {
        if (first > kMaxLegacyTextLength) {
            first = kMaxLegacyTextLength;
            second = 0;
        } else {
            second = kMaxLegacyTextLength - first;
        }
    }
}

}  // namespace

int32_t ccrecord::GetLength() const {
    Handle h = handle;
    if (h == nullptr) return 0;
    uint16_t l = length;
    return (l & 0x8000) != 0 ? GetHandleSize(h) : l;
}

bool ccrecord::Assign(const ccrecord& other) {
    int32_t size = other.GetLength();
    Handle source = other.handle;
    if (source == handle) {
        length = other.length;
        return true;
    }
    return Assign(source == nullptr ? nullptr : *source, size);
}

bool ccrecord::Assign(const void* bytes, int32_t count) {
    Handle h = handle;
    if (count <= 0 || bytes == nullptr) {
        effhandle(h);
        handle = nullptr;
        length = 0;
        return true;
    }
    if (h == nullptr) {
        h = nouvhandle(count);
        if (h == nullptr) return false;
        handle = h;
    } else if (sethsize(h, count) != 0) {
        return false;
    }
    std::memmove(*h, bytes, size_t(count));
    length = LengthField(count);
    return true;
}

bool ccrecord::Concat(const void* first, const void* second, int32_t firstLength, int32_t secondLength) {
    CutConcat(firstLength, secondLength);
    int32_t total = firstLength + secondLength;
    Handle h = handle;
    if (total == 0) {
        effhandle(h);
        handle = nullptr;
        length = 0;
        return true;
    }
    // The sources may lie in this record's own handle: copy them out before resizing.
    char* scratch = new (std::nothrow) char[size_t(total)];
    if (scratch == nullptr) {
        erreure = kMemFullErr;
        return false;
    }
    if (firstLength > 0) std::memcpy(scratch, first, size_t(firstLength));
    if (secondLength > 0) std::memcpy(scratch + firstLength, second, size_t(secondLength));
    bool ok = true;
    if (h == nullptr) {
        h = nouvhandle(total);
        ok = h != nullptr;
        if (ok) handle = h;
    } else {
        ok = sethsize(h, total) == 0;
    }
    if (ok) {
        std::memcpy(*h, scratch, size_t(total));
        length = LengthField(total);
    }
    delete[] scratch;
    return ok;
}

bool ccrecord_FromHandle(Handle handle, ccrecord* record) {
    record->handle = handle;
    if (handle == nullptr) {
        record->length = 0;
        erreure = 0;
        return true;
    }
    int32_t size = GetHandleSize(handle);
    if (size <= kMaxLegacyTextLength) {
        record->length = uint16_t(size);
        erreure = 0;
        return true;
    }
    if (scriptmanager.load()) {
        nuxo::VString text;
        MacStringToVString(*handle, size, text);
        if (VStringToZqTextHandle(text, handle) != 0) return false;
        record->length = 0xFFFF;
        return true;
    }
    if (sethsize(handle, kMaxLegacyTextLength) != 0) return false;
    record->length = kMaxLegacyTextLength;
    return true;
}

bool ccrecord_From_ccrecord(const ccrecord* source, ccrecord* destination) {
    destination->length = 0;
    destination->handle = nullptr;
    Handle h = source->handle;
    if (h == nullptr) return true;
    Handle copy = nullptr;
    if (handletohandle(h, &copy) != 0) return false;
    destination->handle = copy;
    destination->length = LengthField(GetHandleSize(copy));
    return true;
}

bool ccrecord_FromConcat(const void* first, const void* second, int32_t firstLength, int32_t secondLength,
                         ccrecord* destination) {
    destination->length = 0;
    destination->handle = nullptr;
    CutConcat(firstLength, secondLength);
    int32_t total = firstLength + secondLength;
    if (total == 0) return true;
    Handle h = nouvhandle(total);
    if (h == nullptr) return false;
    if (firstLength > 0) std::memcpy(*h, first, size_t(firstLength));
    if (secondLength > 0) std::memcpy(*h + firstLength, second, size_t(secondLength));
    return ccrecord_FromHandle(h, destination);
}

void pstrdelete(uint8_t* s, int32_t position, int32_t count) {
    int32_t length = s[0];
    if (position < 1 || position > length || count <= 0) return;
    if (count > length - position + 1) count = length - position + 1;
    std::memmove(s + position, s + position + count, size_t(length - position - count + 1));
    s[0] = uint8_t(length - count);
}

int32_t pstrcmp(const uint8_t* a, const uint8_t* b) {
    int32_t common = a[0] < b[0] ? a[0] : b[0];
    for (int32_t i = 1; i <= common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return int32_t(a[0]) - int32_t(b[0]);
}

void pstrconcat(uint8_t* destination, const uint8_t* a, const uint8_t* b) {
    uint8_t result[256];
    int32_t la = a[0];
    int32_t lb = b[0];
    if (la + lb > 255) la = 255 - lb;
    std::memcpy(result + 1, a + 1, size_t(la));
    std::memcpy(result + 1 + la, b + 1, size_t(lb));
    result[0] = uint8_t(la + lb);
    std::memcpy(destination, result, size_t(result[0]) + 1);
}

int32_t pstrpos(const uint8_t* needle, const uint8_t* haystack) {
    int32_t ln = needle[0];
    int32_t lh = haystack[0];
    if (ln == 0) return 1;
    for (int32_t i = 1; i + ln - 1 <= lh; ++i)
        if (std::memcmp(haystack + i, needle + 1, size_t(ln)) == 0) return i;
    return 0;
}

void p2cConcat(uint8_t* destination, int32_t maximum, ...) {
    if (maximum > 255) maximum = 255;
    if (maximum < 0) maximum = 0;
    uint8_t scratch[256];
    scratch[0] = 0;
    bool intoPiece = false;
    va_list pieces;
    va_start(pieces, maximum);
    for (;;) {
        intptr_t piece = va_arg(pieces, intptr_t);
        if (piece == -1) break;
        if (piece == reinterpret_cast<intptr_t>(destination)) intoPiece = true;
        int32_t length = scratch[0];
        if (length >= maximum) continue;
        if (piece >= 0 && piece <= 255) {
            scratch[++length] = uint8_t(piece);
        } else {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(piece);
            for (int32_t i = 1; i <= s[0] && length < maximum - 1; ++i) scratch[++length] = s[i];
        }
        scratch[0] = uint8_t(length);
    }
    va_end(pieces);
    // Built aside so that the destination may be one of the pieces.
    int32_t length = scratch[0];
    if (intoPiece && length > maximum - 1) length = maximum - 1 < 0 ? 0 : maximum - 1;
    scratch[0] = uint8_t(length);
    std::memcpy(destination, scratch, size_t(length) + 1);
}

void p2cStr(uint8_t* s) {
    int32_t length = s[0];
    std::memmove(s, s + 1, size_t(length));
    s[length] = 0;
}

void c2pStr(char* s) {
    size_t length = std::strlen(s);
    if (length > 255) length = 255;
    std::memmove(s + 1, s, length);
    s[0] = char(uint8_t(length));
}

void c2pStrCopy(const char* source, uint8_t* destination) {
    size_t length = std::strlen(source);
    if (length > 255) length = 255;
    std::memcpy(destination + 1, source, length);
    destination[0] = uint8_t(length);
}
