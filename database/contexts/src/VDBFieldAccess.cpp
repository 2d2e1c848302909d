// Method lines read and write fields through the current record of the process's table context.
#include "InterpreterOperands.h"
#include "VDBBaseContext.h"
#include "VDBFieldAccess.h"
#include "VDBLanguageContext.h"
#include "VDBRecord.h"
#include "VDBTableContext.h"

namespace {

VDBRecord* CurrentRecord(VDBLanguageContext* inContext, int16_t inTable) {
    VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr;
    VDBTableContext* table = base != nullptr && inTable > 0 ? base->GetTableContext(inTable, true) : nullptr;
    return table != nullptr ? table->GetCurrentRecord() : nullptr;
}

class VDBFieldAccess : public ILanguageFieldAccess {
public:
    int32_t GetFieldValue(VDBLanguageContext* inContext, int16_t inTable, int16_t inField,
                          champvar* outValue) override {
        VDBRecord* record = CurrentRecord(inContext, inTable);
        return record != nullptr ? record->GetFieldValue(inField, false, outValue) : kRecordFieldInvalid;
    }
    int32_t SetFieldValue(VDBLanguageContext* inContext, int16_t inTable, int16_t inField,
                          const champvar& inValue) override {
        VDBRecord* record = CurrentRecord(inContext, inTable);
        return record != nullptr ? record->SetFieldValue(inField, inValue, 0) : kRecordFieldInvalid;
    }
};

}  // namespace

void InstallFieldAccess() {
    static VDBFieldAccess sAccess;
    if (GetLanguageFieldAccess() != &sAccess) SetLanguageFieldAccess(&sAccess);
}
