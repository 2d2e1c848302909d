// A method in tokenised form: its code lines in order, each one formula record, numbered from 1.
// The container owns its formulas. Text becomes lines through the line parser the process
// installed for the formula cache (wTokenize), one text line per code line; lines become text
// through the text writer the process installs (SetFormulaTextWriter). Until those layers are
// installed, making tokens from text and text from tokens both fail.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "vzqtokens.h"

namespace nuxo {
class VString;
}
class ILanguageDatabase;
class ILanguageTable;
class VDBZqTableProxy;
class VLegacyLanguage;

// What the container asks of the tokens-to-text converter, which lives above this layer.
class IFormulaTextWriter {
public:
    virtual ~IFormulaTextWriter() = default;
    // The text of one line with the flags of VZqTokens::GetText (1 token markers, 4 English-US
    // names; a line break the line holds comes out as a CR); false when it cannot be written.
    virtual bool GetLineText(VDBZqTableProxy* table, calcrec** formula, uint32_t flags, int16_t version,
                             nuxo::VString& outText) = 0;
};

// The process's writer (not owned); null until the text converter installs one.
void SetFormulaTextWriter(IFormulaTextWriter* writer);
IFormulaTextWriter* GetFormulaTextWriter();

class VZqTokens : public nuxo::VObject, public nuxo::IRefCountable {
public:
    enum : uint32_t {
        kTextWithTokens = 1,  // token markers after names
        kTextIndented = 2,    // blocks indented with tabs
        kTextEnglishUS = 4,   // the English-US command names
    };

    // An empty method (count 1).
    static VZqTokens* Create();
    // Method text (lines separated by CR) parsed line by line; null when a line cannot be
    // tokenised. The dictionary names the language the text is written in.
    static VZqTokens* CreateTokens(ILanguageDatabase* database, VLegacyLanguage* dictionary, bool option,
                                   ILanguageTable* table, const nuxo::VString& text);
    static VZqTokens* CreateTokens(ILanguageDatabase* database, ILanguageTable* table, const nuxo::VString& text);
    // A copy of every line; null when a copy fails.
    VZqTokens* Clone() const;

    ~VZqTokens() override;
    VZqTokens(const VZqTokens&) = delete;
    VZqTokens& operator=(const VZqTokens&) = delete;

    int32_t GetLineCount() const { return int32_t(fLines.size()); }
    // The line (1 to count), still the container's; null out of range.
    calcrec** GetLine(int32_t index) const;
    int16_t GetVersion() const { return fVersion; }

    // Each takes the formula over; false (and the formula left to the caller) for a null formula
    // or an index out of range.
    bool AddLine(calcrec** formula);
    bool InsertLine(int32_t index, calcrec** formula);
    bool SetLine(int32_t index, calcrec** formula);
    bool DeleteLine(int32_t index);

    // The lines' text joined with CR; false when a line cannot be written.
    bool GetText(VDBZqTableProxy* table, uint32_t flags, nuxo::VString& outText) const;

private:
    VZqTokens() = default;

    std::vector<calcrec**> fLines;
    int16_t fVersion = kFormulaVersionUnicode;
};
