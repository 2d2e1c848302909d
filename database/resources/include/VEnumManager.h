// Choice lists: named, numbered lists of values whose content is a tree of items. Every open
// database owns one store of them: a project keeps them in its lists file (VEnumManager_json), a
// binary structure as pseudo-resources (VEnumManager_resource). The store keeps an index from
// number to name; the numbers of a project's lists live only while it is open.
// Changes take the choice-list design lock for their duration and give an error code: 0 done,
// -5 no such list, -8 the store cannot be changed now (locked, or the lock not had), -1 the
// write failed, -2 (a project's rename) the name is another list's.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "LegacyHandles.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace nuxo {
class IFile;
class VValueBag;
}  // namespace nuxo

class VTree;
class VZqDatabase;
class VZqUserLock;

constexpr int16_t kEnumChangeRefused = -8;
constexpr int16_t kEnumWriteFailed = -1;
constexpr int16_t kEnumNotFound = -5;
// A project's list cannot take the name of another: both would be one property of the file.
constexpr int16_t kEnumNameInUse = -2;

// One list's number and name; never changes once built (a rename replaces it).
class VEnumInfo : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VEnumInfo(int32_t number, const nuxo::VString& name) : fNumber(number), fName(name) {}
    // From a bag's "ID" and "Name"; null when the bag is null or either is missing.
    static VEnumInfo* _CreateFromBag(const nuxo::VValueBag* bag);

    int32_t GetID() const { return fNumber; }
    void GetName(nuxo::VString& outName) const { outName = fName; }
    const nuxo::VString& GetName() const { return fName; }

private:
    int32_t fNumber;
    nuxo::VString fName;
};

class VEnumManager : public nuxo::VObject {
public:
    explicit VEnumManager(VZqDatabase* database) : fDatabase(database) {}
    ~VEnumManager() override = default;

    // Empties the index and reads the lists again; whether the reading succeeded.
    virtual bool Reload() = 0;
    // Writes the name table (resource store) or the whole lists file (project store).
    virtual bool Save() = 0;
    virtual int16_t Delete(int32_t number, VZqUserLock* lock) = 0;
    // Stores a tree under a name, creating the list when the name is new; outNumber (when given)
    // receives its number, -1 when nothing was stored.
    virtual int16_t SaveByName(VTree* tree, const nuxo::VString& name, VZqUserLock* lock, int32_t* outNumber) = 0;
    virtual int16_t SaveByID(VTree* tree, int32_t number, VZqUserLock* lock) = 0;
    virtual int16_t Rename(int32_t number, const nuxo::VString& name, VZqUserLock* lock) = 0;
    // The choice-list lock (the caller releases it), or null.
    virtual VZqUserLock* Lock(void* window, VZqUserLock* lock);
    // The list's content as a new tree (retained for the caller), or null.
    virtual VTree* CreateVTreeFromEnum(int32_t number) = 0;
    virtual bool IsLocked() const { return false; }
    virtual bool Unlock(void*, bool) const { return false; }
    // For the verifier: an entry for content that has none; the name table written after repairs.
    virtual void Repair_AddEntry(int32_t number) = 0;
    virtual void Repair_SaveEnum() = 0;

    int32_t GetCount() const { return int32_t(fIndex.size()); }
    int32_t GetStamp() const { return fStamp; }
    // Takes its own reference; an entry under the same number is replaced.
    void _AddToMap(VEnumInfo* entry);
    // Case and accents do not count; the lowest number wins. outNumber gets 0 when not found.
    bool FindByName(const nuxo::VString& name, int32_t* outNumber) const;
    bool FindByID(int32_t number, nuxo::VString& outName) const;
    nuxo::VRefPtr<VEnumInfo> Find(int32_t number) const;
    // Appends the numbers in ascending order.
    void GetIDs(std::vector<int32_t>& ioNumbers) const;
    // The picking dialog; headless it answers false (no dialog to show), as without a tree.
    bool DisplayEnumContent(void* parentWindow, int32_t number, nuxo::VString& outValue, int32_t& outItemReference);

protected:
    void _Clear() { fIndex.clear(); }
    bool _Remove(int32_t number) { return fIndex.erase(number) != 0; }
    // The choice-list lock taken for a change (waiting while another designer holds it), or null.
    VZqUserLock* _AcquireForChange(VZqUserLock* lock) const;

