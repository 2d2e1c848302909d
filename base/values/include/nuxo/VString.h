// The system's text type: UTF-16 code units with an explicit length, always followed by a zero unit.
// A buffer is inline (inside the object), counted (on the heap, shared copy-on-write through a
// reference counter stored behind the text), borrowed, private, or the caller's; a counted buffer
// is written only by a holder that sees its counter at 1, so a shared text never changes.
// One class spread over several files, one per theme; each theme has its own section below and
// its bodies in its own .cpp file. Positions are 1-based, lengths and positions signed 32-bit.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VValue.h"

namespace nuxo {

class VString_info;
class VCollator;
class VValueBag;
class VJSONObject;
class VArrayString;
struct VInlineString;
template <VSize kGranularity, VSize kDivisor, VSize kMaxGrowth>
class VMemoryBuffer;

class VString : public VValueSingle {
public:
    // ======================================================================================
    // Storage: construction, assignment, buffers, growth (VString.cpp)
    // ======================================================================================

    VString();
    explicit VString(bool isNull);
    VString(const VString& other);
    VString(VString&& other) noexcept;
    // A one-unit text; the unit 0 too.
    explicit VString(UniChar unit);
    // Up to the zero terminator; null gives an empty string.
    VString(const UniChar* text);
    // ASCII bytes become one unit each; any other text is decoded as UTF-8, malformed sequences
    // becoming U+FFFD. Null gives an empty string.
    VString(const char* text);
    // 32-bit characters up to the zero terminator, those past U+FFFF as surrogate pairs.
    VString(const wchar_t* text);
    VString(wchar_t* text, VSize unusedSize);
    // Bytes of a character set, decoded.
    VString(const void* bytes, VSize byteCount, CharSet charSet);
    // Lays the string over the caller's zero-terminated buffer without copying. The maximum
    // length is bufferBytes / 2 - 1, or the length itself when bufferBytes is all ones (unknown
    // capacity: any growth then moves the text to a buffer of its own).
    VString(UniChar* buffer, VSize bufferBytes);
    // The same with an explicit length; a null buffer gives a null, empty string.
    VString(UniChar* buffer, int32_t length, VSize bufferBytes);
    // Shares the inline string's counted buffer (one more reference); empty without a buffer.
    explicit VString(const VInlineString& text);
    // Borrows that buffer: no reference is taken and none is released.
    VString(const VInlineString& text, bool borrow);
    // For an object placed in memory with room for n inline units: the n characters of text,
    // each cut to 16 bits, stored inline.
    VString(VSize n, const wchar_t* text);
    ~VString() override;

    // A new heap string whose inline buffer holds n units; deleted with delete.
    static VString* NewString(int32_t n);
    // NewString's objects are larger than the class, so deletion must not pass a size.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* object) { ::operator delete(object); }
    static void operator delete(void*, void*) noexcept {}

    VString& operator=(const VString& other) {
        FromString(other);
        return *this;
    }
    VString& operator=(VString&& other) noexcept;

    // Shares a counted source buffer, copies any other; a null source makes this string null.
    void FromString(const VString& other) override;
    // Shares the inline string's buffer; an inline string without one empties this string.
    void FromString(const VInlineString& text);
    // A negative count fails with error 107 and changes nothing.
    void FromUniString(const UniChar* text, int32_t count);
    // The unit 0 clears the string.
    void FromUniChar(UniChar unit);
    static int32_t UniCStringLength(const UniChar* text);

    // Back to the inline buffer, empty; not null and dirty.
    void Clear() override;
    // The same without touching the flags.
    void _Clear();
    void DoNullChanged() override;
    void _ReleaseBuffer();
    // For a counted or borrowed buffer: one more reference and its address; otherwise null.
    UniChar* _RetainBuffer() const;
    // Hands a counted buffer with one reference to another holder, making one when the text is
    // not in a counted buffer (its maximum length is then the length). Null for an empty or null
    // string, with both outputs 0.
    UniChar* RetainBuffer(int32_t* outLength, int32_t* outMaxLength) const;
    // Releases one reference of a counted buffer of the given maximum length.
    static void ReleaseCountedBuffer(UniChar* buffer, int32_t maxLength);

