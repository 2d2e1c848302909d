// What a language process keeps per open database: one table context per table (made on demand;
// the map is their only owner), the stack of running triggers, the forced automatic relation
// switches, the change counter of the tables' read-only states and the join mode of queries by
// formula. VDBBaseContext_dbzq binds it to the process's engine base context: it makes the table
// contexts over the engine, runs transactions and passes the process's details to the engine.
//
// A context belongs to one process and is used from that process's task only.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "VQuerySettings.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

class CDBZqBaseContext;
class CDBZqContext;
class CDBZqRecord;
class CDBZqSelection;
class VDBLanguageContext;
class VDBRecord;
class VDBTableContext;
class VDBTableContext_dbzq_Table;
class VDBZqTableProxy;
class VZqDatabase;
class VZqTask;
namespace nuxo {
class VStream;
}

// Trigger events: saving a new record, saving an existing one, deleting one, loading one.
enum trigaction : uint8_t {
    kTriggerNone = 0,
    kTriggerSaveNew = 1,
    kTriggerSaveExisting = 2,
    kTriggerDelete = 3,
    kTriggerLoad = 4,
};

// A record the engine loaded for a related table; each entry holds a reference to its record and
// selection, which its owner releases after the install.
struct CachedRelatedRecord {
    int16_t fTableNo = 0;
    CDBZqRecord* fRecord = nullptr;
    CDBZqSelection* fSelection = nullptr;
};

class VDBBaseContext : public nuxo::VObject, public nuxo::IRefCountable {
public:
    struct TriggerInfo {
        int32_t fRecordNumber;
        trigaction fAction;
        int16_t fTableNo;
    };

    explicit VDBBaseContext(VZqDatabase* inDatabase);
    ~VDBBaseContext() override;
    VDBBaseContext(const VDBBaseContext&) = delete;
    VDBBaseContext& operator=(const VDBBaseContext&) = delete;

    VZqDatabase* GetDatabase() const { return fDatabase; }

    // ---- table contexts (not retained): made on demand with inCreate; a table without an engine
    // context gets the empty context; none for a null proxy
    VDBTableContext* GetTableContext(VDBZqTableProxy* inTable, bool inCreate);
    VDBTableContext* GetTableContext(int16_t inTable, bool inCreate);
    // With one reference for the caller.
    VDBTableContext* RetainTableContext(VDBZqTableProxy* inTable);
    int16_t GetHighestTableNo() const { return fHighestTableNo; }
    // Every table of the database read-only (made on demand), or every context already made
    // read-write.
    void SetAllTablesReadOnly(bool inReadOnly);

    virtual void PopAllRecords();
    virtual bool StartTransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollBackTransaction() = 0;
    virtual int32_t GetTransactionLevel() const = 0;
    virtual bool InTransaction() const { return GetTransactionLevel() != 0; }
    virtual bool PauseTransaction() = 0;
    virtual bool ResumeTransaction() = 0;
    virtual bool CurrentTransActive() const = 0;
    virtual void SetForcedLinksAuto(bool inManyToOne, bool inOneToMany);
    // Takes the table contexts out of the map one by one, each letting go of what it holds.
    void ReleaseDependencies() override;
    virtual CDBZqBaseContext* GetDBZqBaseContext() const = 0;
    virtual void SetDBZqBaseContext(CDBZqBaseContext* inContext) = 0;
    virtual void ExecutePeriodicActions() {}
    // A new table context over the engine, or null.
    virtual VDBTableContext* DoCreateTableContext(VDBZqTableProxy* inTable) = 0;

    // The process's query destination, limit, lock and mode.
    VQuerySettings& GetQuerySettings() { return fQuerySettings; }
    bool GetForcedManyToOne() const { return fForcedManyToOne; }
    bool GetForcedOneToMany() const { return fForcedOneToMany; }

    // ---- triggers: n counts from 1 at the outermost running trigger
    bool GetNthTriggerAttributes(int32_t inLevel, int16_t* outTable, trigaction* outAction, int32_t* outRecord) const;
    trigaction GetCurrentTriggerAction() const { return fTriggers.empty() ? kTriggerNone : fTriggers.back().fAction; }
    int32_t GetTriggerLevel() const { return int32_t(fTriggers.size()); }
    // Runs the table's trigger for the record; non-zero refuses the action.
    int16_t CallTrigger(VDBLanguageContext* inContext, VDBRecord* inRecord, trigaction inAction);

