// Object, element, pointer and attribute data sources.
//
// A parent source hands out its value as a view that may be a copy of the target (the language's
// variables give copies), so a change made inside an array or a blob is always stored back into
// the parent; objects and collections are shared by reference and change in place.
#include "VDataSource_element.h"

#include <cmath>

#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "ValuesJSON.h"
#include "VZqFormulaBuilder.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "runtimezqLink.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

namespace {

void Undefined(champvar* value) {
    value->kind = typkind_undefined;
    value->flags = 0;
}

// Disposes a value passed with flag 2 that nothing took.
void DisposeGiven(const champvar& value, uint32_t flags) {
    if ((flags & kDataSourceGive) == 0) return;
    champvar taken;
    copy2cv(&value, &taken);
    DisposeCV(&taken);
}

// The formula of a parent followed by what the caller appends; null when any step fails.
template <class F>
calcrec** FormulaAfter(const VDataSource* parent, F&& append) {
    calcrec** parentFormula = parent != nullptr ? parent->CreateFormula() : nullptr;
    if (parentFormula == nullptr) return nullptr;
    VZqFormulaBuilder builder;
    bool built = builder.PutFormula(parentFormula) && append(builder);
    DisposeFormula(parentFormula);
    return built ? builder.Create() : nullptr;
}

}  // namespace

void AdjustBooleanOrNumber(const nuxo::VJSONValue& existing, nuxo::VJSONValue& ioValue) {
    if (existing.IsBool() && ioValue.IsNumber()) {
        const double number = ioValue.GetNumber();
        if (number == 0 || number == 1) ioValue.SetBool(number == 1);
    } else if (existing.IsNumber() && ioValue.IsBool()) {
        ioValue.SetNumber(ioValue.GetBool() ? 1 : 0);
    }
}

// ---- VDataSource_object

VDataSource_object::VDataSource_object(nuxo::VJSONObject* object, uint32_t options)
    : VDataSource(options), fObject(object) {
    if (fObject != nullptr) fObject->Retain();
}

VDataSource_object::~VDataSource_object() {
    if (fObject != nullptr) fObject->Release();
}

int32_t VDataSource_object::GetValue(champvar* outValue) const {
    outValue->kind = typkind_object;
    outValue->flags = 0;
    outValue->u.object = fObject;
    return 0;
}

int32_t VDataSource_object::SetValue(const champvar& value, uint32_t flags) {
    if (value.kind != typkind_object) {
        DisposeGiven(value, flags);
        return kDataSourceKindMismatch;
    }
    if (value.u.object != fObject) {
        if (value.u.object != nullptr) value.u.object->Retain();
        if (fObject != nullptr) fObject->Release();
        fObject = value.u.object;
    }
    if ((flags & kDataSourceGive) != 0 && value.u.object != nullptr) value.u.object->Release();
    return 0;
}

int32_t VDataSource_object::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    *outKind = typkind_object;
    if (outWidth != nullptr) *outWidth = 0;
    return 0;
}

// ---- VDataSource_element

VDataSource_element::VDataSource_element(VDataSource* parent, EIndexingMode mode, int32_t index,
                                         VDataSource* indexSource, bool member, uint32_t options)
    : VDataSource(options), fParent(parent), fMode(mode), fIndex(index), fIndexSource(indexSource), fMember(member) {
    Undefined(&fCache);
    fParent->Retain();
    if (fIndexSource != nullptr) fIndexSource->Retain();
}

VDataSource_element* VDataSource_element::CreateWithIndex(VDataSource* parent, int32_t index, bool member,
                                                          uint32_t options) {
    return parent != nullptr ? new VDataSource_element(parent, kIndex, index, nullptr, member, options) : nullptr;
}

VDataSource_element* VDataSource_element::CreateWithSpecialIndex(VDataSource* parent, EIndexingMode mode,
                                                                 uint32_t options) {
    return parent != nullptr ? new VDataSource_element(parent, mode, 0, nullptr, false, options) : nullptr;
}

VDataSource_element* VDataSource_element::CreateWithIndexSource(VDataSource* parent, VDataSource* indexSource,
                                                                bool member, uint32_t options) {
    return parent != nullptr ? new VDataSource_element(parent, kIndex, 0, indexSource, member, options) : nullptr;
}

