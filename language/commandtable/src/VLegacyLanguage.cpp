// Start-up of the language dictionary and the lookups everything else reads. Init runs its steps
// in a fixed order: registrations need the table the prototypes file made, the theme lists need
// every name registered, and the jump tables need every function and flag; nothing registered
// after BuildJumpTables ever runs.
#include "VLegacyLanguage.h"

#include <algorithm>
#include <new>
#include <string>

#include "CommandArguments.h"
#include "LanguageErrors.h"
#include "VListSyntaxAnalyser.h"
#include "VDBLanguageContext.h"
#include "VZqApplication.h"
#include "VZqMemberFunction.h"
#include "calcblock.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VProcess.h"

namespace {

constexpr int32_t kPrototypesGroup = 8;
constexpr int32_t kThemesGroup = 4;
constexpr int32_t kKeywordsGroup = 34;
constexpr int32_t kLocalizedKeywords = 16;
constexpr int32_t kBeginSQLCommand = 948;
constexpr int32_t kEndSQLCommand = 949;

// Token types of the keyword list, entry by entry.
constexpr calctyp kKeywordTypes[] = {16, 17, 18, 14, 15, 19, 20, 21, 29, 30, 31, 32, 46, 47, 49, 50, 52, 53, 54, 55, 59};
constexpr const char* kEnglishKeywords[] = {"If",       "Else",          "End if",  "While",    "End while",
                                            "Case of",  ":",             "End case", "For",     "End for",
                                            "Repeat",   "Until",         "For each", "End for each", "Use",
                                            "End Use",  "Function",      "Class extends", "Class constructor",
                                            "var ",     "#DECLARE"};
// The keywords completion offers: those that open a construct, and the declarations.
constexpr int kOfferedKeywords[] = {0, 3, 5, 6, 8, 10, 12, 14, 19, 20};

struct TypeRow {
    int16_t number;
    const char* name;
    bool flag;
};
constexpr TypeRow kTypes[] = {{283, "Integer", false}, {284, "Text", false},     {285, "Real", false},
                              {286, "Picture", false}, {301, "Pointer", false},  {305, "Boolean", false},
                              {306, "Time", false},    {307, "Date", false},     {604, "Blob", false},
                              {1216, "Object", false}, {1488, "Collection", false}, {1683, "Variant", false},
                              {1709, "Zq", true},      {1710, "cs", true}};

const char* const kNoThemeName = "!! COMMANDS WITH NO THEME !!";

nuxo::VString& ResourcesFolderOverride() {
    static nuxo::VString sFolder;
    return sFolder;
}

bool& AddSpaceAfterSemicolon() {
    static bool sAdd = false;
    return sAdd;
}

// The application's own localization manager, which the theme names and help prototypes come
// from; the dictionary is given it at Init until the application object holds one.
nuxo::VLocalizationManager* ApplicationManager(nuxo::VLocalizationManager* given) { return given; }

bool LocalizeGroup(nuxo::VLocalizationManager* manager, int32_t group, std::vector<nuxo::VString>& outTexts) {
    outTexts.clear();
    return manager != nullptr && manager->LocalizeGroupOfStringsWithAStrSharpID(group, outTexts);
}

std::u16string Units(const nuxo::VString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.GetCPointer()), static_cast<size_t>(text.GetLength()));
}

const nuxo::VString& EmptyString() {
    static const nuxo::VString sEmpty;
    return sEmpty;
}

// Sixteen zero bytes: the syntax form of a command without a prototype.
const uint8_t kEmptyPrototype[16] = {};

}  // namespace

VLegacyLanguage VLegacyLanguage::sInstance;