    // ---- read-only states of the tables
    void DidSetTableReadOnly(int16_t inTable, bool inReadOnly);
    // Per table number - 1: 1 read-write, 0 read-only, 255 excluded from automatic relations;
    // empty while the engine runs a language expression of the process.
    nuxo::VError FillTableReadOnlyStates(std::vector<uint8_t>& outStates) const;
    // A 32-bit byte count, then one bit per table (least significant first), set when read-only.
    void StreamTableReadOnlyStates(nuxo::VStream& ioStream) const;
    // The full block when a state changed since the last one streamed (true), else a 32-bit 0.
    bool StreamTableReadOnlyStatesIfNecessary(nuxo::VStream& ioStream);

    // ---- queries by formula: 0 follow the database setting, 1 no joins, 2 joins
    uint8_t GetJoinMode() const { return fJoinMode; }
    void SetJoinMode(uint8_t inMode) { fJoinMode = inMode; }
    bool ShouldAutoJoinInQueryFormula() const;

    // While the engine runs a language expression of the process every table is read-only.
    int32_t GetEngineExpressionDepth() const { return fEngineExpressionDepth; }
    void EnterEngineExpression() { ++fEngineExpressionDepth; }
    void LeaveEngineExpression() { --fEngineExpressionDepth; }

    // The process's language context was reinitialised: default settings, and each table context
    // back to a fresh state. Triggers, counters and the highest table number stay.
    void Reinit();

    // Each table context in the map, in the map's order.
    template <class F>
    void ForEachTableContext(F&& inFunction) const {
        for (const auto& entry : fTables) inFunction(entry.second.Get());
    }

protected:
    VZqDatabase* fDatabase;  // not retained

private:
    std::unordered_map<VDBZqTableProxy*, nuxo::VRefPtr<VDBTableContext>> fTables;
    std::vector<TriggerInfo> fTriggers;
    int32_t fReadOnlyCounter = 0;
    int32_t fLastStreamedCounter = 0;
    VQuerySettings fQuerySettings;
    bool fForcedManyToOne = false;
    bool fForcedOneToMany = false;
    int16_t fHighestTableNo = 0;
    uint8_t fJoinMode = 0;
    int32_t fEngineExpressionDepth = 0;
};

class VDBBaseContext_dbzq : public VDBBaseContext {
public:
    // Asks the engine context for its base context on the database's engine base.
    VDBBaseContext_dbzq(VZqDatabase* inDatabase, CDBZqContext* inEngineContext);
    ~VDBBaseContext_dbzq() override;

    CDBZqBaseContext* GetDBZqBaseContext() const override { return fEngine; }
    void SetDBZqBaseContext(CDBZqBaseContext* inContext) override;
    bool StartTransaction() override;
    bool CommitTransaction() override;
    bool RollBackTransaction() override;
    int32_t GetTransactionLevel() const override;
    bool PauseTransaction() override;
    bool ResumeTransaction() override;
    bool CurrentTransActive() const override;
    void SetForcedLinksAuto(bool inManyToOne, bool inOneToMany) override;
    void ExecutePeriodicActions() override;
    VDBTableContext* DoCreateTableContext(VDBZqTableProxy* inTable) override;
    // Called after every change of a current record: the engine may forget what it keeps for
    // the process a little later.
    virtual void DidThingsToForget();

    // The engine records of the table contexts' current records (not retained).
    void GetCurrentRecords(std::vector<CDBZqRecord*>& ioRecords) const;
    // Installs records the engine loaded for related tables; 0.
    nuxo::VError InstallCachedRecords(const std::vector<CachedRelatedRecord>& inRecords);

    // ---- automatic-link exclusion: a table context is left out of automatic relations while its
    // count is above 0; exclusions nest
    void ExcludeFromAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext);
    void IncludeInAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext);
    bool IsExcludedFromAutoLinkActivation(const VDBTableContext_dbzq_Table* inContext) const;

    // Passes the process's details to the engine (shown to whoever meets its locks); with
    // inOnlyIfMissing, only when the engine context has none yet.
    static void UpdateDBZqBaseContextExtraData(CDBZqBaseContext* inContext, VZqDatabase* inDatabase, VZqTask* inTask,
                                               bool inOnlyIfMissing);

    // For tests: the ticks of the last change of a current record, and whether forgetting waits.
    uint32_t GetLastForgetTime() const { return fLastForgetTime; }
    void SetLastForgetTime(uint32_t inTicks) { fLastForgetTime = inTicks; }
    bool HasThingsToForget() const { return fThingsToForget; }

private:
    CDBZqBaseContext* fEngine = nullptr;  // retained
    uint32_t fLastForgetTime = 0;
    bool fThingsToForget = false;
    std::map<const VDBTableContext_dbzq_Table*, int32_t> fExclusions;
};
