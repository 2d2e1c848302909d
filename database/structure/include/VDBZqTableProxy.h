// The language's handle on one engine table: its number, its flags from the table's extra
// properties, and one entry per field number (engine field, language kind, definition stamp), kept
// in step with the engine when the structure changes. A deleted table's proxy stays alive as an
// empty, trashed, invisible shell, so pointers held elsewhere stay valid. A sub-table proxy
// presents a table as the legacy sub-table of a link field of another table (its master).
//
// The database's critical section guards every proxy: synchronisation holds it for its whole run
// and the readers take it briefly, so a reader never meets an engine object a synchronisation on
// another task has just dropped. Field entries live in storage that never moves.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "LanguageDatabase.h"
#include "calculs.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

namespace nuxo {
class VCriticalSection;
class VUUID;
}  // namespace nuxo

class VZqDatabase;
class VZqDatabase_application;
class VFormList;

// The language kind of a legacy sub-table field.
constexpr typkind kTypkindSubTable = typkind(7);

// A field's language kind by its engine type; the second form gives 33 for every text, 1 for a
// float and 10 for a picture. The length is that of an alpha field (1 to 255), else 0.
typkind GetFieldKind(const CDBZqField* inField, int16_t* outLength, bool inSecondForm);

class VDBZqTableProxy : public nuxo::VObject, public ILanguageTable {
public:
    // One field number's entry.
    struct critere {
        typkind fKind = typkind_undefined;
        nuxo::VRefPtr<CDBZqField> fField;
        std::unique_ptr<VDBZqTableProxy> fSubTable;  // only on a sub-table field, once built
        int32_t fStamp = 0;
    };
    // The engine objects a synchronisation drops, each with its own reference: the caller decides
    // when they go.
    using ReleaseList = std::vector<nuxo::VRefPtr<nuxo::IRefCountable>>;

    // A main proxy over the engine table (which must be given).
    VDBZqTableProxy(VZqDatabase* inDatabase, CDBZqTable* inTable);
    // The sub-table proxy presenting inMain's table as a sub-table of inMaster's.
    VDBZqTableProxy(VDBZqTableProxy* inMaster, VDBZqTableProxy* inMain);
    ~VDBZqTableProxy() override;
    VDBZqTableProxy(const VDBZqTableProxy&) = delete;
    VDBZqTableProxy& operator=(const VDBZqTableProxy&) = delete;

    // ---- what the proxy is
    VZqDatabase* GetDatabase() const { return fDatabase; }
    // The engine table's number; 0 on a sub-table proxy.
    int16_t GetTableNumber() const { return fTableNumber; }
    VDBZqTableProxy* GetMaster() const { return fMaster; }
    bool IsSubTableProxy() const { return fMaster != nullptr; }
    // On a main proxy its sub-table view, on a sub-table proxy the main proxy it presents.
    VDBZqTableProxy* GetCompanion() const;
    // A main proxy's own list; a sub-table proxy's is the one its main proxy holds now (null once
    // detached).
    VFormList* GetFormList() const;
    // A main proxy takes the list (owned), replacing any earlier one.
    void SetFormList(VFormList* inList);
    int16_t GetFieldCount() const { return fFieldCount.load(std::memory_order_acquire); }
    uint32_t GetDefinitionStamp() const;
    bool IsVisible() const { return fVisible.load(std::memory_order_relaxed); }
    bool IsTrashed() const { return fTrashed.load(std::memory_order_relaxed); }
    bool HasInsertTrigger() const { return fInsertTrigger.load(std::memory_order_relaxed); }
    bool HasUpdateTrigger() const { return fUpdateTrigger.load(std::memory_order_relaxed); }
    bool HasDeleteTrigger() const { return fDeleteTrigger.load(std::memory_order_relaxed); }
    bool HasLoadTrigger() const { return fLoadTrigger.load(std::memory_order_relaxed); }
    bool AreTriggersEnabled() const { return fTriggersEnabled.load(std::memory_order_relaxed); }
    void SetTriggersEnabled(bool inEnabled) { fTriggersEnabled.store(inEnabled, std::memory_order_relaxed); }

    // ---- engine objects (retained, or null)
    CDBZqTable* RetainDBZqTable() const;
    CDBZqField* RetainDBZqField(int16_t inField) const;
    // A new empty engine set of the table, or null.
    static CDBZqSet* CreateSet(const VDBZqTableProxy* inProxy);
    // The sub-table proxy of a field's entry, or null.
    VDBZqTableProxy* GetSubTableProxy(int16_t inField) const;

    // ---- table questions; an empty proxy answers none, false or an empty string
    // The engine table's name, also kept as the proxy's name.
    static void GetName(const VDBZqTableProxy* inProxy, nuxo::VString& outName);
    static bool IsExposedWithREST(const VDBZqTableProxy* inProxy);
    bool MatchUUID(const nuxo::VUUID& inUUID) const;
    // Writes the flag into the table's extra properties (removed when false) and, when the engine
    // took it, into the proxy.
    bool SetTrashedFlag(bool inTrashed, CDBZqBaseContext* inContext);

