// Reading and writing the fields of the "Resources" records, shared by the store's files.
#pragma once

#include <cstdint>

#include "dbzq/CDBZqRecord.h"
#include "nuxo/VBlob.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace resfields {

constexpr int32_t kType = 1;
constexpr int32_t kNumber = 2;
constexpr int32_t kData = 3;
constexpr int32_t kLittleEndian = 4;
constexpr int32_t kStamp = 5;
constexpr int32_t kOptions = 6;
constexpr int32_t kName = 7;
constexpr int32_t kAttributes = 8;
constexpr int32_t kTime = 9;

constexpr uint32_t kDeletionsType = 0;
constexpr int32_t kDeletionsNumber = 0;
constexpr uint32_t kMarkersType = 1;
constexpr int32_t kMarkersNumber = 1;

inline int32_t Long(CDBZqRecord* record, int32_t field) {
    nuxo::VValueSingle* value = record->GetFieldValue(field);
    return value != nullptr && !value->IsNull() ? value->GetLong() : 0;
}
inline void SetLong(CDBZqRecord* record, int32_t field, int32_t value) {
    if (nuxo::VValueSingle* held = record->GetFieldValue(field)) {
        held->FromLong(value);
        record->Touch(field);
    }
}
inline bool Bool(CDBZqRecord* record, int32_t field) {
    nuxo::VValueSingle* value = record->GetFieldValue(field);
    return value != nullptr && !value->IsNull() && value->GetBoolean() != 0;
}
inline void SetBool(CDBZqRecord* record, int32_t field, bool value) {
    if (nuxo::VValueSingle* held = record->GetFieldValue(field)) {
        held->FromBoolean(value ? 1 : 0);
        record->Touch(field);
    }
}
inline void SetString(CDBZqRecord* record, int32_t field, const nuxo::VString& value) {
    if (value.IsNull()) {
        record->SetFieldToNull(field);
    } else if (nuxo::VValueSingle* held = record->GetFieldValue(field)) {
        held->FromString(value);
        record->Touch(field);
    }
}
inline void GetString(CDBZqRecord* record, int32_t field, nuxo::VString& outValue) {
    nuxo::VValueSingle* value = record->GetFieldValue(field);
    if (value == nullptr || value->IsNull())
        outValue.SetNull(true);
    else
        value->GetString(outValue);
}
inline void SetTime(CDBZqRecord* record, int32_t field, const nuxo::VTime& value) {
    if (nuxo::VValueSingle* held = record->GetFieldValue(field)) {
        held->FromValue(value);
        record->Touch(field);
    }
}
inline void GetTime(CDBZqRecord* record, int32_t field, nuxo::VTime& outValue) {
    auto* value = dynamic_cast<nuxo::VTime*>(record->GetFieldValue(field));
    if (value != nullptr)
        outValue = *value;
    else
        outValue.SetNull(true);
}
// The data blob, or null when the field is no blob.
inline nuxo::VBlob* Blob(CDBZqRecord* record) { return dynamic_cast<nuxo::VBlob*>(record->GetFieldValue(kData)); }
inline void SetData(CDBZqRecord* record, const void* data, size_t size) {
    if (nuxo::VBlob* blob = Blob(record)) {
        blob->FromData(data, size);
        record->Touch(kData);
    }
}

}  // namespace resfields
