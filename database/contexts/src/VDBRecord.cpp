#include "VDBRecord.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "DBZqConversions.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "calculs.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"
#include "nuxo/VValue.h"

using namespace nuxo;

namespace {

ValueKind KindOf(const VValueSingle* inValue) {
    const VValueInfo* info = inValue != nullptr ? inValue->GetValueInfo() : nullptr;
    return info == nullptr ? VK_UNDEFINED : info->GetKind();
}

void SetUndefined(champvar* outValue) {
    if (outValue == nullptr) return;
    outValue->kind = typkind_undefined;
    outValue->flags = 0;
}

// The given value when the record takes it over: freed once the operation is done, on every path.
struct StTakenValue {
    champvar* fValue;
    StTakenValue(const champvar& inValue, uint32_t inOptions)
        : fValue((inOptions & kRecordTakesValue) != 0 ? const_cast<champvar*>(&inValue) : nullptr) {}
    ~StTakenValue() {
        if (fValue != nullptr) DisposeCV(fValue);
    }
};

// An empty value of a field's language kind, as the null record shows it: the text kinds as an
// empty Unicode text, 16-bit integers as a long integer.
bool MakeEmptyValue(const VDBZqTableProxy* inTable, int16_t inField, champvar* outValue) {
    int16_t length = 0;
    typkind kind = VDBZqTableProxy::GetFieldKind(inTable, inField, &length, false);
    switch (kind) {
        case typkind_alpha:
        case typkind_legacyText:
        case typkind_text:
        case typkind_string: kind = typkind_text; break;
        case typkind_int: kind = typkind_longint; break;
        default: break;
    }
    BuildEmptyCV(kind, length, outValue);
    outValue->flags = 0;
    return true;
}

bool IsTextKind(typkind inKind) {
    return inKind == typkind_alpha || inKind == typkind_text || inKind == typkind_legacyText ||
           inKind == typkind_string;
}

}  // namespace

// ---- VDBRecord

VDBZqTableProxy* VDBRecord::GetTable() const { return fOwner != nullptr ? fOwner->GetTable() : nullptr; }

bool VDBRecord::IsValidField(int16_t inField) const {
    VDBZqTableProxy* table = GetTable();
    return inField > 0 && table != nullptr && inField <= table->GetFieldCount() && table->FieldExists(inField);
}

int32_t VDBRecord::GetFieldString(int16_t inField, bool inLookup, VString& outText) const {
    champvar value;
    SetUndefined(&value);
    int32_t result = GetFieldValue(inField, inLookup, &value);
    if (result == kRecordFieldOK && !CVToString(&value, outText)) {
        outText.Clear();
        result = kRecordFieldBadKind;
    }
    DisposeCV(&value);
    return result;
}

int32_t VDBRecord::SetFieldString(int16_t inField, const VString& inText) {
    champvar value;
    SetUndefined(&value);
    VStringToCV(inText, &value);
    return SetFieldValue(inField, value, kRecordTakesValue);
}

// ---- VDBRecord_dbzq

VDBRecord_dbzq::VDBRecord_dbzq(VDBTableContext* inOwner, CDBZqRecord* inRecord) : VDBRecord(inOwner), fRecord(inRecord) {
    if (fRecord != nullptr) {
        fRecord->Retain();
        fIsOrWasNew = fRecord->IsNew();
    }
}

VDBRecord_dbzq::~VDBRecord_dbzq() {
    CDBZqRecord* record = fRecord;
    fRecord = nullptr;
    if (record != nullptr) record->Release();
    fModifiedInCycle.clear();
}

VDBRecord* VDBRecord_dbzq::Clone() const {
    CDBZqRecord* copy = fRecord != nullptr ? fRecord->Clone() : nullptr;
    if (copy == nullptr) return nullptr;
    auto* clone = new VDBRecord_dbzq(fOwner, copy);
    copy->Release();
    return clone;
}

