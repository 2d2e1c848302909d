// UUIDs: the value kind 13, sixteen bytes in canonical order whose text form is 32 upper-case
// hexadecimal digits without separators. Most setters make a UUID null exactly when its bytes are
// all zero, but reading text, a stream or generating always leave it not null. Bytes are never
// swapped, in streams or in the pointer form.
#pragma once

#include "nuxo/VValue.h"

namespace nuxo {

struct VUUIDBuffer {
    uint8_t fBytes[16];

    bool IsZero() const {
        for (uint8_t b : fBytes)
            if (b != 0) return false;
        return true;
    }
};

class VUUID_info;

class VUUID : public VValueSingle {
public:
    // A null UUID of zero bytes.
    VUUID();
    // True generates a new identifier; false is a null UUID.
    explicit VUUID(bool generate);
    explicit VUUID(const VUUIDBuffer& buffer);
    // As FromBuffer of the C string.
    explicit VUUID(const char* text);
    // The cached text is not copied.
    VUUID(const VUUID& other);
    VUUID& operator=(const VUUID& other);
    ~VUUID() override;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    void Clear() override;
    void DoNullChanged() override;

    // ---- setters (each sets the dirty flag and refreshes the cached text)
    void FromBuffer(const VUUIDBuffer& buffer);
    // Up to 16 bytes are the first bytes (the rest zero); exactly 32 characters are read as hex
    // digits; any other length changes nothing.
    void FromBuffer(const char* text);
    void FromVUUID(const VUUID& other) override;
    bool FromValueSameKind(const VValue* other) override;
    void FromValue(const VValueSingle& value) override;
    // 32 hexadecimal digits anywhere in the text (separators skipped), or else the text's first 16
    // UTF-8 bytes padded with spaces; never null.
    void FromString(const VString& text) override;
    // The text's first 16 UTF-8 bytes padded with spaces; never null.
    void BuildFromAnsiString(const VString& text);
    // A new identifier; when the system gives none the bytes stay as they were. Never null.
    void Regenerate();
    VError FromJSONValue(const VJSONValue& json) override;

    // ---- getters
    void ToBuffer(VUUIDBuffer& outBuffer) const { outBuffer = fData; }
    const VUUIDBuffer& GetBuffer() const { return fData; }
    void GetString(VString& outText) const override;
    void GetVUUID(VUUID& outUUID) const override;
    void GetValue(VValueSingle& outValue) const override;
    VError GetJSONString(VString& outJSON, uint32_t options = 0) const override;
    VError GetJSONValue(VJSONValue& outJSON, uint32_t options = 0) const override;
    // The text form, kept up to date once made; null until asked for with create.
    VString* GetCachedConvertedString(bool create = true) const;

    // ---- pointer and stream forms: the 16 bytes as they are
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

    // ---- comparison: the bytes in order, first byte first; the null flag plays no part
    bool operator==(const VUUID& other) const;
    bool operator!=(const VUUID& other) const { return !(*this == other); }
    bool operator<(const VUUID& other) const;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;

    // Exactly 32 characters "0" to "9" or "A" to "F"; all zeros only with acceptZero.
    static bool IsUUIDString(const VString& text, bool acceptZero = false);

    static const VUUID sNullUUID;
    static const VUUID_info sInfo;

private:
    void _GotValue(bool isNull);

    VUUIDBuffer fData{};
    mutable VString* fCachedString = nullptr;
};

class VUUID_info : public VValueInfo_default<VUUID, VK_UUID> {
public:
    VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const override;
    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical = false) const override;
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical = false) const override;
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& options) const override;
    VSize GetSizeOfValueDataPtr(const void* ptr) const override;
    VSize GetAvgSpace() const override;
};

}  // namespace nuxo
