// Value bags and bag arrays: attributes, elements, paths, merging, sorting and the stream forms.
// The stream forms nest: a bag's minimal form holds its element arrays, which hold bags; reading
// counts the depth and refuses forms nested deeper than kMaxStreamDepth. A failed read empties the
// bag and leaves the error in the stream.
#include "nuxo/VValueBag.h"

#include <algorithm>

#include "nuxo/IBaggable.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

// Encodes UTF-16 units as UTF-8, stopping before the first character that does not fit (the cut
// rule of path segments). Lone surrogates become U+FFFD.
VSize ToUTF8Cut(const UniChar* units, int32_t count, char* out, VSize capacity) {
    VSize length = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        VSize n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (length + n > capacity) break;
        if (n == 1) {
            out[length] = char(c);
        } else {
            static const uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
            for (VSize k = n; k-- > 1;) {
                out[length + k] = char(0x80 | (c & 0x3F));
                c >>= 6;
            }
            out[length] = char(kLead[n] | c);
        }
        length += n;
    }
    return length;
}

// The key of an entry of a dictionary, pointing at its stored bytes.
template <class Dictionary>
StPackedDictionaryKey KeyAt(const Dictionary& dictionary, VIndex index) {
    VSize length = 0;
    const char* bytes = dictionary.GetKeyBytes(index, &length);
    return StPackedDictionaryKey(bytes, length, StPackedDictionaryKey::NoCopy());
}

}  // namespace

const VValueInfo_default<VValueBag, VK_BAG> VValueBag::sInfo;

// ---- life cycle

VValueBag::VValueBag() = default;

VValueBag::VValueBag(const VValueBag& other) : VValue(other), IRefCountable() {
    fAttributes = other.fAttributes;
    if (other.fElements != nullptr) fElements = new VBagElements(*other.fElements);
    fFlags |= kDirtyFlag;
}

VValueBag::~VValueBag() { delete fElements; }

const VValueInfo* VValueBag::GetValueInfo() const { return &sInfo; }

VValue* VValueBag::Clone() const { return new VValueBag(*this); }

void VValueBag::Destroy() {
    fAttributes.Destroy();
    delete fElements;
    fElements = nullptr;
}

bool VValueBag::IsEmpty() const {
    return fAttributes.IsEmpty() && (fElements == nullptr || fElements->IsEmpty());
}

// ---- attributes

void VValueBag::SetAttribute(const StPackedDictionaryKey& key, const VValueSingle& value) {
    if (!fAttributes.SetExistingValue(key, value)) fAttributes.Append(key, value);
}

bool VValueBag::GetAttribute(const StPackedDictionaryKey& key, VValueSingle& outValue) const {
    return fAttributes.GetValue(key, outValue);
}

void VValueBag::RemoveAttribute(const StPackedDictionaryKey& key) { fAttributes.Clear(key); }

bool VValueBag::AttributeExists(const StPackedDictionaryKey& key) const { return fAttributes.Exists(key); }

const VValueSingle* VValueBag::GetNthAttribute(VIndex index, VString* outName) const {
    if (index < 1 || index > fAttributes.GetCount()) {
        if (outName != nullptr) outName->Clear();
        return nullptr;
    }
    if (outName != nullptr) fAttributes.GetKeyString(index - 1, *outName);
    return fAttributes.GetNthValue(index - 1);
}

const StPackedDictionaryKey& VValueBag::CDataAttributeName() {
    static const StPackedDictionaryKey sKey(kCDataName);
    return sKey;
}

void VValueBag::AppendToCData(const VString& text) {
    const StPackedDictionaryKey& key = CDataAttributeName();
    if (!fAttributes.Exists(key)) {
        fAttributes.Append(key, text);
        return;
    }
    VValueSingle* value = fAttributes.GetValuePtr(key);
    fAttributes.MarkPendingPack();
    if (VString* current = dynamic_cast<VString*>(value)) {
        current->AppendString(text);
        return;
    }
    VString* joined = new VString();
    if (value != nullptr) value->GetString(*joined);
    joined->AppendString(text);
    fAttributes.SetValue(key, joined);
}