    // ---- field questions; a number outside 1 to the field count or an empty entry answers none,
    // false, an empty string or kind 5
    void GetValidFields(std::vector<int16_t>& outFields) const override;
    void GetFieldsStamps(std::vector<int32_t>& outStamps) const;
    static void GetFieldName(const VDBZqTableProxy* inProxy, int16_t inField, nuxo::VString& outName);
    // Asks the engine field afresh (the entry's kind is not used).
    static typkind GetFieldKind(const VDBZqTableProxy* inProxy, int16_t inField, int16_t* outLength = nullptr,
                                bool inSecondForm = false);
    static bool IsFieldSubTable(const VDBZqTableProxy* inProxy, int16_t inField);
    static bool IsFieldUnique(const VDBZqTableProxy* inProxy, int16_t inField);
    static bool IsFieldIndexable(const VDBZqTableProxy* inProxy, int16_t inField);
    static bool IsFieldIndexedOrPending(const VDBZqTableProxy* inProxy, int16_t inField);
    // Indexed, and the engine hands out a valid index for it.
    static bool IsFieldIndexed(const VDBZqTableProxy* inProxy, int16_t inField);

    // ---- sub-tables
    // The field number whose entry holds the sub-table proxy, 0 when none.
    int16_t FindSubTable(const VDBZqTableProxy* inSubTable) const;
    // Makes the missing sub-table proxies; true when every sub-table field got one. Stops at the
    // first that cannot be made (already made, no relation, no table, a table already presented).
    bool BuildSubTableProxies(VZqDatabase_application* inDatabase);

    // ---- the table as the language reads it (method text names tables and fields through it)
    // A sub-table proxy answers its master's number.
    int16_t GetTableNo() const override;
    int32_t CountFields() const override { return GetFieldCount(); }
    bool FieldExists(int16_t inField) const override;
    bool IsDeleted() const override { return IsTrashed(); }
    bool IsFieldSubTable(int16_t inField) const override { return IsFieldSubTable(this, inField); }
    ILanguageTable* GetSubTable(int16_t inField) override { return GetSubTableProxy(inField); }
    void GetName(nuxo::VString& outName) const override { GetName(this, outName); }
    void GetFieldName(int16_t inField, nuxo::VString& outName) const override { GetFieldName(this, inField, outName); }
    // A sub-table proxy writes its master's name and the field that holds it: "[Master]Field'".
    void DecorateName(nuxo::VString& outText, bool inVirtualNames) const override;

    // ---- keeping in step with the engine
    // Refreshes what changed since the last run (everything when forced). outChanged tells whether
    // the table's stamp moved; ioChanges counts the fields that changed kind or identity.
    void SynchronizeFromDBZqTable(bool inForce, bool* outChanged, int32_t* ioChanges, ReleaseList& ioRelease);
    // Empties the proxy when it is that table's: true then.
    bool SynchronizeDeletedDBZqTable(const nuxo::VUUID& inTableUUID, ReleaseList& ioRelease);

private:
    nuxo::VCriticalSection* _Lock() const;
    // The entry of a field number, or null; under the lock.
    const critere* _Entry(int16_t inField) const;
    void _ReadTableFlags();
    void _RefreshTableExtraProperties();
    void _RefreshOneField(CDBZqField* inField, int32_t* ioChanges, ReleaseList& ioRelease);
    void _Signaled_DelField(const nuxo::VUUID& inFieldUUID, ReleaseList& ioRelease);
    bool _DisconnectFromConvertedSubTable(const VDBZqTableProxy* inAskingMaster, ReleaseList& ioRelease);
    // Detaches an entry's sub-table proxy when it agrees; false when it refuses.
    bool _DetachSubTable(critere& ioEntry, ReleaseList& ioRelease);
    static void _EmptyEntry(critere& ioEntry, ReleaseList& ioRelease);
    // The engine field of an entry, retained, for a reader.
    static nuxo::VRefPtr<CDBZqField> _Field(const VDBZqTableProxy* inProxy, int16_t inField);

    VZqDatabase* fDatabase;
    int16_t fTableNumber = 0;
    VFormList* fFormList = nullptr;
    mutable nuxo::VString fName;
    std::atomic<bool> fInsertTrigger{false};
    std::atomic<bool> fUpdateTrigger{false};
    std::atomic<bool> fDeleteTrigger{false};
    std::atomic<bool> fLoadTrigger{false};
    std::atomic<bool> fTriggersEnabled{false};
    std::atomic<bool> fVisible{true};
    std::atomic<bool> fTrashed{false};
    VDBZqTableProxy* fMaster = nullptr;
    VDBZqTableProxy* fCompanion = nullptr;
    nuxo::VRefPtr<CDBZqTable> fTable;
    uint32_t fDefinitionStamp = 0;
    std::deque<critere> fFields;
    std::vector<std::unique_ptr<VDBZqTableProxy>> fDetachedSubTables;
    std::atomic<int16_t> fFieldCount{0};
};
