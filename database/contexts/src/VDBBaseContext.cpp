#include "VDBBaseContext.h"

#include <algorithm>
#include <type_traits>

#include "LanguageErrors.h"
#include "SettingsKeys.h"
#include "VDBFieldAccess.h"
#include "VDBLanguageContext.h"
#include "VDBRecord.h"
#include "VDBTableContext.h"
#include "VDBTableContext_dbzq.h"
#include "VDBZqTableProxy.h"
#include "VZqDatabase_application.h"
#include "VZqTask.h"
#include "calcblock.h"
#include "CVConversions.h"
#include "calculs.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "markfold/VPreferences.h"
#include "nuxo/VScalars.h"
#include "nuxo/VStream.h"
#include "nuxo/VSystem.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

constexpr int16_t kTriggerChangedRecordError = -9938;
constexpr int32_t kTriggerChangedRecordMessage = 118;
// Ticks after the last change of a current record before the engine may forget its copies.
constexpr uint32_t kForgetDelay = 60;

// Sets a bag attribute, or removes it when the value is the key's default.
template <class Key, class Value, class T>
void SetOrRemove(VValueBag& ioBag, const Key& inKey, const T& inValue) {
    bool isDefault;
    if constexpr (std::is_same_v<T, VString>)
        isDefault = inValue.EqualToStringRaw(inKey.GetDefault());
    else
        isDefault = inValue == inKey.GetDefault();
    if (isDefault) {
        ioBag.RemoveAttribute(inKey);
        return;
    }
    Value value;
    if constexpr (std::is_same_v<T, bool>)
        value.FromBoolean(inValue);
    else if constexpr (std::is_same_v<T, int32_t>)
        value.FromLong(inValue);
    else
        value = inValue;
    ioBag.SetAttribute(inKey, value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VDBBaseContext

VDBBaseContext::VDBBaseContext(VZqDatabase* inDatabase) : fDatabase(inDatabase) { InstallFieldAccess(); }

VDBBaseContext::~VDBBaseContext() { VDBBaseContext::ReleaseDependencies(); }

VDBTableContext* VDBBaseContext::GetTableContext(VDBZqTableProxy* inTable, bool inCreate) {
    if (inTable == nullptr) return nullptr;
    auto found = fTables.find(inTable);
    if (found != fTables.end()) return found->second.Get();
    if (!inCreate) return nullptr;
    VDBTableContext* context = nullptr;
    if (VDBZqTableProxy* master = inTable->GetMaster()) {
        // A sub-table's context comes from its master's context.
        VDBTableContext* masterContext = GetTableContext(master, true);
        const int16_t field = master->FindSubTable(inTable);
        if (masterContext != nullptr && field > 0) context = masterContext->CreateSubTableContext(inTable, field);
    } else {
        context = DoCreateTableContext(inTable);
    }
    if (context == nullptr) context = new VDBTableContext_void(this, inTable);
    auto [entry, inserted] = fTables.emplace(inTable, VRefPtr<VDBTableContext>::Adopt(context));
    if (inserted && inTable->GetTableNo() > fHighestTableNo) fHighestTableNo = inTable->GetTableNo();
    // An entry that appeared meanwhile stays; the new context went with the failed insertion.
    return entry->second.Get();
}

VDBTableContext* VDBBaseContext::GetTableContext(int16_t inTable, bool inCreate) {
    return fDatabase != nullptr && inTable > 0 ? GetTableContext(fDatabase->GetCritHandle(inTable), inCreate) : nullptr;
}

VDBTableContext* VDBBaseContext::RetainTableContext(VDBZqTableProxy* inTable) {
    VDBTableContext* context = GetTableContext(inTable, true);
    if (context != nullptr) context->Retain();
    return context;
}

void VDBBaseContext::SetAllTablesReadOnly(bool inReadOnly) {
    if (inReadOnly) {
        if (fDatabase == nullptr) return;
        for (int16_t table = fDatabase->GetNextTableNo(0); table != 0; table = fDatabase->GetNextTableNo(table))
            if (VDBTableContext* context = GetTableContext(fDatabase->GetCritHandle(table), true))
                context->SetReadOnly(true);
    } else {
        for (auto& entry : fTables) entry.second->SetReadOnly(false);
    }
}

void VDBBaseContext::PopAllRecords() {
    for (auto& entry : fTables) entry.second->PopAllRecords();
}

void VDBBaseContext::SetForcedLinksAuto(bool inManyToOne, bool inOneToMany) {
    fForcedManyToOne = inManyToOne;
    fForcedOneToMany = inOneToMany;
}

void VDBBaseContext::ReleaseDependencies() {
    while (!fTables.empty()) {
        auto first = fTables.begin();
        VRefPtr<VDBTableContext> context = first->second;
        fTables.erase(first);
        context->ReleaseDependencies();
    }
}

bool VDBBaseContext::GetNthTriggerAttributes(int32_t inLevel, int16_t* outTable, trigaction* outAction,
                                             int32_t* outRecord) const {
    if (inLevel < 1 || inLevel > int32_t(fTriggers.size())) return false;
    const TriggerInfo& info = fTriggers[size_t(inLevel - 1)];
    if (outTable != nullptr) *outTable = info.fTableNo;
    if (outAction != nullptr) *outAction = info.fAction;
    if (outRecord != nullptr) *outRecord = info.fRecordNumber;
    return true;
}

int16_t VDBBaseContext::CallTrigger(VDBLanguageContext* inContext, VDBRecord* inRecord, trigaction inAction) {
    VDBTableContext* table = inRecord != nullptr ? inRecord->GetOwner() : nullptr;
    VDBZqTableProxy* proxy = table != nullptr ? table->GetTable() : nullptr;
    auto* application = dynamic_cast<VZqDatabase_application*>(
        fDatabase != nullptr && fDatabase->GetHostDatabase() != nullptr ? fDatabase->GetHostDatabase() : fDatabase);
    if (proxy == nullptr || application == nullptr) return 0;
    if (!application->IsTriggerDefined(proxy, inAction) || !proxy->AreTriggersEnabled() ||
        !application->AreAllTriggersEnabled())
        return 0;

    fTriggers.push_back({inRecord->GetRecordNumber(), inAction, table->GetTableNo()});
    table->PushCurrentRecordInternally();
    table->SetCurrentRecord(inRecord);
    const uint16_t stamp = table->GetCurrentRecordStamp();

    champvar resultSlot;
    resultSlot.kind = typkind_undefined;
    resultSlot.flags = 0;
    champvar* params[1] = {&resultSlot};
    int16_t result = application->ExecuteTrigger(inContext, proxy, inAction, 0, params);
    if (result == 0) result = int16_t(cv2long(&resultSlot));
    DisposeCV(&resultSlot);

    if (result == 0 && table->GetCurrentRecordStamp() != stamp) {
        calcblock* block = inContext != nullptr ? inContext->GetCurrentCalcBlock() : nullptr;
        procerr4(block, kTriggerChangedRecordMessage, kTriggerChangedRecordError, proxy->GetTableNo(),
                 inRecord->GetRecordNumber());
    }
    table->PullCurrentRecordInternally();
    fTriggers.pop_back();
    return result;
}

void VDBBaseContext::DidSetTableReadOnly(int16_t, bool) { ++fReadOnlyCounter; }

VError VDBBaseContext::FillTableReadOnlyStates(std::vector<uint8_t>& outStates) const {
    if (fEngineExpressionDepth != 0) {
        outStates.clear();
        return VE_OK;
    }
    const int16_t last = fDatabase != nullptr ? fDatabase->GetLastTableNo() : 0;
    try {
        outStates.resize(size_t(std::max<int16_t>(last, 0)), 1);
    } catch (...) {
        return MakeNuxoError(100);
    }
    for (const auto& entry : fTables) {
        VDBTableContext* context = entry.second.Get();
        if (context->IsSubTable()) continue;
        const int16_t number = context->GetTableNo();
        if (number < 1 || size_t(number) > outStates.size()) continue;
        if (context->IsExcludedFromAutoLinkActivation())
            outStates[size_t(number - 1)] = 255;
        else if (context->IsReadOnly())
            outStates[size_t(number - 1)] = 0;
    }
    return VE_OK;
}

void VDBBaseContext::StreamTableReadOnlyStates(VStream& ioStream) const {
    const int32_t count = fHighestTableNo > 0 ? (int32_t(fHighestTableNo) + 7) / 8 : 0;
    std::vector<uint8_t> bits(size_t(count), 0);
    for (const auto& entry : fTables) {
        VDBTableContext* context = entry.second.Get();
        const int16_t number = context->GetTableNo();
        if (context->IsSubTable() || number < 1 || number > fHighestTableNo || !context->IsReadOnly()) continue;
        bits[size_t(number - 1) / 8] |= uint8_t(1u << ((number - 1) % 8));
    }
    ioStream.Put(count);
    if (count > 0) ioStream.PutData(bits.data(), VSize(count));
}

bool VDBBaseContext::StreamTableReadOnlyStatesIfNecessary(VStream& ioStream) {
    if (fReadOnlyCounter == fLastStreamedCounter) {
        ioStream.Put(int32_t(0));
        return false;
    }
    StreamTableReadOnlyStates(ioStream);
    fLastStreamedCounter = fReadOnlyCounter;
    return true;
}

bool VDBBaseContext::ShouldAutoJoinInQueryFormula() const {
    if (fJoinMode != 0) return fJoinMode == 2;
    VPreferences* settings = fDatabase != nullptr ? fDatabase->GetSettings() : nullptr;
    return settings != nullptr ? settings->GetValue(SettingsServer::Misc::query_by_formula_uses_joins)
                               : SettingsServer::Misc::query_by_formula_uses_joins.GetDefault();
}

void VDBBaseContext::Reinit() {
    fQuerySettings.RestoreDefaults();
    fForcedManyToOne = false;
    fForcedOneToMany = false;
    fJoinMode = 0;
    fEngineExpressionDepth = 0;
    for (auto& entry : fTables) entry.second->Reinit();
}

// ---------------------------------------------------------------------------------------------
// VDBBaseContext_dbzq

VDBBaseContext_dbzq::VDBBaseContext_dbzq(VZqDatabase* inDatabase, CDBZqContext* inEngineContext)
    : VDBBaseContext(inDatabase) {
    CDBZqBase* base = inDatabase != nullptr ? inDatabase->GetDBZqBase() : nullptr;
    if (inEngineContext != nullptr && base != nullptr) fEngine = inEngineContext->RetainBaseContext(base);
}

VDBBaseContext_dbzq::~VDBBaseContext_dbzq() {
    // The table contexts go first: they hold records of the engine base context.
    ReleaseDependencies();
    fExclusions.clear();
    if (fEngine != nullptr) fEngine->Release();
}

void VDBBaseContext_dbzq::SetDBZqBaseContext(CDBZqBaseContext* inContext) {
    if (inContext == fEngine) return;
    if (inContext != nullptr) inContext->Retain();
    if (fEngine != nullptr) fEngine->Release();
    fEngine = inContext;
}

bool VDBBaseContext_dbzq::StartTransaction() { return fEngine != nullptr && fEngine->StartTransaction() == VE_OK; }

bool VDBBaseContext_dbzq::CommitTransaction() { return fEngine != nullptr && fEngine->CommitTransaction() == VE_OK; }

bool VDBBaseContext_dbzq::RollBackTransaction() {
    return fEngine != nullptr && fEngine->RollbackTransaction() == VE_OK;
}

int32_t VDBBaseContext_dbzq::GetTransactionLevel() const { return fEngine != nullptr ? fEngine->GetTransactionLevel() : 0; }

bool VDBBaseContext_dbzq::CurrentTransActive() const { return fEngine != nullptr && fEngine->IsTransactionActive(); }

bool VDBBaseContext_dbzq::PauseTransaction() {
    if (fEngine == nullptr) return false;
    std::vector<CDBZqRecord*> records;
    GetCurrentRecords(records);
    return fEngine->PauseTransaction(records) == VE_OK;
}

bool VDBBaseContext_dbzq::ResumeTransaction() { return fEngine != nullptr && fEngine->ResumeTransaction() == VE_OK; }

void VDBBaseContext_dbzq::GetCurrentRecords(std::vector<CDBZqRecord*>& ioRecords) const {
    ForEachTableContext([&](VDBTableContext* context) {
        VDBRecord* record = context->GetCurrentRecord();
        if (CDBZqRecord* engine = record != nullptr ? record->GetDBZqRecord() : nullptr) ioRecords.push_back(engine);
    });
}

void VDBBaseContext_dbzq::SetForcedLinksAuto(bool inManyToOne, bool inOneToMany) {
    // The engine follows the switches once it resolves relations itself.
    VDBBaseContext::SetForcedLinksAuto(inManyToOne, inOneToMany);
}

VDBTableContext* VDBBaseContext_dbzq::DoCreateTableContext(VDBZqTableProxy* inTable) {
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(inTable != nullptr ? inTable->RetainDBZqTable() : nullptr);
    if (!table || fEngine == nullptr) return nullptr;
    const bool remote = fEngine->GetBase() != nullptr && fEngine->GetBase()->IsRemote();
    if (remote || fEngine->MayUseTable(table.Get())) return new VDBTableContext_dbzq_Table(this, inTable);
    return nullptr;
}

void VDBBaseContext_dbzq::DidThingsToForget() {
    fLastForgetTime = VSystem::GetCurrentTicks();
    fThingsToForget = true;
}

void VDBBaseContext_dbzq::ExecutePeriodicActions() {
    if (!fThingsToForget) return;
    if (VSystem::GetCurrentTicks() - fLastForgetTime <= kForgetDelay) return;
    if (fEngine != nullptr) fEngine->ForgetCachedRecords();
    fThingsToForget = false;
}

VError VDBBaseContext_dbzq::InstallCachedRecords(const std::vector<CachedRelatedRecord>& inRecords) {
    for (const CachedRelatedRecord& entry : inRecords) {
        auto* context = dynamic_cast<VDBTableContext_dbzq_Table*>(GetTableContext(entry.fTableNo, true));
        if (context == nullptr || context->IsExcludedFromAutoLinkActivation()) continue;
        if (entry.fSelection != context->GetDBZqSelection()) context->SetDBZqSelection(entry.fSelection);
        CDBZqRecord* current = context->GetCurrentDBZqRecord();
        if (entry.fRecord != nullptr && current != nullptr && entry.fRecord->GetID() == current->GetID() &&
            entry.fRecord->IsReadOnly() && !current->IsReadOnly())
            context->_SetCurrentRecord(1, current);
        else
            context->_SetCurrentRecord(entry.fRecord != nullptr ? 1 : 0, entry.fRecord);
    }
    return VE_OK;
}

void VDBBaseContext_dbzq::ExcludeFromAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext) {
    ++fExclusions[inContext];
}

void VDBBaseContext_dbzq::IncludeInAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext) {
    auto found = fExclusions.find(inContext);
    if (found == fExclusions.end()) return;
    if (--found->second <= 0) fExclusions.erase(found);
}

