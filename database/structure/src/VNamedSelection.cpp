#include "VNamedSelection.h"

#include "RequestReplies.h"
#include "SetOperations.h"
#include "TableHelpers.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "ZqRequest.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VStream.h"
#include "nuxo/VUUID.h"

using nuxo::StLocker;
using nuxo::VCriticalSection;
using nuxo::VRefPtr;
using nuxo::VStream;
using nuxo::VString;

std::atomic<uint32_t> VNamedSelection::sSequence{0};

namespace {

enum : uint16_t { kRequestUse = 21, kRequestDelete = 22, kRequestStore = 23, kRequestFetch = 24 };
// How request 23 stores: a given selection, a copy of the current one, a moved one.
enum : uint8_t { kStoreGiven = 0, kStoreCopy = 1, kStoreMoved = 2 };

VNamedSelectionList* ScopeList(VDBLanguageContext* inContext, int32_t inScope, bool inCreate) {
    return inScope == kNamedSetInterprocess
               ? GetNamedSelectionList(inContext != nullptr ? inContext->GetRoot() : nullptr, inCreate)
               : GetNamedSelectionList(inContext, inCreate);
}

VDBTableContext* TableContext(VDBLanguageContext* inContext, int16_t inTable) {
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    return base != nullptr ? base->GetTableContext(inTable, true) : nullptr;
}

// The process's context block: what the server needs to know of the process's engine context.
void PutContextBlock(VDBLanguageContext* inContext, VStream& ioStream) {
    nuxo::VUUID uuid;
    if (CDBZqBaseContext* base = GetProcessDBZqBaseContext(inContext))
        if (CDBZqContext* context = base->GetContext()) context->GetUUID(uuid);
    ioStream.PutValue(uuid, false);
}

int16_t SendStore(VDBLanguageContext* inContext, const VString& inName, uint8_t inMode, int16_t inTable,
                  int32_t inPosition, CDBZqSelection* inSelection) {
    StZqRequest request(kRequestStore);
    VStream& out = *request->GetOutputStream();
    PutRequestName(out, inName);
    out.Put(inMode);
    out.Put(inTable);
    out.Put(inPosition);
    if (inSelection != nullptr) {
        out.Put(uint8_t('s'));
        inSelection->WriteToStream(out);
    }
    out.Put(uint8_t('f'));
    PutContextBlock(inContext, out);
    out.Put(uint8_t('.'));
    return request->Send();
}

void Store(VDBLanguageContext* inContext, int32_t inScope, VNamedSelection* inSelection) {
    if (VNamedSelectionList* list = ScopeList(inContext, inScope, true)) list->SetNamedSelection(inSelection);
}

CDBZqSelection* NewEmptySelection(int16_t inTable) {
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(
        GetCritHandle(inTable) != nullptr ? GetCritHandle(inTable)->RetainDBZqTable() : nullptr);
    return table ? table->NewSelection(4) : nullptr;
}

}  // namespace

// ---- VNamedSelection

VNamedSelection::VNamedSelection(int16_t inTable, const VString& inName, CDBZqSelection* inSelection,
                                 int32_t inPosition, bool inMoved)
    : fTable(GetCritHandle(inTable)),
      fName(inName),
      fSelection(inSelection),
      fPosition(inPosition),
      fStamp((sSequence.fetch_add(1) + 1) << 16),
      fMoved(inMoved) {}

VNamedSelection::~VNamedSelection() = default;

VNamedSelection* VNamedSelection::Create(int16_t inTable, const VString& inName, CDBZqSelection* inSelection,
                                         int32_t inPosition, bool inMoved) {
    return inSelection != nullptr ? new VNamedSelection(inTable, inName, inSelection, inPosition, inMoved) : nullptr;
}

int32_t VNamedSelection::Count() const {
    StLocker<VCriticalSection> lock(fLock);
    return fSelection ? fSelection->GetCount() : 0;
}

int32_t VNamedSelection::GetRecordNumber(int32_t inPosition, VDBBaseContext* inContext) const {
    StLocker<VCriticalSection> lock(fLock);
    if (inPosition < 0 || inContext == nullptr || !fSelection || inPosition >= fSelection->GetCount()) return -1;
    return fSelection->GetRecordID(inPosition + 1);
}

CDBZqSelection* VNamedSelection::ForgetDBZqSelection() {
    StLocker<VCriticalSection> lock(fLock);
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(fTable != nullptr ? fTable->RetainDBZqTable() : nullptr);
    VRefPtr<CDBZqSelection> fresh = VRefPtr<CDBZqSelection>::Adopt(table ? table->NewSelection(4) : nullptr);
    if (!fresh) return nullptr;
    CDBZqSelection* handed = fSelection.Forget();
    fSelection = fresh;
    ++fStamp;
    return handed;
}

