// Method lines and command arguments reach fields through field data sources over the current
// record of the process's table contexts.
#include "InterpreterOperands.h"
#include "VDBBaseContext.h"
#include "VDBFieldAccess.h"
#include "VDBLanguageContext.h"
#include "VDBTableContext.h"
#include "VDataSource_field.h"

namespace {

class VDBFieldAccess : public ILanguageFieldAccess {
public:
    VDataSource* CreateFieldDataSource(VDBLanguageContext* inContext, int16_t inTable, int16_t inField,
                                       uint32_t inOptions) override {
        VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
        VDBTableContext* table = base != nullptr && inTable > 0 ? base->GetTableContext(inTable, true) : nullptr;
        return table != nullptr && inField > 0 ? new VDataSource_field(table, inField, inOptions) : nullptr;
    }
};

}  // namespace

void InstallFieldAccess() {
    static VDBFieldAccess sAccess;
    if (GetLanguageFieldAccess() != &sAccess) SetLanguageFieldAccess(&sAccess);
}
