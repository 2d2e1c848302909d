#include "SetOperations.h"

#include "LanguageDatabase.h"
#include "RequestReplies.h"
#include "TableHelpers.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "VNamedSelection.h"
#include "ZqRequest.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VStream.h"

using nuxo::VRefPtr;
using nuxo::VStream;
using nuxo::VString;

namespace {

// Request codes of the sets kept on the server.
enum : uint16_t {
    kRequestIsInSet = 26,
    kRequestCount = 27,
    kRequestStoreSet = 28,
    kRequestCreateEmpty = 29,
    kRequestAddRecord = 30,
    kRequestAddRange = 31,
    kRequestClear = 32,
    kRequestFetch = 34,
    kRequestDelete = 35,
    kRequestUse = 36,
    kRequestCombine = 37,
    kRequestCopy = 38,
};

// The interprocess marker of the language, and the diamond that means the same.
const VString kInterprocessMarker("<>");
constexpr nuxo::UniChar kDiamond = 0x25CA;

VDBLanguageRoot* RootOf(VDBLanguageContext* inContext) {
    return inContext != nullptr ? inContext->GetRoot() : nullptr;
}

bool IsRemote(VDBLanguageContext* inContext) {
    VDBLanguageRoot* root = RootOf(inContext);
    return root != nullptr && root->IsHostDatabaseRemote();
}

// The list of a scope: the interprocess list for scope 2, the process list otherwise.
VNamedSetList* ScopeList(VDBLanguageContext* inContext, int32_t inScope, bool inCreate) {
    return inScope == kNamedSetInterprocess ? GetNamedSetList(RootOf(inContext), inCreate)
                                            : GetNamedSetList(inContext, inCreate);
}

VNamedSet* FindSet(VDBLanguageContext* inContext, int32_t inScope, const VString& inPlainName) {
    VNamedSetList* list = ScopeList(inContext, inScope, false);
    return list != nullptr ? list->GetNamedSet(inPlainName) : nullptr;
}

void StoreSet(VDBLanguageContext* inContext, int32_t inScope, VNamedSet* inSet) {
    if (VNamedSetList* list = ScopeList(inContext, inScope, true)) list->SetNamedSet(inSet);
}

void DeleteSet(VDBLanguageContext* inContext, int32_t inScope, const VString& inPlainName) {
    if (VNamedSetList* list = ScopeList(inContext, inScope, false)) list->DeleteNamedSet(inPlainName);
}

VDBTableContext* TableContext(VDBLanguageContext* inContext, int16_t inTable, bool inCreate) {
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    return base != nullptr ? base->GetTableContext(inTable, inCreate) : nullptr;
}

// The table's current record in the process: the loaded record, else the record at the current
// position; -1 when none.
int32_t CurrentRecordOf(VDBTableContext* inTable) {
    if (inTable == nullptr) return -1;
    int32_t record = inTable->GetCurrentLoadedRecordNumber();
    if (record == -1 || record == -3) record = inTable->GetRecordNumber(inTable->GetCurrentSelectedRecordNumber());
    return record;
}

// Sends a request whose payload the writer puts after the name.
template <class Writer>
int16_t SendNamed(VZqRequest& ioRequest, const VString& inName, Writer&& inWriter) {
    PutRequestName(*ioRequest.GetOutputStream(), inName);
    inWriter(*ioRequest.GetOutputStream());
    return ioRequest.Send();
}

// The header of a stored set (request 28) and the set's content.
int16_t SendStoreSet(const VString& inName, int16_t inTable, int32_t inCurrentRecord, int32_t inPositionHint,
                     CDBZqSet* inSet, CDBZqSelection* inSelection) {
    StZqRequest request(kRequestStoreSet);
    return SendNamed(request.Get(), inName, [&](VStream& out) {
        out.Put(inTable);
        out.Put(inCurrentRecord);
        out.Put(inPositionHint);
        out.Put(uint8_t(inSelection != nullptr ? 1 : 0));
        if (inSelection != nullptr)
            inSelection->WriteToStream(out);
        else if (inSet != nullptr)
            inSet->WriteToStream(out);
    });
}

// Combines two sets into the result set (in-out), as the client does it.
int16_t Combine(VDBLanguageContext* inContext, int16_t inOperation, VNamedSet* inFirst, VNamedSet* inSecond,
                const VString& inResultName, VRefPtr<VNamedSet>& ioResult) {
    if (inFirst == nullptr || inSecond == nullptr) return kSetNotFound;
    if (inFirst->GetTableNo() != inSecond->GetTableNo()) return kSetOtherTable;
    nuxo::VError err = nuxo::VE_OK;
    if (!IsRemote(inContext) && ioResult && (ioResult.Get() == inFirst || ioResult.Get() == inSecond)) {
        if (ioResult.Get() == inFirst) {
            switch (inOperation) {
                case kSetIntersection: err = inFirst->And(inSecond); break;
                case kSetUnion: err = inFirst->Or(inSecond); break;
                case kSetDifference: err = inFirst->Minus(inSecond); break;
                default: break;
            }
        } else {
            // The second operand takes the result: a difference stays first minus second.
            switch (inOperation) {
                case kSetIntersection: err = inSecond->And(inFirst); break;
                case kSetUnion: err = inSecond->Or(inFirst); break;
                case kSetDifference: err = inSecond->InvertedMinus(inFirst); break;
                default: break;
            }
            inSecond->SetCurrentRecord(inFirst->GetCurrentRecord());
        }
        return err == nuxo::VE_OK ? 0 : kSetNoMemory;
    }
    VRefPtr<CDBZqSet> clone;
    {
        StNamedSetsLocker lock(inFirst);
        if (CDBZqSet* set = inFirst->GetDBZqSet()) clone = VRefPtr<CDBZqSet>::Adopt(set->Clone());
    }
    if (!clone) return kSetNoMemory;
    ioResult = VRefPtr<VNamedSet>::Adopt(
        new VNamedSet(inFirst->GetTableNo(), inResultName, clone.Get(), inFirst->GetCurrentRecord(), -1));
    switch (inOperation) {
        case kSetIntersection: err = ioResult->And(inSecond); break;
        case kSetUnion: err = ioResult->Or(inSecond); break;
        case kSetDifference: err = ioResult->Minus(inSecond); break;
        default: break;
    }
    return err == nuxo::VE_OK ? 0 : kSetNoMemory;
}

}  // namespace