void VNamedSelection::FillArray(VDBBaseContext*, int32_t* outRecords, int32_t inCount) const {
    StLocker<VCriticalSection> lock(fLock);
    if (!fSelection || outRecords == nullptr) return;
    const int32_t n = std::min(inCount, fSelection->GetCount());
    for (int32_t i = 0; i < n; ++i) outRecords[i] = fSelection->GetRecordID(i + 1);
}

// ---- VNamedSelectionList

VNamedSelectionList::~VNamedSelectionList() = default;

VNamedSelection* VNamedSelectionList::GetNamedSelection(const VString& inName) {
    StLocker<VCriticalSection> lock(fLock);
    auto found = fSelections.find(inName);
    return found != fSelections.end() ? VRefPtr<VNamedSelection>(found->second).Forget() : nullptr;
}

void VNamedSelectionList::SetNamedSelection(VNamedSelection* inSelection) {
    if (inSelection == nullptr) return;
    VRefPtr<VNamedSelection> old;
    StLocker<VCriticalSection> lock(fLock);
    auto found = fSelections.find(inSelection->GetName());
    if (found == fSelections.end()) {
        fSelections.emplace(inSelection->GetName(), VRefPtr<VNamedSelection>(inSelection));
        ++fChangeStamp;
        return;
    }
    if (found->second.Get() == inSelection) return;
    old = std::move(found->second);
    fSelections.erase(found);
    fSelections.emplace(inSelection->GetName(), VRefPtr<VNamedSelection>(inSelection));
    ++fChangeStamp;
}

bool VNamedSelectionList::DeleteNamedSelection(const VString& inName, bool) {
    VRefPtr<VNamedSelection> old;
    StLocker<VCriticalSection> lock(fLock);
    auto found = fSelections.find(inName);
    if (found == fSelections.end()) return false;
    old = std::move(found->second);
    fSelections.erase(found);
    ++fChangeStamp;
    return true;
}

void VNamedSelectionList::GetNames(std::vector<VString>& ioNames) {
    StLocker<VCriticalSection> lock(fLock);
    for (auto& entry : fSelections) ioNames.push_back(entry.first);
}

uint32_t VNamedSelectionList::GetChangeStamp() {
    StLocker<VCriticalSection> lock(fLock);
    return fChangeStamp;
}

VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext* inContext, bool inCreate) {
    if (inContext == nullptr) return nullptr;
    auto* list = static_cast<VNamedSelectionList*>(inContext->GetDatabaseList(kNamedSelectionListSlot));
    if (list == nullptr && inCreate) {
        list = new VNamedSelectionList;
        inContext->SetDatabaseList(kNamedSelectionListSlot, list);
    }
    return list;
}

VNamedSelectionList* GetNamedSelectionList(VDBLanguageRoot* inRoot, bool inCreate) {
    if (inRoot == nullptr) return nullptr;
    auto* list = static_cast<VNamedSelectionList*>(inRoot->GetDatabaseList(kNamedSelectionListSlot));
    if (list == nullptr && inCreate)
        list = static_cast<VNamedSelectionList*>(
            inRoot->PublishDatabaseList(kNamedSelectionListSlot, new VNamedSelectionList));
    return list;
}

// ---- names

ENamedSetRange sel_GetRangeFromDecoratedName(VDBLanguageContext* inContext, const VString& inName,
                                             VString* outPlainName) {
    // The set rules, without the meaning of "UserSet".
    VString plain;
    ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (scope == kNamedSetClient && inName.EqualToString(VUserSet::Name, false)) scope = kNamedSetProcess;
    if (outPlainName != nullptr) *outPlainName = plain;
    return scope;
}

void sel_GetDecoratedName(int32_t inScope, const VString& inPlainName, VString& outName) {
    if (inScope == kNamedSetClient) {
        outName = VString("$");
        outName.AppendString(inPlainName);
        return;
    }
    ens_GetDecoratedName(inScope, inPlainName, outName);
}

// ---- the operations

VNamedSelection* sel_GetNamedSelection(VDBLanguageContext* inContext, const VString& inName) {
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (!IsServerProcessScope(inContext, scope)) {
        VNamedSelectionList* list = ScopeList(inContext, scope, false);
        return list != nullptr ? list->GetNamedSelection(plain) : nullptr;
    }
    StZqRequest request(kRequestFetch);
    PutRequestName(*request->GetOutputStream(), inName);
    if (request->Send() != 0) return nullptr;
    VReplyReader reply(*request->GetReplyStream());
    int16_t table = 0;
    int32_t position = -1;
    uint8_t unused = 0;
    uint32_t stamp = 0;
    if (!reply.Read(table) || !reply.Read(position) || !reply.Read(unused) || !reply.Read(stamp)) return nullptr;
    VRefPtr<CDBZqSelection> selection = reply.ReadSelection(inContext, table);
    if (!selection) return nullptr;
    auto* named = new VNamedSelection(table, plain, selection.Get(), position, false);
    named->SetStamp(stamp);
    return named;
}