VDataSource_element::~VDataSource_element() {
    DisposeCV(&fCache);
    if (fIndexSource != nullptr) fIndexSource->Release();
    fParent->Release();
}

VDataSource* VDataSource_element::Clone() const {
    return new VDataSource_element(fParent, fMode, fIndex, fIndexSource, fMember, GetOptions());
}

int32_t VDataSource_element::_Index() const {
    if (fIndexSource == nullptr) return fIndex;
    int32_t index = 0;
    if (fIndexSource->GetLong(&index) != 0) index = 0;
    return index;
}

bool VDataSource_element::_Key(nuxo::VString& outName, int32_t& outPosition) const {
    outPosition = fIndex;
    if (fIndexSource == nullptr) return false;
    int32_t position = 0;
    const int32_t result = fIndexSource->GetLong(&position);
    if (result == 0) {
        outPosition = position;
        return false;
    }
    if (result == kDataSourceKindMismatch && fIndexSource->GetString(outName) == 0) return true;
    outPosition = 0;
    return false;
}

void VDataSource_element::_Keep(champvar* built) const {
    DisposeCV(&fCache);
    copy2cv(built, &fCache);
}

int32_t VDataSource_element::GetValue(champvar* outValue) const {
    Undefined(outValue);
    champvar parent;
    if (int32_t result = fParent->GetValue(&parent); result != 0) return result;
    if (IsArrayKind(parent.kind)) {
        if (fMode == kCurrentIndex) {
            outValue->kind = typkind_longint;
            outValue->u.longint = GetArrayCurrentIndex(&parent);
            return 0;
        }
        const int32_t index = fMode == kCurrentElement ? GetArrayCurrentIndex(&parent) : _Index();
        champvar element;
        Undefined(&element);
        bool built = false;
        int32_t result = GetArrayCVElem(&parent, index, -1, &element, &built, false);
        if (result != 0) return result;
        if (built) {
            _Keep(&element);
            copy2cv(&fCache, outValue);
        } else {
            copy2cv(&element, outValue);
        }
        return 0;
    }
    const uint32_t jsonOptions = ConvertSVOOptions(GetOptions());
    switch (parent.kind) {
        case typkind_collection: {
            const int32_t index = _Index();
            const nuxo::VJSONArray* collection = parent.u.collection;
            if (collection == nullptr || index < 0 || size_t(index) >= collection->GetCount()) return kDataSourceBadIndex;
            champvar item;
            VJSONValueToCV_uninitialized(collection->GetAt(size_t(index)), &item, jsonOptions);
            _Keep(&item);
            copy2cv(&fCache, outValue);
            return 0;
        }
        case typkind_object: {
            const nuxo::VJSONObject* object = parent.u.object;
            if (object == nullptr) return 0;
            nuxo::VString name;
            int32_t position = 0;
            nuxo::VJSONValue json;
            if (_Key(name, position)) {
                json = object->GetProperty(name);
            } else if (position >= 0) {
                nuxo::EJSONStatus status = nuxo::kJSONNotHandled;
                json = object->GetPropertyByIndex(uint64_t(position), &status);
            }
            champvar property;
            VJSONValueToCV_uninitialized(json, &property, jsonOptions);
            _Keep(&property);
            copy2cv(&fCache, outValue);
            return 0;
        }
        case typkind_blob: return GetByteInBlob(&parent, _Index(), outValue);
        default: return 0;
    }
}