int32_t VDBRecord_dbzq::GetRecordNumber() const {
    return fRecord != nullptr ? RecordIDToRecordNumber(fRecord->GetID()) : -1;
}

bool VDBRecord_dbzq::IsFieldModified(int16_t inField) const { return fRecord != nullptr && fRecord->IsFieldModified(inField); }

void VDBRecord_dbzq::SetFieldModified(int16_t inField) {
    if (!IsValidField(inField)) return;
    fModifiedInCycle.insert(inField);
    if (fRecord != nullptr) fRecord->Touch(inField);
}

bool VDBRecord_dbzq::IsAnyFieldModified() const { return fRecord != nullptr && fRecord->IsAnyFieldModified(); }

void VDBRecord_dbzq::SetFieldModifiedInCycle(int16_t inField, bool inModified) {
    if (inModified)
        fModifiedInCycle.insert(inField);
    else
        fModifiedInCycle.erase(inField);
}

bool VDBRecord_dbzq::IsNewRecord() const { return fRecord != nullptr && fRecord->IsNew(); }

int32_t VDBRecord_dbzq::GetFieldModificationStamp(int16_t inField) const {
    return fRecord != nullptr ? fRecord->GetFieldStamp(inField) : 0;
}

void VDBRecord_dbzq::TouchField(int16_t inField) {
    if (fRecord != nullptr) fRecord->Touch(inField);
}

VValueSingle* VDBRecord_dbzq::_Value(int16_t inField, bool inLookup) const {
    return fRecord != nullptr ? fRecord->GetFieldValue(inField, inLookup) : nullptr;
}

void VDBRecord_dbzq::_MarkStore(int16_t inField) {
    fModifiedInCycle.insert(inField);
    if (fRecord != nullptr) fRecord->Touch(inField);
}

bool VDBRecord_dbzq::IsValueMissingForMandatoryField(int16_t inField) const {
    if (!IsValidField(inField)) return false;
    const VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return false;
    if (value->IsNull()) return true;
    switch (KindOf(value)) {
        case VK_WORD: return value->GetWord() == 0;
        case VK_LONG: return value->GetLong() == 0;
        case VK_REAL: return value->GetReal() == 0.0;
        case VK_TIME: {
            int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
            static_cast<const VTime*>(value)->GetLocalTime(year, month, day, hour, minute, second, millisecond);
            return year == 0 && month == 0 && day == 0;
        }
        case VK_DURATION: return static_cast<const VDuration*>(value)->ConvertToSeconds() == 0;
        case VK_STRING: return static_cast<const VString*>(value)->GetLength() == 0;
        case VK_BLOB: return static_cast<const VBlob*>(value)->GetSize() == 0;
        default: return false;
    }
    return false;
}

int32_t VDBRecord_dbzq::GetFieldValue(int16_t inField, bool inLookup, champvar* outValue) const {
    SetUndefined(outValue);
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, inLookup);
    if (value == nullptr) return kRecordFieldNoValue;
    return VValueToCV(*value, outValue);
}

int32_t VDBRecord_dbzq::_Store(int16_t inField, VValueSingle& ioTarget, const champvar& inValue, uint32_t inOptions) {
    int32_t result = CVToVValue(&inValue, ioTarget);
    if (result == kRecordFieldBadKind) {
        int16_t length = 0;
        typkind kind = VDBZqTableProxy::GetFieldKind(GetTable(), inField, &length, true);
        champvar converted;
        SetUndefined(&converted);
        if (copycv_adjustetype_uninitialized(&inValue, &converted, kind, length, inOptions & ~kRecordTakesValue)) {
            result = CVToVValue(&converted, ioTarget);
            DisposeCV(&converted);
        } else {
            result = kRecordFieldBadKind;
        }
    }
    _MarkStore(inField);
    return result;
}

