// A small open database for the token tests: dot syntax and UTF-8 tokens (each can be turned off),
// three tables ([Employees] with the subtable field Children, [Trash] trashed, and [T] with the
// fields Id and F), the project method "DoIt" (tests may add others), one constant group (Red,
// Green, Blue) and one loaded plug-in numbered 12000 with three commands. Install it as the open
// application database with StOpenFakeDatabase.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LanguageDatabase.h"
#include "vzqtokens.h"

namespace token_test {

class FakeTable : public ILanguageTable {
public:
    FakeTable(int16_t number, const char* name, std::vector<std::string> fields, bool deleted = false)
        : fNumber(number), fName(name), fFields(std::move(fields)), fDeleted(deleted) {}

    int16_t GetTableNo() const override { return fNumber; }
    int32_t CountFields() const override { return int32_t(fFields.size()); }
    bool FieldExists(int16_t field) const override { return field >= 1 && field <= CountFields(); }
    void GetValidFields(std::vector<int16_t>& outFields) const override {
        outFields.clear();
        for (int16_t i = 1; i <= CountFields(); ++i) outFields.push_back(i);
    }
    bool IsDeleted() const override { return fDeleted; }
    bool IsFieldSubTable(int16_t field) const override { return fSubTables.count(field) != 0; }
    ILanguageTable* GetSubTable(int16_t field) override {
        if (field == 0) return this;
        auto found = fSubTables.find(field);
        return found != fSubTables.end() ? found->second.get() : nullptr;
    }
    void GetName(nuxo::VString& outName) const override { outName = nuxo::VString(fName.c_str()); }
    void GetFieldName(int16_t field, nuxo::VString& outName) const override {
        outName.Clear();
        if (FieldExists(field)) outName = nuxo::VString(fFields[size_t(field - 1)].c_str());
    }
    void GetVirtualName(nuxo::VString& outName) const override {
        outName = nuxo::VString(("v" + fName).c_str());
    }
    void GetVirtualFieldName(int16_t field, nuxo::VString& outName) const override {
        outName.Clear();
        if (FieldExists(field)) outName = nuxo::VString(("v" + fFields[size_t(field - 1)]).c_str());
    }

    void DecorateName(nuxo::VString& outText, bool virtualNames) const override {
        if (fMaster == nullptr) {
            BaseDecorateName(outText, virtualNames);
            return;
        }
        fMaster->DecorateName(outText, virtualNames);
        nuxo::VString field;
        if (virtualNames)
            fMaster->GetVirtualFieldName(fMasterField, field);
        else
            fMaster->GetFieldName(fMasterField, field);
        outText.AppendString(field);
        outText.AppendUniChar(u'\'');
    }

    FakeTable* AddSubTable(int16_t field, std::vector<std::string> fields) {
        auto sub = std::make_unique<FakeTable>(fNumber, (fName + "_" + fFields[size_t(field - 1)]).c_str(),
                                               std::move(fields));
        sub->fMaster = this;
        sub->fMasterField = field;
        FakeTable* raw = sub.get();
        fSubTables[field] = std::move(sub);
        return raw;
    }

private:
    int16_t fNumber;
    std::string fName;
    std::vector<std::string> fFields;
    bool fDeleted;
    std::map<int16_t, std::unique_ptr<FakeTable>> fSubTables;
    const FakeTable* fMaster = nullptr;
    int16_t fMasterField = 0;

    void BaseDecorateName(nuxo::VString& outText, bool virtualNames) const {
        ILanguageTable::DecorateName(outText, virtualNames);
    }
};

// One group of constants: token strings in binary form (5, 2, group, index).
class FakeConstants : public ILanguageConstants {
public:
    static constexpr int16_t kGroup = 7;
    std::vector<std::string> fNames{"Red", "Green", "Blue"};

    void GetName(const champoper* token, nuxo::VString& outName) const override {
        outName.Clear();
        const uint8_t* p = token->payload;  // byte 2 of the token
        if (p[0] != 5 || p[1] != 2 || ReadTokenInt16(p + 2) != kGroup) return;
        int16_t index = ReadTokenInt16(p + 4);
        if (index >= 1 && index <= int16_t(fNames.size())) outName = nuxo::VString(fNames[size_t(index - 1)].c_str());
    }
    bool BuildTokenFromName(const nuxo::VString& name, champoper* outRecord) const override {
        for (size_t i = 0; i < fNames.size(); ++i) {
            if (!name.EqualToString(nuxo::VString(fNames[i].c_str()))) continue;
            outRecord->type = xconstant;
            outRecord->flag = 0;
            uint8_t* p = outRecord->payload;
            p[0] = 5;
            p[1] = 2;
            WriteTokenInt16(p + 2, kGroup);
            WriteTokenInt16(p + 4, int32_t(i + 1));
            return true;
        }
        return false;
    }
    void FindBeginsWith(const nuxo::VString& prefix, std::vector<nuxo::VString>& outNames, bool all) const override {
        for (const std::string& n : fNames) {
            nuxo::VString name(n.c_str());
            if (!name.BeginsWith(prefix)) continue;
            outNames.push_back(name);
            if (!all && outNames.size() >= 3) return;
        }
    }
};

// Plug-in 12000 with the commands "PL Alpha" (index 1), "PL Beta" (2) and "PL Gamma" (3); its first
// command number is 0, so the process-wide numbers are 1 to 3.
class FakePlugins : public ILanguagePlugins {
public:
    static constexpr int32_t kPluginNumber = 12000;
    std::vector<std::string> fCommands{"PL Alpha", "PL Beta", "PL Gamma"};

