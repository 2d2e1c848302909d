// Data sources that reach a value through something else: a fixed language object, one member of
// a parent source's value (an array element, the array's current index or element, a collection
// item, an object property, a blob byte), the target of the pointer a parent source holds, and
// one named attribute of the object (or collection) a parent source holds.
#pragma once

#include <cstdint>

#include "VDataSource.h"

// A language object held by reference; only objects are stored into it.
class VDataSource_object : public VDataSource {
public:
    VDataSource_object(nuxo::VJSONObject* object, uint32_t options);
    ~VDataSource_object() override;

    VDataSource* Clone() const override { return new VDataSource_object(fObject, GetOptions()); }
    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;

private:
    nuxo::VJSONObject* fObject;  // retained, may be null
};

class VDataSource_element : public VDataSource {
public:
    enum EIndexingMode : int32_t {
        kIndex = 0,            // a fixed index, or one read from the index source
        kCurrentIndex = -1,    // the array's current index, as a long integer
        kCurrentElement = -2,  // the element at the array's current index
    };

    // Each retains the parent and the index source. Members are collection items and object
    // properties; array elements and blob bytes are not.
    static VDataSource_element* CreateWithIndex(VDataSource* parent, int32_t index, bool member, uint32_t options);
    static VDataSource_element* CreateWithSpecialIndex(VDataSource* parent, EIndexingMode mode, uint32_t options);
    static VDataSource_element* CreateWithIndexSource(VDataSource* parent, VDataSource* indexSource, bool member,
                                                      uint32_t options);
    ~VDataSource_element() override;

    VDataSource* Clone() const override;
    int32_t GetValue(champvar* outValue) const override;
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    VZqPointer* RetainSourcePointer() const override;
    VDBLanguageContext* GetLanguageContext() const override { return fParent->GetLanguageContext(); }
    uint32_t GetStamp() const override;
    void TouchStamp() override { fParent->TouchStamp(); }
    calcrec** CreateFormula() const override;
    void Recompute(uint32_t frame) override;
    VDataSource* RetainParentSource() const override;

private:
    VDataSource_element(VDataSource* parent, EIndexingMode mode, int32_t index, VDataSource* indexSource, bool member,
                        uint32_t options);
    // The index of mode 0: the index source's long integer (0 when it has none), or the fixed one.
    int32_t _Index() const;
    // The key of an object member: a property name (true) or a position.
    bool _Key(nuxo::VString& outName, int32_t& outPosition) const;
    // The built value becomes the cache's (its previous content disposed).
    void _Keep(champvar* built) const;

    VDataSource* fParent;
    EIndexingMode fMode;
    int32_t fIndex;
    VDataSource* fIndexSource;
    bool fMember;
    mutable champvar fCache;
};

// The target of the pointer the parent holds, resolved at the first access and kept until
// Recompute; a pointer that designates nothing behaves as the null source.
class VDataSource_pointer : public VDataSource {
public:
    VDataSource_pointer(VDataSource* parent, uint32_t options);
    ~VDataSource_pointer() override;

    VDataSource* GetSource() const;

    VDataSource* Clone() const override { return new VDataSource_pointer(fParent, GetOptions()); }
    int32_t GetValue(champvar* outValue) const override { return GetSource()->GetValue(outValue); }
    int32_t SetValue(const champvar& value, uint32_t flags) override { return GetSource()->SetValue(value, flags); }
    VZqPointer* RetainSourcePointer() const override;
    VDBLanguageContext* GetLanguageContext() const override { return fParent->GetLanguageContext(); }
    uint32_t GetStamp() const override { return GetSource()->GetStamp(); }
    void TouchStamp() override { GetSource()->TouchStamp(); }
    calcrec** CreateFormula() const override;
    void Recompute(uint32_t frame) override;

private:
    VDataSource* fParent;
    mutable VDataSource* fTarget = nullptr;
};

// A named attribute of the object the parent holds; over a collection, the read-only pseudo
// attributes "length" and "__LockerID". Errors raised by the object layer are dropped: only the
// status reports them.
class VDataSource_ds : public VDataSource {
public:
    VDataSource_ds(VDataSource* parent, const nuxo::VString& name, uint32_t options);
    ~VDataSource_ds() override;

    VDataSource* Clone() const override { return new VDataSource_ds(fParent, fName, GetOptions()); }
    int32_t GetValue(champvar* outValue) const override;
    // Over a null object a new object is made and stored into the parent.
    int32_t SetValue(const champvar& value, uint32_t flags) override;
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const override;
    bool CanChangeKind() const override { return true; }
    VZqPointer* RetainSourcePointer() const override;
    VDBLanguageContext* GetLanguageContext() const override;
    uint32_t GetStamp() const override;
    void TouchStamp() override;
    calcrec** CreateFormula() const override;
    void Recompute(uint32_t frame) override;
    VDataSource* RetainParentSource() const override;

    const nuxo::VString& GetName() const { return fName; }

private:
    VDataSource* fParent;  // retained, may be null
    nuxo::VString fName;
    mutable champvar fCache;
};

// With option 8, what a member already holds decides between a boolean and a number: a boolean
// receiving 0 or 1 stays a boolean, a number receiving a boolean stays a number.
void AdjustBooleanOrNumber(const nuxo::VJSONValue& existing, nuxo::VJSONValue& ioValue);
