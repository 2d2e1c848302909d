#include "VNamedSet.h"

#include <functional>

#include "TableHelpers.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "nuxo/VStream.h"

using nuxo::VCriticalSection;
using nuxo::VError;
using nuxo::VRefPtr;
using nuxo::VString;

std::atomic<uint32_t> VNamedSet::sSequence{0};

namespace {

// Holds a set's own lock, when it has one.
class StSetLocker {
public:
    explicit StSetLocker(const VNamedSet* inSet) : fLock(inSet != nullptr ? inSet->GetLock() : nullptr) {
        if (fLock != nullptr) fLock->Lock();
    }
    ~StSetLocker() {
        if (fLock != nullptr) fLock->Unlock();
    }
    StSetLocker(const StSetLocker&) = delete;
    StSetLocker& operator=(const StSetLocker&) = delete;

private:
    VCriticalSection* fLock;
};

}  // namespace

// ---- VNamedSet

VNamedSet::VNamedSet(int16_t inTable, const VString& inName, CDBZqSet* inSet, int32_t inCurrentRecord,
                     int32_t inPositionHint)
    : fTable(inTable),
      fName(inName),
      fSet(inSet),
      fCurrentRecord(inCurrentRecord),
      fPositionHint(inPositionHint),
      fStamp((sSequence.fetch_add(1) + 1) << 16) {}

VNamedSet::~VNamedSet() = default;

CDBZqSet* VNamedSet::_NewEmptySet() const { return VDBZqTableProxy::CreateSet(GetCritHandle(fTable)); }

VNamedSet* VNamedSet::Create(int16_t inTable, const VString& inName) {
    VRefPtr<CDBZqSet> set = VRefPtr<CDBZqSet>::Adopt(VDBZqTableProxy::CreateSet(GetCritHandle(inTable)));
    return set ? new VNamedSet(inTable, inName, set.Get(), -1, -1) : nullptr;
}

VNamedSet* VNamedSet::Clone(const VString& inName) {
    StSetLocker lock(this);
    VRefPtr<CDBZqSet> clone = VRefPtr<CDBZqSet>::Adopt(fSet ? fSet->Clone() : nullptr);
    return clone ? new VNamedSet(fTable, inName, clone.Get(), fCurrentRecord, fPositionHint) : nullptr;
}

void VNamedSet::MakeLock() {
    if (!fLock) fLock = std::make_unique<VCriticalSection>();
}

int32_t VNamedSet::Count() const {
    StSetLocker lock(this);
    return fSet ? fSet->CountRecords() : 0;
}

bool VNamedSet::IsSelected(int32_t inRecord) const {
    StSetLocker lock(this);
    return fSet && inRecord >= 0 && fSet->IsOn(inRecord);
}

void VNamedSet::Set(int32_t inRecord) {
    StSetLocker lock(this);
    if (fSet && inRecord >= 0) fSet->SetRecord(inRecord, true);
    _Touch();
}

void VNamedSet::Unset(int32_t inRecord) {
    StSetLocker lock(this);
    if (fSet && inRecord >= 0) fSet->SetRecord(inRecord, false);
    _Touch();
}

void VNamedSet::UnsetAll() {
    StSetLocker lock(this);
    if (fSet) fSet->SetAll(false);
    _Touch();
}

int32_t VNamedSet::Next(int32_t inRecord) const {
    StSetLocker lock(this);
    return fSet ? fSet->FindNextRecord(inRecord < 0 ? 0 : inRecord) : -1;
}

void VNamedSet::DeAllocate() {
    StSetLocker lock(this);
    VRefPtr<CDBZqSet> fresh = VRefPtr<CDBZqSet>::Adopt(_NewEmptySet());
    if (fresh)
        fSet = fresh;
    else if (fSet)
        fSet->SetAll(false);
    _Touch();
}

CDBZqSet* VNamedSet::ForgetDBZqSet() {
    StSetLocker lock(this);
    VRefPtr<CDBZqSet> fresh = VRefPtr<CDBZqSet>::Adopt(_NewEmptySet());
    if (!fresh) return nullptr;
    CDBZqSet* handed = fSet.Forget();
    fSet = fresh;
    _Touch();
    return handed;
}

CDBZqSelection* VNamedSet::CreateSelection(CDBZqBaseContext*, int32_t* outPosition) {
    StSetLocker lock(this);
    CDBZqSelection* selection = fSet ? fSet->NewSelection() : nullptr;
    if (outPosition == nullptr) return selection;
    int32_t position = -1;
    if (selection != nullptr && fCurrentRecord != -1) {
        if (fPositionHint != -1 && selection->GetRecordID(fPositionHint + 1) == fCurrentRecord) {
            position = fPositionHint;
        } else {
            position = selection->FindRecordPos0(fCurrentRecord);
            // The record left the set: the caller starts from the first record, if any.
            if (position < 0) position = selection->GetCount() == 0 ? -1 : 0;
        }
    }
    *outPosition = position;
    return selection;
}