    VZqDatabase* fDatabase;
    std::map<int32_t, nuxo::VRefPtr<VEnumInfo>> fIndex;
    int32_t fStamp = 0;
};

// A snapshot of a store's numbers, walked by position.
class VEnumIterator : public nuxo::VObject {
public:
    explicit VEnumIterator(VZqDatabase* database);
    int32_t fPosition = 0;
    std::vector<int32_t> fNumbers;
    VEnumManager* fStore;
};

// Remembers when the lists file was last read or written, so that a file changed by someone else
// is never overwritten without asking; with no one to ask (headless, or no dialog yet) it is not
// overwritten at all. A file that could not be read is not overwritten either.
class VModalDelegate {
public:
    void UpdateTimeStamp(const nuxo::IFile* file);
    bool CanOverwriteFile(const nuxo::IFile* file) const;

private:
    bool fNoted = false;    // the file was read or written through this guard
    bool fExisted = false;  // and existed then, with this modification time
    nuxo::VTime fModification;
};

// The lists of a binary structure: 'LEZq' 0 holds the name table (a bag stream), 'List' n the
// content of list n.
class VEnumManager_resource : public VEnumManager {
public:
    // Null when the name table cannot be read.
    static VEnumManager_resource* Create(VZqDatabase* database);
    // A store without database over a legacy name table (count, then 34-byte records); null for
    // a null handle.
    static VEnumManager_resource* CreateFromOldData(Handle data);
    // One "Enum" element (ID, Name) per list, in ascending order.
    void SaveToBag(nuxo::VValueBag& ioBag) const;

    bool Reload() override;
    bool Save() override;
    int16_t Delete(int32_t number, VZqUserLock* lock) override;
    int16_t SaveByName(VTree* tree, const nuxo::VString& name, VZqUserLock* lock, int32_t* outNumber) override;
    int16_t SaveByID(VTree* tree, int32_t number, VZqUserLock* lock) override;
    int16_t Rename(int32_t number, const nuxo::VString& name, VZqUserLock* lock) override;
    VTree* CreateVTreeFromEnum(int32_t number) override;
    void Repair_AddEntry(int32_t number) override;
    void Repair_SaveEnum() override { Save(); }

    bool _LoadFromResource();
    bool _LoadFromOldHandle(Handle data);

private:
    using VEnumManager::VEnumManager;
};

// The lists of a project: one JSON object in its lists file, one property per list.
class VEnumManager_json : public VEnumManager {
public:
    // Loads the file; a failed load leaves an empty store.
    explicit VEnumManager_json(VZqDatabase* database);

    bool Reload() override;
    bool Save() override;
    int16_t Delete(int32_t number, VZqUserLock* lock) override;
    int16_t SaveByName(VTree* tree, const nuxo::VString& name, VZqUserLock* lock, int32_t* outNumber) override;
    int16_t SaveByID(VTree* tree, int32_t number, VZqUserLock* lock) override;
    int16_t Rename(int32_t number, const nuxo::VString& name, VZqUserLock* lock) override;
    VTree* CreateVTreeFromEnum(int32_t number) override;
    // The file cannot be written now: read-only, or missing in a project that cannot be written.
    bool IsLocked() const override;
    void Repair_AddEntry(int32_t) override {}
    void Repair_SaveEnum() override {}

    const nuxo::VJSONValue& GetDocument() const { return fDocument; }
    bool _LoadFromFile();

private:
    // The project's lists file (retained), or null.
    nuxo::IFile* _RetainFile(bool forWriting) const;
    // The store may change and the lock is had: the lock (released by the caller), else null.
    VZqUserLock* _BeginChange(VZqUserLock* lock, int16_t& outError) const;

    VModalDelegate fChangeGuard;
    int32_t fLastNumber = 0;
    nuxo::VJSONValue fDocument;
    // The numbers the names had at the last load, case and accents aside.
    std::vector<std::pair<nuxo::VString, int32_t>> fNameMemory;
};
