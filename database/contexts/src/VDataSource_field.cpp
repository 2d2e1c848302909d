// Field data sources: the current record's field, read and written through the record, and the
// query-by-example criterion.
#include "VDataSource_field.h"

#include <cstring>
#include <memory>

#include "CVConversions.h"
#include "LegacyHandles.h"
#include "VDBRecord.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "VZqFormulaBuilder.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqRecord.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VTime.h"
#include "nuxo/VValue.h"

using namespace nuxo;

namespace {

void Undefined(champvar* value) {
    value->kind = typkind_undefined;
    value->flags = 0;
}

// The time's components read in one frame and stored again in the other.
void MoveComponents(VTime& ioTime, bool inUTCToLocal) {
    int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (inUTCToLocal) {
        ioTime.GetUTCTime(year, month, day, hour, minute, second, millisecond);
        ioTime.FromLocalTime(year, month, day, hour, minute, second, millisecond);
    } else {
        ioTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
        ioTime.FromUTCTime(year, month, day, hour, minute, second, millisecond);
    }
}

// Whether a value of the kind may be stored into a field of the field kind through JSON.
bool FieldTakesKind(typkind inFieldKind, uint8_t inKind) {
    if (IsAlphaKind(inFieldKind)) return IsAlphaKind(inKind);
    if (IsNumericalKind(inFieldKind)) return IsNumericalKind(inKind);
    if (inFieldKind == typkind_legacyPicture) return inKind == typkind_legacyPicture || inKind == typkind_picture;
    return inKind == inFieldKind;
}

// Whether a value holds the same owned payload as another: a view read from the source and
// handed back, whose payload the cache holds too.
bool SharesPayload(const champvar& inValue, const champvar& inOther) {
    if (inValue.kind != inOther.kind) return false;
    switch (inValue.kind) {
        case typkind_text: return inValue.u.unitext.buffer != nullptr && inValue.u.unitext.buffer == inOther.u.unitext.buffer;
        case typkind_legacyText: return inValue.u.text.handle != nullptr && inValue.u.text.handle == inOther.u.text.handle;
        case typkind_blob: return inValue.u.blob.handle != nullptr && inValue.u.blob.handle == inOther.u.blob.handle;
        case typkind_picture:
        case typkind_legacyPointer:
        case typkind_object:
        case typkind_pointer:
        case typkind_collection: {
            static const uint8_t kNone[8] = {};
            return std::memcmp(inValue.u.bytes, kNone, 8) != 0 && std::memcmp(inValue.u.bytes, inOther.u.bytes, 8) == 0;
        }
        default:
            return IsArrayKind(inValue.kind) && AsArrayRecord(&inValue)->array.block != nullptr &&
                   AsArrayRecord(&inValue)->array.block == AsArrayRecord(&inOther)->array.block;
    }
}

}  // namespace

// ---- VDataSource_field

VDataSource_field::VDataSource_field(VDBTableContext* tableContext, int16_t field, uint32_t options)
    : VDataSource(options), fTableContext(tableContext), fField(field) {
    Undefined(&fCache);
}

VDataSource_field::~VDataSource_field() { DisposeCV(&fCache); }

VDBRecord* VDataSource_field::_Record() const {
    return fTableContext ? fTableContext->GetCurrentRecord() : nullptr;
}

VDataSource* VDataSource_field::Clone() const { return new VDataSource_field(fTableContext.Get(), fField, GetOptions()); }

int32_t VDataSource_field::GetValue(champvar* outValue) const {
    Undefined(outValue);
    VDBRecord* record = _Record();
    if (record == nullptr) return kDataSourceNoValue;
    champvar value;
    int32_t result = record->GetFieldValue(fField, false, &value);
    DisposeCV(&fCache);
    copy2cv(&value, &fCache);
    copy2cv(&fCache, outValue);
    return result;
}

int32_t VDataSource_field::SetValue(const champvar& value, uint32_t flags) {
    VDBRecord* record = _Record();
    if (record == nullptr) {
        if ((flags & kDataSourceGive) != 0) {
            champvar taken;
            copy2cv(&value, &taken);
            DisposeCV(&taken);
        }
        return kDataSourceNoValue;
    }
    // The record takes the payload of the cached value it was given back.
    const bool own = (flags & kDataSourceGive) != 0 && (&value == &fCache || SharesPayload(value, fCache));
    int32_t result = record->SetFieldValue(fField, value, flags);
    if (own) Undefined(&fCache);
    return result;
}