// ---- elements

VBagElements* VValueBag::_Elements() {
    if (fElements == nullptr) fElements = new VBagElements();
    return fElements;
}

VBagArray* VValueBag::GetElements(const StPackedDictionaryKey& key) const {
    return fElements == nullptr ? nullptr : fElements->GetValue(key);
}

void VValueBag::SetElements(const StPackedDictionaryKey& key, VBagArray* array) { _Elements()->SetValue(key, array); }

VIndex VValueBag::GetElementNamesCount() const { return fElements == nullptr ? 0 : fElements->GetCount(); }

VBagArray* VValueBag::GetNthElementName(VIndex index, VString* outName) const {
    if (fElements == nullptr || index < 1 || index > fElements->GetCount()) {
        if (outName != nullptr) outName->Clear();
        return nullptr;
    }
    if (outName != nullptr) fElements->GetKeyString(index - 1, *outName);
    return fElements->GetNthValue(index - 1);
}

void VValueBag::AddElement(const StPackedDictionaryKey& key, VValueBag* bag) {
    if (bag == nullptr) return;
    if (VBagArray* array = GetElements(key)) {
        array->AddTail(bag);
        return;
    }
    VBagArray* array = new VBagArray();
    if (array->AddTail(bag)) _Elements()->SetValue(key, array);
    array->Release();
}

VError VValueBag::AddElement(const IBaggable* object) {
    if (object == nullptr) return VE_OK;
    VValueBag* bag = new VValueBag();
    VString kind;
    VError err = object->SaveToBag(*bag, kind);
    if (err == VE_OK) AddElement(StPackedDictionaryKey(kind), bag);
    bag->Release();
    return err;
}

bool VValueBag::ReplaceElement(const StPackedDictionaryKey& key, VValueBag* bag) {
    if (bag == nullptr) {
        RemoveElements(key);
        return false;
    }
    if (VBagArray* array = GetElements(key)) {
        if (array->GetCount() == 1 && array->GetNth(1) == bag) return false;
        bag->Retain();  // the bag may be among those released
        array->Destroy();
        bool added = array->AddTail(bag);
        bag->Release();
        return added;
    }
    VBagArray* array = new VBagArray();
    bool added = array->AddTail(bag);
    if (added) added = _Elements()->SetValue(key, array);
    array->Release();
    return added;
}

void VValueBag::RemoveElements(const StPackedDictionaryKey& key) {
    if (fElements != nullptr) fElements->Clear(key);
}

VValueBag* VValueBag::GetUniqueElementAnyKind(VString& outName) const {
    if (fElements != nullptr && fElements->GetCount() == 1) {
        VBagArray* array = fElements->GetNthValue(0);
        if (array != nullptr && array->GetCount() == 1) {
            fElements->GetKeyString(0, outName);
            return array->GetNth(1);
        }
    }
    outName.Clear();
    return nullptr;
}

VValueBag* VValueBag::RetainUniqueElementWithAttribute(const StPackedDictionaryKey& elementKey,
                                                       const StPackedDictionaryKey& attributeKey,
                                                       const VValueSingle& value) const {
    VBagArray* array = GetElements(elementKey);
    if (array == nullptr) return nullptr;
    VValue* made = value.Clone();
    VValueSingle* holder = made != nullptr ? made->IsVValueSingle() : nullptr;
    if (holder == nullptr) {
        delete made;
        return nullptr;
    }
    VIndex matches = 0;
    VIndex found = 0;
    for (VIndex j = 1; j <= array->GetCount() && matches < 2; ++j) {
        VValueBag* bag = array->RetainNth(j);
        if (!bag->GetAttribute(attributeKey, *holder)) holder->Clear();
        if (holder->EqualTo(value, false)) {
            ++matches;
            found = j;
        }
        bag->Release();
    }
    delete holder;
    return matches == 1 ? array->RetainNth(found) : nullptr;
}

// ---- paths

