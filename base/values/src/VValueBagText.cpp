// The text forms of value bags: indented XML, compact or pretty JSON, and the debug dump. The XML
// and JSON shapes are file and wire formats: attributes first, then elements, in insertion order;
// tabs indent; character data goes into CDATA sections when it must, with "]]>" split across two.
// The JSON form mirrors the JSON importer: objects are elements of one bag marked "____objectunic",
// arrays are elements of one bag per item, and "<>" is the property "__CDATA".
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

constexpr int32_t kMaxIndentation = 100;

bool IsLineBreakOrTab(UniChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

bool IsSpecialInXML(UniChar c) { return c == u'&' || c == u'>' || c == u'"' || c == u'<' || c == u'\''; }

// Appends the units of [begin, end) that XML text can carry: 0x20 to 0xD7FF, 0xE000 to 0xFFFD and
// whole surrogate pairs; tab, line feed and carriage return only when keepBreaks is set.
void AppendXMLChars(VString& ioText, const UniChar* begin, const UniChar* end, bool keepBreaks) {
    for (const UniChar* p = begin; p < end; ++p) {
        UniChar c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                ioText.AppendUniChars(p, 2);
                ++p;
            }
        } else if ((c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD) || (keepBreaks && IsLineBreakOrTab(c))) {
            ioText.AppendUniChar(c);
        }
    }
}

bool IsNamed(const char* bytes, VSize length, const char* name) {
    return strlen(name) == length && memcmp(bytes, name, length) == 0;
}

}  // namespace

// ---- XML

void VValueBag::DumpXMLIndentation(VString& ioText, int32_t level) {
    for (int32_t i = 0; i < std::min(level, kMaxIndentation); ++i) ioText.AppendUniChar(u'\t');
}

bool VValueBag::NeedsEscapeSequence(const VString& text, const UniChar* setBegin, const UniChar* setEnd) {
    bool breaks = false;
    bool others = false;
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        UniChar c = units[i];
        if (setBegin != nullptr && std::find(setBegin, setEnd, c) != setEnd) return true;
        if (IsLineBreakOrTab(c))
            breaks = true;
        else if (c != u' ')
            others = true;
    }
    return breaks && others;
}

void VValueBag::DumpXML(VString& ioText, const VString& elementName, bool withIndentation) const {
    _DumpXML(ioText, elementName, withIndentation ? 0 : -1);
}

void VValueBag::_DumpXML(VString& ioText, const VString& elementName, int32_t level) const {
    if (level > 0) DumpXMLIndentation(ioText, level);
    VIndex cdata = fAttributes.FindIndex(CDataAttributeName()) + 1;
    DumpXMLAttributes(ioText, elementName, cdata, level);
    if (GetElementNamesCount() > 0) {
        VString name;
        for (VIndex i = 1; i <= GetElementNamesCount(); ++i) {
            const VBagArray* array = GetNthElementName(i, &name);
            if (array == nullptr) continue;
            for (VIndex j = 1; j <= array->GetCount(); ++j) {
                ioText.AppendUniChar(u'\n');
                array->GetNth(j)->_DumpXML(ioText, name, level >= 0 ? level + 1 : level);
            }
        }
        bool nothing = cdata == 0 || DumpXMLCData(ioText, cdata);
        if (nothing && level >= 0) {
            ioText.AppendUniChar(u'\n');
            DumpXMLIndentation(ioText, level);
        }
    } else {
        if (cdata == 0) return;  // closed by "/>"
        if (DumpXMLCData(ioText, cdata) && level >= 0) {
            ioText.AppendUniChar(u'\n');
            DumpXMLIndentation(ioText, level);
        }
    }
    ioText.AppendString(VString("</")).AppendString(elementName).AppendUniChar(u'>');
}

