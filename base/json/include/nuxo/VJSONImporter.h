// JSON text parser: standard JSON and, unless strict, a lenient superset (unquoted names and words,
// strings that run to the end of the text). Records where each property stood, builds one shared
// group on request and turns marked strings into dates.
// Every fault of the text returns 'nuxo' 550 after a more precise error; nesting is bounded so that
// hostile text ("[[[[...") cannot exhaust the stack.
#pragma once

#include <utility>
#include <vector>

#include "nuxo/VJSONValue.h"

namespace nuxo {

class IFile;
class VJSONObject;
class VStorageLocker;
class VValueBag;
class VValueSingle;

enum : uint32_t {
    kJSONParseUndefinedOnError = 1,
    kJSONParseStrict = 2,
    kJSONParseQuietTokens = 4,       // 551 and 554 are not pushed
    kJSONParseRecordPaths = 8,
    kJSONParseMarkedDates = 64,      // "!!date!!" becomes a date
    kJSONParseISODates = 128,        // "YYYY-MM-DD" becomes a date
    kJSONParseShared = 256,          // every container holds one group locker
    kJSONParseUnambiguousDates = 512,
    // The text is the system's own (a trusted round trip): an object with a string property
    // "__PRIVATE_BINARY_OBJECT" stands for the value that Base64 binary form carries. In any other
    // text it is a plain property, since the binary form can make native objects.
    kJSONParseTrusted = 1024
};

class VJSONImporter : public VObject {
public:
    enum JsonToken { jsonNone = 0, jsonBeginObject, jsonEndObject, jsonBeginArray, jsonEndArray, jsonSeparator, jsonAssigne, jsonString };

    VJSONImporter(const VString& inText, uint32_t inOptions = 0);
    ~VJSONImporter() override;

    static VError ParseString(const VString& inText, VJSONValue& outValue, uint32_t inOptions = 0);
    // Parses the whole content of the file, read as UTF-8; no file gives undefined and 0, a file
    // that cannot be read its error.
    static VError ParseFile(const IFile* inFile, VJSONValue& outValue, uint32_t inOptions = 0);
    VError Parse(VJSONValue& outValue);

    // Reads one JSON object into the bag, adding to what it holds: scalars become attributes, an
    // object an element of one bag marked "____objectunic", an array an element of one bag per
    // item (scalar items held by "____FakeArrayElement", an inner array as that item's element of
    // the same name), "__CDATA" the character data. A text that is not an object, or is cut or
    // malformed, gives 'nuxo' 550; the bag keeps what was added before.
    VError JSONObjectToBag(VValueBag& ioBag);

    // Paths and positions of the last parse (option kJSONParseRecordPaths); owned by the importer.
    VJSONObject* GetPathsLines() const { return fPathsLines; }

    JsonToken GetNextJSONToken(VString& outString, bool* outQuoted, VError* outError);
    JsonToken GetNextJSONToken(VError* outError);
    void SetPathLineForEncompasingObject();

    // Where the last error stood (1-based line and column), for callers without an error stack.
    int32_t GetErrorLine() const { return fErrorLine; }
    int32_t GetErrorPosition() const { return fErrorPosition; }

    // The deepest nesting of objects and arrays accepted.
    static constexpr int32_t kMaxDepth = 512;

    static const VString sNameOfThePropertyWithPathsAndLines;

protected:
    VError _ParseValue(VJSONValue& outValue);
    VError _ParseObject(VJSONValue& outValue);
    VError _ParseArray(VJSONValue& outValue);
    VError _StringToValue(const VString& inText, bool inQuoted, const char* inExpected, VJSONValue& outValue);
    VError _ThrowErrorMalformed();
    VError _ThrowErrorInvalidToken(const VString& inFound, const char* inExpected);
    VError _ThrowErrorUnterminated();
    VError _ThrowErrorExtraComma(const char* inToken);
    VError _ThrowErrorTooDeep();
    VString _GetStartTokenFirstChar() const;
    static VString _TokenToString(JsonToken inToken);
    void _RecordPath(const VString& inPath, int32_t inOffset);
    void _SetShared(VJSONObject* inObject, VJSONArray* inArray);
    // The properties of an object whose "{" was read, up to its "}".
    VError _FillBag(VValueBag& ioBag);
    // The items of an array whose "[" was read, as bags under the name.
    VError _FillBagArray(VValueBag& ioBag, const VString& inName);
    // A scalar token as a new value (owned by the caller); null, with the error, for a bad word. With
    // inDates a quoted date (YYYY-MM-DD, or !!YYYY-MM-DD!! under option 512) becomes a time stamp.
    VValueSingle* _BagScalar(const VString& inText, bool inQuoted, bool inDates, const char* inExpected,
                             VError& outError);

private:
    UniChar _GetNextChar(bool& outEnd);
    JsonToken _ReadToken(VString* outString, bool* outQuoted, VError* outError);
    JsonToken _Unterminated(VError* outError);
    // Counts a line break just read (the cursor is past it): a CR followed by a LF counts once.
    void _CountLineBreak(UniChar inChar);

    VString fText;
    uint32_t fOptions;
    int32_t fSize;
    const UniChar* fStart;
    const UniChar* fCursor;
    const UniChar* fTokenStart;
    const UniChar* fTokenFirst;       // the token's first unit after its leading white space
    uint32_t fTokenLine = 1;          // the line of fTokenFirst
    const UniChar* fTokenLineStart;   // and the start of that line
    VString fSource;
    int32_t fDepth = 0;
    VString fPath;
    VJSONObject* fPathsLines = nullptr;
    uint32_t fLine = 1;
    const UniChar* fLineStart;
    VStorageLocker* fLocker = nullptr;
    bool fNonAmbiguousDates;
    int32_t fErrorLine = 0;
    int32_t fErrorPosition = 0;
    bool fErrorPending = false;
    VString fToken;  // reused for every token

    // Properties and elements gathered at each depth before their container is filled at once.
    std::vector<std::vector<std::pair<VString, VJSONValue>>> fPropertyScratch;
    std::vector<std::vector<VJSONValue>> fElementScratch;

    // Names and short texts repeat through most documents: the last text met in each slot of a small
    // table is shared (strings share their buffers by reference count) instead of copied again.
    static constexpr size_t kSharedTextSlots = 1024;
    static constexpr int32_t kMaxSharedNameLength = 64;
    static constexpr int32_t kMaxSharedValueLength = 16;
    std::vector<VString> fSharedTexts;
    void _ShareText(const VString& inToken, int32_t inMaxLength, VString& outText);
};

}  // namespace nuxo