// ---- shared helpers

bool IsServerProcessScope(VDBLanguageContext* inContext, int32_t inScope) {
    return inScope == kNamedSetProcess && IsRemote(inContext);
}

CDBZqBaseContext* GetProcessDBZqBaseContext(VDBLanguageContext* inContext) {
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    return base != nullptr ? base->GetDBZqBaseContext() : nullptr;
}

CDBZqTable* RetainProcessDBZqTable(VDBLanguageContext* inContext, int16_t inTable) {
    CDBZqBaseContext* context = GetProcessDBZqBaseContext(inContext);
    CDBZqBase* base = context != nullptr ? context->GetBase() : nullptr;
    return base != nullptr && inTable > 0 ? base->RetainTable(inTable) : nullptr;
}

void PutRequestName(VStream& ioStream, const VString& inName) { ioStream.PutValue(inName, false); }

// ---- names

ENamedSetRange ens_GetRangeFromDecoratedName(VDBLanguageContext* inContext, const VString& inName,
                                             VString* outPlainName) {
    // The name without its first inCut units.
    auto answer = [&](ENamedSetRange inScope, int32_t inCut) {
        if (outPlainName != nullptr) inName.GetSubString(inCut + 1, inName.GetLength() - inCut, *outPlainName);
        return inScope;
    };
    const nuxo::VIndex length = inName.GetLength();
    if (length == 0 || inName.IsNull()) {
        if (outPlainName != nullptr) outPlainName->Clear();
        return kNamedSetProcess;
    }
    const nuxo::UniChar first = inName.GetCPointer()[0];
    if (first == '$' && IsRemote(inContext)) return answer(kNamedSetClient, 1);
    if (first == kDiamond) return answer(kNamedSetInterprocess, 1);
    if (length >= 2 && first == '<' && inName.GetCPointer()[1] == '>') return answer(kNamedSetInterprocess, 2);
    if (inName.EqualToString(VUserSet::Name, false)) return answer(kNamedSetClient, 0);
    return answer(kNamedSetProcess, 0);
}

