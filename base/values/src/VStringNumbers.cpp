// Numbers to and from string texts, and printf-style formatting with the object conversions
// %S, %A and %V. Number texts are always in the C conventions (full stop as the decimal point),
// whatever locale the process or a library has set: stored and exchanged texts depend on it.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <sys/types.h>
#include <wchar.h>

#include "nuxo/VErrorBase.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VCppMemMgr.h"

namespace nuxo {

namespace {

// The formatted text of one _Printf call is at most kPrintfArea - 1 bytes.
constexpr int kPrintfArea = 1024;

// The numeric conventions of the C locale, made once for the process and never changed.
locale_t CNumericLocale() {
    static const locale_t sLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return sLocale;
}

// The end of a cut UTF-8 text moved back so that no character is cut in two.
size_t CutAtCharBoundary(const char* text, size_t end) {
    size_t lead = end;
    while (lead > 0 && end - lead < 4 && (uint8_t(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return end;
    uint8_t first = uint8_t(text[lead - 1]);
    if (first < 0xC0) return end;  // ASCII, or a stray continuation byte: nothing to keep whole
    size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return end - (lead - 1) >= needed ? end : lead - 1;
}

// Runs the C formatter with the C numeric conventions. A thread that uses other conventions
// (a decimal comma, or grouping asked by the ' flag) is switched to them for the call only.
class StCNumericFormatting {
public:
    explicit StCNumericFormatting(const char* format) {
        const char* radix = nl_langinfo(RADIXCHAR);
        const char* grouping = nl_langinfo(THOUSEP);
        bool differs = strcmp(radix, ".") != 0 || (grouping[0] != 0 && strchr(format, '\'') != nullptr);
        if (!differs) return;
        locale_t base = duplocale(uselocale(locale_t(0)));
        if (base == locale_t(0)) return;
        fLocale = newlocale(LC_NUMERIC_MASK, "C", base);
        if (fLocale == locale_t(0)) {
            freelocale(base);
            return;
        }
        fPrevious = uselocale(fLocale);
    }
    ~StCNumericFormatting() {
        if (fLocale == locale_t(0)) return;
        uselocale(fPrevious);
        freelocale(fLocale);
    }
    StCNumericFormatting(const StCNumericFormatting&) = delete;
    StCNumericFormatting& operator=(const StCNumericFormatting&) = delete;

private:
    locale_t fLocale = locale_t(0);
    locale_t fPrevious = locale_t(0);
};

bool IsObjectConversion(char c) { return c == 'S' || c == 'A' || c == 'V'; }

bool HasObjectConversion(const char* format) {
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
        } else if (IsObjectConversion(p[1])) {
            return true;
        }
    }
    return false;
}

// The text an object conversion inserts.
void GetObjectConversionText(char conversion, void* pointer, VString& outText) {
    VObject* object = static_cast<VObject*>(pointer);
    if (object != nullptr && VObject::sCppMemMgr != nullptr) object = VObject::sCppMemMgr->CheckVObject(object);
    if (object == nullptr) {
        outText.FromString(VString("@@invalid VObject@@"));
    } else if (conversion == 'S') {
        if (const VString* text = dynamic_cast<const VString*>(object))
            outText.FromString(*text);
        else
            outText.FromString(VString("@@invalid VString@@"));
    } else if (conversion == 'A') {
        if (const VValueSingle* value = dynamic_cast<const VValueSingle*>(object))
            value->GetString(outText);
        else
            outText.FromString(VString("@@invalid VValueSingle@@"));
    } else {
        object->DebugDump(outText);
    }
}

// The bytes a _Printf call produces, kept in one fixed area; the C text is handed to the string
// in slices, between the texts of the object conversions.
class VPrintfArea {
public:
    explicit VPrintfArea(VString& target) : fTarget(target) {}

    bool IsFull() const { return fFull; }

    void PutBytes(const char* bytes, size_t count) {
        size_t room = kPrintfArea - 1 - fUsed;
        if (count > room) {
            count = room;
            fFull = true;
        }
        memcpy(fArea + fUsed, bytes, count);
        fUsed += count;
    }

    // Formats one C conversion at the end of the area; false on an encoding error.
    template <class T>
    bool PutFormatted(const char* spec, T value) {
        size_t room = kPrintfArea - fUsed;
        int written = snprintf(fArea + fUsed, room, spec, value);
        if (written < 0) return false;
        if (size_t(written) >= room) {
            fUsed = kPrintfArea - 1;
            fFull = true;
        } else {
            fUsed += size_t(written);
        }
        return true;
    }

    size_t GetUsed() const { return fUsed; }

    void Flush() {
        size_t end = fFull ? std::max(fFlushed, CutAtCharBoundary(fArea, fUsed)) : fUsed;
        if (end > fFlushed) {
            char kept = fArea[end];  // the area has room for a terminator after any slice
            fArea[end] = 0;
            fTarget.AppendCString(fArea + fFlushed);
            fArea[end] = kept;
        }
        fFlushed = fUsed;
    }

private:
    VString& fTarget;
    char fArea[kPrintfArea];
    size_t fUsed = 0;
    size_t fFlushed = 0;
    bool fFull = false;
};

// Formats a text that holds object conversions piece by piece: the literal runs are copied, each
// C conversion is formatted alone with the argument its position takes by the C rules, and each
// object conversion's text goes straight into the string. No marker is put in the text, so
// nothing the format or an argument holds can be mistaken for one.
void FormatPiecewise(VString& target, const char* format, va_list args) {
    VPrintfArea area(target);
    va_list ap;
    va_copy(ap, args);
    const char* p = format;
    while (*p != 0 && !area.IsFull()) {
        const char* percent = strchr(p, '%');
        if (percent == nullptr) {
            area.PutBytes(p, strlen(p));
            break;
        }
        area.PutBytes(p, size_t(percent - p));
        p = percent + 1;
        if (*p == '%') {
            area.PutBytes("%", 1);
            ++p;
            continue;
        }
        if (IsObjectConversion(*p)) {
            char conversion = *p++;
            void* pointer = va_arg(ap, void*);
            area.Flush();
            VStr<255> text;
            GetObjectConversionText(conversion, pointer, text);
            target.AppendString(text);
            continue;
        }

        // A C conversion: flags, width, precision, length, conversion letter. A "*" takes an int
        // argument, which the small pattern then carries as digits.
        char spec[64];
        size_t n = 0;
        spec[n++] = '%';
        const char* start = p;
        while (*p != 0 && strchr("-+ #0'I", *p) != nullptr && n < 16) spec[n++] = *p++;
        if (*p == '*') {
            ++p;
            n += size_t(snprintf(spec + n, 16, "%d", va_arg(ap, int)));
        } else {
            while (*p >= '0' && *p <= '9' && n < 32) spec[n++] = *p++;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                int precision = va_arg(ap, int);
                if (precision >= 0) n += size_t(snprintf(spec + n, 16, ".%d", precision));
            } else {
                spec[n++] = '.';
                while (*p >= '0' && *p <= '9' && n < 48) spec[n++] = *p++;
            }
        }
        enum { kNone, kChar, kShort, kLong, kLongLong, kIntMax, kSize, kPtrDiff, kLongDouble } size = kNone;
        const char* lengthStart = p;
        if (p[0] == 'h' && p[1] == 'h') size = kChar, p += 2;
        else if (p[0] == 'h') size = kShort, ++p;
        else if (p[0] == 'l' && p[1] == 'l') size = kLongLong, p += 2;
        else if (p[0] == 'l') size = kLong, ++p;
        else if (p[0] == 'q') size = kLongLong, ++p;
        else if (p[0] == 'L') size = kLongDouble, ++p;
        else if (p[0] == 'j') size = kIntMax, ++p;
        else if (p[0] == 'z' || p[0] == 'Z') size = kSize, ++p;
        else if (p[0] == 't') size = kPtrDiff, ++p;
        while (lengthStart < p) spec[n++] = *lengthStart++;
        char conversion = *p;
        if (conversion == 0) {
            area.PutBytes(start - 1, size_t(p - start) + 1);  // a pattern cut short is kept as text
            break;
        }
        ++p;
        spec[n++] = conversion;
        spec[n] = 0;

        bool ok = true;
        switch (conversion) {
            case 'd':
            case 'i':
                if (size == kLong) ok = area.PutFormatted(spec, va_arg(ap, long));
                else if (size == kLongLong || size == kLongDouble) ok = area.PutFormatted(spec, va_arg(ap, long long));
                else if (size == kIntMax) ok = area.PutFormatted(spec, va_arg(ap, intmax_t));
                else if (size == kSize) ok = area.PutFormatted(spec, va_arg(ap, ssize_t));
                else if (size == kPtrDiff) ok = area.PutFormatted(spec, va_arg(ap, ptrdiff_t));
                else ok = area.PutFormatted(spec, va_arg(ap, int));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
            case 'b':
            case 'B':
                if (size == kLong) ok = area.PutFormatted(spec, va_arg(ap, unsigned long));
                else if (size == kLongLong || size == kLongDouble) ok = area.PutFormatted(spec, va_arg(ap, unsigned long long));
                else if (size == kIntMax) ok = area.PutFormatted(spec, va_arg(ap, uintmax_t));
                else if (size == kSize) ok = area.PutFormatted(spec, va_arg(ap, size_t));
                else if (size == kPtrDiff) ok = area.PutFormatted(spec, va_arg(ap, ptrdiff_t));
                else ok = area.PutFormatted(spec, va_arg(ap, unsigned int));
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (size == kLongDouble) ok = area.PutFormatted(spec, va_arg(ap, long double));
                else ok = area.PutFormatted(spec, va_arg(ap, double));
                break;
            case 'c':
                if (size == kLong) ok = area.PutFormatted(spec, va_arg(ap, wint_t));
                else ok = area.PutFormatted(spec, va_arg(ap, int));
                break;
            case 'C':
                ok = area.PutFormatted(spec, va_arg(ap, wint_t));
                break;
            case 's':
                if (size == kLong) ok = area.PutFormatted(spec, va_arg(ap, const wchar_t*));
                else ok = area.PutFormatted(spec, va_arg(ap, const char*));
                break;
            case 'S':  // with a flag, width or precision: the C formatter's wide text
                ok = area.PutFormatted(spec, va_arg(ap, const wchar_t*));
                break;
            case 'p':
                ok = area.PutFormatted(spec, va_arg(ap, void*));
                break;
            case 'm':  // takes no argument; the one passed is not read
                ok = area.PutFormatted(spec, 0);
                break;
            case 'n': {
                // The count of bytes written so far, as the C formatter gives it.
                void* out = va_arg(ap, void*);
                long long count = (long long)area.GetUsed();
                if (size == kChar) *static_cast<signed char*>(out) = (signed char)count;
                else if (size == kShort) *static_cast<short*>(out) = short(count);
                else if (size == kLong) *static_cast<long*>(out) = long(count);
                else if (size == kLongLong) *static_cast<long long*>(out) = count;
                else if (size == kIntMax) *static_cast<intmax_t*>(out) = intmax_t(count);
                else if (size == kSize) *static_cast<ssize_t*>(out) = ssize_t(count);
                else if (size == kPtrDiff) *static_cast<ptrdiff_t*>(out) = ptrdiff_t(count);
                else *static_cast<int*>(out) = int(count);
                break;
            }
            default:
                // Not a conversion the C formatter knows: it prints the characters as they are.
                area.PutBytes(start - 1, size_t(p - start) + 1);
                break;
        }
        if (!ok) break;  // an argument the C formatter cannot encode ends the text, as it would
    }
    va_end(ap);
    area.Flush();
}

// Writes the digits of a non-negative value, right-aligned, ending at end; returns the first.
char* WriteHexDigits(uint64_t value, char* end) {
    static const char kDigits[] = "0123456789ABCDEF";
    do {
        *--end = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return end;
}

}  // namespace

// ---- setting from numbers

void VString::FromBoolean(uint8_t value) {
    if (!_ClearBeforeSet()) return;
    AppendCString(value ? "true" : "false");
}

void VString::FromByte(char value) { FromLong8(int64_t(static_cast<signed char>(value))); }

void VString::FromWord(int16_t value) { FromLong8(value); }

void VString::FromLong(int32_t value) { FromLong8(value); }

void VString::FromLong8(int64_t value) {
    if (!_ClearBeforeSet()) return;
    AppendLong8(value);
}

void VString::FromULong8(uint64_t value) {
    if (!_ClearBeforeSet()) return;
    AppendULong8(value);
}

void VString::FromReal(double value) {
    if (!_ClearBeforeSet()) return;
    AppendReal(value);
}

VString& VString::AppendLong(int32_t value) { return AppendLong8(value); }

VString& VString::AppendLong8(int64_t value) {
    char digits[24];
    *std::to_chars(digits, digits + sizeof(digits) - 1, value).ptr = 0;
    AppendCString(digits);
    return *this;
}

VString& VString::AppendULong8(uint64_t value) {
    char digits[24];
    *std::to_chars(digits, digits + sizeof(digits) - 1, value).ptr = 0;
    AppendCString(digits);
    return *this;
}

namespace {

// printf's %.14G from the shortest digits that read back as the value, when there are at most 14 of
// them: rounding the value to 14 digits then gives those very digits (a normal double holds more
// than 15), and only the layout is left to do. 0 when there are more digits, and for infinities,
// NaN and subnormal values (whose precision is lower).
size_t FormatShortReal(double value, char* out) {
    if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min()) return 0;
    char scientific[40];
    std::to_chars_result result = std::to_chars(scientific, scientific + sizeof(scientific), value,
                                                std::chars_format::scientific);
    if (result.ec != std::errc()) return 0;
    const char* p = scientific;
    const char* end = result.ptr;
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return 0;  // inf, nan
    char digits[20];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') continue;
        if (count == 14) return 0;
        digits[count++] = *p;
    }
    if (p == end) return 0;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    while (count > 1 && digits[count - 1] == '0') --count;