int32_t VDataSource_field::GetString(VString& outText) const {
    VDBRecord* record = _Record();
    if (record == nullptr) {
        outText.Clear();
        return kDataSourceNoValue;
    }
    return record->GetFieldString(fField, false, outText);
}

int32_t VDataSource_field::SetString(const VString& text) {
    VDBRecord* record = _Record();
    return record != nullptr ? record->SetFieldString(fField, text) : kDataSourceNoValue;
}

int32_t VDataSource_field::SetBlob(Handle handle) {
    VDBRecord* record = _Record();
    int32_t result = kDataSourceNoValue;
    if (record != nullptr)
        result = handle == nullptr ? record->SetFieldBlobData(fField, nullptr, 0)
                                   : record->SetFieldBlobData(fField, HandleData(handle), uint64_t(GetHandleSize(handle)));
    effhandle(&handle);
    return result;
}

int32_t VDataSource_field::SetBlobData(const void* bytes, size_t length) {
    VDBRecord* record = _Record();
    return record != nullptr ? record->SetFieldBlobData(fField, bytes, uint64_t(length)) : kDataSourceNoValue;
}

int32_t VDataSource_field::GetBlobSize(size_t* outSize) const {
    *outSize = 0;
    VDBRecord* record = _Record();
    if (record == nullptr) return kDataSourceNoValue;
    uint64_t size = 0;
    int32_t result = record->GetFieldBlobSize(fField, &size);
    *outSize = size_t(size);
    return result;
}

int32_t VDataSource_field::SetBlobSize(size_t size, bool fill, char fillByte) {
    VDBRecord* record = _Record();
    return record != nullptr ? record->SetFieldBlobSize(fField, uint64_t(size), fill, fillByte) : kDataSourceNoValue;
}

int32_t VDataSource_field::GetVValueVolatile(const VValueSingle** outValue, bool* outOwned) const {
    *outValue = nullptr;
    if (outOwned != nullptr) *outOwned = false;
    VDBRecord* record = _Record();
    return record != nullptr ? record->GetFieldVValue(fField, false, outValue, outOwned) : kDataSourceNoValue;
}

int32_t VDataSource_field::SetVValue(const VValueSingle* value, uint32_t flags) {
    VDBRecord* record = _Record();
    if (record == nullptr) {
        if ((flags & kDataSourceGive) != 0) delete value;
        return kDataSourceNoValue;
    }
    return record->SetFieldVValue(fField, value, flags);
}

int32_t VDataSource_field::GetStringLength(int32_t* outLength, bool unicode) const {
    *outLength = 0;
    VDBRecord* record = _Record();
    return record != nullptr ? record->GetFieldStringLength(fField, outLength, unicode) : kDataSourceNoValue;
}

int32_t VDataSource_field::GetJSONValue(VJSONValue& outJSON) const {
    outJSON.SetUndefined();
    const VValueSingle* value = nullptr;
    bool owned = false;
    if (int32_t result = GetVValueVolatile(&value, &owned); result != 0) return result;
    std::unique_ptr<const VValueSingle> taken(owned ? value : nullptr);
    if (value == nullptr) return kDataSourceNoResult;
    VError error = VE_OK;
    const auto* time = dynamic_cast<const VTime*>(value);
    if ((GetOptions() & kDataSourceLocalDates) != 0 && time != nullptr) {
        VTime local(*time);
        MoveComponents(local, true);
        error = local.GetJSONValue(outJSON, 0);
    } else {
        uint32_t options = 0;
        if ((GetOptions() & kDataSourceDatesAsText) == 0) options |= 1;
        if ((GetOptions() & kDataSourceMilliseconds) != 0) options |= 2;
        error = value->GetJSONValue(outJSON, options);
    }
    if (error == VE_OK) return 0;
    outJSON.SetUndefined();
    if (VErrorNumber(error) == 2) return kDataSourceKindMismatch;
    if (VErrorNumber(error) == 100) return eDS_Memory;
    return kDataSourceNoResult;
}