void VNamedSet::SetAllFromCurrentSelection(VDBBaseContext* inContext) {
    StSetLocker lock(this);
    VDBTableContext* table = inContext != nullptr ? inContext->GetTableContext(fTable, true) : nullptr;
    CDBZqSelection* current = table != nullptr ? table->GetDBZqSelection() : nullptr;
    VRefPtr<CDBZqSet> set = VRefPtr<CDBZqSet>::Adopt(current != nullptr ? current->NewSet() : _NewEmptySet());
    if (set && set.Get() != fSet.Get()) fSet = set;
    _Touch();
}

void VNamedSet::CopyToCurrentSelection(VDBBaseContext* inContext) {
    StSetLocker lock(this);
    VDBTableContext* table = inContext != nullptr ? inContext->GetTableContext(fTable, true) : nullptr;
    if (table == nullptr) return;
    VRefPtr<CDBZqSelection> selection = VRefPtr<CDBZqSelection>::Adopt(fSet ? fSet->NewSelection() : nullptr);
    table->UnloadCurrentRecord(false);
    table->SetDBZqSelection(selection.Get());
}

void VNamedSet::SetRange(VDBBaseContext* inContext, int32_t inFirst, int32_t inLast) {
    VDBTableContext* table = inContext != nullptr ? inContext->GetTableContext(fTable, true) : nullptr;
    SetRange(inContext, table != nullptr ? table->GetDBZqSelection() : nullptr, inFirst, inLast);
}

void VNamedSet::SetRange(VDBBaseContext*, CDBZqSelection* inSelection, int32_t inFirst, int32_t inLast) {
    StSetLocker lock(this);
    if (inSelection != nullptr) {
        // The engine counts positions from 1.
        VRefPtr<CDBZqSet> range = VRefPtr<CDBZqSet>::Adopt(inSelection->NewSetBetween(inFirst + 1, inLast + 1));
        if (range) {
            if (!fSet)
                fSet = range;
            else
                fSet->Or(*range);
        }
    }
    _Touch();
}

VError VNamedSet::_Combine(ECombine inOperation, VNamedSet* inOther) {
    if (inOther == nullptr) return nuxo::VE_INVALID_PARAMETER;
    StNamedSetsLocker lock(this, inOther);
    VError err = nuxo::VE_INVALID_PARAMETER;
    if (fSet && inOther->fSet) {
        // The engine works on the other set's bits as they are now, also when it is this one.
        VRefPtr<CDBZqSet> other = inOther->fSet;
        switch (inOperation) {
            case ECombine::kAnd: err = fSet->And(*other); break;
            case ECombine::kOr: err = fSet->Or(*other); break;
            case ECombine::kMinus: err = fSet->Minus(*other); break;
        }
        if (err == nuxo::VE_OK) fSet->TidyUp();
    }
    _Touch();
    if (inOperation != ECombine::kAnd) fPositionHint = -1;
    return err;
}

VError VNamedSet::And(VNamedSet* inOther) { return _Combine(ECombine::kAnd, inOther); }
VError VNamedSet::Or(VNamedSet* inOther) { return _Combine(ECombine::kOr, inOther); }
VError VNamedSet::Minus(VNamedSet* inOther) { return _Combine(ECombine::kMinus, inOther); }

VError VNamedSet::Or(CDBZqSet* inOther) {
    if (inOther == nullptr) return nuxo::VE_INVALID_PARAMETER;
    StSetLocker lock(this);
    VError err = fSet ? fSet->Or(*inOther) : nuxo::VE_INVALID_PARAMETER;
    if (err == nuxo::VE_OK) fSet->TidyUp();
    _Touch();
    fPositionHint = -1;
    return err;
}

VError VNamedSet::InvertedMinus(VNamedSet* inOther) {
    if (inOther == nullptr) return nuxo::VE_INVALID_PARAMETER;
    StNamedSetsLocker lock(this, inOther);
    VError err = nuxo::VE_INVALID_PARAMETER;
    if (fSet && inOther->fSet) {
        VRefPtr<CDBZqSet> other = inOther->fSet;
        err = fSet->Resize(other->GetSize());
        if (err == nuxo::VE_OK) fSet->Invert();
        if (err == nuxo::VE_OK) err = fSet->And(*other);
        if (err == nuxo::VE_OK) fSet->TidyUp();
    }
    _Touch();
    fPositionHint = -1;
    return err;
}

bool VNamedSet::CopyFromNamedSet(VNamedSet* inOther) {
    if (inOther == nullptr) return false;
    StNamedSetsLocker lock(this, inOther);
    bool done = fSet && inOther->fSet && fSet->CopyFrom(*inOther->fSet) == nuxo::VE_OK;
    _Touch();
    return done;
}

VError VNamedSet::WriteToStream(nuxo::VStream& ioStream) {
    StSetLocker lock(this);
    return fSet ? fSet->WriteToStream(ioStream) : nuxo::VE_INVALID_PARAMETER;
}

void VNamedSet::FillArrayOfLongs(int32_t* outRecords, int32_t inCount) {
    StSetLocker lock(this);
    if (!fSet || outRecords == nullptr) return;
    int32_t n = 0;
    for (int32_t id = fSet->FindNextRecord(0); id >= 0 && n < inCount; id = fSet->FindNextRecord(id + 1))
        outRecords[n++] = id;
}