void VValueBag::DumpXMLAttributes(VString& ioText, const VString& elementName, VIndex cdataPosition,
                                  int32_t) const {
    VStr<1000> tag("<");
    tag.AppendString(elementName);
    VString value;
    for (VIndex i = 0; i < fAttributes.GetCount(); ++i) {
        VSize length = 0;
        const char* bytes = fAttributes.GetKeyBytes(i, &length);
        if (i + 1 == cdataPosition || IsNamed(bytes, length, kObjectUnicName) ||
            IsNamed(bytes, length, kPropertyNameInArrayName))
            continue;
        VString name;
        fAttributes.GetKeyString(i, name);
        value.Clear();
        if (const VValueSingle* attribute = fAttributes.GetNthValue(i)) attribute->GetXMLString(value, 1);
        tag.AppendUniChar(u' ').AppendString(name).AppendString(VString("=\"")).AppendString(value).AppendUniChar(u'"');
    }
    if (cdataPosition == 0 && GetElementNamesCount() == 0) tag.AppendUniChar(u'/');
    tag.AppendUniChar(u'>');
    ioText.AppendString(tag);
}

bool VValueBag::DumpXMLCData(VString& ioText, VIndex cdataPosition) const {
    const VValueSingle* value = fAttributes.GetNthValue(cdataPosition - 1);
    if (value == nullptr) return true;
    VString text;
    value->GetString(text);
    const UniChar* begin = text.GetCPointer();
    const UniChar* end = begin;
    bool special = false;
    bool breaks = false;
    bool others = false;
    for (; end < begin + text.GetLength() && *end != 0; ++end) {
        if (IsSpecialInXML(*end)) special = true;
        if (IsLineBreakOrTab(*end))
            breaks = true;
        else if (*end != u' ')
            others = true;
    }
    if (special || (breaks && others)) {
        // "]]>" would end the section: it is written as "]]>", plain "]]", and a new section
        // starting with ">", which a reader joins back into "]]>".
        static const UniChar kEnd[] = {u']', u']', u'>'};
        ioText.AppendString(VString("<![CDATA["));
        const UniChar* piece = begin;
        for (const UniChar* p = begin; p + 3 <= end; ++p) {
            if (std::equal(kEnd, kEnd + 3, p)) {
                AppendXMLChars(ioText, piece, p + 3, true);
                ioText.AppendString(VString("]]<![CDATA[>"));
                piece = p + 3;
                p += 2;
            }
        }
        AppendXMLChars(ioText, piece, end, true);
        ioText.AppendString(VString("]]>"));
        return false;
    }
    int32_t before = ioText.GetLength();
    AppendXMLChars(ioText, begin, end, false);
    return ioText.GetLength() == before;
}

// ---- JSON

void VValueBag::AppendJSONNewline(VString& ioJSON, bool pretty) {
    if (pretty) ioJSON.AppendUniChar(u'\n');
}

void VValueBag::AjustJSONTab(VString& ioJSON, int32_t& ioLevel, bool pretty) {
    if (pretty)
        for (int32_t i = 0; i < ioLevel; ++i) ioJSON.AppendUniChar(u'\t');
}

void VValueBag::AppendBeginJSONObject(VString& ioJSON, int32_t& ioLevel, bool pretty) {
    AppendJSONNewline(ioJSON, pretty);
    AjustJSONTab(ioJSON, ioLevel, pretty);
    ioJSON.AppendUniChar(u'{');
    ++ioLevel;
}

void VValueBag::AppendEndJSONObject(VString& ioJSON, int32_t& ioLevel, bool pretty) {
    AppendJSONNewline(ioJSON, pretty);
    --ioLevel;
    AjustJSONTab(ioJSON, ioLevel, pretty);
    ioJSON.AppendUniChar(u'}');
}

void VValueBag::AppendBeginJSONArray(VString& ioJSON, int32_t& ioLevel, bool pretty) {
    AppendJSONNewline(ioJSON, pretty);
    AjustJSONTab(ioJSON, ioLevel, pretty);
    ioJSON.AppendUniChar(u'[');
    ++ioLevel;
}

void VValueBag::AppendEndJSONArray(VString& ioJSON, int32_t& ioLevel, bool pretty) {
    AppendJSONNewline(ioJSON, pretty);
    --ioLevel;
    AjustJSONTab(ioJSON, ioLevel, pretty);
    ioJSON.AppendUniChar(u']');
}

void VValueBag::AppendJSONPropertyName(VString& ioJSON, int32_t& ioLevel, bool pretty, const VString& name) {
    AppendJSONNewline(ioJSON, pretty);
    AjustJSONTab(ioJSON, ioLevel, pretty);
    VString quoted;
    name.GetJSONString(quoted, 1);
    ioJSON.AppendString(quoted);
    ioJSON.AppendString(VString(pretty ? " : " : ":"));
}

