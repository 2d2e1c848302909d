// The application (host) database: the database whose tables the language sees, and the global
// that names it while one is open.
#pragma once

#include "VZqDatabase.h"

class VZqDatabase_application : public VZqDatabase {
public:
    VZqDatabase_application() = default;
    ~VZqDatabase_application() override = default;
};

// The host database of the running application, or null while none is open. Set by the opening
// of the database and cleared when it closes, through SetApplicationDatabase.
extern VZqDatabase_application* gDatabase_application;

// Opens the database for the program (null: closes it): the global above and the language's open
// database (method text then names its tables and fields). A change of database also resets the
// default century, empties the methods run-time formulas may call and reads the formula editor's
// settings of the new database.
void SetApplicationDatabase(VZqDatabase_application* inDatabase);
