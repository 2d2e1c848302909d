// What code runs: the identifier and database of a method, its kind and its name. Frames of the
// call chain keep one, the error reporting shows its label.
#pragma once

#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class ILanguageDatabase;

class VCodeDescriptor : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Kinds of code.
    enum : int32_t {
        kProjectMethod = 1,
        kFormObjectMethod = 2,
        kFormMethod = 3,
        kDatabaseMethod = 5,
        kExecuteOnServer = 6,
        kTrigger = 7,
        kFormula = 9,
        kClassFunction = 10,
    };

    VCodeDescriptor(ILanguageDatabase* database, int32_t kind, int32_t methodID, const nuxo::VString& name)
        : fDatabase(database), fKind(kind), fMethodID(methodID), fName(name) {}

    ILanguageDatabase* GetDatabase() const { return fDatabase; }
    int32_t GetKind() const { return fKind; }
    int32_t GetMethodID() const { return fMethodID; }
    void GetName(nuxo::VString& outName, bool) const { outName = fName; }
    // The label shown for the code: its name.
    void GetLabelString(nuxo::VString& outLabel, bool) const { outLabel = fName; }
    virtual bool IsEditionAllowed() const { return fKind != kFormula; }

private:
    ILanguageDatabase* fDatabase;  // not retained
    int32_t fKind;
    int32_t fMethodID;
    nuxo::VString fName;
};

// A project method of a database, by number (and name).
class VProjectMethodDesc : public VCodeDescriptor {
public:
    VProjectMethodDesc(ILanguageDatabase* database, int32_t methodNumber, const nuxo::VString& name)
        : VCodeDescriptor(database, kProjectMethod, methodNumber, name) {}
};