int32_t VDBRecord_dbzq::SetFieldValue(int16_t inField, const champvar& inValue, uint32_t inOptions) {
    StTakenValue taken(inValue, inOptions);
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    return _Store(inField, *value, inValue, inOptions);
}

int32_t VDBRecord_dbzq::GetFieldVValue(int16_t inField, bool inLookup, const VValueSingle** outValue,
                                       bool* outOwned) const {
    if (outOwned != nullptr) *outOwned = false;
    if (outValue != nullptr) *outValue = nullptr;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, inLookup);
    if (value == nullptr) return kRecordFieldNoValue;
    if (outValue != nullptr) *outValue = value;
    return kRecordFieldOK;
}

int32_t VDBRecord_dbzq::SetFieldVValue(int16_t inField, const VValueSingle* inValue, uint32_t inOptions) {
    std::unique_ptr<const VValueSingle> taken((inOptions & kRecordTakesValue) != 0 ? inValue : nullptr);
    if (inValue == nullptr) return kRecordFieldNothingGiven;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    if (KindOf(value) == KindOf(inValue)) {
        value->FromValueSameKind(inValue);
        _MarkStore(inField);
        return kRecordFieldOK;
    }
    champvar language;
    SetUndefined(&language);
    int32_t result = VValueToCV(*inValue, &language);
    if (result != kRecordFieldOK) {
        DisposeCV(&language);
        return result;
    }
    result = _Store(inField, *value, language, inOptions);
    DisposeCV(&language);
    return result;
}

int32_t VDBRecord_dbzq::GetFieldString(int16_t inField, bool inLookup, VString& outText) const {
    outText.Clear();
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, inLookup);
    if (value == nullptr) return kRecordFieldNoValue;
    if (KindOf(value) != VK_STRING) return kRecordFieldBadKind;
    outText.FromString(*static_cast<const VString*>(value));
    return kRecordFieldOK;
}

int32_t VDBRecord_dbzq::SetFieldString(int16_t inField, const VString& inText) {
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    if (KindOf(value) != VK_STRING) return kRecordFieldBadKind;
    static_cast<VString*>(value)->FromString(inText);
    _MarkStore(inField);
    return kRecordFieldOK;
}

int32_t VDBRecord_dbzq::GetFieldStringLength(int16_t inField, int32_t* outLength, bool inUnicode) {
    if (outLength != nullptr) *outLength = 0;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    if (KindOf(value) != VK_STRING) return kRecordFieldBadKind;
    if (inUnicode) {
        if (outLength != nullptr) *outLength = static_cast<const VString*>(value)->GetLength();
        return kRecordFieldOK;
    }
    champvar text;
    SetUndefined(&text);
    int32_t result = VValueToCV(*value, &text);
    int32_t length = 0;
    if (result == kRecordFieldOK) result = GetCVCharLength(&text, &length, false);
    DisposeCV(&text);
    if (result == kRecordFieldOK && outLength != nullptr) *outLength = length;
    return result;
}

int32_t VDBRecord_dbzq::GetFieldBlobSize(int16_t inField, uint64_t* outSize) const {
    if (outSize != nullptr) *outSize = 0;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    const auto* blob = dynamic_cast<const VBlob*>(value);
    if (blob == nullptr) return kRecordFieldBadKind;
    if (outSize != nullptr) *outSize = uint64_t(blob->GetSize());
    return kRecordFieldOK;
}

int32_t VDBRecord_dbzq::SetFieldBlobSize(int16_t inField, uint64_t inSize, bool inFill, char inFillByte) {
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    auto* blob = dynamic_cast<VBlob*>(value);
    if (blob == nullptr) return kRecordFieldBadKind;
    const uint64_t oldSize = uint64_t(blob->GetSize());
    int32_t result = kRecordFieldOK;
    if (blob->SetSize(VSize(inSize)) != VE_OK) {
        result = kRecordFieldBlobRefused;
    } else if (inFill && inSize > oldSize) {
        // Without scratch memory the new bytes stay as the blob made them.
        std::vector<char> fill;
        try {
            fill.assign(size_t(inSize - oldSize), inFillByte);
        } catch (...) {
            fill.clear();
        }
        if (!fill.empty()) blob->PutData(fill.data(), VSize(fill.size()), VSize(oldSize));
    }
    _MarkStore(inField);
    return result;
}