    char* o = out;
    if (negative) *o++ = '-';
    if (exponent >= -4 && exponent < 14) {
        if (exponent < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = -1; i > exponent; --i) *o++ = '0';
            for (int i = 0; i < count; ++i) *o++ = digits[i];
        } else {
            for (int i = 0; i <= exponent; ++i) *o++ = i < count ? digits[i] : '0';
            if (count > exponent + 1) {
                *o++ = '.';
                for (int i = exponent + 1; i < count; ++i) *o++ = digits[i];
            }
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, magnitude).ptr;
    }
    return size_t(o - out);
}

}  // namespace

VString& VString::AppendReal(double value) {
    char digits[48];
    size_t length = FormatShortReal(value, digits);
    if (length == 0) {
        // to_chars with a precision follows printf's %.14g in the C locale; %G differs only in case.
        char* end = std::to_chars(digits, digits + sizeof(digits) - 1, value, std::chars_format::general, 14).ptr;
        length = size_t(end - digits);
        for (char* p = digits; p < end; ++p)
            if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
    // ASCII only: the units are the bytes.
    if (!_PrepareWrite(int64_t(fLength) + int64_t(length), true)) return *this;
    for (size_t i = 0; i < length; ++i) fString[fLength + VIndex(i)] = UniChar(uint8_t(digits[i]));
    Validate(fLength + VIndex(length));
    return *this;
}

VString ToString(int value) {
    VString text;
    text.AppendLong8(value);
    return text;
}

VString ToString(long value) {
    VString text;
    text.AppendLong8(value);
    return text;
}

VString ToString(long long value) {
    VString text;
    text.AppendLong8(value);
    return text;
}

VString ToString(unsigned long value) {
    VString text;
    text.AppendULong8(value);
    return text;
}

VString ToString(unsigned long long value) {
    VString text;
    text.AppendULong8(value);
    return text;
}

// ---- reading numbers

uint8_t VString::GetBoolean() const {
    static const UniChar kTrue[] = u"true";
    const VIntlMgr* manager = VIntlMgr::GetDefaultMgr();
    if (manager == nullptr) return CompareToStringRawCase(VString("true")) == CR_EQUAL;
    return manager->EqualString(fString, fLength, kTrue, 4, false);
}

int64_t VString::GetLong8() const {
    const VIntlMgr* manager = VIntlMgr::GetDefaultMgr();
    UniChar decimal = manager != nullptr ? manager->GetDecimalSeparator().GetUniChar(1) : UniChar(u'.');
    uint64_t value = 0;
    bool negative = false;
    for (int32_t i = 0; i < fLength; ++i) {
        UniChar unit = fString[i];
        if (unit >= u'0' && unit <= u'9') {
            value = value * 10 + uint64_t(unit - u'0');
        } else if (unit == u'-') {
            if (value == 0) negative = true;
        } else if (unit == decimal && decimal != 0) {
            break;
        }
    }
    return negative ? int64_t(0 - value) : int64_t(value);
}

int32_t VString::GetLong() const {
    int64_t value = GetLong8();
    return (value < INT32_MIN || value > INT32_MAX) ? 0 : int32_t(value);
}

int16_t VString::GetWord() const {
    int64_t value = GetLong8();
    return (value < INT16_MIN || value > INT16_MAX) ? 0 : int16_t(value);
}

double VString::GetReal() const { return GetRealCheckOverflow(nullptr); }

double VString::GetRealCheckOverflow(bool* outOverflow) const {
    // strtod reads no byte beyond ASCII in the C locale, so the text's ASCII start is all it sees
    // of the UTF-8 form.
    int32_t count = 0;
    while (count < fLength && fString[count] != 0 && fString[count] < 0x80) ++count;
    char local[256];
    std::unique_ptr<char[]> block;
    char* bytes = local;
    if (count >= int32_t(sizeof(local))) {
        block.reset(new (std::nothrow) char[size_t(count) + 1]);
        if (!block) {
            _ThrowError(VE_MEMORY_FULL);
            if (outOverflow != nullptr) *outOverflow = false;
            return 0;
        }
        bytes = block.get();
    }
    for (int32_t i = 0; i < count; ++i) bytes[i] = char(fString[i]);
    bytes[count] = 0;

    int savedErrno = errno;
    errno = 0;
    double value = strtod_l(bytes, nullptr, CNumericLocale());
    bool rangeError = errno == ERANGE;
    errno = savedErrno;
    if (outOverflow != nullptr) *outOverflow = rangeError && (value == 0 || std::isinf(value));
    return value;
}

uint64_t VString::GetHexLong() const {
    uint64_t value = 0;
    for (int32_t i = 0; i < fLength; ++i) {
        UniChar unit = fString[i];
        if (unit >= u'0' && unit <= u'9') value = value * 16 + uint64_t(unit - u'0');
        else if (unit >= u'A' && unit <= u'F') value = value * 16 + uint64_t(unit - u'A' + 10);
        else if (unit >= u'a' && unit <= u'f') value = value * 16 + uint64_t(unit - u'a' + 10);
    }
    return value;
}

// ---- hexadecimal texts

void VString::_FromHexLong(uint64_t value, int32_t valueBytes, bool prefixed) {
    int32_t maxDigits = valueBytes == 1 ? 2 : valueBytes <= 4 ? 8 : 16;
    if (!_PrepareWrite(maxDigits + (prefixed ? 2 : 0), false)) {
        Clear();
        return;
    }
    char digits[20];
    char* end = digits + sizeof(digits);
    char* first = WriteHexDigits(value, end);
    if (prefixed) {
        int32_t count = int32_t(end - first);
        int32_t width = valueBytes == 1 ? 2 : count <= 4 ? 4 : count <= 8 ? 8 : 16;
        while (end - first < width) *--first = '0';
        *--first = 'x';
        *--first = '0';
    }
    int32_t count = int32_t(end - first);
    for (int32_t i = 0; i < count; ++i) fString[i] = UniChar(first[i]);
    fLength = count;
    fString[fLength] = 0;
    _Touch();
}

// ---- printf-style formatting

void VString::Printf(const char* format, ...) {
    if (!_ClearBeforeSet()) return;
    va_list args;
    va_start(args, format);
    _Printf(format, args);
    va_end(args);
}

void VString::VPrintf(const char* format, va_list args) {
    if (!_ClearBeforeSet()) return;
    _Printf(format, args);
}

VString& VString::AppendPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    _Printf(format, args);
    va_end(args);
    return *this;
}