void VNamedSet::FillArrayOfBits(uint8_t* outBits, int32_t inBitCount) {
    StSetLocker lock(this);
    if (outBits == nullptr || inBitCount <= 0) return;
    for (int32_t i = 0; i < (inBitCount + 7) / 8; ++i) outBits[i] = 0;
    if (!fSet) return;
    for (int32_t id = fSet->FindNextRecord(0); id >= 0 && id < inBitCount; id = fSet->FindNextRecord(id + 1))
        outBits[id / 8] = uint8_t(outBits[id / 8] | (1u << (id % 8)));
}

// ---- VUserSet

const VString VUserSet::Name("UserSet");

VUserSet::VUserSet(int16_t inTable, CDBZqSet* inSet) : VNamedSet(inTable, Name, inSet, -1, -1) {}

VUserSet* VUserSet::Create(int16_t inTable) {
    VRefPtr<CDBZqSet> set = VRefPtr<CDBZqSet>::Adopt(VDBZqTableProxy::CreateSet(GetCritHandle(inTable)));
    return set ? new VUserSet(inTable, set.Get()) : nullptr;
}

// ---- StNamedSetsLocker

StNamedSetsLocker::StNamedSetsLocker(const VNamedSet* inFirst, const VNamedSet* inSecond) {
    VCriticalSection* a = inFirst != nullptr ? inFirst->GetLock() : nullptr;
    VCriticalSection* b = inSecond != nullptr && inSecond != inFirst ? inSecond->GetLock() : nullptr;
    if (a != nullptr && b != nullptr && std::less<const VNamedSet*>()(inSecond, inFirst)) std::swap(a, b);
    fLocks[0] = a;
    fLocks[1] = b;
    for (VCriticalSection* lock : fLocks)
        if (lock != nullptr) lock->Lock();
}

StNamedSetsLocker::~StNamedSetsLocker() {
    for (int i = 1; i >= 0; --i)
        if (fLocks[i] != nullptr) fLocks[i]->Unlock();
}

// ---- VNamedSetList

VNamedSetList::VNamedSetList(bool inShared) {
    if (inShared) fLock = std::make_unique<VCriticalSection>();
}

VNamedSetList::~VNamedSetList() = default;

VNamedSet* VNamedSetList::GetNamedSet(const VString& inName) {
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    auto found = fSets.find(inName);
    return found != fSets.end() ? VRefPtr<VNamedSet>(found->second).Forget() : nullptr;
}

void VNamedSetList::SetNamedSet(VNamedSet* inSet) {
    if (inSet == nullptr) return;
    VRefPtr<VNamedSet> old;
    {
        nuxo::StLocker<VCriticalSection> lock(fLock.get());
        if (fLock) inSet->MakeLock();
        auto found = fSets.find(inSet->GetName());
        if (found != fSets.end()) {
            // The old set goes once the list's lock is given back.
            old = std::move(found->second);
            fSets.erase(found);
        }
        fSets.emplace(inSet->GetName(), VRefPtr<VNamedSet>(inSet));
        ++fChangeStamp;
    }
}

bool VNamedSetList::DeleteNamedSet(const VString& inName) {
    VRefPtr<VNamedSet> old;
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    ++fChangeStamp;
    auto found = fSets.find(inName);
    if (found == fSets.end()) return false;
    old = std::move(found->second);
    fSets.erase(found);
    return true;
}

int16_t VNamedSetList::GetServerSetTableNo(const VString& inName) {
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    auto found = fServerSetTables.find(inName);
    return found != fServerSetTables.end() ? found->second : 0;
}

void VNamedSetList::SetServerSetTableNo(const VString& inName, int16_t inTable) {
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    fServerSetTables[inName] = inTable;
}

void VNamedSetList::GetNames(std::vector<VString>& outNames) {
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    outNames.clear();
    for (auto& entry : fSets) outNames.push_back(entry.first);
}

uint32_t VNamedSetList::GetChangeStamp() {
    nuxo::StLocker<VCriticalSection> lock(fLock.get());
    return fChangeStamp;
}

// ---- the lists of processes and roots

VNamedSetList* GetNamedSetList(VDBLanguageContext* inContext, bool inCreate) {
    if (inContext == nullptr) return nullptr;
    auto* list = static_cast<VNamedSetList*>(inContext->GetDatabaseList(kNamedSetListSlot));
    if (list == nullptr && inCreate) {
        list = new VNamedSetList(false);
        inContext->SetDatabaseList(kNamedSetListSlot, list);
    }
    return list;
}

VNamedSetList* GetNamedSetList(VDBLanguageRoot* inRoot, bool inCreate) {
    if (inRoot == nullptr) return nullptr;
    auto* list = static_cast<VNamedSetList*>(inRoot->GetDatabaseList(kNamedSetListSlot));
    if (list == nullptr && inCreate)
        list = static_cast<VNamedSetList*>(inRoot->PublishDatabaseList(kNamedSetListSlot, new VNamedSetList(true)));
    return list;
}
