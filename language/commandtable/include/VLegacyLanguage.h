// The language dictionary: for every command number its record (name, theme, compiled prototype,
// flags, function), the name index, the theme lists, the two jump tables every command call runs
// through, the keywords and declaration types, and the member functions of collections.
// It is filled once by Init at start-up, before any language process runs; from then on it is only
// read, by every thread, without locks: nothing may change it after Init.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VZqLanguageCommand.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "runtimezqLink.h"

namespace nuxo {
class VIntlMgr;
class VLocalizationManager;
}  // namespace nuxo

class VZqMemberFunction;

// The token types of the keywords (what the tokenizer writes and the statement loop reads).
using calctyp = int16_t;

class VLegacyLanguage : public nuxo::VObject {
public:
    // The program's dictionary; empty until the application runs its Init.
    static VLegacyLanguage sInstance;

    // Lexical constants shared by the tokenizer and the token-to-text conversion.
    static const nuxo::VString stseparateur, stfileleft, stfileright, stdate, stguill, stsousfile, stleftpar,
        strightpar, starrayleft, starrayright, stcomment, stlocalvar, sterror, starray, stassigne, stplus, stmoins,
        stmultiplie, stdivise, stpower, stinf, stsup, stegal, stfourche, stdif, stet, stou, stinfegal, stsupegal,
        sthomothoriz, sthomotverti, stpointeur, ststringleft, ststringright, stdivent, stmodulo, sttime, sttokenext,
        stglobglob, stxor, stnot, stshiftright, stshiftleft, stbitset, stbitclear, stbittest, stbegincomment,
        stendcomment, stClassFunction, stClassConstructor, stClassExtends, stDeclarationVar, stComma,
        stFunctionLocal, stFunctionExposed, stMethodDeclaration;

    VLegacyLanguage();
    ~VLegacyLanguage() override;
    VLegacyLanguage(const VLegacyLanguage&) = delete;
    VLegacyLanguage& operator=(const VLegacyLanguage&) = delete;

    // ---- start-up
    // Fills the dictionary from the resources folder's "gram.zqsyntax" and the manager's string
    // groups 4, 8 (localized names, unless English) and 34; true when every step succeeded. The
    // types and decorators are set whatever the result.
    bool Init(nuxo::VLocalizationManager* manager, bool english);
    // A new dictionary with English names, or null.
    static VLegacyLanguage* CreateEnglishUS(nuxo::VLocalizationManager* manager);
    // 1036 for a French dictionary not asked for English, 1033 otherwise.
    int32_t GetLanguageDialect() const;
    bool IsEnglish() const { return fEnglish; }

    // Where the prototypes file and the resources are read; by default the process's resources
    // folder. A POSIX folder path ending with "/"; empty restores the default.
    static void SetResourcesFolder(const nuxo::VString& posixFolder);

    // Loads the prototypes file as the command table (localized names from group 8 of the manager
    // when it is given). False leaves the table as it was.
    bool LoadCommandPrototypesFromFile(nuxo::VLocalizationManager* localizedNamesManager);
    // The same from a text (lines ended by CR, LF or CR LF).
    bool LoadCommandPrototypes(const nuxo::VString& text, const std::vector<nuxo::VString>* localizedNames);

    // ---- registration (before the jump tables are built)
    void DeclareCommand(int32_t number, CommandFunction function, uint32_t flags);
    void DeclarePrivateCommand(int32_t number, const nuxo::VString& prototype, CommandFunction function,
                               uint32_t flags);
    bool RegisterArrayMemberFunction(ArrayMemberFunction function, const nuxo::VString& name,
                                     const nuxo::VString& prototype);
    bool BuildThemas();
    void BuildJumpTables();

    // ---- commands
    int32_t CountCommands() const { return static_cast<int32_t>(fCommands.size()); }
    // The record of a number (the placeholder for a number without one), or null outside the table.
    const VZqLanguageCommand* GetCommand(int32_t number) const;
    void GetCommandName(int32_t number, nuxo::VString& outName) const;
    // The name as a length-prefixed 8-bit string in a buffer of `size` bytes.
    void GetCommandName(int32_t number, uint8_t* outPascal, int32_t size) const;
    int32_t FindCommandByName(const nuxo::VString& name) const;
    void FindAllCommand(const nuxo::UniChar* pattern, int32_t patternLength, bool restrictToSQL,
                        std::vector<nuxo::VString>& outNames, bool all, bool withParentheses, int32_t kind) const;
    // The syntax form of a command: sixteen zero bytes for an invalid or undefined number.
    const void* GetCommandPrototype(int32_t number, size_t* outSize = nullptr) const;
    void GetCommandPrototypeHelp(int32_t number, nuxo::VString& outText) const;
    bool IsCommandThreadSafe(int32_t number) const;