namespace {

void AppendJSONScalar(VString& ioJSON, const VValueSingle* value) {
    if (value == nullptr || value->IsNull()) {
        ioJSON.AppendString(VString("null"));
        return;
    }
    VString text;
    value->GetJSONString(text, 0x201);
    ioJSON.AppendString(text);
}

}  // namespace

VError VValueBag::GetJSONString(VString& outJSON, uint32_t options) const {
    outJSON.Clear();
    int32_t level = 0;
    return _GetJSONString(outJSON, level, (options & 0x8) != 0, options);
}

VError VValueBag::_GetJSONString(VString& ioJSON, int32_t& ioLevel, bool pretty, uint32_t options) const {
    static const StPackedDictionaryKey sFakeKey(kFakeArrayElementName);
    static const StPackedDictionaryKey sObjectKey(kObjectUnicName);
    if (fAttributes.Exists(sFakeKey)) {
        AppendJSONScalar(ioJSON, fAttributes.GetValuePtr(sFakeKey));
        return VE_OK;
    }
    // An item that is itself an array: its items under the same marker name.
    if (fAttributes.IsEmpty() && GetElementNamesCount() == 1) {
        if (const VBagArray* inner = GetElements(sFakeKey)) return inner->_GetJSONString(ioJSON, ioLevel, pretty, options);
    }
    AppendBeginJSONObject(ioJSON, ioLevel, pretty);
    bool first = true;
    VString name;
    for (VIndex i = 0; i < fAttributes.GetCount(); ++i) {
        VSize length = 0;
        const char* bytes = fAttributes.GetKeyBytes(i, &length);
        if (IsNamed(bytes, length, kObjectUnicName) || IsNamed(bytes, length, kPropertyNameInArrayName)) continue;
        if (!first) ioJSON.AppendUniChar(u',');
        first = false;
        if (IsNamed(bytes, length, kCDataName))
            name = VString("__CDATA");
        else
            fAttributes.GetKeyString(i, name);
        AppendJSONPropertyName(ioJSON, ioLevel, pretty, name);
        AppendJSONScalar(ioJSON, fAttributes.GetNthValue(i));
    }
    for (VIndex i = 1; i <= GetElementNamesCount(); ++i) {
        const VBagArray* array = GetNthElementName(i, &name);
        if (!first) ioJSON.AppendUniChar(u',');
        first = false;
        AppendJSONPropertyName(ioJSON, ioLevel, pretty, name);
        if (array == nullptr) {
            VBagArray empty;
            empty._GetJSONString(ioJSON, ioLevel, pretty, options);
        } else if (array->GetCount() == 1 &&
                   ((options & 0x20) != 0 || array->GetNth(1)->AttributeExists(sObjectKey))) {
            array->GetNth(1)->_GetJSONString(ioJSON, ioLevel, pretty, options);
        } else {
            array->_GetJSONString(ioJSON, ioLevel, pretty, options);
        }
    }
    AppendEndJSONObject(ioJSON, ioLevel, pretty);
    return VE_OK;
}

VError VBagArray::_GetJSONString(VString& ioJSON, int32_t& ioLevel, bool pretty, uint32_t options) const {
    VValueBag::AppendBeginJSONArray(ioJSON, ioLevel, pretty);
    for (VIndex j = 1; j <= GetCount(); ++j) {
        if (j > 1) ioJSON.AppendUniChar(u',');
        GetNth(j)->_GetJSONString(ioJSON, ioLevel, pretty, options);
    }
    VValueBag::AppendEndJSONArray(ioJSON, ioLevel, pretty);
    return VE_OK;
}

VJSONObject* VValueBag::BuildJSONObject(VError& outError) const {
    VString text;
    outError = GetJSONString(text, 0);
    if (outError != VE_OK) return nullptr;
    VJSONValue value;
    outError = value.ParseFromString(text, true);
    if (outError != VE_OK || !value.IsObject()) return nullptr;
    VJSONObject* object = value.GetObject();
    object->Retain();
    return object;
}