void VString::_Printf(const char* format, va_list args) {
    if (format == nullptr) return;
    StCNumericFormatting cNumeric(format);
    if (HasObjectConversion(format)) {
        // Built apart, so that an object conversion of this very string sees its text as it was.
        VString formatted;
        FormatPiecewise(formatted, format, args);
        AppendString(formatted);
        return;
    }
    // The common case: one call of the C formatter, nothing allocated but the appended text.
    char area[kPrintfArea];
    va_list ap;
    va_copy(ap, args);
    int written = vsnprintf(area, sizeof(area), format, ap);
    va_end(ap);
    if (written < 0) return;
    size_t count = size_t(written);
    if (count > sizeof(area) - 1) count = CutAtCharBoundary(area, sizeof(area) - 1);
    area[count] = 0;
    AppendCString(area);
}

void VString::FromVUUID(const VUUID& value) { value.GetString(*this); }

void VString::GetVUUID(VUUID& outUUID) const { outUUID.FromString(*this); }

// ---- placeholders filled from a bag

void VString::Format(const VValueBag* inBag, bool inRemoveUnknown) {
    if (inBag == nullptr || inBag->IsEmpty() || fLength < 2)
        return;
    int32_t p = 1;
    while (p < fLength) {
        int32_t o = FindUniChar(u'{', p);
        if (o <= 0)
            return;
        if (o + 1 < fLength && fString[o] == u'{') {  // "{{"
            p = o + 2;
            continue;
        }
        int32_t c = FindUniChar(u'}', o);
        if (c <= 0)
            return;
        if (c + 1 < fLength && fString[c] == u'}') {  // "}}"
            p = c + 2;
            continue;
        }
        int32_t blank = FindUniChar(u' ', o);
        if (c == o + 1 || (blank > 0 && blank < c)) {
            p = o + 1;
            continue;
        }
        VStr<15> name;  // short names and values need no allocation
        GetSubString(o + 1, c - o - 1, name);
        StPackedDictionaryKey key(name);
        if (!key.IsEmpty() && inBag->AttributeExists(key)) {
            VStr<31> text;
            inBag->GetAttribute(key, text);
            Replace(text, o, c - o + 1);
            p = o + text.GetLength();
        } else if (inRemoveUnknown) {
            Remove(o, c - o + 1);
            p = o;
        } else {
            p = o + 1;
        }
    }
}

void VString::FromTime(const VTime& value) { value.GetString(*this); }

void VString::GetTime(VTime& outTime) const { outTime.FromString(*this); }

void VString::FromDuration(const VDuration& value) { value.GetString(*this); }

void VString::GetDuration(VDuration& outDuration) const { outDuration.FromString(*this); }

}  // namespace nuxo