int32_t VDataSource_field::SetJSONValue(const VJSONValue& json, uint8_t kind) {
    VDBTableContext* context = fTableContext.Get();
    if (kind != typkind_variant) {
        const typkind fieldKind = VDBZqTableProxy::GetFieldKind(context != nullptr ? context->GetTable() : nullptr, fField);
        if (!FieldTakesKind(fieldKind, kind)) return kDataSourceKindMismatch;
    }
    VDBRecord* record = _Record();
    CDBZqRecord* engine = record != nullptr ? record->GetDBZqRecord() : nullptr;
    if (engine == nullptr || !record->IsValidField(fField)) return 0;
    if (json.IsNull()) {
        engine->SetFieldToNull(fField);
        return 0;
    }
    VValueSingle* value = engine->GetFieldValue(fField, false);
    if (value == nullptr) return kDataSourceKindMismatch;
    VError error = value->FromJSONValue(json);
    auto* time = dynamic_cast<VTime*>(value);
    if (error == VE_OK && (GetOptions() & kDataSourceLocalDates) != 0 && time != nullptr) MoveComponents(*time, false);
    record->SetFieldModified(fField);
    return error == VE_OK ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource_field::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    int16_t length = 0;
    typkind kind =
        VDBZqTableProxy::GetFieldKind(fTableContext ? fTableContext->GetTable() : nullptr, fField, &length, false);
    int16_t width = 0;
    switch (kind) {
        case typkind_alpha:
            kind = typkind(typkind_string);
            width = length;
            break;
        case typkind_legacyPicture: kind = typkind(typkind_picture); break;
        case typkind_float: kind = typkind(typkind_real); break;
        default: break;
    }
    *outKind = int16_t(kind);
    if (outWidth != nullptr) *outWidth = width;
    return kind == typkind_undefined ? kDataSourceNoValue : 0;
}

VZqPointer* VDataSource_field::RetainSourcePointer() const {
    VDBZqTableProxy* table = fTableContext ? fTableContext->GetTable() : nullptr;
    return table != nullptr ? VZqPointer::CreateFieldPointer(table->GetTableNumber(), fField) : nullptr;
}

VDBLanguageContext* VDataSource_field::GetLanguageContext() const {
    CDBZqBaseContext* engine = fTableContext ? fTableContext->GetDBZqBaseContext() : nullptr;
    return engine != nullptr ? static_cast<VDBLanguageContext*>(engine->GetLanguageContext()) : nullptr;
}

uint32_t VDataSource_field::GetStamp() const {
    return fTableContext ? uint32_t(fTableContext->GetCurrentRecordFieldStamp(fField)) : 0;
}

void VDataSource_field::TouchStamp() {
    if (VDBRecord* record = _Record()) record->TouchField(fField);
}

calcrec** VDataSource_field::CreateFormula() const {
    VDBZqTableProxy* table = fTableContext ? fTableContext->GetTable() : nullptr;
    if (table == nullptr) return nullptr;
    VZqFormulaBuilder builder;
    if (!builder.PutField(table->GetTableNumber(), fField)) return nullptr;
    return builder.Create();
}

// ---- VDataSource_field_qbe

VDataSource_field_qbe::VDataSource_field_qbe(VDBZqTableProxy* table, int16_t field, bool option)
    : VDataSource(option ? 1u : 0u), fTable(table), fField(field) {
    Undefined(&fView);
}

VDataSource_field_qbe::~VDataSource_field_qbe() { DisposeCV(&fView); }

bool VDataSource_field_qbe::_IsBoolean() const {
    return VDBZqTableProxy::GetFieldKind(fTable, fField) == typkind_bool;
}

VDataSource* VDataSource_field_qbe::Clone() const {
    return new VDataSource_field_qbe(fTable, fField, (GetOptions() & 1) != 0);
}

int32_t VDataSource_field_qbe::GetValue(champvar* outValue) const {
    DisposeCV(&fView);
    Undefined(&fView);
    if (_IsBoolean()) {
        fView.kind = typkind_longint;
        fView.u.longint = fLong;
    } else {
        VStringToCV(fText, &fView);
    }
    copy2cv(&fView, outValue);
    return 0;
}

int32_t VDataSource_field_qbe::SetValue(const champvar& value, uint32_t) {
    if (_IsBoolean()) {
        int32_t number = 0;
        if (!CVToLong(&value, &number, true)) return kDataSourceKindMismatch;
        fLong = number;
        return 0;
    }
    VString text;
    if (!CVToString(&value, text)) return kDataSourceKindMismatch;
    fText = text;
    return 0;
}

int32_t VDataSource_field_qbe::SetString(const VString& text) {
    if (_IsBoolean()) return kDataSourceKindMismatch;
    fText = text;
    return 0;
}

int32_t VDataSource_field_qbe::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    *outKind = _IsBoolean() ? int16_t(typkind_longint) : int16_t(typkind_text);
    if (outWidth != nullptr) *outWidth = 0;
    return 0;
}

VZqPointer* VDataSource_field_qbe::RetainSourcePointer() const {
    return fTable != nullptr ? VZqPointer::CreateFieldPointer(fTable->GetTableNumber(), fField) : nullptr;
}