void VValueBag::GetKeysFromPath(const VString& path, StKeyPath& outKeys) {
    const UniChar* units = path.GetCPointer();
    int32_t length = path.GetLength();
    int32_t start = 0;
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && units[i] != u'/') continue;
        if (i < length || i > start) {
            char buffer[StPackedDictionaryKey::kMaxLength + 1];
            VSize bytes = ToUTF8Cut(units + start, i - start, buffer, StPackedDictionaryKey::kMaxLength);
            outKeys.emplace_back(buffer, bytes);
        }
        start = i + 1;
    }
}

void VValueBag::GetKeysFromUTF8PathNoCopy(const char* path, StKeyPath& outKeys) {
    if (path == nullptr) return;
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p != 0 && *p != '/') continue;
        if (*p != 0 || p > start) outKeys.emplace_back(start, VSize(p - start), StPackedDictionaryKey::NoCopy());
        if (*p == 0) break;
        start = p + 1;
    }
}

VValueBag* VValueBag::GetUniqueElementByPath(const StKeyPath& path) const {
    const VValueBag* bag = this;
    for (const StPackedDictionaryKey& key : path) {
        VBagArray* array = bag->GetElements(key);
        if (array == nullptr || array->GetCount() < 1) return nullptr;
        bag = array->GetNth(1);
    }
    return const_cast<VValueBag*>(bag);
}

VValueBag* VValueBag::GetUniqueElementByPath(const VString& path) const {
    StKeyPath keys;
    GetKeysFromPath(path, keys);
    return GetUniqueElementByPath(keys);
}

VValueBag* VValueBag::GetElementByPathAndCreateIfDontExists(const StKeyPath& path) {
    VValueBag* bag = this;
    for (const StPackedDictionaryKey& key : path) {
        VBagArray* array = bag->GetElements(key);
        if (array != nullptr && array->GetCount() >= 1) {
            bag = array->GetNth(1);
            continue;
        }
        VValueBag* created = new VValueBag();
        if (bag->ReplaceElement(key, created)) bag = created;
        created->Release();
    }
    return bag;
}

bool VValueBag::ReplaceElementByPath(const StKeyPath& path, VValueBag* bag) {
    if (path.empty()) return false;
    if (path.size() == 1) return ReplaceElement(path[0], bag);
    StKeyPath parentPath(path.begin(), path.end() - 1);
    if (bag != nullptr) {
        VValueBag* parent = GetElementByPathAndCreateIfDontExists(parentPath);
        return parent != nullptr && parent->ReplaceElement(path.back(), bag);
    }
    if (VValueBag* parent = GetUniqueElementByPath(parentPath)) parent->RemoveElements(path.back());
    return true;
}

// ---- merging

namespace {

void AppendClones(VValueBag& target, const StPackedDictionaryKey& key, const VBagArray* array) {
    for (VIndex j = 1; j <= array->GetCount(); ++j) {
        if (VValueBag* bag = array->GetNth(j)) {
            VValueBag* copy = new VValueBag(*bag);
            target.AddElement(key, copy);
            copy->Release();
        }
    }
}

}  // namespace

void VValueBag::_CopyAttributesFrom(const VValueBag& other) {
    for (VIndex i = 0; i < other.fAttributes.GetCount(); ++i) {
        if (const VValueSingle* value = other.fAttributes.GetNthValue(i)) SetAttribute(KeyAt(other.fAttributes, i), *value);
    }
}

bool VValueBag::UnionClone(const VValueBag* other) {
    if (other == nullptr) return true;
    _CopyAttributesFrom(*other);
    for (VIndex i = 0; i < other->GetElementNamesCount(); ++i) {
        const VBagArray* array = other->fElements->GetNthValue(i);
        if (array != nullptr) AppendClones(*this, KeyAt(*other->fElements, i), array);
    }
    return true;
}