int32_t VDBRecord_dbzq::SetFieldBlobData(int16_t inField, const void* inData, uint64_t inSize) {
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    auto* blob = dynamic_cast<VBlob*>(value);
    if (blob == nullptr) return kRecordFieldBadKind;
    int32_t result = blob->FromData(inData, VSize(inSize)) == VE_OK ? kRecordFieldOK : kRecordFieldBlobRefused;
    _MarkStore(inField);
    return result;
}

int32_t VDBRecord_dbzq::GetFieldIndexedValue(int16_t inField, int32_t inPosition, champvar* outValue,
                                             bool inUnicode) const {
    SetUndefined(outValue);
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    if (const auto* blob = dynamic_cast<const VBlob*>(value)) {
        outValue->kind = typkind_longint;
        outValue->u.longint = 0;
        if (inPosition < 1 || uint64_t(inPosition) > uint64_t(blob->GetSize())) return kRecordFieldOutOfRange;
        uint8_t byte = 0;
        VSize read = 0;
        if (blob->GetData(&byte, 1, VSize(inPosition - 1), &read) != VE_OK || read != 1) return kRecordFieldNoValue;
        outValue->u.longint = byte;
        return kRecordFieldOK;
    }
    if (KindOf(value) != VK_STRING) return kRecordFieldBadKind;
    const auto* text = static_cast<const VString*>(value);
    if (inUnicode) {
        if (inPosition < 1 || inPosition > text->GetLength()) {
            VStringToCV(VString(), outValue);
            return kRecordFieldOutOfRange;
        }
        UniChar unit = text->GetUniChar(inPosition);
        VStringToCV(VString(unit), outValue);
        return kRecordFieldOK;
    }
    champvar converted;
    SetUndefined(&converted);
    int32_t result = VValueToCV(*value, &converted);
    if (result != kRecordFieldOK) {
        DisposeCV(&converted);
        BuildEmptyCV(typkind_alpha, 1, outValue);
        outValue->flags = 0;
        return result;
    }
    result = GetCVIndexedChar(&converted, inPosition, outValue, false);
    DisposeCV(&converted);
    return result;
}

int32_t VDBRecord_dbzq::SetFieldIndexedValue(int16_t inField, int32_t inPosition, const champvar& inValue,
                                             bool inUnicode) {
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    VValueSingle* value = _Value(inField, false);
    if (value == nullptr) return kRecordFieldNoValue;
    if (auto* blob = dynamic_cast<VBlob*>(value)) {
        int16_t word = 0;
        if (!CVToWord(&inValue, &word)) return kRecordFieldBadKind;
        if (inPosition < 1 || uint64_t(inPosition) > uint64_t(blob->GetSize())) return kRecordFieldOutOfRange;
        uint8_t byte = uint8_t(word & 0xFF);
        int32_t result =
            blob->PutData(&byte, 1, VSize(inPosition - 1)) == VE_OK ? kRecordFieldOK : kRecordFieldNoValue;
        _MarkStore(inField);
        return result;
    }
    if (KindOf(value) != VK_STRING) return kRecordFieldBadKind;
    auto* text = static_cast<VString*>(value);
    if (inUnicode) {
        if (inPosition < 1 || inPosition > text->GetLength()) return kRecordFieldOutOfRange;
        VString given;
        if (!CVToString(&inValue, given)) return kRecordFieldBadKind;
        if (given.GetLength() == 0) return kRecordFieldOutOfRange;
        text->SetUniChar(inPosition, given.GetUniChar(1));
        _MarkStore(inField);
        return kRecordFieldOK;
    }
    champvar converted;
    SetUndefined(&converted);
    int32_t result = VValueToCV(*value, &converted);
    if (result == kRecordFieldOK) result = SetCVIndexedChar(&converted, inPosition, &inValue, false);
    if (result == kRecordFieldOK) {
        result = CVToVValue(&converted, *value);
        _MarkStore(inField);
    }
    DisposeCV(&converted);
    return result;
}