void ens_GetDecoratedName(int32_t inScope, const VString& inPlainName, VString& outName) {
    switch (inScope) {
        case kNamedSetProcess: outName = inPlainName; break;
        case kNamedSetInterprocess:
            outName = kInterprocessMarker;
            outName.AppendString(inPlainName);
            break;
        case kNamedSetClient:
            if (inPlainName.EqualToString(VUserSet::Name, false)) {
                outName = inPlainName;
            } else {
                outName = VString("$");
                outName.AppendString(inPlainName);
            }
            break;
        default: break;
    }
}

// ---- the operations

VNamedSet* ens_GetNamedSet(VDBLanguageContext* inContext, const VString& inName) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (!IsServerProcessScope(inContext, scope)) return FindSet(inContext, scope, plain);
    StZqRequest request(kRequestFetch);
    if (SendNamed(request.Get(), inName, [](VStream&) {}) != 0) return nullptr;
    VReplyReader reply(*request->GetReplyStream());
    int16_t table = 0;
    int32_t current = -1, hint = -1;
    uint32_t stamp = 0;
    if (!reply.Read(table) || !reply.Read(current) || !reply.Read(hint) || !reply.Read(stamp)) return nullptr;
    VRefPtr<CDBZqSet> set = reply.ReadSet(inContext, table);
    if (!set) return nullptr;
    auto* named = new VNamedSet(table, plain, set.Get(), current, hint);
    named->SetStamp(stamp);
    return named;
}

int16_t ens_cardinal(VDBLanguageContext* inContext, const VString& inName, int32_t* outCount) {
    int32_t count = 0;
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    int16_t err = 0;
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestCount);
        err = SendNamed(request.Get(), inName, [](VStream&) {});
        if (err == 0 && !VReplyReader(*request->GetReplyStream()).Read(count)) count = 0;
    } else {
        VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
        if (set)
            count = set->Count();
        else
            err = kSetNotFound;
    }
    if (outCount != nullptr) *outCount = count;
    return err;
}

int16_t ens_isdedans_currentrecord(VDBLanguageContext* inContext, const VString& inName, bool* outInSet) {
    bool inSet = false;
    int16_t err = 0;
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        VNamedSetList* list = GetNamedSetList(inContext, true);
        if (list == nullptr) {
            err = kSetNoMemory;
        } else {
            // The server tells which table the set is of: a set last seen with another table is
            // asked once more with the current record of the table it turned out to be, and the
            // answer to that second question stands whatever table it names.
            int16_t table = list->GetServerSetTableNo(plain);
            for (int attempt = 0; attempt < 2; ++attempt) {
                const int32_t current = CurrentRecordOf(TableContext(inContext, table, false));
                StZqRequest request(kRequestIsInSet);
                err = SendNamed(request.Get(), inName, [&](VStream& out) {
                    out.Put(table);
                    out.Put(current);
                });
                if (err != 0) break;
                VReplyReader reply(*request->GetReplyStream());
                int16_t replied = 0;
                uint8_t flag = 0;
                if (!reply.Read(replied) || !reply.Read(flag)) break;
                inSet = flag != 0;
                if (replied == table || attempt == 1) break;
                list->SetServerSetTableNo(plain, replied);
                table = replied;
            }
        }
    } else {
        VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
        if (!set) {
            err = kSetNotFound;
        } else if (VDBTableContext* table = TableContext(inContext, set->GetTableNo(), true)) {
            const int32_t current = CurrentRecordOf(table);
            inSet = current >= 0 && set->IsSelected(current);
        }
    }
    if (outInSet != nullptr) *outInSet = err == 0 && inSet;
    return err;
}

