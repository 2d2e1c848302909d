// Buffers of the toolbox string: allocation by capacity steps, sharing, and the copy before a
// change. The static empty buffer is reached by every empty string and must never be written or
// freed: every writer checks for it, and its negative count keeps it from being shared by count.
#include "BGString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <vector>

#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"

namespace {

struct EmptyBuffer {
    int32_t refCount = -1;
    int32_t length = 0;
    int32_t capacity = 0;
    nuxo::UniChar text[2] = {0, 0};
};
EmptyBuffer sEmptyBuffer;

int32_t CapacityFor(int32_t length) {
    if (length <= 63) return 64;
    if (length <= 127) return 128;
    if (length <= 255) return 256;
    if (length <= 511) return 512;
    return static_cast<int32_t>(static_cast<int64_t>(length) * 12 / 10 - 1);
}

int32_t UnitsLength(const nuxo::UniChar* text) {
    int32_t length = 0;
    if (text != nullptr)
        while (text[length] != 0) ++length;
    return length;
}

// Legacy 8-bit text into UTF-16 units; answers the number written (at most `capacity`).
int32_t ConvertLegacyBytes(const void* bytes, int32_t count, bool ansi, nuxo::UniChar* out, int32_t capacity) {
    nuxo::VString text;
    text.FromBlock(bytes, static_cast<nuxo::VSize>(count), ansi ? nuxo::VTC_WIN_ROMAN : nuxo::VTC_MAC_ROMAN);
    int32_t written = std::min(text.GetLength(), capacity);
    std::memcpy(out, text.GetCPointer(), static_cast<size_t>(written) * sizeof(nuxo::UniChar));
    return written;
}

// The text of a message-list item, empty when the list has no such item.
void ListItemText(int32_t /*list*/, int32_t /*item*/, std::vector<nuxo::UniChar>& outUnits) { outUnits.clear(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffers

bool BGString::_IsEmptyBuffer() const { return fText == sEmptyBuffer.text; }

BGString::UniChar* BGString::_AllocBuffer(int32_t length) {
    if (length <= 0) return sEmptyBuffer.text;
    int32_t capacity = CapacityFor(length);
    size_t bytes = sizeof(Header) + (static_cast<size_t>(capacity) + 1) * sizeof(UniChar);
    Header* header = static_cast<Header*>(std::malloc(bytes));
    if (header == nullptr) throw std::bad_alloc();
    header->refCount = 1;
    header->length = length;
    header->capacity = capacity;
    UniChar* text = reinterpret_cast<UniChar*>(header + 1);
    text[length] = 0;
    return text;
}

void BGString::_Release() {
    if (_IsEmptyBuffer()) return;
    Header* header = _Header();
    if (header->refCount-- <= 1) std::free(header);
}

void BGString::_AssignUnits(const UniChar* units, int32_t count) {
    if (count <= 0) {
        if (_IsEmptyBuffer()) return;
        if (_Header()->refCount <= 1) {
            _Header()->length = 0;
            fText[0] = 0;
        } else {
            _Release();
            fText = sEmptyBuffer.text;
        }
        return;
    }
    if (_IsEmptyBuffer() || _Header()->refCount > 1 || _Header()->capacity < count) {
        // The units may lie in the buffer being let go.
        UniChar* text = _AllocBuffer(count);
        std::memmove(text, units, static_cast<size_t>(count) * sizeof(UniChar));
        _Release();
        fText = text;
        return;
    }
    std::memmove(fText, units, static_cast<size_t>(count) * sizeof(UniChar));
    _Header()->length = count;
    fText[count] = 0;
}

void BGString::_MakeExclusive() {
    if (_IsEmptyBuffer() || _Header()->refCount <= 1) return;
    int32_t length = GetLength();
    UniChar* text = _AllocBuffer(length);
    std::memcpy(text, fText, static_cast<size_t>(length) * sizeof(UniChar));
    _Release();
    fText = text;
}

int32_t BGString::GetLength() const { return _Header()->length; }
int32_t BGString::GetRefCount() const { return _Header()->refCount; }
int32_t BGString::GetCapacity() const { return _Header()->capacity; }

// ---------------------------------------------------------------------------------------------
// Construction and assignment

BGString::BGString() : fText(sEmptyBuffer.text) {}

BGString::BGString(const UniChar* text) : fText(sEmptyBuffer.text) {
    int32_t length = UnitsLength(text);
    if (length == 0) return;
    fText = _AllocBuffer(length);
    std::memcpy(fText, text, static_cast<size_t>(length) * sizeof(UniChar));
}

BGString::BGString(UniChar unit, int32_t count) : fText(sEmptyBuffer.text) {
    if (count <= 0) return;
    fText = _AllocBuffer(count);
    std::fill(fText, fText + count, unit);
}

BGString::BGString(const char* text) : fText(sEmptyBuffer.text) {
    if (text != nullptr) FromMacBytes(text, static_cast<int32_t>(std::strlen(text)));
}

BGString::BGString(const BGString& other) : fText(other.fText) {
    if (other._Header()->refCount < 0) {
        fText = _AllocBuffer(other.GetLength());
        std::memcpy(fText, other.fText, static_cast<size_t>(other.GetLength()) * sizeof(UniChar));
    } else {
        ++_Header()->refCount;
    }
}

BGString::~BGString() { _Release(); }

BGString& BGString::operator=(const BGString& other) {
    if (fText == other.fText) return *this;
    bool targetUnshareable = !_IsEmptyBuffer() && _Header()->refCount < 0;
    if (other._Header()->refCount < 0 || targetUnshareable) {
        _AssignUnits(other.fText, other.GetLength());
        return *this;
    }
    ++other._Header()->refCount;
    _Release();
    fText = other.fText;
    return *this;
}

BGString& BGString::operator=(const UniChar* text) {
    _AssignUnits(text, UnitsLength(text));
    return *this;
}

BGString& BGString::operator=(UniChar unit) {
    if (_IsEmptyBuffer() || _Header()->refCount > 1 || _Header()->capacity < 1) {
        UniChar* text = _AllocBuffer(1);
        _Release();
        fText = text;
    }
    fText[0] = unit;
    fText[1] = 0;
    _Header()->length = 1;
    return *this;
}

void BGString::FromUniBlock(const UniChar* units, int32_t count) { _AssignUnits(units, count); }

void BGString::gs(int32_t list, int32_t item) {
    if (item <= 0) return;
    std::vector<UniChar> units;
    ListItemText(list, item, units);
    _AssignUnits(units.data(), static_cast<int32_t>(units.size()));
}

void BGString::Empty() {
    if (GetLength() == 0) return;
    if (_Header()->refCount < 0) {
        _AssignUnits(nullptr, 0);
        return;
    }
    _Release();
    fText = sEmptyBuffer.text;
}

void BGString::_FromLegacyBytes(const void* bytes, int32_t count, bool ansi) {
    if (count < 0) count = 0;
    int32_t needed = count * 2 + 40;
    if (_IsEmptyBuffer() || _Header()->refCount != 1 || _Header()->capacity < needed) {
        UniChar* text = _AllocBuffer(needed);
        _Release();
        fText = text;
    }
    int32_t written = count > 0 ? ConvertLegacyBytes(bytes, count, ansi, fText, _Header()->capacity) : 0;
    _Header()->length = written;
    fText[written] = 0;
}

void BGString::FromMacBytes(const void* bytes, int32_t count) { _FromLegacyBytes(bytes, count, false); }

void BGString::FromAnsiBytes(const void* bytes, int32_t count) { _FromLegacyBytes(bytes, count, true); }

// ---------------------------------------------------------------------------------------------
// Concatenation

void BGString::ConcatInPlace(const UniChar* units, int32_t count) {
    if (count <= 0 || units == nullptr) return;
    int32_t length = GetLength();
    if (!_IsEmptyBuffer() && _Header()->refCount <= 1 && _Header()->capacity >= length + count) {
        std::memmove(fText + length, units, static_cast<size_t>(count) * sizeof(UniChar));
        _Header()->length = length + count;
        fText[length + count] = 0;
        return;
    }
    UniChar* text = _AllocBuffer(length + count);
    std::memcpy(text, fText, static_cast<size_t>(length) * sizeof(UniChar));
    std::memcpy(text + length, units, static_cast<size_t>(count) * sizeof(UniChar));
    _Release();
    fText = text;
}

BGString& BGString::operator+=(const BGString& other) {
    // Appending a string to itself reads the units before the buffer may move.
    BGString keep(other);
    ConcatInPlace(keep.fText, keep.GetLength());
    return *this;
}

BGString& BGString::operator+=(UniChar unit) {
    ConcatInPlace(&unit, 1);
    return *this;
}

BGString& BGString::operator+=(const char* text) {
    if (text == nullptr) return *this;
    BGString converted;
    converted.FromAnsiBytes(text, static_cast<int32_t>(std::strlen(text)));
    return *this += converted;
}

BGString operator+(const BGString& a, const BGString& b) {
    BGString sum;
    int32_t length = a.GetLength() + b.GetLength();
    if (length == 0) return sum;
    sum.fText = BGString::_AllocBuffer(length);
    std::memcpy(sum.fText, a.fText, static_cast<size_t>(a.GetLength()) * sizeof(BGString::UniChar));
    std::memcpy(sum.fText + a.GetLength(), b.fText, static_cast<size_t>(b.GetLength()) * sizeof(BGString::UniChar));
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Searching

int32_t BGString::Find(UniChar unit) const { return Find(unit, 0); }

int32_t BGString::Find(UniChar unit, int32_t start) const {
    if (start < 0) start = 0;
    for (int32_t i = start; i < GetLength(); ++i)
        if (fText[i] == unit) return i;
    return -1;
}

int32_t BGString::FindNoCase(const BGString& pattern, int32_t start) const {
    int32_t length = GetLength();
    if (start < 0) start = 0;
    if (start > length) return -1;
    if (pattern.IsEmpty()) return 0;
    if (start == length) return -1;
    const nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    const nuxo::VCollator* collator = manager != nullptr ? manager->GetCollator() : nullptr;
    if (collator == nullptr) {
        const UniChar* found = std::search(fText + start, fText + length, pattern.fText, pattern.fText + pattern.GetLength());
        return found == fText + length ? -1 : static_cast<int32_t>(found - fText);
    }
    nuxo::VIndex position =
        collator->FindString(fText + start, length - start, pattern.fText, pattern.GetLength(), false, nullptr);
    return position > 0 ? start + static_cast<int32_t>(position) - 1 : -1;
}

int BGString::BGstrcmp(const UniChar* a, const UniChar* b) {
    int difference = 0;
    while ((difference = static_cast<int16_t>(*a) - static_cast<int16_t>(*b)) == 0 && *b != 0) {
        ++a;
        ++b;
    }
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Extraction

BGString BGString::Left(int32_t count) const {
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    BGString part;
    part.FromUniBlock(fText, count);
    return part;
}

BGString BGString::Right(int32_t count) const {
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    BGString part;
    part.FromUniBlock(fText + GetLength() - count, count);
    return part;
}

BGString BGString::Mid(int32_t start, int32_t count) const {
    bool fromStart = start <= 0;
    if (count < 0) count = 0;
    if (start < 0) start = 0;
    int32_t length = GetLength();
    if (start > length) return BGString();
    count = std::min(count, length - start);
    if (fromStart && count >= length) return *this;
    BGString part;
    part.FromUniBlock(fText + start, count);
    return part;
}

BGString BGString::Mid(int32_t start) const { return Mid(start, GetLength()); }

// ---------------------------------------------------------------------------------------------
// Editing

int32_t BGString::Delete(int32_t index, int32_t count) {
    int32_t length = GetLength();
    if (count <= 0) return length;
    if (index < 0) index = 0;
    if (index >= length) return length;
    count = std::min(count, length - index);
    _MakeExclusive();
    std::memmove(fText + index, fText + index + count, static_cast<size_t>(length - index - count) * sizeof(UniChar));
    _Header()->length = length - count;
    fText[length - count] = 0;
    return length;
}

int32_t BGString::Insert(int32_t index, UniChar unit) {
    int32_t length = GetLength();
    index = std::clamp(index, 0, length);
    if (_IsEmptyBuffer() || length >= _Header()->capacity) {
        UniChar* text = _AllocBuffer(length + 1);
        std::memcpy(text, fText, static_cast<size_t>(length) * sizeof(UniChar));
        _Release();
        fText = text;
        _Header()->length = length;
    } else {
        _MakeExclusive();
    }
    std::memmove(fText + index + 1, fText + index, static_cast<size_t>(length - index) * sizeof(UniChar));
    fText[index] = unit;
    _Header()->length = length + 1;
    fText[length + 1] = 0;
    return length + 1;
}

int32_t BGString::Replace(const UniChar* oldText, const UniChar* newText) {
    int32_t oldLength = UnitsLength(oldText);
    int32_t length = GetLength();
    if (oldLength == 0 || length == 0) return 0;
    int32_t newLength = UnitsLength(newText);
    std::vector<UniChar> result;
    int32_t occurrences = 0;
    int32_t i = 0;
    while (i < length) {
        if (i + oldLength <= length && std::equal(oldText, oldText + oldLength, fText + i)) {
            result.insert(result.end(), newText, newText + newLength);
            i += oldLength;
            ++occurrences;
        } else {
            result.push_back(fText[i++]);
        }
    }
    if (occurrences > 0) _AssignUnits(result.data(), static_cast<int32_t>(result.size()));
    return occurrences;
}

int32_t BGString::Replace(const char* oldText, const char* newText) {
    BGString oldUnits(oldText);
    BGString newUnits(newText);
    return Replace(oldUnits.fText, newUnits.fText);
}

void BGString::TrimLeft() {
    int32_t length = GetLength();
    int32_t count = 0;
    while (count < length && std::iswspace(static_cast<wint_t>(fText[count]))) ++count;
    if (count > 0) Delete(0, count);
}

void BGString::TrimRight() {
    int32_t length = GetLength();
    int32_t end = length;
    while (end > 0 && std::iswspace(static_cast<wint_t>(fText[end - 1]))) --end;
    if (end < length) Delete(end, length - end);
}

int32_t BGString::GetIntValue() const {
    const UniChar* p = fText;
    bool negative = false;
    if (*p == u'-') {
        negative = true;
        ++p;
    }
    uint32_t value = 0;
    while (*p >= u'0' && *p <= u'9') value = value * 10 + static_cast<uint32_t>(*p++ - u'0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// ---------------------------------------------------------------------------------------------
// Tags

int32_t BGString::FindTag(int32_t start, const BGString& name, int32_t* outLength, bool closing, int32_t* outNumber,
                          bool comment) const {
    if (outLength != nullptr) *outLength = 0;
    if (outNumber != nullptr) *outNumber = 0;
    BGString pattern(comment ? u"<!--" : u"<");
    if (closing) pattern += u'/';
    pattern += name;
    const nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    const nuxo::VCollator* collator = manager != nullptr ? manager->GetCollator() : nullptr;
    const int32_t length = GetLength();
    int32_t from = std::max(start, 0);
    while (from < length) {
        int32_t at = -1;
        nuxo::VIndex matched = pattern.GetLength();
        if (collator != nullptr) {
            nuxo::VIndex position = collator->FindString(fText + from, length - from, pattern.fText,
                                                         pattern.GetLength(), false, &matched);
            if (position > 0) at = from + static_cast<int32_t>(position) - 1;
        } else {
            at = FindNoCase(pattern, from);
        }
        if (at < 0) return -1;
        int32_t i = at + static_cast<int32_t>(matched);
        bool rejected = false;
        int32_t number = 0;
        if (i < length && fText[i] >= u'0' && fText[i] <= u'9') {
            rejected = true;
        } else if (i < length && fText[i] == u';') {
            ++i;
            while (i < length && fText[i] >= u'0' && fText[i] <= u'9') number = static_cast<int32_t>(static_cast<uint32_t>(number) * 10u + (fText[i++] - u'0'));
            if (i < length && fText[i] == u';') rejected = true;
        }
        if (!rejected && comment) {
            if (i + 1 < length && fText[i] == u'-' && fText[i + 1] == u'-')
                i += 2;
            else
                rejected = true;
        }
        if (!rejected && i < length && fText[i] == u'>') {
            if (outLength != nullptr) *outLength = i - at + 1;
            if (outNumber != nullptr) *outNumber = number;
            return at;
        }
        from = at + 1;
    }
    return -1;
}

int32_t BGString::FindTagContent(int32_t start, const BGString& name, int32_t* outNumber, BGString& outText,
                                 bool comment) const {
    outText.Empty();
    int32_t openLength = 0;
    int32_t open = FindTag(start, name, &openLength, false, outNumber, comment);
    if (open < 0) return -1;
    int32_t closeLength = 0;
    int32_t close = FindTag(open + openLength, name, &closeLength, true, nullptr, comment);
    if (close < 0) return -2;
    outText.FromUniBlock(fText + open + openLength, close - open - openLength);
    return close + closeLength;
}