    // 0 when pos is out of 1..length or the value is null.
    UniChar GetUniChar(int32_t pos) const {
        return (pos < 1 || pos > fLength || IsNull()) ? UniChar(0) : fString[pos - 1];
    }
    // False when pos is out of 1..length or the value is null; leaves the dirty flag alone.
    bool SetUniChar(int32_t pos, UniChar unit);
    // A writable buffer with room for at least size units, the text kept; null when none can be
    // had. After writing, Validate sets the new length.
    UniChar* GetCPointerForWrite(int32_t size);
    bool Validate(int32_t newLength);
    bool Swap(VString& other);
    bool IsStringValid() const;
    VValue* Clone() const override;

    // The longest text a string can hold, in units.
    static constexpr int32_t kMaxLength = 0x7FFFFFFC;

    int32_t GetLength() const { return fLength; }
    int32_t GetMaxLength() const { return fMaxLength; }
    int32_t GetInlineCapacity() const { return fInlineCapacity; }
    const UniChar* GetCPointer() const { return fString; }
    bool IsEmpty() const { return fLength == 0; }

    // Gives a buffer for newMaxLength units, keeping the first units of the text when asked; the
    // length field is not changed. Pushes error 107 and returns false, the string unchanged, for a
    // negative or impossible length or when memory is short.
    bool _ReallocBuffer(int32_t newMaxLength, bool keepText);
    // Makes the buffer writable with room for resultLength units before a change of the text.
    bool _PrepareWrite(int64_t resultLength, bool keepText) {
        if (resultLength >= 0 && resultLength <= fMaxLength && !_IsShared()) return true;
        return _PrepareWriteSlow(resultLength, keepText);
    }
    // Empties the string before a whole text replaces it by a short one, keeping a small private
    // buffer; false (length restored) when dropping a buffer fails.
    bool _ClearBeforeSet();
    // Marks the value not null and dirty after a change of its text.
    void _Touch() {
        if (IsNull()) SetNull(false);
        fFlags |= kDirtyFlag;
    }

    // ======================================================================================
    // Raw editing, search and comparison: exact code units, no language rules (VStringEditing.cpp)
    // ======================================================================================

    // Every Append returns the string itself; on a failed growth the text is left unchanged.
    VString& AppendUniChar(UniChar unit);
    // A count of 0 still unshares a shared buffer.
    VString& AppendUniChars(const UniChar* text, int32_t count);
    VString& AppendString(const VString& text);
    // Appends the value's text form.
    VString& AppendValue(const VValueSingle& value);

    // The unit 0 or pos <= 0 changes nothing; pos past the end appends.
    void Insert(UniChar unit, int32_t pos);
    void Insert(const VString& text, int32_t pos);
    // Removes count units at pos, or everything from pos when that passes the end.
    void Remove(int32_t pos, int32_t count);
    // Replaces count units at pos by text; a range reaching the end cuts the text at pos first.
    void Replace(const VString& text, int32_t pos, int32_t count);
    // Cuts to newLength units (keepPairs: never between the two units of a surrogate pair); leaves
    // the flags alone.
    void Truncate(int32_t newLength, bool keepPairs = false);
    // Keeps units pos .. pos + count - 1 in place (1 <= pos <= length + 1, count >= 0).
    void SubString(int32_t pos, int32_t count);
    void GetSubString(int32_t pos, int32_t count, VString& outText) const;
    // The units before pos, and after pos.
    VString Before(int32_t pos) const;
    VString After(int32_t pos) const;

    // Position of the unit, or 0.
    int32_t FindUniChar(UniChar unit, int32_t startPos = 1, bool backwards = false) const;
    // Exact search; position of the first match, or 0. An empty pattern is found at 1.
    static int32_t FindRawString(const UniChar* text, int32_t textLength, const UniChar* pattern,
                                 int32_t patternLength);
    // Replaces up to maxCount exact, non-overlapping occurrences from startPos on, left to right;
    // inserted text is never searched again. Returns the number of replacements.
    int32_t ExchangeRawString(const VString& pattern, const VString& replacement, int32_t startPos = 1,
                              int32_t maxCount = INT32_MAX);
    // Replaces up to maxCount occurrences of one unit in place; leaves the flags alone.
    void Exchange(UniChar from, UniChar to, int32_t startPos = 1, int32_t maxCount = INT32_MAX);
    bool BeginsWithRawString(const VString& prefix) const;
    bool EndsWithRawString(const VString& suffix) const;

    bool EqualToStringRaw(const VString& other) const;
    // Unsigned unit order; a text that is a prefix of the other is smaller.
    CompareResult CompareToStringRaw(const VString& other) const;
    // The same with A-Z folded to a-z.
    CompareResult CompareToStringRawCase(const VString& other) const;
    bool EqualToUSASCIICString(const char* text) const;

