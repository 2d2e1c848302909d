// The application (host) database: the database whose tables the language sees, and the global
// that names it while one is open.
#pragma once

#include <cstdint>

#include "VZqDatabase.h"

class VDBLanguageContext;
class VDBZqTableProxy;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

class VZqDatabase_application : public VZqDatabase {
public:
    // ---- triggers, as the process contexts ask before running one (actions: 1 saving a new
    // record, 2 saving an existing one, 3 deleting one, 4 loading one); none by default
    virtual bool IsTriggerDefined(const VDBZqTableProxy*, int32_t) const { return false; }
    virtual bool AreAllTriggersEnabled() const { return true; }
    // Runs the table's trigger method: 0 when it ran, its result left in element 0 of the values.
    virtual int16_t ExecuteTrigger(VDBLanguageContext*, VDBZqTableProxy*, int32_t, int32_t, champvar**) { return 0; }

    VZqDatabase_application() = default;
    ~VZqDatabase_application() override = default;
    // The application database is its own host.
    VZqDatabase* GetHostDatabase() const override { return const_cast<VZqDatabase_application*>(this); }
};

// The host database of the running application, or null while none is open. Set by the opening
// of the database and cleared when it closes, through SetApplicationDatabase.
extern VZqDatabase_application* gDatabase_application;

// Opens the database for the program (null: closes it): the global above and the language's open
// database (method text then names its tables and fields). A change of database also resets the
// default century, empties the methods run-time formulas may call and reads the formula editor's
// settings of the new database.
void SetApplicationDatabase(VZqDatabase_application* inDatabase);
