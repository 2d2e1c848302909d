// The method catalogue of a project: built from the method files of the methods folder and of the
// trashed methods folder, with each method's attributes (the first line of its file), and an
// attributes cache ("methodAttributes.json") so that an interpreted opening reads only the files
// that changed and a compiled one reads none. Folders are read sorted by name, so the numbers the
// method files get are the same every run. A reader-writer lock guards entries and indexes:
// processes read while the designer changes the list (changes are serialised by the design lock).
#pragma once

#include <map>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "VMethodList.h"
#include "nuxo/VJSONObject.h"

namespace nuxo {
class IFile;
class IFolder;
}  // namespace nuxo

class VMethodList_json : public VMethodList {
public:
    // Makes the list and loads it (count: the caller owns it).
    static VMethodList_json* Create(VZqDatabase* inDatabase, bool inCompiledMode);

    VMethodInfo* RetainMethodInfo(int32_t inNumber) const override;
    VMethodInfo* RetainMethodInfo(const nuxo::VString& inName) const override;
    int32_t GetMethodIDFromName(const nuxo::VString& inName) const override;
    int32_t GetCount() const override;
    bool Remove(int32_t inNumber, VZqUserLock* inLock) override;
    bool GetMethodName(int32_t inNumber, nuxo::VString& outName) const override;
    bool SetMethodName(int32_t inNumber, const nuxo::VString& inName, VZqUserLock* inLock) override;
    bool AddMethod(int32_t inNumber, const nuxo::VString& inName, nuxo::VJSONObject* inAttributes,
                   VZqUserLock* inLock) override;
    bool SetMethodAttributes(int32_t inNumber, nuxo::VJSONObject* inAttributes, VZqUserLock* inLock) override;
    bool SetMethodTrashed(int32_t inNumber, const nuxo::VString& inName, bool inTrashed, VZqUserLock* inLock) override;
    void GetCompilerMethods(std::vector<int32_t>& ioNumbers) const override;
    // The vector of changed numbers is left as it is.
    bool ApplyFlagsToAllMethodsStartingWith(EMethodPropertyFlag inFlag, bool inValue, const nuxo::VString& inPattern,
                                            std::vector<int32_t>* ioChanged) override;
    bool HasAtLeastOneExportedMethod() const override;
    void GetRemoteMethods(std::vector<int32_t>& ioNumbers) const override;
    void GetRESTMethods(int16_t inTable, std::vector<nuxo::VRefPtr<VMethodInfo const>>& ioMethods) const override;
    int32_t ClearRESTForTable(int16_t inTable) override;
    void _Save() override;
    VMethodInfo* RetainNthMethodInfo(int32_t inPosition) const override;
    VMethodInfo* RetainExportedMethodInfo(int32_t& ioPosition) const override;

    // The attributes of a method (retained), or null.
    nuxo::VJSONObject* RetainMethodAttributesByID(int32_t inNumber) const;
    // Appends the trashed methods' numbers, in entry order.
    void GetTrashedMethods(std::vector<int32_t>& ioNumbers) const;
    // Takes the design lock and saves; nothing without it.
    void SaveMethodAttributesFile();
    void _LoadFromDisk(bool inCompiledMode);

    // The cache's keys.
    static const nuxo::VString kMethods;
    static const nuxo::VString kTimeStamp;
    static const nuxo::VString kAttributes;

private:
    struct Desc {
        int32_t number = 0;  // 0: a removed method's place
        nuxo::VString name;
        nuxo::VString stamp;
        nuxo::VRefPtr<nuxo::VJSONObject> attributes;
        bool trashed = false;
        bool dirty = false;
    };
    struct NameLess {
        bool operator()(const nuxo::VString& a, const nuxo::VString& b) const {
            return a.CompareToString(b, false) == nuxo::CR_SMALLER;
        }
    };
    using NameIndex = std::map<nuxo::VString, size_t, NameLess>;

    VMethodList_json(VZqDatabase* inDatabase) : VMethodList(inDatabase, true) {}

    // Under the list's lock.
    VMethodInfo* _MakeInfo(const Desc& inDesc) const;
    const Desc* _Find(int32_t inNumber) const;
    Desc* _Find(int32_t inNumber);
    void _RebuildIndexes();
    void _SaveLocked();
    // Changes a method's attributes; tells whether the REST publication or the thread safety changed.
    void _UpdateMethodAttribute(Desc& ioDesc, nuxo::VJSONObject* inAttributes, bool& ioREST, bool& ioThreadSafety);
    bool _SetMethodName(int32_t inNumber, const nuxo::VString& inName, bool inTrashed, VZqUserLock* inLock);
    // Adds the method files of a folder, sorted by name.
    void _ScanFolder(nuxo::IFolder* inFolder, bool inTrashed, const nuxo::VJSONObject* inCache,
                     std::vector<Desc>& ioEntries);

    mutable std::shared_mutex fLock;
    std::vector<Desc> fEntries;
    NameIndex fNames;
    std::unordered_map<int32_t, size_t> fNumbers;
};