    // Reads at most 16 units whatever the length.
    virtual uint32_t GetHashValue() const;
    // Length of the longest common subsequence divided by this text's length; 0 when either is empty.
    double SimilarToString(const VString& other) const;

    // ======================================================================================
    // Language-aware editing, search and comparison (VStringLanguage.cpp)
    // ======================================================================================

    // Comparison and search by the current international manager and its collator. Without
    // diacritics, case and accents do not matter. The _Like forms take the argument as a pattern
    // in which the manager's wildcard stands for any run of units.
    bool EqualToString(const VString& other, bool diacritical = false) const;
    bool EqualToString_Like(const VString& pattern, bool diacritical = false) const;
    CompareResult CompareToString(const VString& other, bool diacritical = false) const;
    CompareResult CompareToString_Like(const VString& pattern, bool diacritical = false) const;
    // Position of the first match at or after startPos, or 0.
    int32_t Find(const VString& pattern, int32_t startPos = 1, bool diacritical = false) const;
    // Replaces up to maxCount matches from startPos on, left to right; the text matched (whose
    // length may differ from the pattern's) is what is replaced. A null collator: the current one.
    void Exchange(const VString& pattern, const VString& replacement, int32_t startPos = 1,
                  int32_t maxCount = INT32_MAX, bool diacritical = false, VCollator* collator = nullptr);
    bool BeginsWith(const VString& prefix, bool diacritical = false) const;
    bool EndsWith(const VString& suffix, bool diacritical = false) const;

    // Compares with the other value's text.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;