    // ---- collection member functions
    const VZqMemberFunction* GetArrayMemberFunction(const nuxo::VString& name) const;
    void FindArrayMember(const nuxo::VString& pattern, std::vector<nuxo::VString>& outNames) const;
    int32_t CountArrayMemberFunctions() const { return static_cast<int32_t>(fMemberFunctions.size()); }

    // ---- themes
    int32_t CountThemas() const { return static_cast<int32_t>(fThemas.size()); }
    void GetNthThemaCommands(int32_t n, std::vector<int32_t>& outNumbers) const;
    void GetNthThemaName(int32_t n, nuxo::VString& outName) const;
    void GetThemaNameByID(int32_t id, nuxo::VString& outName) const;

    // ---- jump tables
    void GetJumpTable(bool preemptive, const CommandFunction*& outTable, int32_t& outCount) const;
    static void KitchenSink(runtimezqLink* link);
    static void KitchenSink_unsafe(runtimezqLink* link);
    static void KitchenSink_noHeadLess(runtimezqLink* link);
    static void KitchenSink_noHeadLess_noOK(runtimezqLink* link);

    // ---- keywords, declaration types, decorators
    const nuxo::VString& GetKeyword(calctyp type) const;
    bool FindKeyword(const nuxo::VString& text, calctyp* outType = nullptr) const;
    void FindAllKeywords(const nuxo::UniChar* pattern, int32_t patternLength, std::vector<nuxo::VString>& outKeywords,
                         bool all) const;
    void GetTypeName(int32_t number, nuxo::VString& outName) const;
    bool IsTypedCommand(int16_t number) const;
    int32_t FindType(const nuxo::VString& name, bool* outTypeFlag) const;
    void FindTypes(const nuxo::VString& pattern, std::vector<nuxo::VString>& outNames) const;
    const nuxo::VString& GetDecorator(int index) const { return fDecorators[index & 3]; }
    // The words that open and close an embedded SQL block (names of commands 948 and 949).
    const nuxo::VString& GetBeginSQLName() const { return fBeginSQL; }
    const nuxo::VString& GetEndSQLName() const { return fEndSQL; }

    // Whether the method editor writes a blank after ";" (its preference, read by Init).
    static void SetAddSpaceAfterSemicolon(bool add);

private:
    // Orders names by a collator fixed when the index was made, without diacritics.
    struct NameOrder {
        const nuxo::VIntlMgr* fManager = nullptr;
        bool operator()(const nuxo::VString& a, const nuxo::VString& b) const;
    };
    using NameIndex = std::map<nuxo::VString, int32_t, NameOrder>;
    using KeywordIndex = std::map<nuxo::VString, calctyp, NameOrder>;

    bool _LoadKeywords(nuxo::VLocalizationManager* manager);
    void _SetEnglishKeywords();
    void _FillTypesAndDecorators();
    void _ResetIndexes();
    void _SortThemas();
    // Whether the name matches the pattern with the current collator, without diacritics.
    static bool _Like(const nuxo::VString& text, const nuxo::UniChar* pattern, int32_t patternLength);

    nuxo::VString fDecorators[4];
    std::vector<VZqLanguageCommand*> fCommands;  // one reference each, never null
    std::unique_ptr<CommandFunction[]> fCooperativeTable;
    std::unique_ptr<CommandFunction[]> fPreemptiveTable;
    int32_t fJumpTableSize = 0;
    nuxo::VIntlMgr* fIndexManager = nullptr;  // retained: the order of both indexes
    NameIndex fNames;
    std::vector<nuxo::VString> fThemaNames;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> fThemas;
    std::vector<nuxo::VString> fKeywords;
    KeywordIndex fKeywordIndex;
    int32_t fDialect = 0;
    bool fEnglish = false;
    nuxo::VLocalizationManager* fLocalizer = nullptr;  // retained: the manager given to Init
    std::unordered_map<std::u16string, std::unique_ptr<VZqMemberFunction>> fMemberFunctions;
    nuxo::VString fBeginSQL;
    nuxo::VString fEndSQL;
    std::map<int16_t, std::pair<nuxo::VString, bool>> fTypes;
};

// The three registration passes, in the order Init runs them.
void DeclareCoreRuntimeCommands(VLegacyLanguage* language);
void DeclareCoreRuntimePrivateCommands(VLegacyLanguage* language);
void DeclareCoreRuntimeArrayMemberFunctions(VLegacyLanguage* language);