const nuxo::VString VLegacyLanguage::stseparateur(";"), VLegacyLanguage::stfileleft("["),
    VLegacyLanguage::stfileright("]"), VLegacyLanguage::stdate("!"), VLegacyLanguage::stguill("\""),
    VLegacyLanguage::stsousfile("'"), VLegacyLanguage::stleftpar("("), VLegacyLanguage::strightpar(")"),
    VLegacyLanguage::starrayleft("{"), VLegacyLanguage::starrayright("}"), VLegacyLanguage::stcomment("//"),
    VLegacyLanguage::stlocalvar("$"), VLegacyLanguage::sterror(u"\u2022"), VLegacyLanguage::starray(u"\u00A7"),
    VLegacyLanguage::stassigne(":="), VLegacyLanguage::stplus("+"), VLegacyLanguage::stmoins("-"),
    VLegacyLanguage::stmultiplie("*"), VLegacyLanguage::stdivise("/"), VLegacyLanguage::stpower("^"),
    VLegacyLanguage::stinf("<"), VLegacyLanguage::stsup(">"), VLegacyLanguage::stegal("="),
    VLegacyLanguage::stfourche(u"\u00B1"), VLegacyLanguage::stdif("#"), VLegacyLanguage::stet("&"),
    VLegacyLanguage::stou("|"), VLegacyLanguage::stinfegal("<="), VLegacyLanguage::stsupegal(">="),
    VLegacyLanguage::sthomothoriz("*+"), VLegacyLanguage::sthomotverti("*|"), VLegacyLanguage::stpointeur("->"),
    VLegacyLanguage::ststringleft("[["), VLegacyLanguage::ststringright("]]"), VLegacyLanguage::stdivent("\\"),
    VLegacyLanguage::stmodulo("%"), VLegacyLanguage::sttime("?"), VLegacyLanguage::sttokenext(u"\u2018"),
    VLegacyLanguage::stglobglob("<>"), VLegacyLanguage::stxor("^|"), VLegacyLanguage::stnot("~"),
    VLegacyLanguage::stshiftright(">>"), VLegacyLanguage::stshiftleft("<<"), VLegacyLanguage::stbitset("?+"),
    VLegacyLanguage::stbitclear("?-"), VLegacyLanguage::stbittest("??"), VLegacyLanguage::stbegincomment("/*"),
    VLegacyLanguage::stendcomment("*/"), VLegacyLanguage::stClassFunction("Function"),
    VLegacyLanguage::stClassConstructor("Class constructor"), VLegacyLanguage::stClassExtends("Class extends"),
    VLegacyLanguage::stDeclarationVar("var"), VLegacyLanguage::stComma(","), VLegacyLanguage::stFunctionLocal("local"),
    VLegacyLanguage::stFunctionExposed("exposed"), VLegacyLanguage::stMethodDeclaration("#DECLARE");

bool VLegacyLanguage::NameOrder::operator()(const nuxo::VString& a, const nuxo::VString& b) const {
    if (fManager == nullptr) return a.CompareToStringRaw(b) == nuxo::CR_SMALLER;
    return fManager->CompareString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), false) ==
           nuxo::CR_SMALLER;
}

VLegacyLanguage::VLegacyLanguage() { fMemberFunctions.max_load_factor(1.0f); }

VLegacyLanguage::~VLegacyLanguage() {
    fCooperativeTable.reset();
    fPreemptiveTable.reset();
    for (VZqLanguageCommand* command : fCommands) command->Release();
    fCommands.clear();
    fNames.clear();
    fKeywordIndex.clear();
    if (fIndexManager != nullptr) fIndexManager->Release();
    if (fLocalizer != nullptr) fLocalizer->Release();
}

void VLegacyLanguage::SetResourcesFolder(const nuxo::VString& posixFolder) { ResourcesFolderOverride() = posixFolder; }

void VLegacyLanguage::SetAddSpaceAfterSemicolon(bool add) { AddSpaceAfterSemicolon() = add; }

