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
// of the database and cleared when it closes.
extern VZqDatabase_application* gDatabase_application;
