// A method in tokenised form: its code lines in order, each one formula record, numbered from 1.
// The container owns its formulas. Method text becomes lines through the line parser (a line that
// ends with a backslash goes on on the next text line; the lines of an SQL block are kept as SQL
// text), lines become text through the tokens-to-text converter, and a method is stored and
// exchanged in its packed form ('CCZq' resources):
//   signature 45 56 53 52 4F 49, int16 version, int16 -N, then N lines, each int16 L followed by
//   L bytes: the line's header bytes 0-7, the signature and the version, the tokens, and 08 00.
// The packed form comes from storage and from other programs: reading it checks every count and
// length against the bytes there are before anything is allocated.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "vzqtokens.h"

namespace nuxo {
class VString;
}
class ILanguageDatabase;
class ILanguageTable;
class VLegacyLanguage;

// A stand-in for the line parser and the text converter, installed by tests that want method
// text of their own shape: with one installed, each text line is one code line handed to the
// formula tokenizer (see VZqFormulaCache.h) as it stands, and each code line is written by it.
class IFormulaTextWriter {
public:
    virtual ~IFormulaTextWriter() = default;
    // The text of one line with the flags of VZqTokens::GetText (a line break the line holds
    // comes out as a CR); false when it cannot be written.
    virtual bool GetLineText(ILanguageTable* table, calcrec** formula, uint32_t flags, int16_t version,
                             nuxo::VString& outText) = 0;
};

// The installed writer (not owned), or null: the converter.
void SetFormulaTextWriter(IFormulaTextWriter* writer);
IFormulaTextWriter* GetFormulaTextWriter();

// What the SQL component answers about a block's text: whether the SQL accumulated so far ends a
// statement. Without one installed, every SQL line after the first of a block continues the
// statement the first began.
using SQLStatementEndTest = bool (*)(const nuxo::VString& sqlText);
void SetSQLStatementEndTest(SQLStatementEndTest test);

using VPackedMethodBuffer = nuxo::VMemoryBuffer<>;

class VZqTokens : public nuxo::VObject, public nuxo::IRefCountable {
public:
    enum : uint32_t {
        kTextNumbered = 1,    // the converter's numbered form (commands, fields, constants with numbers)
        kTextIndented = 2,    // blocks indented with tabs
        kTextEnglishUS = 4,   // the English-US command names
    };
    // The most code lines text is cut into; what follows is dropped.
    static constexpr int32_t kMaxTextLines = 32000;

    // An empty method (no line, version 13); null when memory is short.
    static VZqTokens* Create();
    // Method text (lines separated by CR; LF and CR LF are taken as CR) parsed with the dictionary
    // (null: the program's) and, when option is set, only web-action methods taken as calls. The
    // table is the current one for fields named without theirs. Null when memory is short.
    static VZqTokens* CreateTokens(ILanguageDatabase* database, const VLegacyLanguage* dictionary, bool option,
                                   ILanguageTable* table, const nuxo::VString& text);
    static VZqTokens* CreateTokens(ILanguageDatabase* database, ILanguageTable* table, const nuxo::VString& text);
    // Reads a packed form. Null with outError -1 for damaged data, -108 when memory is short; 0
    // on success. Strings of a form that is not version 13 or more are converted to UTF-8.
    static VZqTokens* CreateTokens(const void* data, size_t size, int16_t* outError);
    // A copy of every line; null when a copy fails.
    VZqTokens* Clone() const;

    ~VZqTokens() override;
    VZqTokens(const VZqTokens&) = delete;
    VZqTokens& operator=(const VZqTokens&) = delete;

    int32_t GetLineCount() const { return int32_t(fLines.size()); }
    // The line (1 to count), still the container's; null out of range.
    calcrec** GetLine(int32_t index) const;
    // 13 for tokens made here; for tokens read from a packed form, the version found there when its
    // signature matched, else 0.
    int16_t GetVersion() const { return fVersion; }

    // Each takes the formula over. False for a null formula or an index out of range, the formula
    // then left to the caller; false when memory is short, the formula then freed.
    bool AddLine(calcrec** formula);
    // Before the line at index (1 to count + 1; count + 1 appends).
    bool InsertLine(int32_t index, calcrec** formula);
    // Replaces the line (1 to count), freeing the old formula unless it is the same.
    bool SetLine(int32_t index, calcrec** formula);
    bool DeleteLine(int32_t index);

    // The lines' text joined with CR (none after the last), with the given dictionary (null: the
    // program's; kTextEnglishUS: the application's English-US one); false only when an installed
    // writer fails.
    bool GetText(ILanguageTable* table, uint32_t flags, nuxo::VString& outText,
                 const VLegacyLanguage* dictionary = nullptr) const;
    bool GetText(ILanguageTable* table, nuxo::VString& outText) const { return GetText(table, 0, outText); }
    // The text line on which the code line ends (its own line and the breaks before it); 0 out of
    // range.
    int32_t CodeLineToTextLine(int32_t line) const;

    // The packed form, replacing what the buffer held: token strings in UTF-8 (version 13) or
    // converted to Mac Roman (version 12); swapped to the other byte order when asked. False when
    // memory is short.
    bool Pack(VPackedMethodBuffer& buffer, bool unicode, bool swap) const;
    // Appends one packed line with the version of the method (12 + unicode).
    static void PackFormula(calcrec** formula, VPackedMethodBuffer& buffer, bool unicode);
    // Pack with the database's token-string setting, unswapped, written as the database's
    // resource 'CCZq' under the number; the write's error, -108 when packing failed, -38 without a
    // resource file.
    int32_t WriteResource(ILanguageDatabase* database, int32_t number) const;
    // The same under a new number the resource file gives; outNumber receives it on success, else 0.
    int32_t AddResource(ILanguageDatabase* database, int32_t* outNumber) const;

private:
    VZqTokens() = default;
    // Grows the array by 100 slots when it is full; false when memory is short.
    bool _MakeRoom();
    // Cuts the text into code lines; false when memory is short.
    bool _ParseText(ILanguageDatabase* database, const VLegacyLanguage* dictionary, bool option,
                    ILanguageTable* table, const nuxo::VString& text);

    std::vector<calcrec**> fLines;
    int16_t fVersion = kFormulaVersionUnicode;
};

// Walks the tokens of one line, comments included, from the first.
class VZqTokenIterator : public nuxo::VObject {
public:
    // A null formula gives the end token at once.
    explicit VZqTokenIterator(calcrec** formula);
    ~VZqTokenIterator() override = default;
    VZqTokenIterator& operator++();
    bool IsValid() const { return fToken.type != plusrien; }
    const champoper& GetToken() const { return fToken; }
    // Where the current token starts, and where the next one does.
    int16_t GetTokenStart() const { return fStart; }
    int16_t GetPosition() const { return fPosition; }

private:
    calcrec** fFormula;
    champoper fToken{};
    int16_t fPosition = 0;
    int16_t fStart = 0;
};
