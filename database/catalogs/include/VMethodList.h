// The method catalogue of one open database: which project methods exist, under which numbers and
// names, with which attributes. The database owns one list; a project's list is built from its
// method files. Entries are handed out as snapshots (VMethodInfo). Every change takes the design
// lock of the method list and, after letting it go, tells the engine when a method published over
// REST changed and invalidates compiled code when the change can affect it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "VMethodAttributes.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace nuxo {
class VJSONObject;
}
class VMethodInfo;
class VZqDatabase;
class VZqUserLock;

class VMethodList : public nuxo::VObject {
public:
    VMethodList(VZqDatabase* inDatabase, bool inEditable) : fDatabase(inDatabase), fEditable(inEditable) {}
    ~VMethodList() override = default;
    VMethodList(const VMethodList&) = delete;
    VMethodList& operator=(const VMethodList&) = delete;

    VZqDatabase* GetDatabase() const { return fDatabase; }
    // Moves on with every change of the list, so that callers may keep what they looked up; drawn
    // from one program-wide counter, so that a list made anew never repeats an earlier stamp.
    uint32_t GetStamp() const { return fStamp.load(std::memory_order_acquire); }
    bool IsEditable() const { return fEditable && fDatabase != nullptr; }

    // Retained entries, or null.
    virtual VMethodInfo* RetainMethodInfo(int32_t inNumber) const = 0;
    virtual VMethodInfo* RetainMethodInfo(const nuxo::VString& inName) const = 0;
    // 0 when none; a name holding the collator's wildcard takes the first match in name order.
    virtual int32_t GetMethodIDFromName(const nuxo::VString& inName) const = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool Remove(int32_t inNumber, VZqUserLock* inLock) = 0;
    // False (and the name cleared) for an unknown method.
    virtual bool GetMethodName(int32_t inNumber, nuxo::VString& outName) const = 0;
    virtual bool SetMethodName(int32_t inNumber, const nuxo::VString& inName, VZqUserLock* inLock) = 0;
    virtual bool AddMethod(int32_t inNumber, const nuxo::VString& inName, nuxo::VJSONObject* inAttributes,
                           VZqUserLock* inLock) = 0;
    virtual bool SetMethodAttributes(int32_t inNumber, nuxo::VJSONObject* inAttributes, VZqUserLock* inLock) = 0;
    virtual bool SetMethodTrashed(int32_t inNumber, const nuxo::VString& inName, bool inTrashed,
                                  VZqUserLock* inLock) = 0;
    // Appends the numbers of the methods whose names begin with "Compiler_".
    virtual void GetCompilerMethods(std::vector<int32_t>& ioNumbers) const = 0;
    virtual bool ApplyFlagsToAllMethodsStartingWith(EMethodPropertyFlag inFlag, bool inValue,
                                                    const nuxo::VString& inPattern,
                                                    std::vector<int32_t>* ioChanged) = 0;
    virtual bool Reload() { return false; }
    // Some method is shared and not trashed.
    virtual bool HasAtLeastOneExportedMethod() const = 0;
    virtual void GetRemoteMethods(std::vector<int32_t>& ioNumbers) const = 0;
    // The methods published over REST for the table (0: every table), not trashed.
    virtual void GetRESTMethods(int16_t inTable, std::vector<nuxo::VRefPtr<VMethodInfo const>>& ioMethods) const = 0;
    virtual int32_t ClearRESTForTable(int16_t inTable) = 0;
    virtual void _Save() = 0;
    // The entry at a position (from 1), or null (also for a removed method's place).
    virtual VMethodInfo* RetainNthMethodInfo(int32_t inPosition) const = 0;
    // The first shared method at or after the position, the position moved to it; null past the end.
    virtual VMethodInfo* RetainExportedMethodInfo(int32_t& ioPosition) const = 0;

protected:
    // The design lock of the method list (the caller's, with one more reference, when it holds it),
    // or null when refused or the list may not change.
    VZqUserLock* _AcquireLock(VZqUserLock* inLock) const;
    // What follows a change, once the lock is given back.
    void _Notify(bool inRESTChanged, bool inCodeChanged) const;
    void _Touch() const { fStamp.store(_NextStamp(), std::memory_order_release); }

    VZqDatabase* fDatabase;  // not retained: it owns the list
    bool fEditable;

private:
    static uint32_t _NextStamp();
    mutable std::atomic<uint32_t> fStamp{_NextStamp()};
};

// Walks the methods of a database (and, when asked, the shared methods of its components or of
// its host), or of one list.
class VMethodListIterator {
public:
    VMethodListIterator(VZqDatabase* inDatabase, bool inWithComponents);
    explicit VMethodListIterator(VMethodList* inList);

    // The current entry (not retained for the caller), null when the walk is over.
    VMethodInfo* Current() const { return fCurrent.Get(); }
    void _Next();

private:
    VZqDatabase* fDatabase;
    VMethodList* fList;
    int32_t fPosition = 0;
    nuxo::VRefPtr<VMethodInfo> fCurrent;
    int32_t fNextComponent = 1;
    bool fWithComponents;
    bool fHostToVisit;
    bool fExportedOnly = false;
};
