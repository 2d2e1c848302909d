// The database side of a language process: its engine base context, a table context per table,
// the read-only states of the tables. The engine-contexts layer implements it.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"

class CDBZqBaseContext;
class VDBTableContext;
class VDBZqTableProxy;
namespace nuxo {
class VStream;
}

class VDBBaseContext : public nuxo::VObject {
public:
    VDBBaseContext();
    ~VDBBaseContext() override;
    VDBBaseContext(const VDBBaseContext&) = delete;
    VDBBaseContext& operator=(const VDBBaseContext&) = delete;

    // The process's engine base context (no reference handed out).
    virtual CDBZqBaseContext* GetDBZqBaseContext() const = 0;
    // The table context, made on demand with inCreate; none for table 0 or no proxy.
    virtual VDBTableContext* GetTableContext(int16_t inTable, bool inCreate) = 0;
    virtual VDBTableContext* GetTableContext(VDBZqTableProxy* inTable, bool inCreate) = 0;
    // The tables' read-only states when they changed since the last call, else a 32-bit 0.
    virtual void StreamTableReadOnlyStatesIfNecessary(nuxo::VStream& ioStream) = 0;
};
