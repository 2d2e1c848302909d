// JSON text parser: one pass over the UTF-16 units of the importer's own copy of the text.
// Lines are counted as the tokenizer meets them: a line feed, or a carriage return not followed by
// a line feed, ends a line, so a CR LF pair counts once. Errors report the line and column of the
// first unit of the token at fault.
#include "nuxo/VJSONImporter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "JSONInternal.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

const VString VJSONImporter::sNameOfThePropertyWithPathsAndLines("__symbols");

namespace {

// The fixed texts of "expected" in the reports.
const char kValueList[] = "\" 0-9 null true false { [";
const char kElementList[] = "\" 0-9 null true false { [ ]";
const char kFirstNameList[] = "\" }";
const char kNameList[] = "\"";
const char kNumberList[] = "+- 0-9 eE";

constexpr UniChar kMinusSign = 0x2212;

bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }

// A whole number in JSON form; "-" alone and "-.5" are accepted as the lenient reader always did.
bool IsJSONNumber(const UniChar* p, int32_t n) {
    int32_t i = 0;
    bool negative = false;
    if (i < n && p[i] == '-') {
        ++i;
        negative = true;
    }
    if (i < n && p[i] == '0') {
        ++i;
    } else {
        int32_t start = i;
        while (i < n && IsDigit(p[i])) ++i;
        if (i == start && !negative) return false;
    }
    if (i < n && p[i] == '.') {
        ++i;
        int32_t start = i;
        while (i < n && IsDigit(p[i])) ++i;
        if (i == start) return false;
    }
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-' || p[i] == kMinusSign)) ++i;
        int32_t start = i;
        while (i < n && IsDigit(p[i])) ++i;
        if (i == start) return false;
    }
    return i == n;
}

double ReadJSONNumber(const UniChar* p, int32_t n) {
    char buffer[64];
    std::string big;
    char* text = buffer;
    if (n >= int32_t(sizeof buffer)) {
        big.resize(size_t(n) + 1);
        text = big.data();
    }
    int32_t length = 0;
    for (int32_t i = 0; i < n; ++i) text[length++] = p[i] == kMinusSign ? '-' : char(p[i]);
    text[length] = 0;
    double value = 0;
    std::from_chars_result result = std::from_chars(text, text + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the doubles: an infinity of the number's sign, or zero for an underflow.
        bool huge = false;
        for (int32_t i = 0; i < length && text[i] != 'e' && text[i] != 'E'; ++i)
            if (text[i] >= '1' && text[i] <= '9') huge = true;
        const char* exponent = text;
        while (*exponent && *exponent != 'e' && *exponent != 'E') ++exponent;
        bool negativeExponent = *exponent && (exponent[1] == '-');
        value = (huge && !negativeExponent) ? HUGE_VAL : 0.0;
        if (text[0] == '-') value = -value;
    } else if (result.ec != std::errc()) {
        value = 0;  // "-" alone
    }
    return value;
}

bool BeginsAndEndsWithMarks(const UniChar* p, int32_t n) {
    return n > 3 && p[0] == '!' && p[1] == '!' && p[n - 2] == '!' && p[n - 1] == '!';
}

}  // namespace

VJSONImporter::VJSONImporter(const VString& inText, uint32_t inOptions)
    : fText(inText), fOptions(inOptions), fNonAmbiguousDates((inOptions & kJSONParseUnambiguousDates) != 0) {
    fSize = fText.GetLength();
    fStart = fText.GetCPointer();
    fCursor = fStart;
    fTokenStart = fStart;
    fTokenFirst = fStart;
    fLineStart = fStart;
    fTokenLineStart = fStart;
    if (fOptions & kJSONParseRecordPaths) fPathsLines = new VJSONObject();
}

VJSONImporter::~VJSONImporter() {
    if (fPathsLines) fPathsLines->Release();
    if (fLocker) fLocker->Release();
}

void VJSONImporter::_ShareText(const VString& inToken, int32_t inMaxLength, VString& outText) {
    const int32_t length = inToken.GetLength();
    const UniChar* units = inToken.GetCPointer();
    if (length == 0 || length > inMaxLength) {
        // A copy of its own: the token's buffer stays with the importer for the next token.
        outText.FromUniString(units, length);
        return;
    }
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < length; ++i) hash = (hash ^ units[i]) * 16777619u;
    if (fSharedTexts.empty()) fSharedTexts.resize(kSharedTextSlots);
    VString& slot = fSharedTexts[hash % kSharedTextSlots];
    if (slot.GetLength() != length || memcmp(slot.GetCPointer(), units, sizeof(UniChar) * size_t(length)) != 0)
        slot.FromUniString(units, length);
    outText.FromString(slot);  // shares the slot's buffer
}