bool VDBRecord_dbzq::ReserveRecordNumber() {
    if (fRecord == nullptr || !fRecord->IsNew()) return false;
    return fRecord->ReserveRecordNumber() == VE_OK;
}

void VDBRecord_dbzq::NullifyAllFields() {
    CDBZqTable* table = fRecord != nullptr ? fRecord->GetTable() : nullptr;
    if (table == nullptr) return;
    const int32_t count = table->GetFieldCount();
    for (int32_t number = 1; number <= count; ++number) {
        CDBZqField* field = table->RetainField(number);
        if (field == nullptr) continue;
        fRecord->SetFieldToNull(number);
        fModifiedInCycle.insert(int16_t(number));
        field->Release();
    }
}

// ---- VDBRecord_null

VDBRecord* VDBRecord_null::Clone() const { return fOwner != nullptr ? fOwner->RetainDefaultNullRecord() : nullptr; }

int32_t VDBRecord_null::GetFieldValue(int16_t inField, bool, champvar* outValue) const {
    SetUndefined(outValue);
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    MakeEmptyValue(GetTable(), inField, outValue);
    return kRecordFieldOK;
}

int32_t VDBRecord_null::SetFieldValue(int16_t, const champvar& inValue, uint32_t inOptions) {
    StTakenValue taken(inValue, inOptions);
    return kRecordFieldOK;
}

int32_t VDBRecord_null::GetFieldVValue(int16_t inField, bool, const VValueSingle** outValue, bool* outOwned) const {
    if (outOwned != nullptr) *outOwned = true;
    if (outValue != nullptr) *outValue = nullptr;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    champvar empty;
    SetUndefined(&empty);
    MakeEmptyValue(GetTable(), inField, &empty);
    VValueSingle* made = nullptr;
    int32_t result = CVToVValue(&empty, &made);
    DisposeCV(&empty);
    if (outValue != nullptr)
        *outValue = made;
    else
        delete made;
    return result;
}

int32_t VDBRecord_null::SetFieldVValue(int16_t, const VValueSingle* inValue, uint32_t inOptions) {
    if ((inOptions & kRecordTakesValue) != 0) delete inValue;
    return kRecordFieldOK;
}

int32_t VDBRecord_null::GetFieldIndexedValue(int16_t inField, int32_t, champvar* outValue, bool) const {
    SetUndefined(outValue);
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    const typkind kind = VDBZqTableProxy::GetFieldKind(GetTable(), inField, nullptr, false);
    return IsTextKind(kind) || kind == typkind_blob ? kRecordFieldOutOfRange : kRecordFieldBadKind;
}

int32_t VDBRecord_null::GetFieldStringLength(int16_t inField, int32_t* outLength, bool) {
    if (outLength != nullptr) *outLength = 0;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    return IsTextKind(VDBZqTableProxy::GetFieldKind(GetTable(), inField, nullptr, false)) ? kRecordFieldOK
                                                                                            : kRecordFieldBadKind;
}

int32_t VDBRecord_null::GetFieldBlobSize(int16_t inField, uint64_t* outSize) const {
    if (outSize != nullptr) *outSize = 0;
    if (!IsValidField(inField)) return kRecordFieldInvalid;
    return VDBZqTableProxy::GetFieldKind(GetTable(), inField, nullptr, false) == typkind_blob ? kRecordFieldOK
                                                                                              : kRecordFieldBadKind;
}