int32_t VDataSource_element::SetValue(const champvar& value, uint32_t flags) {
    champvar parent;
    if (fParent->GetValue(&parent) != 0) {
        DisposeGiven(value, flags);
        return kDataSourceNoValue;
    }
    const uint32_t all = GetOptions() | flags;
    if (IsArrayKind(parent.kind) || parent.kind == typkind_blob) {
        const bool blob = parent.kind == typkind_blob;
        if (fMember) {
            DisposeGiven(value, flags);
            return kDataSourceKindMismatch;
        }
        // The changed array goes back into the parent whole.
        champvar copy;
        Undefined(&copy);
        if (!copycv(&parent, &copy)) {
            DisposeGiven(value, flags);
            return eDS_Memory;
        }
        champvar work;
        copy2cv(&value, &work);
        int32_t result = 0;
        if (blob) {
            result = SetByteInBlob(&copy, _Index(), &work);
            DisposeGiven(value, flags);
        } else if (fMode == kCurrentIndex) {
            int16_t index = 0;
            result = value.kind != typkind_bool && CVToWord(&value, &index, false) ? 0 : kDataSourceKindMismatch;
            if (result == 0) SetArrayCurrentIndex(&copy, index);
            DisposeGiven(value, flags);
        } else {
            const int32_t index = fMode == kCurrentElement ? GetArrayCurrentIndex(&copy) : _Index();
            result = SetArrayCVElem(&copy, index, -1, &work, flags);
        }
        if (result != 0) {
            DisposeCV(&copy);
            return result;
        }
        result = fParent->SetValue(copy, kDataSourceGive);
        if (result == 0) fParent->TouchStamp();
        return result;
    }
    int32_t result = 0;
    switch (parent.kind) {
        case typkind_collection: {
            if (!fMember) {
                result = kDataSourceKindMismatch;
                break;
            }
            nuxo::VJSONArray* collection = parent.u.collection;
            const int32_t index = _Index();
            if (collection == nullptr || index < 0 || size_t(index) >= collection->GetCount()) {
                result = kDataSourceBadIndex;
                break;
            }
            nuxo::VJSONValue json;
            result = CVToVJSONValue(&value, json, ConvertSVOOptions(GetOptions()));
            if (result != 0) break;
            if ((all & kDataSourceBoolNumbers) != 0) AdjustBooleanOrNumber(collection->GetAt(size_t(index)), json);
            collection->SetAt(size_t(index), json);
            if ((all & kDataSourceTouchParent) != 0) fParent->TouchStamp();
            break;
        }
        case typkind_object: {
            if (!fMember) {
                result = kDataSourceKindMismatch;
                break;
            }
            nuxo::VJSONObject* object = parent.u.object;
            nuxo::VString name;
            int32_t position = 0;
            if (object != nullptr && _Key(name, position)) {
                nuxo::VJSONValue json;
                if (CVToVJSONValue(&value, json, ConvertSVOOptions(GetOptions())) == 0 && !json.IsUndefined())
                    object->SetProperty(name, json);
            }
            if ((all & kDataSourceTouchParent) != 0) fParent->TouchStamp();
            break;
        }
        default: break;
    }
    DisposeGiven(value, flags);
    return result;
}

uint32_t VDataSource_element::GetStamp() const {
    if (fMember) {
        champvar parent;
        if (fParent->GetValue(&parent) == 0) {
            if (parent.kind == typkind_object && parent.u.object != nullptr) {
                nuxo::VString name;
                int32_t position = 0;
                return _Key(name, position) ? parent.u.object->GetPropertyStamp(name) : 0;
            }
            if (parent.kind == typkind_collection) {
                const int32_t index = _Index();
                const nuxo::VJSONArray* collection = parent.u.collection;
                return collection != nullptr && index >= 0 && size_t(index) < collection->GetCount()
                           ? uint32_t(collection->GetStampAt(size_t(index)))
                           : 0;
            }
        }
    }
    return fParent->GetStamp();
}

VZqPointer* VDataSource_element::RetainSourcePointer() const {
    if (fMode != kIndex || fIndexSource != nullptr) return nullptr;
    nuxo::VRefPtr<VZqPointer> parent = nuxo::VRefPtr<VZqPointer>::Adopt(fParent->RetainSourcePointer());
    if (!parent || !parent->IsVariable()) return nullptr;
    // An element of a row of a two-dimensional array takes the second index.
    const bool row = parent->GetIndex1() != -1;
    return VZqPointer::CreateVariablePointerWithStackFrame(parent->GetScope(), parent->GetName(),
                                                           row ? parent->GetIndex1() : fIndex, row ? fIndex : -1,
                                                           parent->GetStackFrame());
}