namespace {

// A named set of the scope over the engine set, replacing one of that name.
void StoreNewSet(VDBLanguageContext* inContext, ENamedSetRange inScope, int16_t inTable, const VString& inPlainName,
                 CDBZqSet* inSet, int32_t inCurrentRecord, int32_t inPositionHint) {
    StoreSet(inContext, inScope,
             VRefPtr<VNamedSet>::Adopt(new VNamedSet(inTable, inPlainName, inSet, inCurrentRecord, inPositionHint))
                 .Get());
}

}  // namespace

int16_t ens_createset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable, CDBZqSet* inSet,
                      int32_t inCurrentRecord, int32_t inPositionHint) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    VRefPtr<CDBZqSet> set(inSet);
    if (!set) {
        set = VRefPtr<CDBZqSet>::Adopt(VDBZqTableProxy::CreateSet(GetCritHandle(inTable)));
        if (!set) {
            DeleteSet(inContext, scope, plain);
            return 0;
        }
    }
    if (IsServerProcessScope(inContext, scope))
        return SendStoreSet(inName, inTable, inCurrentRecord, inPositionHint, set.Get(), nullptr);
    StoreNewSet(inContext, scope, inTable, plain, set.Get(), inCurrentRecord, inPositionHint);
    return 0;
}

int16_t ens_createset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable,
                      CDBZqSelection* inSelection, int32_t inCurrentRecord, int32_t inPositionHint) {
    if (inSelection == nullptr)
        return ens_createset(inContext, inName, inTable, static_cast<CDBZqSet*>(nullptr), inCurrentRecord,
                             inPositionHint);
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope))
        return SendStoreSet(inName, inTable, inCurrentRecord, inPositionHint, nullptr, inSelection);
    VRefPtr<CDBZqSet> set = VRefPtr<CDBZqSet>::Adopt(inSelection->NewSet());
    if (!set) {
        DeleteSet(inContext, scope, plain);
        return kSetNoMemory;
    }
    StoreNewSet(inContext, scope, inTable, plain, set.Get(), inCurrentRecord, inPositionHint);
    return 0;
}

int16_t ens_createset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable,
                      VNamedSelection* inSelection, int32_t inCurrentRecord, int32_t inPositionHint) {
    if (inSelection == nullptr)
        return ens_createset(inContext, inName, inTable, static_cast<CDBZqSet*>(nullptr), inCurrentRecord,
                             inPositionHint);
    nuxo::StLocker<nuxo::VCriticalSection> lock(inSelection->GetLock());
    return ens_createset(inContext, inName, inTable, inSelection->GetDBZqSelection(), inCurrentRecord, inPositionHint);
}

int16_t ens_createemptyset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestCreateEmpty);
        return SendNamed(request.Get(), inName, [&](VStream& out) { out.Put(inTable); });
    }
    // A set that cannot be made leaves any set of that name as it was.
    if (VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(VNamedSet::Create(inTable, plain)))
        StoreSet(inContext, scope, set.Get());
    return 0;
}

int16_t ens_addtoset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable, int32_t inRecord,
                     bool inAdd) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestAddRecord);
        return SendNamed(request.Get(), inName, [&](VStream& out) {
            out.Put(inTable);
            out.Put(inRecord);
            out.Put(uint8_t(inAdd ? 1 : 0));
        });
    }
    VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
    if (!set) return kSetNotFound;
    if (set->GetTableNo() != inTable) return kSetOtherTable;
    if (inAdd)
        set->Set(inRecord);
    else
        set->Unset(inRecord);
    return 0;
}