    int32_t CountPlugins() const override { return 1; }
    int32_t GetNthPluginNumber(int32_t index) const override { return index == 1 ? kPluginNumber : 0; }
    int32_t GetNthPluginFirstCommand(int32_t) const override { return 0; }
    int32_t GetPluginCommandCount() const override { return int32_t(fCommands.size()); }
    int32_t GetPluginCommandPluginIndex(int32_t command) const override { return _Valid(command) ? 1 : 0; }
    int32_t GetPluginCommandSubIndex(int32_t command) const override { return _Valid(command) ? command : 0; }
    void GetPluginCommandName(int32_t command, nuxo::VString& outName) const override {
        outName.Clear();
        if (_Valid(command)) outName = nuxo::VString(fCommands[size_t(command - 1)].c_str());
    }
    int32_t GetPluginCommandParamCount(int32_t command) const override { return _Valid(command) ? 2 : 0; }
    int32_t FindPluginCommandByName(const nuxo::VString& name) const override {
        for (size_t i = 0; i < fCommands.size(); ++i)
            if (name.EqualToString(nuxo::VString(fCommands[i].c_str()))) return int32_t(i + 1);
        return 0;
    }

private:
    bool _Valid(int32_t command) const { return command >= 1 && command <= GetPluginCommandCount(); }
};

class FakeMethod : public ILanguageMethod {
public:
    explicit FakeMethod(const char* name) : fName(name) {}
    void GetName(nuxo::VString& outName) const override { outName = nuxo::VString(fName.c_str()); }
    bool IsVisible(bool) const override { return true; }
    bool IsZqActionAllowed() const override { return true; }

private:
    std::string fName;
};

class FakeLanguageDatabase : public ILanguageDatabase {
public:
    FakeLanguageDatabase() {
        fTables.push_back(std::make_unique<FakeTable>(1, "Employees", std::vector<std::string>{"Name", "Salary", "Children"}));
        fTables[0]->AddSubTable(3, {"First name", "Age"});
        fTables.push_back(std::make_unique<FakeTable>(2, "Trash", std::vector<std::string>{"Junk"}, true));
        fTables.push_back(std::make_unique<FakeTable>(3, "T", std::vector<std::string>{"Id", "F"}));
    }

    bool WithDotSyntax() const override { return fDotSyntax; }
    bool WithUnicodeTokens() const override { return fUnicodeTokens; }
    int16_t GetLastTableNo() const override { return int16_t(fTables.size()); }
    ILanguageTable* GetCritHandle(int16_t table) const override {
        return table >= 1 && table <= GetLastTableNo() ? fTables[size_t(table - 1)].get() : nullptr;
    }
    int16_t FindTableNoByEngineName(const nuxo::VString& name) const override {
        for (const auto& table : fTables) {
            nuxo::VString tableName;
            table->GetName(tableName);
            if (tableName.EqualToStringRaw(name)) return table->GetTableNo();
        }
        return 0;
    }
    ILanguageConstants* GetConstantsManager() const override {
        return fConstantsOverride != nullptr ? fConstantsOverride : &fConstants;
    }
    ILanguagePlugins* GetPluginList() const override { return fWithPlugins ? &fPlugins : nullptr; }
    ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString& name) const override {
        for (const std::string& method : fMethods)
            if (name.EqualToString(nuxo::VString(method.c_str()))) return new FakeMethod(method.c_str());
        return nullptr;
    }
    void GetMethodNames(std::vector<nuxo::VString>& outNames) const override {
        for (const std::string& method : fMethods) outNames.push_back(nuxo::VString(method.c_str()));
    }

    FakeTable* GetTable(int16_t number) { return fTables[size_t(number - 1)].get(); }

    bool fDotSyntax = true;
    bool fUnicodeTokens = true;
    bool fWithPlugins = true;
    std::vector<std::string> fMethods{"DoIt"};
    // Real constants in place of the fake ones, when set (not owned).
    ILanguageConstants* fConstantsOverride = nullptr;

private:
    std::vector<std::unique_ptr<FakeTable>> fTables;
    mutable FakeConstants fConstants;
    mutable FakePlugins fPlugins;
};

// Opens the fake as the application database for a scope.
class StOpenFakeDatabase {
public:
    explicit StOpenFakeDatabase(ILanguageDatabase* database) : fPrevious(gLanguageDatabase) {
        gLanguageDatabase = database;
    }
    ~StOpenFakeDatabase() { gLanguageDatabase = fPrevious; }
    StOpenFakeDatabase(const StOpenFakeDatabase&) = delete;
    StOpenFakeDatabase& operator=(const StOpenFakeDatabase&) = delete;

private:
    ILanguageDatabase* fPrevious;
};

}  // namespace token_test