VError VValueBag::GetJSONValue(VJSONValue& outJSON, uint32_t) const {
    VError err = VE_OK;
    VJSONObject* object = BuildJSONObject(err);
    if (object == nullptr) {
        outJSON.SetUndefined();
        return err;
    }
    outJSON.SetObject(object);
    object->Release();
    return err;
}

VError VValueBag::FromJSONValue(const VJSONValue& json) {
    VString text;
    VError err = json.Stringify(text, 1);
    return err != VE_OK ? err : FromJSONString(text, 0);
}

VError VValueBag::FromJSONString(const VString& json, uint32_t options) {
    // Only the system's own text (kJSONParseTrusted) may carry values in binary form.
    uint32_t parseOptions = (options & 0x1000) != 0 ? uint32_t(kJSONParseUnambiguousDates) : 0u;
    if (options & kJSONParseTrusted) parseOptions |= kJSONParseTrusted;
    VJSONImporter importer(json, parseOptions);
    return importer.JSONObjectToBag(*this);
}

VError VValueBag::FromBinaryJSONValue(const VJSONValue&) { return VE_OK; }

// ---- typed values from attribute texts

namespace {

constexpr UniChar kMinusSign = 0x2212;

bool IsDigitUnit(UniChar c) { return c >= u'0' && c <= u'9'; }

bool Matches(const UniChar* p, int32_t n, const char* word) {
    int32_t length = int32_t(strlen(word));
    if (n != length) return false;
    for (int32_t i = 0; i < n; ++i)
        if (p[i] != UniChar(uint8_t(word[i]))) return false;
    return true;
}

VValueSingle* NewReal(double value) {
    VReal* real = new VReal();
    real->FromReal(value);
    return real;
}

// Digits, an optional fraction and an optional exponent, to the end of the text.
VValueSingle* ParseNumber(const UniChar* p, int32_t n, bool negative) {
    int32_t i = 0;
    while (i < n && IsDigitUnit(p[i])) ++i;
    bool real = false;
    if (i < n && p[i] == u'.') {
        real = true;
        int32_t start = ++i;
        while (i < n && IsDigitUnit(p[i])) ++i;
        if (i == start) return nullptr;
    }
    if (i < n && (p[i] == u'E' || p[i] == u'e')) {
        real = true;
        ++i;
        if (i < n && (p[i] == u'+' || p[i] == u'-' || p[i] == kMinusSign)) ++i;
        int32_t start = i;
        while (i < n && IsDigitUnit(p[i])) ++i;
        if (i == start) return nullptr;
    }
    if (i != n) return nullptr;
    if (real) {
        // The text is read in the C conventions, whatever the process's locale.
        char text[200];
        int32_t length = 0;
        if (negative) text[length++] = '-';
        for (int32_t k = 0; k < n && length < int32_t(sizeof text) - 1; ++k)
            text[length++] = p[k] == kMinusSign ? '-' : char(p[k]);
        double value = 0;
        std::from_chars_result result = std::from_chars(text, text + length, value);
        if (result.ec != std::errc() || result.ptr != text + length) return nullptr;
        return NewReal(value);
    }
    uint64_t whole = 0;
    bool overflow = false;
    for (int32_t k = 0; k < n; ++k) {
        uint64_t digit = uint64_t(p[k] - u'0');
        if (whole > (UINT64_MAX - digit) / 10) overflow = true;
        whole = whole * 10 + digit;
    }
    if (!overflow && whole < (uint64_t(1) << 31)) {
        VLong* value = new VLong();
        value->FromLong(negative ? -int32_t(whole) : int32_t(whole));
        return value;
    }
    // The number must read back as written: leading zeros or an overflow leave the text. Numbers
    // past the signed 64-bit range stay texts rather than wrap.
    char written[24];
    int length = snprintf(written, sizeof written, "%llu", static_cast<unsigned long long>(whole));
    if (overflow || length != n || !Matches(p, n, written)) return nullptr;
    if (whole > uint64_t(INT64_MAX) + (negative ? 1 : 0)) return nullptr;
    VLong8* value = new VLong8();
    value->FromLong8(negative ? int64_t(0 - whole) : int64_t(whole));
    return value;
}

VValueSingle* ParseUUID(const UniChar* p, int32_t n) {
    if (n < 32) return nullptr;
    if (p[0] == u'{' && p[n - 1] == u'}') {
        ++p;
        n -= 2;
    }
    char digits[33];
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        UniChar c = p[i];
        bool hex = IsDigitUnit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (hex && count < 32) {
            digits[count++] = char(c);
        } else if ((c == u'-' || c == kMinusSign) && count > 0) {
            continue;
        } else {
            return nullptr;
        }
    }
    if (count != 32) return nullptr;
    digits[32] = 0;
    return new VUUID(digits);
}

}  // namespace

