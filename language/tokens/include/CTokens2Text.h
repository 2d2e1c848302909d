// One formula record turned back into method text: the method editor shows it, methods are
// exported and compared as text, error messages quote it. Spellings of commands, keywords, types
// and operators come from a command dictionary, so the same tokens read in the dictionary's
// language; table and field names come from the open database's structure. The text reads back to
// the same tokens (methods are kept as text): string literals are written whole, control
// characters as "\x" and two hexadecimal digits, a negative time as "-" before the time constant.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

class ILanguageDatabase;
class ILanguageTable;
class VLegacyLanguage;

class CTokens2Text : public nuxo::VObject {
public:
    // Mode bits.
    enum : uint32_t {
        kModeLineCommentWritten = 2,  // a "//" was written on this line already
        kModeNumbered = 4,            // commands, fields, plug-in commands and constants with their numbers
        kModeVirtualStructure = 8,    // tables and fields by their virtual-structure names
        kModeLineBreaks = 16,         // the line-break bit of flag bytes is honoured
    };

    // The table is the current one, for fields written without theirs; a null dictionary is the
    // program's. Callers honour line breaks for formulas of version 12 and above, whose flag
    // bytes carry meaning.
    CTokens2Text(calcrec** formula, ILanguageTable* table, bool numbered, bool lineBreaks,
                 const VLegacyLanguage* language = nullptr);
    ~CTokens2Text() override;

    // The prefix (the line's indentation) followed by the text, converted on the first call.
    void GetText(nuxo::VString& outText);
    void SetVirtualStructMode(bool on);
    // The indentation put before the line, and once more (with its first character again) after
    // each line break inside it.
    void SetPrefix(const nuxo::VString& prefix) { fPrefix = prefix; }
    const nuxo::VString& GetPrefix() const { return fPrefix; }
    // Known once the line is converted.
    bool HasLineBreak() const { return fLineBreak; }
    calctyp GetFirstTokenType() const { return fFirstType; }

    // Appends one token (a copy, as the copying readers give it) to the converter's text.
    void ChampOperToString(const champoper* token, const champoper* previous);
    // The same without a converter: previous is the token before on the line (null or the end
    // token at its start); the mode's comment bit is read, not set.
    static void ChampOperToString(ILanguageTable* table, const champoper* token, nuxo::VString& ioText, uint32_t mode,
                                  const champoper* previous, const VLegacyLanguage* language);

    // The method editor's style number of a token.
    static int32_t Oper2Style(const ILanguageDatabase* database, const champoper* token, const champoper* next,
                              const champoper* previous);
    // Appends the text of a constant token (a copy: a real holds a double).
    static void FormatConstantData(const champoper* token, nuxo::VString& ioText, const VLegacyLanguage* language);
    // Appends a string literal of a UTF-8 token string.
    static void FormatConstantString(const uint8_t* tokenString, nuxo::VString& ioText);

private:
    void _Convert();

    calcrec** fFormula;
    ILanguageTable* fTable;
    const VLegacyLanguage* fLanguage;
    nuxo::VStr<255> fText;
    nuxo::VStr<31> fPrefix;
    uint32_t fMode;
    bool fConverted = false;
    bool fLineBreak = false;
    calctyp fFirstType = plusrien;
};

// The text of formulas lines[0] to lines[|count| - 1] joined by carriage returns (none after the
// last), with the program's dictionary; line breaks are honoured above version 11.
void tabcalchandleToText(calcrec** const* lines, int32_t count, ILanguageTable* table, int16_t version,
                         nuxo::VString& outText);