bool VValueBag::Override(const VValueBag* other) {
    if (other == nullptr) return true;
    _CopyAttributesFrom(*other);
    for (VIndex i = 0; i < other->GetElementNamesCount(); ++i) {
        const VBagArray* theirs = other->fElements->GetNthValue(i);
        if (theirs == nullptr) continue;
        StPackedDictionaryKey key = KeyAt(*other->fElements, i);
        VBagArray* mine = GetElements(key);
        if (mine != nullptr && mine->GetCount() == 1 && theirs->GetCount() == 1) {
            if (!mine->GetNth(1)->Override(theirs->GetNth(1))) return false;
        } else {
            AppendClones(*this, key, theirs);
        }
    }
    return true;
}

// ---- sorting

namespace {

const VValueBag::StBagElementsOrdering* FindOrdering(const VValueBag::StBagElementsOrdering* orderings,
                                                      const char* bytes, VSize length) {
    for (const auto* record = orderings; record->fElementName != nullptr; ++record)
        if (record->fElementName->Equals(bytes, length)) return record;
    return nullptr;
}

}  // namespace

void VValueBag::SortElements(const StPackedDictionaryKey& elementKey, const StBagElementsOrdering* orderings) {
    if (orderings == nullptr || GetElementNamesCount() == 0) return;
    if (const StBagElementsOrdering* record = FindOrdering(orderings, elementKey.GetKey(), elementKey.GetKeyLength()))
        _SortElements(*record, orderings);
}

void VValueBag::_SortElements(const StBagElementsOrdering& record, const StBagElementsOrdering* orderings) {
    VIndex n = GetElementNamesCount();
    if (n > 1) {
        struct Place { VIndex fPosition; int32_t fPlace; };
        std::vector<Place> places;
        places.reserve(size_t(n));
        bool outOfOrder = false;
        for (VIndex g = 0; g < n; ++g) {
            VSize length = 0;
            const char* bytes = fElements->GetKeyBytes(g, &length);
            int32_t place = 0;
            for (int32_t r = 0; r < 10 && record.fChildren[r] != nullptr; ++r) {
                if (record.fChildren[r]->Equals(bytes, length)) {
                    place = r + 1;
                    break;
                }
            }
            // Each listed name is only compared with the name right before it.
            if (g > 0 && place > 0 && place < places.back().fPlace) outOfOrder = true;
            places.push_back({g, place});
        }
        if (outOfOrder) {
            // Unlisted names (place 0) come first, in the order they had.
            std::stable_sort(places.begin(), places.end(),
                             [](const Place& a, const Place& b) { return a.fPlace < b.fPlace; });
            VBagElements* sorted = new VBagElements();
            bool complete = true;
            for (const Place& p : places) {
                VBagArray* array = fElements->GetNthValue(p.fPosition);
                if (p.fPlace > 0)
                    complete = sorted->AppendValue(*record.fChildren[p.fPlace - 1], array) && complete;
                else
                    complete = sorted->AppendValue(KeyAt(*fElements, p.fPosition), array) && complete;
            }
            if (complete) {
                delete fElements;
                fElements = sorted;
            } else {
                delete sorted;  // without memory the elements keep their order
            }
        }
    }
    for (VIndex g = 0; g < GetElementNamesCount(); ++g) {
        VSize length = 0;
        const char* bytes = fElements->GetKeyBytes(g, &length);
        const StBagElementsOrdering* childRecord = FindOrdering(orderings, bytes, length);
        VBagArray* array = fElements->GetNthValue(g);
        if (childRecord == nullptr || array == nullptr) continue;
        for (VIndex j = 1; j <= array->GetCount(); ++j) {
            VValueBag* bag = array->GetNth(j);
            if (bag != nullptr && bag->GetElementNamesCount() > 0) bag->_SortElements(*childRecord, orderings);
        }
    }
}

// ---- stream forms

VError VValueBag::WriteToStream(VStream* stream, int32_t) const {
    stream->Put<uint32_t>(kSignature);
    stream->Put<uint16_t>(kVersion);
    stream->Put<uint16_t>(0);
    return WriteToStreamMinimal(stream, true);
}

