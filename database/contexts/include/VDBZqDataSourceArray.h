// Language arrays searched by the engine: a query with an array asks for the records whose field
// holds one of the array's values. VDBZqDataSourceArray_cv keeps the values in their raw language
// array form, sorted, with a raw view the engine reads by the field's type; VDBZqDataSourceArray_vvalue
// keeps them as base values, sorted, and folds text patterns that cover others. Both travel with
// their query in a stream form ('dscv', 'dsvv').
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calculs.h"
#include "dbzq/DBZqCallbacks.h"
#include "nuxo/VObject.h"

class VDataSource_array;
namespace nuxo {
class VCollator;
class VIntlMgr;
class VStream;
class VValueSingle;
}  // namespace nuxo

class VDBZqDataSourceArray_vvalue;

class VDBZqDataSourceArray_cv : public nuxo::VObject, public DBZqArrayOfValues {
public:
    // A sorted copy of the array's values (texts conformed to Unicode first), for a field of the
    // engine type.
    VDBZqDataSourceArray_cv(const VDataSource_array& inArray, uint8_t inFieldType, nuxo::VCollator* inCollator);
    VDBZqDataSourceArray_cv(const champvar& inArray, uint8_t inFieldType, nuxo::VCollator* inCollator);
    // A text array of the values' text forms.
    VDBZqDataSourceArray_cv(const VDBZqDataSourceArray_vvalue& inValues, uint8_t inFieldType,
                            nuxo::VCollator* inCollator);
    // Reads the stream form; an error is in outError and leaves no value.
    VDBZqDataSourceArray_cv(nuxo::VStream& ioStream, nuxo::VError* outError);
    ~VDBZqDataSourceArray_cv() override;
    VDBZqDataSourceArray_cv(const VDBZqDataSourceArray_cv&) = delete;
    VDBZqDataSourceArray_cv& operator=(const VDBZqDataSourceArray_cv&) = delete;

    // Whether an array of the kind can be searched for values of a field of the engine type.
    static bool IsCompatibleKind(uint8_t inFieldType, uint8_t inArrayKind);
    // Rebuilds what PutInto wrote; null for no stream, a stream in error or bytes that do not read.
    static DBZqArrayOfValues* Creator(nuxo::OsType inSignature, nuxo::VStream* inStream, nuxo::VError* outError);

    bool Find(const nuxo::VValueSingle& inValue, const DBZqCompareOptions& inOptions) const override;
    bool FindWithDataPtr(const void* inData, const DBZqCompareOptions& inOptions) const override;
    const void* GetFirstPtr() const override { return fFirst; }
    int32_t Count() const override { return fCount; }
    nuxo::VError PutInto(nuxo::VStream& ioStream) const override;
    nuxo::OsType GetSignature() const override { return kRawSignature; }
    bool IsAllNull() const override { return false; }
    bool AtLeastOneNull() const override { return false; }
    bool CanBeUsedWithIndex(nuxo::VIntlMgr* inIntlMgr) const override;

    uint8_t GetValueKind() const { return fValueKind; }
    uint8_t GetArrayKind() const { return fValues.kind; }

private:
    void _Sort(nuxo::VCollator* inCollator);
    // The raw view of the sorted values.
    void _BuildView();
    nuxo::VError _Read(nuxo::VStream& ioStream);
    // Binary search of a 64-bit key among the view's 64-bit values.
    bool _Find64(int64_t inKey) const;

    uint8_t fValueKind = 0;
    int32_t fCount = 0;
    champvar fValues;
    const void* fFirst = nullptr;
    bool fContainsTrue = false;
    bool fContainsFalse = false;
    uint8_t fBooleans[2] = {0, 0};
    std::vector<int64_t> fStamps;
    std::vector<int64_t> fMilliseconds;
};

class VDBZqDataSourceArray_vvalue : public nuxo::VObject, public DBZqArrayOfValues {
public:
    // The array's elements as values of the field's kind (durations for a time field), sorted.
    VDBZqDataSourceArray_vvalue(const VDataSource_array& inArray, uint8_t inFieldType);
    VDBZqDataSourceArray_vvalue(const champvar& inArray, uint8_t inFieldType);
    // The same with text patterns folded: without inKeepDuplicates, a value ending in the wildcard
    // replaces the values it covers, the shortest pattern winning.
    VDBZqDataSourceArray_vvalue(const VDataSource_array& inArray, uint8_t inFieldType, bool inKeepDuplicates,
                                nuxo::VIntlMgr* inIntlMgr, nuxo::UniChar inWildChar);
    VDBZqDataSourceArray_vvalue(const champvar& inArray, uint8_t inFieldType, bool inKeepDuplicates,
                                nuxo::VIntlMgr* inIntlMgr, nuxo::UniChar inWildChar);
    VDBZqDataSourceArray_vvalue(nuxo::VStream& ioStream, nuxo::VError* outError);
    ~VDBZqDataSourceArray_vvalue() override;
    VDBZqDataSourceArray_vvalue(const VDBZqDataSourceArray_vvalue&) = delete;
    VDBZqDataSourceArray_vvalue& operator=(const VDBZqDataSourceArray_vvalue&) = delete;

    static DBZqArrayOfValues* Creator(nuxo::OsType inSignature, nuxo::VStream* inStream, nuxo::VError* outError);

    bool Find(const nuxo::VValueSingle& inValue, const DBZqCompareOptions& inOptions) const override;
    // The kind's plain or optioned comparison, with or without diacritics, as the flags choose.
    bool Find(const nuxo::VValueSingle& inValue, bool inWithOptions, bool inDiacritical) const;
    // The data is a value of the array's kind in its raw form (the engine's field data).
    bool FindWithDataPtr(const void* inData, const DBZqCompareOptions& inOptions) const override;
    const void* GetFirstPtr() const override { return nullptr; }
    int32_t Count() const override { return int32_t(fValues.size()); }
    nuxo::VError PutInto(nuxo::VStream& ioStream) const override;
    nuxo::OsType GetSignature() const override { return kValueSignature; }
    bool IsAllNull() const override { return false; }
    bool AtLeastOneNull() const override { return false; }
    bool CanBeUsedWithIndex(nuxo::VIntlMgr* inIntlMgr) const override;

    const nuxo::VValueSingle* GetFirst() const { return fValues.empty() ? nullptr : fValues.front(); }
    const nuxo::VValueSingle* GetLast() const { return fValues.empty() ? nullptr : fValues.back(); }
    const nuxo::VValueSingle* GetNth(int32_t inIndex) const { return fValues[size_t(inIndex)]; }

    // Orders values for the binary searches: a before b when b compared with a, with diacritics,
    // is the larger.
    struct VValueComparator {
        bool operator()(const nuxo::VValueSingle* a, const nuxo::VValueSingle* b) const;
    };

private:
    // The value itself when it is of the array's kind, else a converted copy; null for no value.
    const nuxo::VValueSingle* _SameKind(const nuxo::VValueSingle& inValue,
                                        std::unique_ptr<nuxo::VValueSingle>& outConverted) const;
    // Reads elements 1 to count as values; false (nothing kept) when one does not read.
    bool _ReadElements(const champvar& inArray, uint8_t inFieldType);
    void _Clear();

    std::vector<nuxo::VValueSingle*> fValues;  // owned
};
