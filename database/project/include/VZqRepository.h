// The code repository of an open database: the one object through which units of code are
// created, loaded, saved, deleted, renamed, duplicated and trashed, with the method editor's
// per-user documents, the structure catalogue, the compiled-code record and the class store.
// Status codes: 0 success, -1 failure, -5 the unit's file is missing or it has no identifier.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "LegacyHandles.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VJSONClassStore;
class VJSONValue;
class VRect;
class VTime;
}  // namespace nuxo
class VClassDesc;
class VCodeDescriptor;
class VDatabaseMethodDesc;
class VDBZqTableProxy;
class VFileMethodRepository;
class VFormInfo;
class VFormMethodDesc;
class VMethodList;
class VParameters;
class VProjectMethodDesc;
class VTriggerMethodDesc;
class VZqDatabase;
class VZqTokens;
class VZqUserLock;

constexpr int16_t kRepositoryFailed = -1;
constexpr int16_t kRepositoryMissing = -5;

class VZqRepository : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Design-object locks that a form's deletion needs: (lock kind text, method identifier).
    using LockList = std::vector<std::pair<nuxo::VString, int32_t>>;

    ~VZqRepository() override;

    VFileMethodRepository* GetFileMethodRepository() const { return fMethodFiles; }
    VZqDatabase* GetDatabase() const { return fDatabase; }

    // Trash names: number 0 gives "(name)", n "(name_n)".
    static void GetTrashedName(const nuxo::VString& inName, nuxo::VString& outName, int32_t inNumber);
    // Strips the trash decoration ("(name_n)" or, plain, "name_n"); see the trash rules.
    static void GetUntrashedName(const nuxo::VString& inName, nuxo::VString& outName, bool inParenthesised);

    virtual int16_t LoadMethod(VCodeDescriptor* inUnit, const VZqTokens** ioTokens, VParameters** outParameters) = 0;
    virtual int16_t SaveMethod(VCodeDescriptor* inUnit, const VZqTokens* inTokens) = 0;
    virtual int16_t DeleteMethod(VCodeDescriptor* inUnit) = 0;
    virtual int16_t CreateProjectMethod(const nuxo::VString& inName, VProjectMethodDesc** outDesc) = 0;
    virtual VZqTokens* RetainTokensByID(int32_t inID, VParameters** outParameters, int16_t* outError) = 0;
    virtual int16_t GetLastModifiedDate(int32_t inID, nuxo::VTime& outTime) = 0;
    virtual int16_t CreateClass(const nuxo::VString& inName, VClassDesc** outDesc);
    virtual bool GetClassNameForTrash(const nuxo::VString& inName, nuxo::VString& outName) { (void)inName; (void)outName; return false; }
    virtual bool MoveClass(int32_t, const nuxo::VString&, bool) { return false; }
    virtual void GetTrashedClasses(std::vector<nuxo::VString>&) {}
    virtual bool GetMethodPreferences(int32_t inID, nuxo::VJSONValue& outValue) = 0;
    virtual void SetMethodPreferences(int32_t inID, const nuxo::VJSONValue& inValue) = 0;
    virtual bool GetMethodWindowPosition(int32_t inID, nuxo::VRect& ioRect) = 0;
    virtual void SetMethodWindowPosition(int32_t inID, const nuxo::VRect& inRect) = 0;
    virtual bool GetMethodNameForTrash(const nuxo::VString& inName, nuxo::VString& outName, bool inToTrash) = 0;
    virtual bool GetFormNameForTrash(const VDBZqTableProxy* inTable, const nuxo::VString& inName,
                                     nuxo::VString& outName, bool inToTrash) = 0;
    virtual bool ReloadDatabaseMethodList() { return true; }
    virtual bool IsDatabaseMethodDefined(int16_t inIndex) = 0;
    virtual int32_t GetDatabaseMethodID(int16_t inIndex) = 0;
    virtual int16_t CreateDatabaseMethod(int16_t inIndex, VZqTokens* inTokens, VDatabaseMethodDesc** outDesc) = 0;
    virtual void SaveStructureDefinitionIfNecessary() {}
    virtual int16_t CreateTriggerMethod(VDBZqTableProxy* inTable, VZqTokens* inTokens, VTriggerMethodDesc** outDesc) = 0;
    virtual int32_t GetTriggerMethodID(const VDBZqTableProxy* inTable) = 0;
    virtual bool SynchronizeParamWithTables(Handle ioParam, const std::vector<int16_t>& inAdded,
                                            const std::vector<int16_t>& inRemoved, bool* outChanged) = 0;
    virtual void WriteCompiledInfo(int32_t inCodeStamp, int32_t inTargets) = 0;
    virtual void RemoveCompiledInfo() = 0;
    virtual void InvalidateCompiledCode() = 0;
    virtual bool ContainsValidSourceCode() = 0;
    virtual bool ContainsValidCompiledCode(bool inIgnoreTargetSetting) = 0;
    virtual void GetFormDependencies(const VFormInfo* inForm, LockList& outLocks) = 0;
    virtual int16_t DeleteForm(const VFormInfo* inForm, VZqUserLock* inLock) = 0;
    // The database's method catalogue (the caller owns it), or null.
    virtual VMethodList* CreateProjectMethodList(bool) { return nullptr; }
    // A new store (count 1) or null.
    virtual nuxo::VJSONClassStore* CreateClassStore(bool) { return nullptr; }
    virtual void UpdateClassStore(std::vector<nuxo::VString>&, std::vector<nuxo::VString>&) {}

protected:
    explicit VZqRepository(VZqDatabase* inDatabase);

    VFileMethodRepository* fMethodFiles;  // owned
    VZqDatabase* fDatabase;               // not retained: it owns the repository
};
