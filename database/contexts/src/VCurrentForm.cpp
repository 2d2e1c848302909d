#include "VCurrentForm.h"

#include "VDBZqTableProxy.h"

VCurrentForm::VCurrentForm(VDBZqTableProxy* inTable)
    : fDatabase(inTable != nullptr ? inTable->GetDatabase() : nullptr), fTable(inTable) {}

void VCurrentForm::UseFormByName(const nuxo::VString& inName) {
    fFormName = inName;
    fFormID = 0;
    ++fChangeCount;
}