VError VJSONImporter::ParseString(const VString& inText, VJSONValue& outValue, uint32_t inOptions) {
    VJSONImporter importer(inText, inOptions);
    return importer.Parse(outValue);
}

VError VJSONImporter::ParseFile(const IFile* inFile, VJSONValue& outValue, uint32_t inOptions) {
    outValue.SetUndefined();
    if (inFile == nullptr) return VE_OK;
    VString text;
    VError error = inFile->GetContentAsString(text, VTC_UTF_8, eCRM_NONE);
    if (error != VE_OK) return error;
    VJSONImporter importer(text, inOptions);
    inFile->GetPlatformPath(importer.fSource, FPS_POSIX);
    return importer.Parse(outValue);
}

VError VJSONImporter::Parse(VJSONValue& outValue) {
    fDepth = 0;
    fErrorPending = false;
    VError error = _ParseValue(outValue);
    if (error == VE_OK && outValue.IsObject()) SetPathLineForEncompasingObject();
    return error;
}

// ---------------------------------------------------------------------------------------------
// Tokens

void VJSONImporter::_CountLineBreak(UniChar inChar) {
    const UniChar* end = fStart + fSize;
    if (inChar == '\n' || (inChar == '\r' && (fCursor >= end || *fCursor != '\n'))) {
        ++fLine;
        fLineStart = fCursor;
    }
}

UniChar VJSONImporter::_GetNextChar(bool& outEnd) {
    if (fCursor >= fStart + fSize) {
        outEnd = true;
        return 0;
    }
    outEnd = false;
    UniChar c = *fCursor++;
    _CountLineBreak(c);
    return c;
}

VJSONImporter::JsonToken VJSONImporter::GetNextJSONToken(VError* outError) {
    bool quoted;
    return _ReadToken(nullptr, &quoted, outError);
}

VJSONImporter::JsonToken VJSONImporter::GetNextJSONToken(VString& outString, bool* outQuoted, VError* outError) {
    bool quoted;
    return _ReadToken(&outString, outQuoted ? outQuoted : &quoted, outError);
}

VJSONImporter::JsonToken VJSONImporter::_ReadToken(VString* outString, bool* outQuoted, VError* outError) {
    // The importer's own token keeps its buffer from one token to the next.
    if (outString == &fToken)
        fToken.Truncate(0);
    else if (outString)
        outString->Clear();
    *outQuoted = false;
    fTokenStart = fCursor;
    const UniChar* end = fStart + fSize;
    while (fCursor < end && *fCursor <= 0x20) {
        UniChar c = *fCursor++;
        _CountLineBreak(c);
    }
    fTokenFirst = fCursor;
    fTokenLine = fLine;
    fTokenLineStart = fLineStart;
    if (fCursor >= end) return jsonNone;
    UniChar c = *fCursor++;
    switch (c) {
        case '{': return jsonBeginObject;
        case '}': return jsonEndObject;
        case '[': return jsonBeginArray;
        case ']': return jsonEndArray;
        case ',': return jsonSeparator;
        case ':': return jsonAssigne;
        case '"': {
            *outQuoted = true;
            const UniChar* run = fCursor;  // units copied as they stand, up to the next escape
            auto flush = [&](const UniChar* inUpTo) {
                if (outString && inUpTo > run) outString->AppendUniChars(run, int32_t(inUpTo - run));
            };
            for (;;) {
                if (fCursor >= end) {
                    flush(fCursor);
                    return _Unterminated(outError);
                }
                UniChar u = *fCursor;
                if (u == '"') {
                    flush(fCursor);
                    ++fCursor;
                    return jsonString;
                }
                if (u == '\\' || u == 0) {
                    flush(fCursor);
                    ++fCursor;
                    if (u == 0) {  // a NUL unit is dropped
                        run = fCursor;
                        continue;
                    }
                    if (fCursor >= end) return _Unterminated(outError);
                    UniChar e = *fCursor++;
                    UniChar produced = e;
                    switch (e) {
                        case 'b': produced = 0x08; break;
                        case 'f': produced = 0x0C; break;
                        case 'n': produced = 0x0A; break;
                        case 'r': produced = 0x0D; break;
                        case 't': produced = 0x09; break;
                        case 'u': {
                            if (end - fCursor < 4) {
                                fCursor = end;
                                return _Unterminated(outError);
                            }
                            uint32_t value = 0;
                            for (int i = 0; i < 4; ++i) {
                                UniChar h = *fCursor++;
                                if (h >= '0' && h <= '9')
                                    value = value * 16 + (h - '0');
                                else if (h >= 'a' && h <= 'f')
                                    value = value * 16 + (h - 'a' + 10);
                                else if (h >= 'A' && h <= 'F')
                                    value = value * 16 + (h - 'A' + 10);
                            }
                            produced = UniChar(value);
                            break;
                        }
                        default: _CountLineBreak(e); break;
                    }
                    if (produced != 0 && outString) outString->AppendUniChar(produced);
                    run = fCursor;
                    continue;
                }
                ++fCursor;
                if (u == '\n' || u == '\r') _CountLineBreak(u);
            }
        }
        default: {
            const UniChar* wordStart = fCursor - 1;
            while (fCursor < end) {
                UniChar u = *fCursor;
                if (u <= 0x20) {
                    if (outString) outString->AppendUniChars(wordStart, int32_t(fCursor - wordStart));
                    ++fCursor;
                    _CountLineBreak(u);
                    return jsonString;
                }
                if (u == '"' || u == ',' || u == ':' || u == '[' || u == ']' || u == '{' || u == '}') break;
                ++fCursor;
            }
            if (outString) outString->AppendUniChars(wordStart, int32_t(fCursor - wordStart));
            return jsonString;
        }
    }
}