calcrec** VDataSource_element::CreateFormula() const {
    return FormulaAfter(fParent, [this](VZqFormulaBuilder& builder) {
        switch (fMode) {
            case kCurrentIndex: return true;
            case kCurrentElement: {
                calcrec** again = fParent->CreateFormula();
                bool built = again != nullptr && builder.PutKeyword(leftbracket) && builder.PutFormula(again) &&
                             builder.PutKeyword(rightbracket);
                if (again != nullptr) DisposeFormula(again);
                return built;
            }
            case kIndex: break;
        }
        if (!builder.PutKeyword(fMember ? tokenLeftSubscript : leftbracket)) return false;
        if (fIndexSource != nullptr) {
            calcrec** index = fIndexSource->CreateFormula();
            bool built = index != nullptr && builder.PutFormula(index);
            if (index != nullptr) DisposeFormula(index);
            if (!built) return false;
        } else if (!builder.PutConstant(double(fIndex))) {
            return false;
        }
        return builder.PutKeyword(fMember ? tokenRightSubscript : rightbracket);
    });
}

void VDataSource_element::Recompute(uint32_t frame) {
    fParent->Recompute(frame);
    if (fIndexSource != nullptr) fIndexSource->Recompute(frame);
}

VDataSource* VDataSource_element::RetainParentSource() const {
    fParent->Retain();
    return fParent;
}

// ---- VDataSource_pointer

VDataSource_pointer::VDataSource_pointer(VDataSource* parent, uint32_t options) : VDataSource(options), fParent(parent) {
    fParent->Retain();
}

VDataSource_pointer::~VDataSource_pointer() {
    if (fTarget != nullptr) fTarget->Release();
    fParent->Release();
}

VDataSource* VDataSource_pointer::GetSource() const {
    if (fTarget != nullptr) return fTarget;
    nuxo::VRefPtr<VZqPointer> pointer;
    if (fParent->GetPointer(pointer) == 0 && pointer)
        fTarget = CreateDataSourceFromPointer(fParent->GetLanguageContext(), pointer.Get());
    if (fTarget == nullptr) fTarget = new VDataSource_null();
    return fTarget;
}

VZqPointer* VDataSource_pointer::RetainSourcePointer() const {
    nuxo::VRefPtr<VZqPointer> pointer;
    if (fParent->GetPointer(pointer) != 0 || !pointer) return nullptr;
    pointer->Retain();
    return pointer.Get();
}

calcrec** VDataSource_pointer::CreateFormula() const {
    return FormulaAfter(fParent, [](VZqFormulaBuilder& builder) { return builder.PutKeyword(pointeur); });
}

void VDataSource_pointer::Recompute(uint32_t frame) {
    fParent->Recompute(frame);
    if (fTarget != nullptr) fTarget->Release();
    fTarget = nullptr;
}

// ---- VDataSource_ds

VDataSource_ds::VDataSource_ds(VDataSource* parent, const nuxo::VString& name, uint32_t options)
    : VDataSource(options), fParent(parent), fName(name) {
    Undefined(&fCache);
    if (fParent != nullptr) fParent->Retain();
}

VDataSource_ds::~VDataSource_ds() {
    DisposeCV(&fCache);
    if (fParent != nullptr) fParent->Release();
}

int32_t VDataSource_ds::GetValue(champvar* outValue) const {
    nuxo::StErrorContextInstaller errors(false, false);
    Undefined(outValue);
    if (fParent == nullptr) return kDataSourceNoValue;
    nuxo::VJSONObject* object = nullptr;
    int32_t result = fParent->RetainJSONObject(&object);
    if (result != 0) {
        const bool length = fName.EqualToStringRaw(nuxo::VString("length"));
        if (!length && !fName.EqualToStringRaw(nuxo::VString("__LockerID"))) return result;
        nuxo::VJSONArray* collection = nullptr;
        result = fParent->RetainJSONArray(&collection);
        if (result != 0) return result;
        outValue->kind = typkind_longint;
        outValue->u.longint =
            collection == nullptr ? 0 : length ? int32_t(collection->GetCount()) : collection->GetSharedID();
        if (collection != nullptr) collection->Release();
        return 0;
    }
    if (object == nullptr) return kDataSourceNoValue;
    nuxo::VJSONValue json = object->GetProperty(fName);
    object->Release();
    if (json.IsUndefined()) return kDataSourceNoValue;
    champvar property;
    VJSONValueToCV_uninitialized(json, &property, ConvertSVOOptions(GetOptions()));
    DisposeCV(&fCache);
    copy2cv(&property, &fCache);
    copy2cv(&fCache, outValue);
    return 0;
}