VError VValueBag::WriteToStreamMinimal(VStream* stream, bool withHashIndex) const {
    bool hasAttributes = !fAttributes.IsEmpty();
    bool hasElements = fElements != nullptr && !fElements->IsEmpty();
    stream->Put<uint8_t>(uint8_t((hasAttributes ? 1 : 0) | (hasElements ? 2 : 0)));
    if (hasAttributes) fAttributes.WriteToStream(stream, withHashIndex);
    if (hasElements) {
        fElements->_WriteKeys(stream, withHashIndex);
        for (VIndex i = 0; i < fElements->GetCount() && stream->GetLastError() == VE_OK; ++i) {
            // A name left without an array is written as an empty one.
            if (const VBagArray* array = fElements->GetNthValue(i))
                array->WriteToStreamMinimal(stream);
            else
                stream->Put<int32_t>(0);
        }
    }
    return stream->GetLastError();
}

VError VValueBag::ReadFromStream(VStream* stream, int32_t) {
    Destroy();
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    uint32_t signature = 0;
    uint16_t version = 0;
    uint16_t reserved = 0;
    stream->Get(&signature);
    stream->Get(&version);
    if (stream->Get(&reserved) != VE_OK) return stream->GetLastError();
    if (signature != kSignature) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    if (version != kVersion) return stream->SetError(VE_STREAM_BAD_VERSION);
    return _ReadFromStreamMinimal(stream, 0);
}

VError VValueBag::_ReadFromStreamMinimal(VStream* stream, int32_t depth) {
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    if (depth > kMaxStreamDepth) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    uint8_t flags = 0;
    if (stream->Get(&flags) != VE_OK) return stream->GetLastError();
    if ((flags & ~3) != 0) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    if ((flags & 1) != 0) fAttributes.ReadFromStream(stream);
    if ((flags & 2) != 0 && stream->GetLastError() == VE_OK) {
        delete fElements;
        fElements = new VBagElements();
        fElements->ReadFromStream(stream, depth);
    }
    if (stream->GetLastError() != VE_OK) Destroy();
    return stream->GetLastError();
}

VError VValueBag::_ReadFromStream_v1(VStream* stream) {
    Destroy();
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    VArrayString names;
    int32_t count = 0;
    if (names.ReadFromStream(stream) != VE_OK || stream->Get(&count) != VE_OK) return stream->GetLastError();
    // Each value has a name of the same position and takes at least its 4-byte kind.
    if (count < 0 || count > names.GetCount()) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    if (int64_t(count) * 4 > stream->GetBytesLeft()) return stream->SetError(VE_STREAM_EOF);
    VString name;
    for (int32_t i = 1; i <= count && stream->GetLastError() == VE_OK; ++i) {
        int32_t kind = 0;
        if (stream->Get(&kind) != VE_OK) break;
        VValue* made = (kind >= 0 && kind <= 0xFFFF) ? NewValueFromValueKind(ValueKind(kind)) : nullptr;
        VValueSingle* value = made != nullptr ? made->IsVValueSingle() : nullptr;
        if (value == nullptr) {
            delete made;
            stream->SetError(VE_STREAM_BAD_SIGNATURE);
            break;
        }
        if (value->ReadFromStream(stream, 0) == VE_OK) {
            names.GetString(name, i);
            SetAttribute(StPackedDictionaryKey(name), *value);
        }
        delete value;
    }
    VArrayString elementNames;
    if (stream->GetLastError() == VE_OK && elementNames.ReadFromStream(stream) == VE_OK &&
        stream->Get(&count) == VE_OK) {
        if (count < 0 || count > elementNames.GetCount())
            stream->SetError(VE_STREAM_BAD_SIGNATURE);
        else if (count > stream->GetBytesLeft() / 4)
            stream->SetError(VE_STREAM_EOF);
        for (int32_t i = 1; i <= count && stream->GetLastError() == VE_OK; ++i) {
            VBagArray* array = new VBagArray();
            if (array->ReadFromStreamMinimal(stream) == VE_OK) {
                elementNames.GetString(name, i);
                SetElements(StPackedDictionaryKey(name), array);
            }
            array->Release();
        }
    }
    if (stream->GetLastError() != VE_OK) Destroy();
    return stream->GetLastError();
}