int16_t sel_supselect(VDBLanguageContext* inContext, const VString& inName) {
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestDelete);
        PutRequestName(*request->GetOutputStream(), inName);
        return request->Send();
    }
    VNamedSelectionList* list = ScopeList(inContext, scope, false);
    return list != nullptr && list->DeleteNamedSelection(plain) ? 0 : kNamedSelectionNotDeleted;
}

int16_t sel_creselect(VDBLanguageContext* inContext, const VString& inName, int16_t inTable) {
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    VDBTableContext* table = TableContext(inContext, inTable);
    if (table == nullptr) return 0;
    CDBZqSelection* current = table->GetDBZqSelection();
    const int32_t position = table->GetCurrentSelectedRecordNumber();
    if (IsServerProcessScope(inContext, scope))
        return SendStore(inContext, inName, kStoreCopy, inTable, position, current);
    VRefPtr<CDBZqSelection> copy =
        VRefPtr<CDBZqSelection>::Adopt(current != nullptr ? current->Clone() : NewEmptySelection(inTable));
    if (!copy) return kSetNoMemory;
    Store(inContext, scope,
          VRefPtr<VNamedSelection>::Adopt(new VNamedSelection(inTable, plain, copy.Get(), position, false)).Get());
    return 0;
}

int16_t sel_creselect(VDBLanguageContext* inContext, const VString& inName, int16_t inTable,
                      CDBZqSelection* inSelection, int32_t inPosition, bool inMoved) {
    if (inSelection == nullptr) return kSetNoMemory;
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope))
        return SendStore(inContext, inName, inMoved ? kStoreMoved : kStoreGiven, inTable, inPosition, inSelection);
    Store(inContext, scope,
          VRefPtr<VNamedSelection>::Adopt(new VNamedSelection(inTable, plain, inSelection, inPosition, inMoved)).Get());
    return 0;
}

int16_t sel_moveselect(VDBLanguageContext* inContext, const VString& inName, int16_t inTable) {
    VDBTableContext* table = TableContext(inContext, inTable);
    if (table == nullptr) return 0;
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    VRefPtr<CDBZqSelection> current(table->GetDBZqSelection());
    const int32_t position = table->GetCurrentSelectedRecordNumber();
    int16_t err = 0;
    if (IsServerProcessScope(inContext, scope)) {
        err = SendStore(inContext, inName, kStoreMoved, inTable, position, current.Get());
    } else {
        if (!current) current = VRefPtr<CDBZqSelection>::Adopt(NewEmptySelection(inTable));
        if (!current)
            err = kSetNoMemory;
        else
            Store(inContext, scope,
                  VRefPtr<VNamedSelection>::Adopt(new VNamedSelection(inTable, plain, current.Get(), position, true))
                      .Get());
    }
    // Cut means gone from the table, whatever became of the copy.
    table->SetDBZqSelection(nullptr);
    return err;
}

int16_t sel_useselect(VDBLanguageContext* inContext, const VString& inName, bool inGoTo) {
    VString plain;
    const ENamedSetRange scope = sel_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestUse);
        VStream& out = *request->GetOutputStream();
        PutRequestName(out, inName);
        out.Put(uint8_t(inGoTo ? 1 : 0));
        if (inGoTo)
            if (VDBBaseContext* base = inContext->GetBaseContext()) base->StreamTableReadOnlyStatesIfNecessary(out);
        const int16_t err = request->Send();
        if (err != 0) return err;
        return InstallReplySelection(inContext, *request->GetReplyStream(), inGoTo, nullptr, nullptr);
    }
    VNamedSelectionList* list = ScopeList(inContext, scope, false);
    VRefPtr<VNamedSelection> named =
        VRefPtr<VNamedSelection>::Adopt(list != nullptr ? list->GetNamedSelection(plain) : nullptr);
    if (!named) return kNamedSelectionNotFound;
    const int16_t tableNo = named->GetTable() != nullptr ? named->GetTable()->GetTableNo() : 0;
    const int32_t position = named->GetPosition();
    VDBTableContext* table = TableContext(inContext, tableNo);
    VRefPtr<CDBZqSelection> selection;
    if (named->IsMoved()) {
        selection = VRefPtr<CDBZqSelection>::Adopt(named->ForgetDBZqSelection());
        list->DeleteNamedSelection(plain);
    } else {
        StLocker<VCriticalSection> lock(named->GetLock());
        if (CDBZqSelection* own = named->GetDBZqSelection())
            selection = VRefPtr<CDBZqSelection>::Adopt(own->Clone());
    }
    if (!selection) return kSetNoMemory;
    if (table != nullptr) {
        table->SetDBZqSelection(selection.Get());
        if (inGoTo) {
            if (position <= 0)
                table->FirstRecord(0);
            else
                table->GotoSelectedRecord(position, 0);
        }
    }
    return 0;
}
