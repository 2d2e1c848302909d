// What the engine-backed fuzz targets share: the one table they read streams against ("Items", one longint field) with its records.
#pragma once

#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

namespace nuxo::fuzz {

// Table 1, "Items", with one longint field "n".
inline void DefineItemsTable(CDBZqBase* inBase) {
    VValueBag definition;
    auto* table = new VValueBag;
    table->SetAttribute(StPackedDictionaryKey("name"), VString("Items"));
    auto* field = new VValueBag;
    field->SetAttribute(StPackedDictionaryKey("name"), VString("n"));
    int32_t type = 4;
    field->SetAttribute(StPackedDictionaryKey("type"), VLong(&type, false));
    table->AddElement(StPackedDictionaryKey("field"), field);
    field->Release();
    definition.AddElement(StPackedDictionaryKey("table"), table);
    table->Release();
    inBase->CreateElementsFromBag(definition, nullptr);
}

// Empty records saved one by one: ids 0 to inCount - 1 given out.
inline void AddRecords(CDBZqTable* inTable, CDBZqBaseContext* inContext, int inCount) {
    for (int i = 0; i < inCount; ++i) {
        CDBZqRecord* record = inTable->NewRecord(inContext);
        record->Save();
        record->Release();
    }
}

}  // namespace nuxo::fuzz