int16_t ens_addrangetoset(VDBLanguageContext* inContext, const VString& inName, int16_t inTable,
                          VNamedSelection* inSelection, int32_t inFirst, int32_t inLast) {
    if (inSelection == nullptr) return 0;
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestAddRange);
        return SendNamed(request.Get(), inName, [&](VStream& out) {
            out.Put(inTable);
            out.Put(inFirst);
            out.Put(inLast);
            out.Put(uint8_t(1));
            nuxo::StLocker<nuxo::VCriticalSection> lock(inSelection->GetLock());
            if (CDBZqSelection* selection = inSelection->GetDBZqSelection()) selection->WriteToStream(out);
        });
    }
    VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
    if (!set) return kSetNotFound;
    if (set->GetTableNo() != inTable) return kSetOtherTable;
    VRefPtr<CDBZqSet> range;
    {
        nuxo::StLocker<nuxo::VCriticalSection> lock(inSelection->GetLock());
        if (CDBZqSelection* selection = inSelection->GetDBZqSelection())
            range = VRefPtr<CDBZqSet>::Adopt(selection->NewSetBetween(inFirst + 1, inLast + 1));
    }
    if (range) set->Or(range.Get());
    return 0;
}

int16_t ens_removeall(VDBLanguageContext* inContext, const VString& inName, int16_t inTable) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestClear);
        return SendNamed(request.Get(), inName, [&](VStream& out) { out.Put(inTable); });
    }
    VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
    if (!set) return kSetNotFound;
    if (set->GetTableNo() != inTable) return kSetOtherTable;
    set->UnsetAll();
    return 0;
}

int16_t ens_deleteset(VDBLanguageContext* inContext, const VString& inName) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestDelete);
        return SendNamed(request.Get(), inName, [](VStream&) {});
    }
    VNamedSetList* list = ScopeList(inContext, scope, false);
    return list != nullptr && list->DeleteNamedSet(plain) ? 0 : kSetNotFound;
}

int16_t ens_useset(VDBLanguageContext* inContext, const VString& inName, bool inGoTo, int16_t* outTable,
                   int32_t* outPosition) {
    if (outTable != nullptr) *outTable = 0;
    if (outPosition != nullptr) *outPosition = 0;
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StZqRequest request(kRequestUse);
        const int16_t err = SendNamed(request.Get(), inName, [&](VStream& out) {
            out.Put(uint8_t(inGoTo ? 1 : 0));
            if (inGoTo)
                if (VDBBaseContext* base = inContext->GetBaseContext()) base->StreamTableReadOnlyStatesIfNecessary(out);
        });
        if (err != 0) return err;
        return InstallReplySelection(inContext, *request->GetReplyStream(), inGoTo, outTable, outPosition);
    }
    VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scope, plain));
    if (!set) return kSetNotFound;
    int32_t position = -1;
    VRefPtr<CDBZqSelection> selection =
        VRefPtr<CDBZqSelection>::Adopt(set->CreateSelection(GetProcessDBZqBaseContext(inContext), &position));
    if (!selection) return kSetNoMemory;
    if (VDBTableContext* table = TableContext(inContext, set->GetTableNo(), true)) {
        table->SetDBZqSelection(selection.Get());
        if (inGoTo) {
            if (position <= 0)
                table->FirstRecord(0);
            else
                table->GotoSelectedRecord(position, 0);
        }
    }
    if (outTable != nullptr) *outTable = set->GetTableNo();
    if (outPosition != nullptr) *outPosition = position;
    return 0;
}