VJSONImporter::JsonToken VJSONImporter::_Unterminated(VError* outError) {
    if (!(fOptions & kJSONParseStrict)) return jsonString;
    if (outError) *outError = _ThrowErrorUnterminated();
    return jsonNone;
}

VString VJSONImporter::_TokenToString(JsonToken inToken) {
    static const char* const kTexts[] = {"", "{", "}", "[", "]", ",", ":", "\"", "!"};
    return VString(kTexts[unsigned(inToken) <= 8 ? unsigned(inToken) : 8]);
}

VString VJSONImporter::_GetStartTokenFirstChar() const {
    const UniChar* p = fTokenStart;
    const UniChar* end = fStart + fSize;
    while (p < end && *p <= 0x20) ++p;
    VString text;
    if (p < end) text.FromUniChar(*p);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Errors

VError VJSONImporter::_ThrowErrorMalformed() {
    fErrorPending = true;
    fErrorLine = int32_t(fTokenLine);
    fErrorPosition = int32_t(fTokenFirst - fTokenLineStart) + 1;
    VString source(fSource);
    if (!source.IsEmpty()) source.AppendCString(", ");
    return _ThrowErrorWithParams(VE_MALFORMED_JSON, {VErrorBase::Param("source", source),
                                                     VErrorBase::Param("line", fErrorLine),
                                                     VErrorBase::Param("position", fErrorPosition)});
}

VError VJSONImporter::_ThrowErrorInvalidToken(const VString& inFound, const char* inExpected) {
    bool atEnd = inFound.IsEmpty();
    if (fOptions & kJSONParseQuietTokens) {
        fErrorPending = true;
        fErrorLine = int32_t(fTokenLine);
        fErrorPosition = int32_t(fTokenFirst - fTokenLineStart) + 1;
        return VE_MALFORMED_JSON;
    }
    _ThrowErrorWithParams(atEnd ? VE_JSON_UNEXPECTED_END : VE_JSON_UNEXPECTED_TOKEN,
                          {VErrorBase::Param("found", inFound), VErrorBase::Param("expected", inExpected)});
    return _ThrowErrorMalformed();
}

VError VJSONImporter::_ThrowErrorUnterminated() {
    _ThrowErrorWithParams(VE_JSON_UNTERMINATED_STRING, {VErrorBase::Param("token", "\"")});
    return _ThrowErrorMalformed();
}

VError VJSONImporter::_ThrowErrorExtraComma(const char* inToken) {
    _ThrowErrorWithParams(VE_JSON_EXTRA_COMMA, {VErrorBase::Param("token", inToken)});
    return _ThrowErrorMalformed();
}

VError VJSONImporter::_ThrowErrorTooDeep() {
    _ThrowError(VE_JSON_TOO_DEEP);
    return _ThrowErrorMalformed();
}

// ---------------------------------------------------------------------------------------------
// Values

namespace {

const char kBinaryObjectName[] = "__PRIVATE_BINARY_OBJECT";

// The value whose binary form the Base64 text holds.
VError ReadBinaryText(const VString& inBase64, VJSONValue& outValue) {
    VMemoryBuffer<> bytes;
    if (!inBase64.DecodeBase64(bytes, false)) return VE_STREAM_TEXT_CONVERSION_FAILURE;
    VJSONBinaryImporter importer(bytes.GetDataPtr(), bytes.GetDataSize());
    return importer.GetValue(outValue);
}

// An object that carries a value in binary form stands for that value.
VError ReplaceBinaryObject(VJSONValue& ioValue) {
    const VJSONObject* object = ioValue.GetObject();
    if (object == nullptr) return VE_OK;
    VJSONValue text = object->GetOwnProperty(VString(kBinaryObjectName));
    if (!text.IsString()) return VE_OK;
    VString base64;
    text.GetString(base64);
    VJSONValue decoded;
    VError error = ReadBinaryText(base64, decoded);
    if (error == VE_OK) ioValue = decoded;
    return error;
}

}  // namespace

VError VJSONImporter::_ParseValue(VJSONValue& outValue) {
    VError error = VE_OK;
    bool quoted = false;
    JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
    if (error == VE_OK) {
        switch (token) {
            case jsonBeginObject:
                error = _ParseObject(outValue);
                if (error == VE_OK && (fOptions & kJSONParseTrusted)) error = ReplaceBinaryObject(outValue);
                break;
            case jsonBeginArray: error = _ParseArray(outValue); break;
            case jsonString: error = _StringToValue(fToken, quoted, kValueList, outValue); break;
            default:
                if (!fErrorPending) error = _ThrowErrorInvalidToken(_TokenToString(token), kValueList);
                break;
        }
    }
    if (error != VE_OK && (fOptions & kJSONParseUndefinedOnError)) outValue.SetUndefined();
    return error;
}

VError VJSONImporter::_StringToValue(const VString& inText, bool inQuoted, const char* inExpected, VJSONValue& outValue) {
    const UniChar* p = inText.GetCPointer();
    int32_t n = inText.GetLength();
    if (inQuoted) {
        int32_t date = 0;
        bool isDate = false;
        if (fOptions & kJSONParseMarkedDates) {
            if (fNonAmbiguousDates)
                isDate = n == 14 && BeginsAndEndsWithMarks(p, n) && json_internal::ReadDate(p + 2, 10, date);
            else
                isDate = BeginsAndEndsWithMarks(p, n) && json_internal::ReadDate(p + 2, n - 4, date);
        }
        if (!isDate && (fOptions & kJSONParseISODates)) isDate = n == 10 && json_internal::ReadDate(p, 10, date);
        if (isDate) {
            outValue.SetDate(int16_t(date >> 16), int16_t((date >> 8) & 0xFF), int16_t(date & 0xFF));
        } else {
            VString text;
            _ShareText(inText, kMaxSharedValueLength, text);
            outValue.SetString(text);
        }
        return VE_OK;
    }
    if (n > 0 && (p[0] == '-' || IsDigit(p[0]))) {
        if (!IsJSONNumber(p, n)) return _ThrowErrorInvalidToken(inText, kNumberList);
        outValue.SetNumber(ReadJSONNumber(p, n));
        return VE_OK;
    }
    if (inText.EqualToUSASCIICString("false")) {
        outValue = VJSONValue::sFalse;
    } else if (inText.EqualToUSASCIICString("null")) {
        outValue = VJSONValue::sNull;
    } else if (inText.EqualToUSASCIICString("true")) {
        outValue = VJSONValue::sTrue;
    } else {
        if (fOptions & kJSONParseStrict) return _ThrowErrorInvalidToken(inText, inExpected);
        outValue.SetString(inText);
    }
    return VE_OK;
}

VError VJSONImporter::_ParseObject(VJSONValue& outValue) {
    if (fDepth >= kMaxDepth) return _ThrowErrorTooDeep();
    ++fDepth;
    VJSONObject* object = new VJSONObject();
    // A shared group is made the usual way; a private document is built in place: the properties are
    // gathered at this depth and stored at once, without locks or graph connections (loose links).
    const bool inPlace = !(fOptions & kJSONParseShared);
    const size_t level = size_t(fDepth);
    if (inPlace && fPropertyScratch.size() <= level) fPropertyScratch.resize(level + 1);
    if (inPlace) fPropertyScratch[level].clear();
    VError error = VE_OK;
    bool quoted = false;
    bool empty = true;
    for (;;) {
        JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
        if (error != VE_OK) break;
        if (token == jsonEndObject) {
            if (!empty) error = _ThrowErrorExtraComma("}");
            break;
        }
        if (token != jsonString) {
            error = _ThrowErrorInvalidToken(_TokenToString(token), empty ? kFirstNameList : kNameList);
            break;
        }
        if (!quoted && (fOptions & kJSONParseStrict)) {
            error = _ThrowErrorInvalidToken(fToken, kNameList);
            break;
        }
        VString name;
        _ShareText(fToken, kMaxSharedNameLength, name);
        int32_t savedPathLength = fPath.GetLength();
        if (fPathsLines) {
            if (!fPath.IsEmpty() && name.GetUniChar(1) != '[') fPath.AppendUniChar('.');
            fPath.AppendString(name);
            // The column of the name's opening quote.
            _RecordPath(fPath, int32_t(fCursor - fTokenLineStart) - name.GetLength() - 2);
        }
        token = GetNextJSONToken(&error);
        if (error == VE_OK && token != jsonAssigne) error = _ThrowErrorInvalidToken(_GetStartTokenFirstChar(), ":");
        VJSONValue value;
        if (error == VE_OK) error = _ParseValue(value);
        if (error == VE_OK) {
            if (inPlace)
                fPropertyScratch[level].emplace_back(std::move(name), std::move(value));
            else
                object->SetProperty(name, value);
            token = GetNextJSONToken(fToken, &quoted, &error);
            if (error == VE_OK && token != jsonEndObject && token != jsonSeparator)
                error = _ThrowErrorInvalidToken(token == jsonString ? VString(fToken) : _TokenToString(token), "} ,");
        }
        if (fPathsLines) fPath.Truncate(savedPathLength);
        if (error != VE_OK || token == jsonEndObject) break;
        empty = false;
    }
    if (inPlace) {
        object->_AdoptProperties(fPropertyScratch[level]);
        fPropertyScratch[level].clear();
    }
    if (fOptions & kJSONParseShared) _SetShared(object, nullptr);
    outValue.SetObject(object);
    object->Release();
    --fDepth;
    return error;
}

VError VJSONImporter::_ParseArray(VJSONValue& outValue) {
    if (fDepth >= kMaxDepth) return _ThrowErrorTooDeep();
    ++fDepth;
    VJSONArray* array = new VJSONArray();
    const bool inPlace = !(fOptions & kJSONParseShared);
    const size_t level = size_t(fDepth);
    if (inPlace && fElementScratch.size() <= level) fElementScratch.resize(level + 1);
    if (inPlace) fElementScratch[level].clear();
    auto count = [&] { return inPlace ? fElementScratch[level].size() : array->GetCount(); };
    VError error = VE_OK;
    bool quoted = false;
    size_t index = 0;
    for (;;) {
        int32_t savedPathLength = fPath.GetLength();
        if (fPathsLines) {
            fPath.AppendUniChar('[');
            fPath.AppendULong8(index);
            fPath.AppendUniChar(']');
        }
        ++index;
        JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
        if (error == VE_OK && fPathsLines && (token == jsonBeginObject || token == jsonBeginArray || token == jsonString))
            _RecordPath(fPath, int32_t(fTokenFirst - fTokenLineStart));
        VJSONValue element;
        bool end = false;
        if (error == VE_OK) {
            switch (token) {
                case jsonString: error = _StringToValue(fToken, quoted, kElementList, element); break;
                case jsonBeginObject: error = _ParseObject(element); break;
                case jsonBeginArray: error = _ParseArray(element); break;
                case jsonEndArray:
                    if (count() != 0) error = _ThrowErrorExtraComma("]");
                    end = true;
                    break;
                default:
                    if (!fErrorPending)
                        error = _ThrowErrorInvalidToken(_TokenToString(token), count() == 0 ? kElementList : kValueList);
                    else
                        error = VE_MALFORMED_JSON;
                    break;
            }
        }
        if (error == VE_OK && !end) {
            if (inPlace)
                fElementScratch[level].push_back(std::move(element));
            else
                array->Push(element);
            token = GetNextJSONToken(&error);
            if (error == VE_OK && token != jsonEndArray && token != jsonSeparator && !fErrorPending)
                error = _ThrowErrorInvalidToken(_GetStartTokenFirstChar(), "] ,");
            end = token == jsonEndArray;
        }
        if (fPathsLines) fPath.Truncate(savedPathLength);
        if (error != VE_OK || end) break;
    }
    if (inPlace) {
        array->_AdoptValues(fElementScratch[level]);
        fElementScratch[level].clear();
    }
    if (fOptions & kJSONParseShared) _SetShared(nullptr, array);
    outValue.SetArray(array);
    array->Release();
    --fDepth;
    return error;
}

// ---------------------------------------------------------------------------------------------
// Paths and shared groups

void VJSONImporter::_RecordPath(const VString& inPath, int32_t inOffset) {
    VJSONObject* entry = new VJSONObject();
    entry->SetProperty(VString("line"), VJSONValue(double(fTokenLine)));
    entry->SetProperty(VString("offset"), VJSONValue(double(inOffset)));
    fPathsLines->SetProperty(inPath, VJSONValue(entry));
    entry->Release();
}

void VJSONImporter::SetPathLineForEncompasingObject() {
    if (fPathsLines == nullptr) return;
    VJSONObject* entry = new VJSONObject();
    const UniChar* last = fCursor > fStart ? fCursor - 1 : fStart;
    entry->SetProperty(VString("line"), VJSONValue(double(fLine)));
    entry->SetProperty(VString("offset"), VJSONValue(double(last - fLineStart)));
    fPathsLines->SetProperty(VString("}"), VJSONValue(entry));
    entry->Release();
}

void VJSONImporter::_SetShared(VJSONObject* inObject, VJSONArray* inArray) {
    if (fLocker == nullptr) {
        fLocker = new VStorageLocker();
        fLocker->SetNotSingle();
    }
    if (inObject) inObject->SetStorageLocker(fLocker);
    if (inArray) inArray->SetStorageLocker(fLocker);
}

// ---------------------------------------------------------------------------------------------
// Bags

namespace {

const char kBagCDataName[] = "__CDATA";

}  // namespace

VError VJSONImporter::JSONObjectToBag(VValueBag& ioBag) {
    fDepth = 0;
    fErrorPending = false;
    VError error = VE_OK;
    bool quoted = false;
    JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
    if (error != VE_OK) return error;
    if (token != jsonBeginObject) return _ThrowErrorInvalidToken(token == jsonString ? VString(fToken) : _TokenToString(token), "{");
    return _FillBag(ioBag);
}

VError VJSONImporter::_FillBag(VValueBag& ioBag) {
    if (fDepth >= kMaxDepth) return _ThrowErrorTooDeep();
    ++fDepth;
    VError error = VE_OK;
    bool quoted = false;
    bool first = true;
    for (;;) {
        JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
        if (error != VE_OK || token == jsonEndObject) break;
        // Commas between properties are optional.
        if (token == jsonSeparator && !first) continue;
        if (token != jsonString || (!quoted && (fOptions & kJSONParseStrict))) {
            error = _ThrowErrorInvalidToken(token == jsonString ? VString(fToken) : _TokenToString(token),
                                            first ? kFirstNameList : kNameList);
            break;
        }
        first = false;
        VString name(fToken);
        token = GetNextJSONToken(&error);
        if (error == VE_OK && token != jsonAssigne) error = _ThrowErrorInvalidToken(_GetStartTokenFirstChar(), ":");
        if (error == VE_OK) token = GetNextJSONToken(fToken, &quoted, &error);
        if (error != VE_OK) break;
        StPackedDictionaryKey key(name);
        if (token == jsonBeginObject) {
            VValueBag* child = new VValueBag();
            VBoolean marker;
            marker.FromBoolean(1);
            child->SetAttribute(VValueBag::kObjectUnicName, marker);
            error = _FillBag(*child);
            if (error == VE_OK) ioBag.AddElement(key, child);
            child->Release();
        } else if (token == jsonBeginArray) {
            error = _FillBagArray(ioBag, name);
        } else if (token == jsonString && name.EqualToUSASCIICString(kBagCDataName)) {
            ioBag.SetAttribute(VValueBag::CDataAttributeName(), VString(fToken));
        } else if (token == jsonString && (fOptions & kJSONParseTrusted) &&
                   name.EqualToUSASCIICString(kBinaryObjectName)) {
            VJSONValue decoded;
            error = ReadBinaryText(VString(fToken), decoded);
            if (error == VE_OK) error = ioBag.FromJSONValue(decoded);
        } else if (token == jsonString) {
            VValueSingle* value = _BagScalar(fToken, quoted, quoted, kValueList, error);
            if (value != nullptr) ioBag.SetAttribute(key, *value);
            delete value;
        } else {
            error = _ThrowErrorInvalidToken(_TokenToString(token), kValueList);
        }
        if (error != VE_OK) break;
    }
    --fDepth;
    return error;
}

VError VJSONImporter::_FillBagArray(VValueBag& ioBag, const VString& inName) {
    if (fDepth >= kMaxDepth) return _ThrowErrorTooDeep();
    ++fDepth;
    StPackedDictionaryKey key(inName);
    // An empty array still names its element.
    if (ioBag.GetElements(key) == nullptr) {
        VBagArray* items = new VBagArray();
        ioBag.SetElements(key, items);
        items->Release();
    }
    VError error = VE_OK;
    bool quoted = false;
    bool first = true;
    for (;;) {
        JsonToken token = GetNextJSONToken(fToken, &quoted, &error);
        if (error != VE_OK || token == jsonEndArray) break;
        if (token == jsonSeparator && !first) continue;
        first = false;
        VValueBag* item = new VValueBag();
        if (token == jsonBeginObject) {
            error = _FillBag(*item);
        } else if (token == jsonBeginArray) {
            error = _FillBagArray(*item, VString(VValueBag::kFakeArrayElementName));
        } else if (token == jsonString) {
            VValueSingle* value = _BagScalar(fToken, quoted, false, kElementList, error);
            if (value != nullptr) item->SetAttribute(VValueBag::kFakeArrayElementName, *value);
            delete value;
        } else {
            error = _ThrowErrorInvalidToken(_TokenToString(token), kElementList);
        }
        if (error == VE_OK) ioBag.AddElement(key, item);
        item->Release();
        if (error != VE_OK) break;
    }
    --fDepth;
    return error;
}

VValueSingle* VJSONImporter::_BagScalar(const VString& inText, bool inQuoted, bool inDates, const char* inExpected,
                                        VError& outError) {
    if (inQuoted) {
        bool isDate = inDates && (fNonAmbiguousDates ? inText.IsNonAmbigousDate() : inText.IsISODate());
        if (!isDate) return new VString(inText);
        VTime* date = new VTime();
        date->FromJSONString(inText);
        return date;
    }
    const UniChar* p = inText.GetCPointer();
    int32_t n = inText.GetLength();
    if (n > 0 && (p[0] == '-' || IsDigit(p[0])) && IsJSONNumber(p, n)) {
        // A whole number that fits 64 bits is a long8; any other number (a fraction, an exponent,
        // or too large) a real, so that no number is wrapped or cut.
        char digits[24];
        bool integral = n < int32_t(sizeof digits);
        for (int32_t i = 0; i < n && integral; ++i) {
            integral = p[i] == '-' || IsDigit(p[i]);
            digits[i] = char(p[i]);
        }
        int64_t whole = 0;
        if (integral) {
            std::from_chars_result result = std::from_chars(digits, digits + n, whole);
            integral = result.ec == std::errc() && result.ptr == digits + n;
        }
        if (integral) {
            VLong8* value = new VLong8();
            value->FromLong8(whole);
            return value;
        }
        VReal* value = new VReal();
        value->FromReal(ReadJSONNumber(p, n));
        return value;
    }
    if (inText.EqualToUSASCIICString("null")) return new VString(true);
    if (inText.EqualToUSASCIICString("true") || inText.EqualToUSASCIICString("false")) {
        VBoolean* value = new VBoolean();
        value->FromBoolean(inText.EqualToUSASCIICString("true") ? 1 : 0);
        return value;
    }
    if (n > 0 && (p[0] == '-' || IsDigit(p[0]))) {
        outError = _ThrowErrorInvalidToken(inText, kNumberList);
        return nullptr;
    }
    // A bare word, as the lenient reader takes it: a text.
    if (fOptions & kJSONParseStrict) {
        outError = _ThrowErrorInvalidToken(inText, inExpected);
        return nullptr;
    }
    return new VString(inText);
}

}  // namespace nuxo