// ---- bag arrays

VBagArray::VBagArray(const VBagArray& other) : VObject(other), IRefCountable() {
    if (!fBags.Reserve(other.fBags.Size())) return;
    for (VValueBag* bag : other.fBags) {
        if (bag != nullptr) fBags.Append(new VValueBag(*bag));
    }
}

VBagArray::~VBagArray() { Destroy(); }

void VBagArray::Destroy() {
    for (VValueBag* bag : fBags)
        if (bag != nullptr) bag->Release();
    fBags.Clear();
}

bool VBagArray::AddTail(VValueBag* bag) {
    if (bag == nullptr || !fBags.Append(bag)) return false;
    bag->Retain();
    return true;
}

bool VBagArray::AddNth(VValueBag* bag, VIndex index) {
    if (bag == nullptr) return false;
    if (index < 1) index = 1;
    if (index > GetCount() + 1) index = GetCount() + 1;
    if (!fBags.Insert(VSize(index) - 1, bag)) return false;
    bag->Retain();
    return true;
}

void VBagArray::SetNth(VValueBag* bag, VIndex index) {
    if (bag == nullptr || index < 1 || index > GetCount()) return;
    VValueBag*& slot = fBags[VSize(index) - 1];
    if (slot == bag) return;
    bag->Retain();
    VValueBag* old = slot;
    slot = bag;
    if (old != nullptr) old->Release();
}

void VBagArray::DeleteNth(VIndex index) {
    if (index < 1 || index > GetCount()) return;
    VValueBag* bag = fBags[VSize(index) - 1];
    fBags.Erase(VSize(index) - 1, 1);
    if (bag != nullptr) bag->Release();
}

void VBagArray::Delete(VValueBag* bag) {
    VIndex index = Find(bag);
    if (index > 0) fBags.Erase(VSize(index) - 1, 1);
}

VIndex VBagArray::Find(const VValueBag* bag) const {
    for (VSize i = 0; i < fBags.Size(); ++i)
        if (fBags[i] == bag) return VIndex(i + 1);
    return 0;
}

VValueBag* VBagArray::RetainNth(VIndex index) const {
    VValueBag* bag = GetNth(index);
    if (bag == nullptr) return new VValueBag();
    bag->Retain();
    return bag;
}

VError VBagArray::WriteToStreamMinimal(VStream* stream) const {
    stream->Put<int32_t>(GetCount());
    for (VValueBag* bag : fBags) {
        if (stream->GetLastError() != VE_OK) break;
        if (bag != nullptr) {
            bag->WriteToStreamMinimal(stream, true);
        } else {
            VValueBag empty;
            empty.WriteToStreamMinimal(stream, true);
        }
    }
    return stream->GetLastError();
}

VError VBagArray::_ReadFromStreamMinimal(VStream* stream, int32_t depth) {
    if (stream->GetLastError() != VE_OK) return stream->GetLastError();
    int32_t count = 0;
    if (stream->Get(&count) != VE_OK) return stream->GetLastError();
    if (count < 0) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    // Each bag takes at least its flags byte; room grows with the bags actually read.
    if (count > stream->GetBytesLeft()) return stream->SetError(VE_STREAM_EOF);
    if (!fBags.Reserve(fBags.Size() + std::min<VSize>(VSize(count), 1024))) return stream->SetError(VE_MEMORY_FULL);
    for (int32_t i = 0; i < count; ++i) {
        VValueBag* bag = new VValueBag();
        if (bag->_ReadFromStreamMinimal(stream, depth + 1) != VE_OK) {
            bag->Release();
            return stream->GetLastError();
        }
        if (!fBags.Append(bag)) {
            bag->Release();
            return stream->SetError(VE_MEMORY_FULL);
        }
    }
    return stream->GetLastError();
}

// ---- baggable objects

VError IBaggable::LoadFromBagWithLoader(const VValueBag& bag, VBagLoader*, void*) { return LoadFromBag(bag); }

VError IBaggable::LoadFromBag(const VValueBag&) { return VE_OK; }

}  // namespace nuxo