int32_t VDataSource_ds::SetValue(const champvar& value, uint32_t flags) {
    nuxo::StErrorContextInstaller errors(false, false);
    // A value given that is not the cache's own is disposed on the way out.
    struct StGiven {
        const champvar& fValue;
        bool fDispose;
        ~StGiven() {
            if (!fDispose) return;
            champvar taken;
            copy2cv(&fValue, &taken);
            DisposeCV(&taken);
        }
    } given{value, (flags & kDataSourceGive) != 0 && &value != &fCache};
    if (fParent == nullptr) return kDataSourceNoValue;
    const uint32_t all = GetOptions() | flags;
    nuxo::VJSONObject* object = nullptr;
    if (int32_t result = fParent->RetainJSONObject(&object); result != 0) return result;
    bool made = false;
    if (object == nullptr) {
        object = new nuxo::VJSONObject();
        made = true;
    }
    nuxo::VJSONValue json;
    int32_t result = CVToVJSONValue(&value, json, ConvertSVOOptions(GetOptions()));
    if (result == 0 && !json.IsUndefined()) {
        if ((all & kDataSourceBoolNumbers) != 0) AdjustBooleanOrNumber(object->GetProperty(fName), json);
        result = object->SetProperty(fName, json) ? 0 : kDataSourceNoResult;
    }
    if (made && result == 0) result = fParent->SetJSONObject(object);
    if ((all & kDataSourceTouchParent) != 0) fParent->TouchStamp();
    object->Release();
    return result;
}

int32_t VDataSource_ds::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    champvar value;
    int32_t result = GetValue(&value);
    int16_t width = 0;
    *outKind = result == 0 ? int16_t(GetCVKind(&value, &width)) : int16_t(typkind_undefined);
    if (outWidth != nullptr) *outWidth = *outKind == typkind_string ? width : 0;
    return result;
}

uint32_t VDataSource_ds::GetStamp() const {
    nuxo::StErrorContextInstaller errors(false, false);
    if (fParent == nullptr) return 0;
    nuxo::VJSONObject* object = nullptr;
    if (fParent->RetainJSONObject(&object) == 0) {
        uint32_t stamp = object != nullptr ? object->GetPropertyStamp(fName) : 0;
        if (object != nullptr) object->Release();
        return stamp;
    }
    if (!fName.EqualToStringRaw(nuxo::VString("length"))) return 0;
    nuxo::VJSONArray* collection = nullptr;
    if (fParent->RetainJSONArray(&collection) != 0) return 0;
    const uint32_t count = collection != nullptr ? uint32_t(collection->GetCount()) : 0;
    if (collection != nullptr) collection->Release();
    return count;
}

void VDataSource_ds::TouchStamp() {
    if (fParent == nullptr) return;
    nuxo::VJSONObject* object = nullptr;
    if (fParent->RetainJSONObject(&object) == 0 && object != nullptr) {
        object->TouchPropertyStamp(fName);
        object->Release();
    }
    if ((GetOptions() & kDataSourceTouchParent) != 0) fParent->TouchStamp();
}

VZqPointer* VDataSource_ds::RetainSourcePointer() const {
    return fParent != nullptr ? fParent->RetainSourcePointer() : nullptr;
}

VDBLanguageContext* VDataSource_ds::GetLanguageContext() const {
    return fParent != nullptr ? fParent->GetLanguageContext() : nullptr;
}

calcrec** VDataSource_ds::CreateFormula() const {
    return FormulaAfter(fParent, [this](VZqFormulaBuilder& builder) { return builder.PutMember(fName); });
}

void VDataSource_ds::Recompute(uint32_t frame) {
    if (fParent != nullptr) fParent->Recompute(frame);
}

VDataSource* VDataSource_ds::RetainParentSource() const {
    if (fParent != nullptr) fParent->Retain();
    return fParent;
}