int16_t ens_melange(VDBLanguageContext* inContext, int16_t inOperation, const VString& inFirst,
                    const VString& inSecond, const VString& inResult) {
    VString plain[3];
    const VString* names[3] = {&inFirst, &inSecond, &inResult};
    ENamedSetRange scopes[3];
    bool onServer[3];
    for (int i = 0; i < 3; ++i) {
        scopes[i] = ens_GetRangeFromDecoratedName(inContext, *names[i], &plain[i]);
        onServer[i] = IsServerProcessScope(inContext, scopes[i]);
    }
    const bool onClient = (!onServer[0] && !onServer[1]) || (onServer[0] != onServer[1] && !onServer[2]);
    if (onClient) {
        VRefPtr<VNamedSet> first = VRefPtr<VNamedSet>::Adopt(ens_GetNamedSet(inContext, inFirst));
        VRefPtr<VNamedSet> second = VRefPtr<VNamedSet>::Adopt(ens_GetNamedSet(inContext, inSecond));
        VRefPtr<VNamedSet> result;
        if (!onServer[2]) result = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scopes[2], plain[2]));
        const int16_t err = Combine(inContext, inOperation, first.Get(), second.Get(), plain[2], result);
        if (err != 0) return err;
        if (onServer[2]) {
            StNamedSetsLocker lock(result.Get());
            return SendStoreSet(inResult, result->GetTableNo(), -1, -1, result->GetDBZqSet(), nullptr);
        }
        StoreSet(inContext, scopes[2], result.Get());
        return 0;
    }
    // The server combines: the operands it does not keep go with the request.
    VRefPtr<VNamedSet> local[2];
    for (int i = 0; i < 2; ++i) {
        if (onServer[i]) continue;
        local[i] = VRefPtr<VNamedSet>::Adopt(FindSet(inContext, scopes[i], plain[i]));
        if (!local[i]) return kSetNotFound;
    }
    StZqRequest request(kRequestCombine);
    VStream& out = *request->GetOutputStream();
    out.Put(inOperation);
    for (int i = 0; i < 2; ++i) {
        if (onServer[i]) {
            out.Put(uint8_t('n'));
            PutRequestName(out, *names[i]);
        } else {
            StNamedSetsLocker lock(local[i].Get());
            out.Put(uint8_t('s'));
            out.Put(local[i]->GetTableNo());
            if (CDBZqSet* set = local[i]->GetDBZqSet()) set->WriteToStream(out);
        }
    }
    if (onServer[2]) {
        out.Put(uint8_t('n'));
        PutRequestName(out, inResult);
    } else {
        out.Put(uint8_t('s'));
    }
    const int16_t err = request->Send();
    if (err != 0 || onServer[2]) return err;
    VReplyReader reply(*request->GetReplyStream());
    int16_t table = 0;
    if (!reply.Read(table)) return 0;
    if (VRefPtr<CDBZqSet> set = reply.ReadSet(inContext, table))
        StoreSet(inContext, scopes[2], VRefPtr<VNamedSet>::Adopt(new VNamedSet(table, plain[2], set.Get(), -1, -1)).Get());
    return 0;
}

int16_t ens_copyset(VDBLanguageContext* inContext, const VString& inSource, const VString& inTarget) {
    const ENamedSetRange source = ens_GetRangeFromDecoratedName(inContext, inSource);
    const ENamedSetRange target = ens_GetRangeFromDecoratedName(inContext, inTarget);
    if (source == kNamedSetProcess && target == kNamedSetProcess && IsRemote(inContext)) {
        StZqRequest request(kRequestCopy);
        return SendNamed(request.Get(), inSource, [&](VStream& out) { PutRequestName(out, inTarget); });
    }
    VRefPtr<VNamedSet> set = VRefPtr<VNamedSet>::Adopt(ens_GetNamedSet(inContext, inSource));
    if (!set) return kSetNotFound;
    return set->CopyToNamedSet(inContext, inTarget);
}

int16_t VNamedSet::CopyToNamedSet(VDBLanguageContext* inContext, const VString& inName) {
    VString plain;
    const ENamedSetRange scope = ens_GetRangeFromDecoratedName(inContext, inName, &plain);
    if (IsServerProcessScope(inContext, scope)) {
        StNamedSetsLocker lock(this);
        return SendStoreSet(inName, fTable, fCurrentRecord, fPositionHint, fSet.Get(), nullptr);
    }
    VRefPtr<VNamedSet> clone = VRefPtr<VNamedSet>::Adopt(Clone(plain));
    if (!clone) return kSetNoMemory;
    StoreSet(inContext, scope, clone.Get());
    return 0;
}