void VLegacyLanguage::_ResetIndexes() {
    nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    if (manager != nullptr) manager->Retain();
    NameIndex names(NameOrder{manager});
    fNames.swap(names);
    KeywordIndex keywords(NameOrder{manager});
    for (const auto& entry : fKeywordIndex) keywords.insert(entry);
    fKeywordIndex.swap(keywords);
    if (fIndexManager != nullptr) fIndexManager->Release();
    fIndexManager = manager;
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool VLegacyLanguage::Init(nuxo::VLocalizationManager* manager, bool english) {
    fDialect = manager != nullptr ? static_cast<int32_t>(manager->GetLocalizationLanguage()) : 0;
    fEnglish = english;
    if (manager != nullptr) manager->Retain();
    if (fLocalizer != nullptr) fLocalizer->Release();
    fLocalizer = manager;
    bool ok = LocalizeGroup(ApplicationManager(manager), kThemesGroup, fThemaNames);
    if (ok) ok = LoadCommandPrototypesFromFile(english ? nullptr : manager);
    if (ok) {
        fMemberFunctions.clear();
        DeclareCoreRuntimeCommands(this);
        DeclareCoreRuntimePrivateCommands(this);
        DeclareCoreRuntimeArrayMemberFunctions(this);
        ok = BuildThemas();
    }
    if (ok) {
        BuildJumpTables();
        ok = _LoadKeywords(manager);
    }
    _FillTypesAndDecorators();
    fBeginSQL.Clear();
    fEndSQL.Clear();
    if (CountCommands() >= kBeginSQLCommand) fBeginSQL = fCommands[kBeginSQLCommand - 1]->GetName();
    if (CountCommands() >= kEndSQLCommand) fEndSQL = fCommands[kEndSQLCommand - 1]->GetName();
    return ok;
}

VLegacyLanguage* VLegacyLanguage::CreateEnglishUS(nuxo::VLocalizationManager* manager) {
    VLegacyLanguage* language = new VLegacyLanguage();
    if (!language->Init(manager, true)) {
        delete language;
        return nullptr;
    }
    language->_SetEnglishKeywords();
    return language;
}

int32_t VLegacyLanguage::GetLanguageDialect() const { return !fEnglish && fDialect == 1036 ? 1036 : 1033; }

bool VLegacyLanguage::LoadCommandPrototypesFromFile(nuxo::VLocalizationManager* localizedNamesManager) {
    std::vector<nuxo::VString> localizedNames;
    if (localizedNamesManager != nullptr) LocalizeGroup(localizedNamesManager, kPrototypesGroup, localizedNames);

    nuxo::VFolder* folder = nullptr;
    if (!ResourcesFolderOverride().IsEmpty()) {
        folder = new nuxo::VFolder(nuxo::VFilePath(ResourcesFolderOverride(), nuxo::FPS_POSIX));
    } else if (nuxo::VProcess::Get() != nullptr) {
        folder = nuxo::VProcess::Get()->RetainFolder(nuxo::MakeOsType("RSRC"));
    }
    if (folder == nullptr) return false;
    nuxo::VFile file(*folder, nuxo::VString("gram.zqsyntax"));
    folder->Release();
    if (!file.Exists()) return false;
    nuxo::VString text;
    if (file.GetContentAsString(text, nuxo::VTC_UTF_8) != nuxo::VE_OK) return false;
    return LoadCommandPrototypes(text, localizedNamesManager != nullptr ? &localizedNames : nullptr);
}

bool VLegacyLanguage::LoadCommandPrototypes(const nuxo::VString& text,
                                            const std::vector<nuxo::VString>* localizedNames) {
    nuxo::VString lines(text);
    lines.ConvertCarriageReturns(nuxo::eCRM_CR);
    std::vector<nuxo::VString> pieces;
    lines.GetSubStrings(u'\r', pieces, true, false);
    if (pieces.empty()) pieces.emplace_back();
    std::vector<VZqLanguageCommand*> table;
    table.reserve(pieces.size());
    int32_t number = 0;
    for (nuxo::VString& line : pieces) {
        line.RemoveWhiteSpaces();
        table.push_back(VZqLanguageCommand::Create(++number, line, 0, nullptr, localizedNames));
    }
    fCommands.swap(table);
    for (VZqLanguageCommand* command : table) command->Release();
    // Tables built for the old records would call what they no longer hold.
    fCooperativeTable.reset();
    fPreemptiveTable.reset();
    fJumpTableSize = 0;
    _ResetIndexes();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Registration

void VLegacyLanguage::DeclareCommand(int32_t number, CommandFunction function, uint32_t flags) {
    // Numbers outside the file are ignored: the table never grows here.
    if (number < 1 || number > CountCommands()) return;
    VZqLanguageCommand* command = fCommands[number - 1];
    if ((command->GetFlags() & kCommandFlag_Undefined) != 0) return;
    command->SetFunction(function);
    command->AddFlags(flags);
}

void VLegacyLanguage::DeclarePrivateCommand(int32_t number, const nuxo::VString& prototype, CommandFunction function,
                                            uint32_t flags) {
    if (number < 1 || number > 32767) return;
    while (CountCommands() < number) {
        VZqLanguageCommand::sUndefined.Retain();
        fCommands.push_back(&VZqLanguageCommand::sUndefined);
    }
    VZqLanguageCommand* command =
        VZqLanguageCommand::Create(number, prototype, flags | kCommandFlag_Private, function, nullptr);
    if (fCommands[number - 1] != command) {
        command->Retain();
        fCommands[number - 1]->Release();
        fCommands[number - 1] = command;
    }
    if (!command->GetName().IsEmpty()) fNames.insert_or_assign(command->GetName(), number);
    command->Release();
}

bool VLegacyLanguage::RegisterArrayMemberFunction(ArrayMemberFunction function, const nuxo::VString& name,
                                                  const nuxo::VString& prototype) {
    std::u16string key = Units(name);
    if (fMemberFunctions.find(key) != fMemberFunctions.end()) return false;
    fMemberFunctions.emplace(std::move(key), std::make_unique<VZqMemberFunction>(function, name, prototype));
    return true;
}

bool VLegacyLanguage::BuildThemas() {
    try {
        fThemas.clear();
        for (size_t i = 0; i < fThemaNames.size(); ++i)
            fThemas.emplace_back(static_cast<int32_t>(i + 1), std::vector<int32_t>());
        std::vector<int32_t> withoutTheme;
        for (VZqLanguageCommand* command : fCommands) {
            if (command->GetName().IsEmpty() || command->GetNumber() == 0) continue;
            // A later number takes over a name already entered.
            fNames.insert_or_assign(command->GetName(), command->GetNumber());
            if (command->IsHidden()) continue;
            int64_t theme = command->GetTheme();
            if (theme >= 1 && theme <= static_cast<int64_t>(fThemas.size()))
                fThemas[static_cast<size_t>(theme - 1)].second.push_back(command->GetNumber());
            else
                withoutTheme.push_back(command->GetNumber());
        }
        fThemaNames.emplace_back(kNoThemeName);
        fThemas.insert(fThemas.begin(), {static_cast<int32_t>(fThemaNames.size()), std::move(withoutTheme)});
        _SortThemas();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VLegacyLanguage::_SortThemas() {
    // Names come from the main dictionary whichever is sorted: the English one is made after it.
    auto nameOf = [](int32_t number) -> const nuxo::VString& {
        const VZqLanguageCommand* command = sInstance.GetCommand(number);
        return command != nullptr ? command->GetName() : EmptyString();
    };
    auto byName = [&](int32_t a, int32_t b) {
        return nameOf(a).CompareToString(nameOf(b), true) == nuxo::CR_SMALLER;
    };
    for (auto& thema : fThemas) std::stable_sort(thema.second.begin(), thema.second.end(), byName);
    fThemas.erase(std::remove_if(fThemas.begin(), fThemas.end(), [](const auto& t) { return t.second.empty(); }),
                  fThemas.end());
    std::stable_sort(fThemas.begin(), fThemas.end(), [this](const auto& a, const auto& b) {
        return fThemaNames[a.first - 1].CompareToString(fThemaNames[b.first - 1], true) == nuxo::CR_SMALLER;
    });
}

void VLegacyLanguage::BuildJumpTables() {
    const bool headless = VZqApplication::IsHeadLess();
    const int32_t count = CountCommands();
    auto cooperative = std::make_unique<CommandFunction[]>(static_cast<size_t>(count));
    auto preemptive = std::make_unique<CommandFunction[]>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const VZqLanguageCommand* command = fCommands[i];
        CommandFunction function = command->GetFunction();
        uint32_t flags = command->GetFlags();
        if (function == nullptr) {
            cooperative[i] = preemptive[i] = &KitchenSink;
            continue;
        }
        if (!headless)
            cooperative[i] = function;
        else if ((flags & kCommandFlag_NoOK) != 0)
            cooperative[i] = &KitchenSink_noHeadLess_noOK;
        else if ((flags & kCommandFlag_NoHeadLess) != 0)
            cooperative[i] = &KitchenSink_noHeadLess;
        else
            cooperative[i] = function;

        if ((flags & kCommandFlag_ThreadSafe) == 0)
            preemptive[i] = &KitchenSink_unsafe;
        else if (headless && (flags & kCommandFlag_NoHeadLess) != 0)
            preemptive[i] = &KitchenSink_noHeadLess;
        else
            preemptive[i] = function;
    }
    fCooperativeTable = std::move(cooperative);
    fPreemptiveTable = std::move(preemptive);
    fJumpTableSize = count;
}

// ---------------------------------------------------------------------------------------------
// Commands

const VZqLanguageCommand* VLegacyLanguage::GetCommand(int32_t number) const {
    return number >= 1 && number <= CountCommands() ? fCommands[number - 1] : nullptr;
}

void VLegacyLanguage::GetCommandName(int32_t number, nuxo::VString& outName) const {
    const VZqLanguageCommand* command = GetCommand(number);
    if (command != nullptr)
        outName = command->GetName();
    else
        outName.Clear();
}

void VLegacyLanguage::GetCommandName(int32_t number, uint8_t* outPascal, int32_t size) const {
    if (outPascal == nullptr || size <= 0) return;
    outPascal[0] = 0;
    nuxo::VString name;
    GetCommandName(number, name);
    if (!name.IsEmpty()) name.ToBlock(outPascal, static_cast<nuxo::VSize>(size), nuxo::VTC_MAC_ROMAN, false, true);
}

bool VLegacyLanguage::_Like(const nuxo::VString& text, const nuxo::UniChar* pattern, int32_t patternLength) {
    const nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    if (manager == nullptr)
        return text.GetLength() == patternLength &&
               std::equal(pattern, pattern + patternLength, text.GetCPointer());
    return manager->EqualString_Like(text.GetCPointer(), text.GetLength(), pattern, patternLength, false);
}

int32_t VLegacyLanguage::FindCommandByName(const nuxo::VString& name) const {
    const nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    nuxo::UniChar wildcard = manager != nullptr ? manager->GetWildChar() : 0;
    const nuxo::UniChar* units = name.GetCPointer();
    if (wildcard != 0 && std::find(units, units + name.GetLength(), wildcard) != units + name.GetLength()) {
        for (const auto& entry : fNames)
            if (_Like(entry.first, units, name.GetLength())) return entry.second;
        return 0;
    }
    auto found = fNames.find(name);
    return found != fNames.end() ? found->second : 0;
}

void VLegacyLanguage::FindAllCommand(const nuxo::UniChar* pattern, int32_t patternLength, bool restrictToSQL,
                                     std::vector<nuxo::VString>& outNames, bool all, bool withParentheses,
                                     int32_t kind) const {
    for (const VZqLanguageCommand* command : fCommands) {
        if (restrictToSQL && command->GetNumber() != kEndSQLCommand) continue;
        uint32_t flags = command->GetFlags();
        const nuxo::VString& name = command->GetName();
        if ((flags & kCommandFlag_Private) != 0 || name.IsEmpty() || name.GetUniChar(1) == u'_') continue;
        bool threadSafe = (flags & kCommandFlag_ThreadSafe) != 0;
        if ((kind == 1 && !threadSafe) || (kind == 2 && threadSafe)) continue;
        if (!_Like(name, pattern, patternLength)) continue;
        bool takesArguments = false;
        if (withParentheses) {
            const nuxo::VMemoryBuffer<>& syntax = command->GetSyntax();
            const void* form = syntax.GetDataPtr();
            size_t size = syntax.GetDataSize();
            if ((flags & kCommandFlag_Undefined) != 0) {
                form = kEmptyPrototype;
                size = sizeof kEmptyPrototype;
            }
            if (form == nullptr) {
                takesArguments = true;
            } else {
                int32_t count = CountSyntaxFormEntries(form, size);
                SyntaxFormEntry first;
                if (count >= 1 && GetSyntaxFormEntry(form, size, 1, first)) {
                    if (count == 1)
                        takesArguments = first.type != 0 && first.optional == 0;
                    else
                        takesArguments = first.type != 0 || first.alternative != 1;
                }
            }
        }
        if (takesArguments) {
            nuxo::VString withParens(name);
            withParens.AppendCString("()");
            outNames.push_back(withParens);
        } else {
            outNames.push_back(name);
        }
        if (!all && outNames.size() > 2) return;
    }
}

const void* VLegacyLanguage::GetCommandPrototype(int32_t number, size_t* outSize) const {
    const VZqLanguageCommand* command = GetCommand(number);
    if (command == nullptr || (command->GetFlags() & kCommandFlag_Undefined) != 0 ||
        command->GetSyntax().GetDataPtr() == nullptr) {
        if (outSize != nullptr) *outSize = sizeof kEmptyPrototype;
        return kEmptyPrototype;
    }
    if (outSize != nullptr) *outSize = command->GetSyntax().GetDataSize();
    return command->GetSyntax().GetDataPtr();
}

void VLegacyLanguage::GetCommandPrototypeHelp(int32_t number, nuxo::VString& outText) const {
    outText.Clear();
    nuxo::VString key("cmd");
    key.AppendLong(number);
    nuxo::VLocalizationManager* manager = ApplicationManager(fLocalizer);
    if (manager == nullptr || !manager->LocalizeStringWithKey(key, outText)) return;
    if (!fEnglish) return;
    int32_t end = 0;
    for (int32_t i = 1; i <= outText.GetLength(); ++i) {
        nuxo::UniChar c = outText.GetUniChar(i);
        if (c == u'(' || c == u'{') {
            end = i;
            break;
        }
    }
    if (end == 0) {
        int32_t arrow = outText.Find(nuxo::VString(" -> "), 1, true);
        end = arrow > 0 ? arrow : outText.GetLength() + 1;
    }
    nuxo::VString name;
    GetCommandName(number, name);
    outText.Remove(1, end - 1);
    outText.Insert(name, 1);
}

bool VLegacyLanguage::IsCommandThreadSafe(int32_t number) const {
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr && (command->GetFlags() & kCommandFlag_ThreadSafe) != 0;
}

// ---------------------------------------------------------------------------------------------
// Collection member functions

const VZqMemberFunction* VLegacyLanguage::GetArrayMemberFunction(const nuxo::VString& name) const {
    auto found = fMemberFunctions.find(Units(name));
    return found != fMemberFunctions.end() ? found->second.get() : nullptr;
}

void VLegacyLanguage::FindArrayMember(const nuxo::VString& pattern, std::vector<nuxo::VString>& outNames) const {
    for (const auto& entry : fMemberFunctions)
        if (_Like(entry.second->GetName(), pattern.GetCPointer(), pattern.GetLength()))
            outNames.push_back(entry.second->GetName());
}

// ---------------------------------------------------------------------------------------------
// Themes

void VLegacyLanguage::GetNthThemaCommands(int32_t n, std::vector<int32_t>& outNumbers) const {
    outNumbers.clear();
    if (n >= 1 && n <= CountThemas()) outNumbers = fThemas[n - 1].second;
}

void VLegacyLanguage::GetNthThemaName(int32_t n, nuxo::VString& outName) const {
    if (n >= 1 && n <= CountThemas())
        GetThemaNameByID(fThemas[n - 1].first, outName);
    else
        outName.Clear();
}

void VLegacyLanguage::GetThemaNameByID(int32_t id, nuxo::VString& outName) const {
    if (id >= 1 && id <= static_cast<int32_t>(fThemaNames.size()))
        outName = fThemaNames[id - 1];
    else
        outName.Clear();
}

// ---------------------------------------------------------------------------------------------
// Jump tables and their substitutes

void VLegacyLanguage::GetJumpTable(bool preemptive, const CommandFunction*& outTable, int32_t& outCount) const {
    outTable = preemptive ? fPreemptiveTable.get() : fCooperativeTable.get();
    outCount = outTable != nullptr ? fJumpTableSize : 0;
}

void VLegacyLanguage::KitchenSink(runtimezqLink* link) { SyntaxError(link->block, 33, 0); }

void VLegacyLanguage::KitchenSink_unsafe(runtimezqLink* link) { SyntaxError(link->block, -10530, 0); }

void VLegacyLanguage::KitchenSink_noHeadLess_noOK(runtimezqLink* link) {
    nuxo::VString text;
    sInstance.GetCommandName(link->commandNo, text);
    switch (link->commandNo) {
        case 41:
        case 88:
        case 162:
        case 163: {
            nuxo::VString argument;
            GetStringParam(link, 1, argument);
            nuxo::VString name(text);
            text.FromCString("[Call of Forbidden Method] ");
            text.AppendString(name).AppendCString(": ").AppendString(argument);
            break;
        }
        default:
            break;
    }
    VZqApplication::LogInterceptedDialog(link->block != nullptr ? link->block->context : nullptr, text, true);
}

void VLegacyLanguage::KitchenSink_noHeadLess(runtimezqLink* link) {
    KitchenSink_noHeadLess_noOK(link);
    SetOKVariable(link, false);
}

// ---------------------------------------------------------------------------------------------
// Keywords, types, decorators

bool VLegacyLanguage::_LoadKeywords(nuxo::VLocalizationManager* manager) {
    fKeywords.resize(kLocalizedKeywords);
    bool all = manager != nullptr;
    for (int32_t i = 1; all && i <= kLocalizedKeywords; ++i) {
        nuxo::VString text;
        if (!manager->LocalizeStringWithSTRSharpCodes(nuxo::STRSharpCodes(kKeywordsGroup, static_cast<uint32_t>(i)),
                                                      text)) {
            all = false;
            break;
        }
        fKeywords[static_cast<size_t>(i - 1)] = text;
    }
    fKeywords.push_back(stClassFunction);
    fKeywords.push_back(stClassExtends);
    fKeywords.push_back(stClassConstructor);
    nuxo::VString declaration(stDeclarationVar);
    declaration.AppendCString(" ");
    fKeywords.push_back(declaration);
    fKeywords.push_back(stMethodDeclaration);
    if (all)
        for (size_t i = 0; i < fKeywords.size(); ++i) fKeywordIndex.insert_or_assign(fKeywords[i], kKeywordTypes[i]);
    return all;
}

void VLegacyLanguage::_SetEnglishKeywords() {
    fKeywords.clear();
    fKeywordIndex.clear();
    for (size_t i = 0; i < std::size(kEnglishKeywords); ++i) {
        fKeywords.emplace_back(kEnglishKeywords[i]);
        fKeywordIndex.insert_or_assign(fKeywords.back(), kKeywordTypes[i]);
    }
}

void VLegacyLanguage::_FillTypesAndDecorators() {
    for (const TypeRow& type : kTypes) fTypes.insert_or_assign(type.number, std::make_pair(nuxo::VString(type.name), type.flag));
    fDecorators[0].Clear();
    fDecorators[2].Clear();
    fDecorators[1] = AddSpaceAfterSemicolon() ? nuxo::VString(" ") : nuxo::VString();
    fDecorators[3] = fDecorators[1];
}

const nuxo::VString& VLegacyLanguage::GetKeyword(calctyp type) const {
    int index = -1;
    switch (type) {
        case 16: index = 0; break;
        case 17: index = 1; break;
        case 18: index = 2; break;
        case 14: index = 3; break;
        case 15: index = 4; break;
        case 19: index = 5; break;
        case 20: index = 6; break;
        case 21: index = 7; break;
        case 29: index = 8; break;
        case 30: index = 9; break;
        case 31: index = 10; break;
        case 32: index = 11; break;
        case 46: index = 12; break;
        case 47: index = 13; break;
        case 49: index = 14; break;
        case 50: index = 15; break;
        case 52: index = 16; break;
        case 53: index = 17; break;
        case 54: index = 18; break;
        case 55: index = 19; break;
        case 59: index = 20; break;
        case 23: return stendcomment;
        default: return EmptyString();
    }
    return index < static_cast<int>(fKeywords.size()) ? fKeywords[static_cast<size_t>(index)] : EmptyString();
}

bool VLegacyLanguage::FindKeyword(const nuxo::VString& text, calctyp* outType) const {
    auto found = fKeywordIndex.find(text);
    if (found == fKeywordIndex.end()) return false;
    if (outType != nullptr) *outType = found->second;
    return true;
}

void VLegacyLanguage::FindAllKeywords(const nuxo::UniChar* pattern, int32_t patternLength,
                                      std::vector<nuxo::VString>& outKeywords, bool all) const {
    for (int index : kOfferedKeywords) {
        if (index >= static_cast<int>(fKeywords.size())) continue;
        if (!_Like(fKeywords[static_cast<size_t>(index)], pattern, patternLength)) continue;
        outKeywords.push_back(fKeywords[static_cast<size_t>(index)]);
        if (!all && outKeywords.size() > 2) return;
    }
}

void VLegacyLanguage::GetTypeName(int32_t number, nuxo::VString& outName) const {
    if (number < INT16_MIN || number > INT16_MAX) return;
    auto found = fTypes.find(static_cast<int16_t>(number));
    if (found != fTypes.end()) outName = found->second.first;
}

bool VLegacyLanguage::IsTypedCommand(int16_t number) const { return fTypes.find(number) != fTypes.end(); }

int32_t VLegacyLanguage::FindType(const nuxo::VString& name, bool* outTypeFlag) const {
    for (const auto& entry : fTypes) {
        if (_Like(entry.second.first, name.GetCPointer(), name.GetLength())) {
            if (outTypeFlag != nullptr) *outTypeFlag = entry.second.second;
            return entry.first;
        }
    }
    return 0;
}

void VLegacyLanguage::FindTypes(const nuxo::VString& pattern, std::vector<nuxo::VString>& outNames) const {
    for (const auto& entry : fTypes)
        if (_Like(entry.second.first, pattern.GetCPointer(), pattern.GetLength())) outNames.push_back(entry.second.first);
}