    // The value comparisons; "ptr" is a string's pointer form. The Begining forms cut this text
    // (IsTheBegining: the other one) to the shorter length first; the Swap forms exchange the
    // operands; the _Like forms take the second operand as a pattern.
    CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareBeginingToSameKind(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult Swap_CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareBeginingToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult IsTheBeginingToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareToSameKind_Like(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareBeginingToSameKind_Like(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind_Like(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    CompareResult Swap_CompareToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareBeginingToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    CompareResult IsTheBeginingToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    bool Swap_EqualToSameKindPtr_Like(const void* ptr, bool diacritical = false) const override;
    // With the options' manager (the current one when it has none), like and diacritical
    // switches; begins-with cuts this text (and, for the pointer forms, both) to the shorter
    // length. Equality always takes the whole texts.
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    CompareResult Swap_CompareToSameKindPtrWithOptions(const void* ptr,
                                                       const VCompareOptions& options) const override;

    // ======================================================================================
    // Splitting, trimming and XML escaping (VStringSplit.cpp)
    // ======================================================================================

    // Removes white space at the chosen ends: the manager's spaces when one is given, otherwise
    // blank and tab. Each asked side's count goes to its output. The trailing cut, like Truncate,
    // leaves the flags alone and never keeps half of a surrogate pair.
    void RemoveWhiteSpaces(bool leading = true, bool trailing = true, int32_t* outLeadingCount = nullptr,
                           int32_t* outTrailingCount = nullptr, VIntlMgr* manager = nullptr,
                           bool managerFlag = false);
    // Removes blanks (0x20 only) at both ends; a text without them is not touched.
    void TrimeSpaces();

    // Cuts the text at every exact occurrence of the unit. keepEmpty also keeps the empty pieces
    // (and, for an empty text, the text itself); trimBlanks trims blanks off each piece. True
    // when a separator was found.
    bool GetSubStrings(UniChar separator, std::vector<VString>& outPieces, bool keepEmpty = false,
                       bool trimBlanks = false) const;
    // The same pieces in a string array, which is emptied first.
    bool GetSubStrings(UniChar separator, VArrayString& outPieces, bool keepEmpty = false,
                       bool trimBlanks = false) const;
    // The same at a text found by the current collator (with or without diacritics). An empty
    // text gives nothing; an empty separator gives the whole text as the one piece.
    bool GetSubStrings(const VString& separator, std::vector<VString>& outPieces, bool keepEmpty = false,
                       bool trimBlanks = false, bool diacritical = false) const;
    // The pieces with the separator between them; false (text unchanged, error 107) when too long.
    bool Join(const std::vector<VString>& pieces, const VString& separator);
    bool Join(const std::vector<VString>& pieces, UniChar separator);

    // Replaces the five characters XML reserves by their entities and, with escapeControls, the
    // control units other than tab, line feed and return by "&#x..;" references.
    void TranscodeToXML(bool escapeControls = false);
    // Decodes the five entities and hexadecimal character references; anything else, invalid
    // references included, stays as text.
    void TranscodeFromXML();
    void GetXMLString(VString& outText, uint32_t options = 0) const override;
    bool FromXMLString(const VString& text) override;

    // DDDD-DD-DD
    bool IsISODate() const;
    // !!DDDD-DD-DD!!
    bool IsNonAmbigousDate() const;

    // ======================================================================================
    // Numbers and formatting (VStringNumbers.cpp)
    // ======================================================================================

    // The setters replace the text by the number's; decimal, in the C conventions whatever the
    // process's locale.
    void FromBoolean(uint8_t value) override;
    void FromByte(char value) override;
    void FromWord(int16_t value) override;
    void FromLong(int32_t value) override;
    void FromLong8(int64_t value) override;
    virtual void FromULong8(uint64_t value);
    // At most 14 significant digits, exponent with a capital E where printf's %G puts one.
    void FromReal(double value) override;
    VString& AppendLong(int32_t value);
    VString& AppendLong8(int64_t value);
    VString& AppendULong8(uint64_t value);
    VString& AppendReal(double value);

    // True when the current manager finds the text equal to "true", ignoring case and accents.
    uint8_t GetBoolean() const override;
    // Digits accumulate from left to right, every other unit skipped; a minus before the first
    // non-zero digit makes the result negative; the decimal separator ends the reading.
    int64_t GetLong8() const override;
    // GetLong8, or 0 when it does not fit.
    int32_t GetLong() const override;
    int16_t GetWord() const override;
    // The C library's reading of a real, full stop as the decimal point whatever the locale.
    double GetReal() const override;
    // The same; the flag tells whether the result is 0 or infinite because of a range error.
    double GetRealCheckOverflow(bool* outOverflow) const;
    // Hexadecimal digits accumulate, every other unit skipped.
    uint64_t GetHexLong() const;

    // Upper-case hexadecimal digits of the value's bit pattern; prefixed adds "0x" and pads with
    // zeros to 2 digits (8-bit values), 4 or 8 (16- and 32-bit) or 4, 8 or 16 (64-bit).
    template <class T>
        requires std::is_integral_v<T>
    void FromHexLong(T value, bool prefixed = true) {
        _FromHexLong(uint64_t(std::make_unsigned_t<T>(value)), int32_t(sizeof(T)), prefixed);
    }

    // printf-style formatting into at most 1023 bytes of text. Besides the C conversions, the
    // exact forms "%S" (a VString*), "%A" (a VValueSingle*, its text) and "%V" (a VObject*, its
    // debugging dump) insert the text of an object.
    void Printf(const char* format, ...);
    void VPrintf(const char* format, va_list args);
    VString& AppendPrintf(const char* format, ...);
    void _Printf(const char* format, va_list args);

    void _FromHexLong(uint64_t value, int32_t valueBytes, bool prefixed);

    // Replaces each "{name}" by the text of the bag's attribute of that name; "{{" and "}}" stay,
    // a name with a blank is ordinary text. An unknown name is removed with inRemoveUnknown, else
    // kept. Inserted text is never scanned again.
    void Format(const VValueBag* inBag, bool inRemoveUnknown);
    // outText receives this template with each property path written between "{{" and "}}"
    // replaced by the text of the object's value at that path; a null or undefined value (or a
    // null object) gives nothing. In a piece with a second "}}" only the braces go.
    // (VStringTemplate.cpp)
    void FormatWithTemplate(const VJSONObject* inObject, VString& outText) const;

    // A UUID renders itself into the string; the string's text goes to the UUID's FromString.
    void FromVUUID(const VUUID& value) override;
    void GetVUUID(VUUID& outUUID) const override;
    // Time stamps and durations likewise (their GetString and FromString).
    void FromTime(const VTime& value) override;
    void GetTime(VTime& outTime) const override;
    void FromDuration(const VDuration& value) override;
    void GetDuration(VDuration& outDuration) const override;

    // ======================================================================================
    // Character sets, four-character codes, JSON literals, Base64 (VStringEncodings.cpp)
    // ======================================================================================

    // Replaces the text by the decoded bytes (native UTF-16: byteCount / 2 units, an odd last byte
    // ignored). False when the converter fails, the string then empty.
    bool FromBlock(const void* bytes, VSize byteCount, CharSet charSet);
    VString& AppendBlock(const void* bytes, VSize byteCount, CharSet charSet);
    // Decodes with the set of a leading byte-order mark (skipping it), or defaultSet; returns the set used.
    CharSet FromBlockWithOptionalBOM(const void* bytes, VSize byteCount, CharSet defaultSet);
    // Converts as much as fits into the buffer, after a length prefix (one unit for native UTF-16,
    // one byte otherwise) and before a terminator when asked. Returns the bytes of converted text;
    // 0, with a prefix of 0, when the text is too long for its prefix.
    VSize ToBlock(void* buffer, VSize bufferBytes, CharSet charSet, bool withTrailingZero,
                  bool withLengthPrefix) const;
    // The whole text in the buffer; false when the set has no converter or memory is short.
    bool ToBuffer(VMemoryBuffer<1024, 2, 1048576>& outBuffer, CharSet charSet) const;

    // ASCII bytes unit for unit, any other text decoded as UTF-8.
    void FromCString(const char* text);
    VString& AppendCString(const char* text);

    // A four-character code's bytes, most significant first, as UTF-8 text.
    void FromOsType(OsType code);
    VString& AppendOsType(OsType code);
    // The first four bytes of the UTF-8 text, padded with blanks: "ab" gives 'ab  '.
    OsType GetOsType() const;

    // JSON string literals. Options: 0x01 between double quotes, 0x10 verbatim (nothing escaped),
    // 0x400 also escape '&' and '\''.
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    // Undoes the escapes; no quotes are expected.
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
    VError FromJSONValue(const VJSONValue& json) override;
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;
    // An identifier: ASCII letters, digits, '$' and '_' kept, '_' put first before a digit.
    void GetCleanJSName(VString& outName) const;

    // Replaces the text by the Base64 of the bytes (no line breaks).
    bool EncodeBase64(const void* data, VSize byteCount, bool urlSafe);
    // Replaces the text by the Base64 of its own bytes in the set; an empty or null string stays.
    bool EncodeBase64(CharSet charSet, bool urlSafe);
    // Decodes the text into the buffer; a unit above 127 fails with error 210.
    bool DecodeBase64(VMemoryBuffer<1024, 2, 1048576>& outBuffer, bool urlSafe) const;
    // Replaces the text by its decoded bytes read in the set; an empty or null string stays.
    bool DecodeBase64(CharSet charSet, bool urlSafe);

    // The convention of the first line ending, or defaultMode for a text without one.
    ECarriageReturnMode GetCarriageReturnMode(ECarriageReturnMode defaultMode) const;
    // Rewrites every CR, LF and CR LF in the mode's form; eCRM_NONE changes nothing. Leaves the flags.
    void ConvertCarriageReturns(ECarriageReturnMode mode);

    // The native UTF-16 units, as many as fit.
    CharSet DebugDump(char* buffer, int& ioSize) const override;

    // ======================================================================================
    // Character classes and case (VStringCase.cpp)
    // ======================================================================================

    // Full case mapping by the current international manager, the same in every dialect
    // ("stra\u00dfe" becomes "STRASSE"). The flag is passed on and not used.
    void ToUpperCase(bool unused = false);
    void ToLowerCase(bool unused = false);
    // Texts are kept as they are: the manager does not normalise.
    void Compose();
    void Decompose();

    // ======================================================================================
    // Value kind and binary forms (VStringValue.cpp)
    // ======================================================================================

    const VValueInfo* GetValueInfo() const override;
    bool FromValueSameKind(const VValue* other) override;
    void FromValue(const VValueSingle& value) override;
    void GetValue(VValueSingle& outValue) const override;
    void GetString(VString& outString) const override;

    // Pointer form: a native signed 32-bit count, then the units, no terminator. maxBytes (when not
    // 0, and at least 4) limits what is written. Both return the address past the data.
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override;

    // Stream form: a signed 32-bit word holding minus the length, then the units, all in the
    // stream's byte order. Both return the stream's error.
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

    // Before reading units of a stream form: false, with the string cleared and the stream's error
    // set (207 for more units than a string holds, 200 for more bytes than are left), when the
    // form cannot be right.
    bool _CheckStreamUnits(VStream* stream, int64_t units, int64_t bytes);

    // An upper bound of the stream form's size.
    VSize GetSizeInStream() const { return fLength == 0 ? 4 : VSize(2) * VSize(fLength) + 10; }

    static const VString_info sInfo;
    static const VString sEmpty;

protected:
    static constexpr uint8_t kNotOwned = 0x10;      // this holder took no reference and frees nothing
    static constexpr uint8_t kNotShareable = 0x40;  // copies take the text, never the buffer
    static constexpr uint8_t kOwnership = kNotOwned | kNotShareable;

    struct InlineCapacity {
        int32_t fUnits;
    };
    // Starts empty on an inline buffer of the given capacity, which the derived object provides
    // right behind this one.
    explicit VString(InlineCapacity capacity);

    void _InitCopy(const VString& other);
    void _InitMove(VString& other);
    void _InitUniCString(const UniChar* text);
    void _InitCString(const char* text);
    void _InitWideString(const wchar_t* text);

private:
    bool _IsInline() const { return fString == fInlineBuffer; }
    // A heap buffer that carries a counter: counted (no ownership bit) or borrowed.
    bool _HasCounter() const { return !_IsInline() && (fFlags & kNotShareable) == 0; }
    // A counted or borrowed buffer that another holder also references. A holder that sees 1 is
    // the only one, so nobody else can raise the count meanwhile.
    bool _IsShared() const {
        if (!_HasCounter()) return false;
        const int32_t* counter =
            reinterpret_cast<const int32_t*>(fString + ((int64_t(fMaxLength) + 2) & ~int64_t(1)));
        return __atomic_load_n(counter, __ATOMIC_ACQUIRE) >= 2;
    }
    bool _PrepareWriteSlow(int64_t resultLength, bool keepText);
    void _ResetToInline() {
        fString = fInlineBuffer;
        fLength = 0;
        fMaxLength = fInlineCapacity;
        fInlineBuffer[0] = 0;
    }
    void _ShareCounted(const VString& other);

    UniChar* fString;
    int32_t fLength;
    int32_t fMaxLength;
    int32_t fInlineCapacity;
    // The inline buffer goes on in the derived object's storage (VStr<N>, NewString).
    UniChar fInlineBuffer[1];
};

VString operator+(const VString& a, const VString& b);

// Decimal texts of numbers (VStringNumbers.cpp).
VString ToString(int value);
VString ToString(long value);
VString ToString(long long value);
VString ToString(unsigned long value);
VString ToString(unsigned long long value);

// A string with an inline buffer of N units: short texts need no allocation.
template <int32_t N>
class VStr : public VString {
public:
    VStr() : VString(InlineCapacity{N}) {}
    VStr(const VStr& other) : VString(InlineCapacity{N}) { _InitCopy(other); }
    VStr(const VString& other) : VString(InlineCapacity{N}) { _InitCopy(other); }
    VStr(VString&& other) : VString(InlineCapacity{N}) { _InitMove(other); }
    VStr(const UniChar* text) : VString(InlineCapacity{N}) { _InitUniCString(text); }
    VStr(const char* text) : VString(InlineCapacity{N}) { _InitCString(text); }
    VStr(const wchar_t* text) : VString(InlineCapacity{N}) { _InitWideString(text); }
    explicit VStr(UniChar unit) : VString(InlineCapacity{N}) { FromUniString(&unit, 1); }
    VStr(const void* bytes, VSize byteCount, CharSet charSet) : VString(InlineCapacity{N}) {
        FromBlock(bytes, byteCount, charSet);
    }

    VStr& operator=(const VStr& other) {
        FromString(other);
        return *this;
    }
    VStr& operator=(const VString& other) {
        FromString(other);
        return *this;
    }
    VStr& operator=(VString&& other) noexcept {
        VString::operator=(std::move(other));
        return *this;
    }

private:
    UniChar fInlineMore[N];
};

// The kind of string values: makes them and works on their pointer form.
class VString_info : public VValueInfo {
public:
    VString_info() : VValueInfo(VK_STRING) {}
    VValue* Generate() const override;
    VValue* Generate(VBlob* blob) const override;
    VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const override;
    void* ByteSwapPtr(void* ptr, bool fromNative) const override;
    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical = false) const override;
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical = false) const override;
    CompareResult CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical = false) const override;
    CompareResult CompareTwoPtrToDataBegining_Like(const void* a, const void* b,
                                                   bool diacritical = false) const override;
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& options) const override;
    VSize GetSizeOfValueDataPtr(const void* ptr) const override;
    VSize GetAvgSpace() const override { return 64; }
};

}  // namespace nuxo