VValueSingle* ParseXMLValue(const VString& text) {
    const UniChar* p = text.GetCPointer();
    int32_t begin = 0;
    int32_t end = text.GetLength();
    while (begin < end && VIntlMgr::IsSpace(p[begin])) ++begin;
    while (end > begin && VIntlMgr::IsSpace(p[end - 1])) --end;
    VValueSingle* result = nullptr;
    if (begin < end) {
        bool plus = p[begin] == u'+';
        bool minus = p[begin] == u'-' || p[begin] == kMinusSign;
        bool signed_ = plus || minus;
        int32_t k = begin + (signed_ ? 1 : 0);
        const UniChar* rest = p + k;
        int32_t restLength = end - k;
        UniChar first = k < end ? p[k] : UniChar(0);
        if (IsDigitUnit(first)) {
            result = ParseNumber(rest, restLength, minus);
            if (result == nullptr && !signed_) result = ParseUUID(p + begin, end - begin);
        } else if (first == u'I') {
            if (!plus && Matches(rest, restLength, "INF")) result = NewReal(minus ? -HUGE_VAL : HUGE_VAL);
        } else if (first == u'N') {
            if (!signed_ && Matches(rest, restLength, "NaN")) {
                uint64_t bits = 0xFFF8000000000000ull;
                double nan;
                memcpy(&nan, &bits, sizeof nan);
                result = NewReal(nan);
            }
        } else if (first == u't') {
            if (!signed_ && Matches(rest, restLength, "true")) {
                VBoolean* value = new VBoolean();
                value->FromBoolean(1);
                result = value;
            }
        } else if (first == u'f') {
            if (!signed_ && Matches(rest, restLength, "false")) {
                VBoolean* value = new VBoolean();
                value->FromBoolean(0);
                result = value;
            } else if (!signed_) {
                result = ParseUUID(p + begin, end - begin);
            }
        } else if (first == u'{') {
            if (!signed_) result = ParseUUID(p + begin, end - begin);
        }
    }
    return result != nullptr ? result : static_cast<VValueSingle*>(text.Clone());
}

// ---- debug dump

void VValueBag::_AppendDebugText(VString& ioText) const {
    VString name;
    VString text;
    for (VIndex i = 1; i <= GetAttributesCount(); ++i) {
        const VValueSingle* value = GetNthAttribute(i, &name);
        text.Clear();
        if (value != nullptr) value->GetString(text);
        ioText.AppendString(name).AppendString(VString(" = ")).AppendString(text).AppendUniChar(u'\n');
    }
    for (VIndex i = 1; i <= GetElementNamesCount(); ++i) {
        const VBagArray* array = GetNthElementName(i, &name);
        VIndex count = array != nullptr ? array->GetCount() : 0;
        ioText.AppendString(VString("=======\n")).AppendLong(count).AppendUniChar(u' ').AppendString(name);
        ioText.AppendString(VString(" :\n"));
        for (VIndex j = 1; j <= count; ++j) {
            ioText.AppendString(VString("--\n"));
            array->GetNth(j)->_AppendDebugText(ioText);
        }
    }
}

CharSet VValueBag::DebugDump(char* buffer, int& ioSize) const {
    // Without the process object the texts of the values are not to be asked for.
    if (VProcess::Get() == nullptr) {
        ioSize = 0;
        return VTC_UTF_16;
    }
    VString text;
    _AppendDebugText(text);
    int32_t units = std::min(text.GetLength(), int32_t(ioSize > 0 ? ioSize / 2 : 0));
    if (units > 0) memcpy(buffer, text.GetCPointer(), VSize(units) * sizeof(UniChar));
    ioSize = units * int32_t(sizeof(UniChar));
    return VTC_UTF_16;
}

}  // namespace nuxo
