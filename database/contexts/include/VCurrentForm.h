// The current form of a table as a process uses it (its input or its output form): the table, the
// form chosen by name and a change count. The form model that will read and cache the form's
// description builds on this; until then no description is kept.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

class VDBZqTableProxy;
class VZqDatabase;

class VCurrentForm {
public:
    // No form chosen yet; the database is the proxy's.
    explicit VCurrentForm(VDBZqTableProxy* inTable);

    VZqDatabase* GetDatabase() const { return fDatabase; }
    VDBZqTableProxy* GetTable() const { return fTable; }
    const nuxo::VString& GetFormName() const { return fFormName; }
    int32_t GetFormID() const { return fFormID; }
    int32_t GetChangeCount() const { return fChangeCount; }

    // Chooses the form by name: the resource number is forgotten and the change count moves on.
    void UseFormByName(const nuxo::VString& inName);

private:
    VZqDatabase* fDatabase = nullptr;
    VDBZqTableProxy* fTable = nullptr;
    int32_t fFormID = 0;
    nuxo::VString fFormName;
    int32_t fChangeCount = 0;
};