bool VDBBaseContext_dbzq::IsExcludedFromAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext) const {
    auto found = fExclusions.find(inContext);
    return found != fExclusions.end() && found->second > 0;
}

void VDBBaseContext_dbzq::UpdateDBZqBaseContextExtraData(CDBZqBaseContext* inContext, VZqDatabase* inDatabase,
                                                         VZqTask* inTask, bool inOnlyIfMissing) {
    if (inContext == nullptr || inDatabase == nullptr || inTask == nullptr) return;
    VRefPtr<VValueBag> existing = VRefPtr<VValueBag>::Adopt(inContext->RetainExtraData());
    if (existing && inOnlyIfMissing) return;
    VRefPtr<VValueBag> bag;
    if (existing) {
        auto* copy = dynamic_cast<VValueBag*>(existing->Clone());
        if (copy == nullptr) return;
        bag = VRefPtr<VValueBag>::Adopt(copy);
    } else {
        bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    }
    VString text;
    SetOrRemove<DBZqBagKeys::LongKey, VLong>(*bag, DBZqBagKeys::task_id, inTask->GetNumber());
    VSystem::GetLoginUserName(text);
    SetOrRemove<DBZqBagKeys::StringKey, VString>(*bag, DBZqBagKeys::user_name, text);
    VSystem::GetHostName(text);
    SetOrRemove<DBZqBagKeys::StringKey, VString>(*bag, DBZqBagKeys::host_name, text);
    text.Clear();
    GetTaskName(inTask->GetNumber(), text);
    SetOrRemove<DBZqBagKeys::StringKey, VString>(*bag, DBZqBagKeys::task_name, text);
    const bool remote = inContext->GetBase() != nullptr && inContext->GetBase()->IsRemote();
    SetOrRemove<DBZqBagKeys::BoolKey, VBoolean>(*bag, DBZqBagKeys::is_remote_context, remote);
    inContext->SetExtraData(bag.Get());
}
