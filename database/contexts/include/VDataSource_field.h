// Data sources over fields: a field of the current record of a table context (what form objects
// bound to fields, command arguments naming fields and method lines read and write), and a
// query-by-example criterion typed into a field's object, bound to no record.
#pragma once

#include <cstdint>

#include "VDataSource.h"
#include "nuxo/VRefPtr.h"

class VDBTableContext;
class VDBZqTableProxy;

// Every operation goes to the record that is current in the table context at the time of the call.
class VDataSource_field : public VDataSource {
public:
    // Keeps a reference to the table context, so that a source kept by a form or a watch never
    // reads a context its database context has let go of.
    VDataSource_field(VDBTableContext* tableContext, int16_t field, uint32_t options);
    ~VDataSource_field() override;

    int32_t GetString(nuxo::VString& outText) const override;
    int32_t SetString(const nuxo::VString& text) override;
    // The source owns the handle it is given: its bytes are stored and the handle disposed.
    int32_t SetBlob(Handle handle) override;
    int32_t SetBlobData(const void* bytes, size_t length) override;
    int32_t GetBlobSize(size_t* outSize) const override;
    int32_t SetBlobSize(size_t size, bool fill, char fillByte) override;
    int32_t GetJSONValue(nuxo::VJSONValue& outJSON) const override;
    // Writes into the engine record's own value of the field and marks the field modified.
    int32_t SetJSONValue(const nuxo::VJSONValue& json, uint8_t kind) override;
    int32_t GetVValueVolatile(const nuxo::VValueSingle** outValue, bool* outOwned) const override;
    int32_t SetVValue(const nuxo::VValueSingle* value, uint32_t flags) override;
    int32_t GetStringLength(int32_t* outLength, bool unicode) const override;
    VDataSource* Clone() const override;
    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    // The field's kind from the structure: alpha as a fixed string of the field's width, picture
    // as a picture, float as a real.
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    VZqPointer* RetainSourcePointer() const override;
    // The language context kept with the table context's engine base context.
    VDBLanguageContext* GetLanguageContext() const override;
    uint32_t GetStamp() const override;
    void TouchStamp() override;
    calcrec** CreateFormula() const override;

    VDBTableContext* GetTableContext() const { return fTableContext.Get(); }
    int16_t GetField() const { return fField; }

private:
    class VDBRecord* _Record() const;

    nuxo::VRefPtr<VDBTableContext> fTableContext;
    int16_t fField;
    // The value last read (owned), so that the caller's view stays valid until the next read.
    mutable champvar fCache;
};

// A criterion of a query-by-example form: the long integer 2 (neither) then what was typed for a
// boolean field, a text for any other.
class VDataSource_field_qbe : public VDataSource {
public:
    VDataSource_field_qbe(VDBZqTableProxy* table, int16_t field, bool option);
    ~VDataSource_field_qbe() override;

    int32_t SetString(const nuxo::VString& text) override;
    VDataSource* Clone() const override;
    int32_t GetValue(champvar* outValue) const override;
    // The flags are not used; -2 (criterion unchanged) for a value that does not convert.
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    VZqPointer* RetainSourcePointer() const override;
    uint32_t GetStamp() const override { return 0; }

    int32_t GetLongCriterion() const { return fLong; }
    const nuxo::VString& GetTextCriterion() const { return fText; }

private:
    bool _IsBoolean() const;

    VDBZqTableProxy* fTable;  // not retained: the form that shows it lives shorter than the structure
    int16_t fField;
    nuxo::VString fText;
    int32_t fLong = 2;
    mutable champvar fView;
};
