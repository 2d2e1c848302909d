// Contexts: a CDBZqContext per language process, and from it one CDBZqBaseContext per base, which
// carries the process's transactions, its extra data (reported to whoever meets its locks) and its
// table-definition locks. A base context is used by one thread at a time.
#pragma once

#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqContext : public nuxo::IRefCountable {
public:
    // The context's base context for the base (retained), made at the first call and reused.
    virtual CDBZqBaseContext* RetainBaseContext(CDBZqBase* inBase) = 0;
    virtual void GetUUID(nuxo::VUUID& outUUID) const = 0;
    virtual void SetLanguageContext(void* inLanguageContext) = 0;
    virtual void* GetLanguageContext() const = 0;
    virtual bool IsLocal() const = 0;
};

class CDBZqBaseContext : public nuxo::IRefCountable {
public:
    virtual CDBZqBase* GetBase() const = 0;
    virtual CDBZqContext* GetContext() const = 0;

    // ---- transactions, nested; while one is open the context's changes are its own
    virtual nuxo::VError StartTransaction() = 0;
    // An inner commit merges into the level below; the outermost writes everything at once and,
    // when the store refuses (1115, 1007), stays open.
    virtual nuxo::VError CommitTransaction() = 0;
    virtual nuxo::VError RollbackTransaction() = 0;
    // The level counts also while paused.
    virtual int32_t GetTransactionLevel() const = 0;
    // False outside a transaction and while it is paused.
    virtual bool IsTransactionActive() const = 0;
    // Works on committed data until Resume; the records given reload committed values.
    virtual nuxo::VError PauseTransaction(const std::vector<CDBZqRecord*>& inRecords) = 0;
    virtual nuxo::VError ResumeTransaction() = 0;

    // ---- extra data: the bag others see in WhoLocked and lock failures ("task_id", "user_name"...)
    virtual void SetExtraData(const nuxo::VValueBag* inBag) = 0;
    virtual nuxo::VValueBag* RetainExtraData() const = 0;
    virtual void SetLanguageContext(void* inLanguageContext) = 0;
    virtual void* GetLanguageContext() const = 0;

    // ---- table definition locks: with wait, until free; otherwise once. On failure the holder's
    // extra data is copied into outHolder when given.
    virtual bool LockTableDefinition(CDBZqTable* inTable, bool inWait, nuxo::VValueBag* outHolder) = 0;
    virtual void UnlockTableDefinition(CDBZqTable* inTable) = 0;

    // Whether a table context may be made for the table: always yes.
    virtual bool MayUseTable(CDBZqTable* inTable) const = 0;
    // Drops the copies of records the context keeps (it keeps none).
    virtual void ForgetCachedRecords() = 0;
};
