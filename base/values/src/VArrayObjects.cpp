// The array kinds that own their elements: strings and blobs behind pointers in the storage, and
// pictures in a list of their own. Every object belongs to exactly one element: inserting zeroes
// the opened slots, deleting frees the objects first, swapping exchanges pointers. Empty elements
// read as a cleared value, sort before any object and are skipped by searches.
#include <climits>
#include <typeinfo>

#include "nuxo/VArrayValue.h"
#include "nuxo/VBlob.h"
#include "nuxo/VPictureBytes.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

// Empty elements first; two objects by the comparison given.
template <class Compare>
CompareResult CompareObjects(const VValueSingle* a, const VValueSingle* b, Compare compare) {
    if (a == nullptr) return b == nullptr ? CR_EQUAL : CR_SMALLER;
    if (b == nullptr) return CR_BIGGER;
    return compare(*a, *b);
}

bool PassesResult(CompareResult r, CompareMethod method) {
    switch (method) {
        case CM_EQUAL:
            return r == CR_EQUAL;
        case CM_SMALLER:
            return r == CR_SMALLER;
        case CM_SMALLER_OR_EQUAL:
            return r == CR_SMALLER || r == CR_EQUAL;
        case CM_BIGGER:
            return r == CR_BIGGER;
        case CM_BIGGER_OR_EQUAL:
            return r == CR_BIGGER || r == CR_EQUAL;
    }
    return false;
}

}  // namespace

// ---- objects behind pointers

VArrayOfObjects::VArrayOfObjects(int32_t count) : VArrayValue(int32_t(sizeof(VValueSingle*))) {
    SetCount(count < 0 ? 0 : count);
}

VArrayOfObjects::VArrayOfObjects(const VArrayOfObjects& other) : VArrayValue(other) { _CopyObjects(other); }

VArrayOfObjects::~VArrayOfObjects() { DeleteElements(0, fCount); }

void VArrayOfObjects::DeleteElements(int32_t first, int32_t count) {
    if (first < 0 || count < 0 || fData == nullptr || int64_t(first) + count > fCount) return;
    VValueSingle** elements = _Elements();
    for (int32_t i = first; i < first + count; ++i) {
        delete elements[i];
        elements[i] = nullptr;
    }
}

bool VArrayOfObjects::Copy(const VArrayValue& source) {
    if (&source == this) return true;
    if (typeid(source) != typeid(*this)) {
        SetCount(0);
        return false;
    }
    return _CopyObjects(source);
}

bool VArrayOfObjects::_CopyObjects(const VArrayValue& source) {
    if (fCount > 0) SetCount(0);  // the objects held go first
    if (!_CopyStorage(source)) return false;
    // The copied pointers are the source's: each becomes a copy of its own.
    VValueSingle** elements = _Elements();
    for (int32_t i = 0; i < fCount; ++i) {
        if (elements[i] == nullptr) continue;
        VValue* copy = elements[i]->Clone();
        elements[i] = copy != nullptr ? copy->IsVValueSingle() : nullptr;
    }
    return true;
}

void VArrayOfObjects::SwapElements(uint8_t* data, int32_t i, int32_t j) {
    VValueSingle** elements = reinterpret_cast<VValueSingle**>(data);
    std::swap(elements[i], elements[j]);
}

// ---- strings

void VArrayString::FromString(const VString& text, int32_t index) {
    if (!ValidIndex(index)) return;
    VValueSingle*& element = _Elements()[index - 1];
    if (element != nullptr)
        static_cast<VString*>(element)->FromString(text);
    else
        element = static_cast<VString*>(text.Clone());
}

void VArrayString::GetString(VString& outText, int32_t index) const {
    if (const VValueSingle* element = _At(index))
        outText.FromString(*static_cast<const VString*>(element));
    else
        outText.Clear();
}

void VArrayString::GetValue(VValueSingle& outValue, int32_t index) const {
    if (const VValueSingle* element = _At(index))
        outValue.FromString(*static_cast<const VString*>(element));
    else
        outValue.Clear();
}

void VArrayString::FromValue(const VValueSingle& value, int32_t index) {
    VString text;
    text.FromValue(value);
    FromString(text, index);
}

VValueSingle* VArrayString::CloneValue(int32_t index) const {
    VString* text = new VString();
    GetValue(*text, index);
    return text;
}

CompareResult VArrayString::CompareTo(const VValueSingle& value, bool diacritical, int32_t index) const {
    const VValueSingle* element = _At(index);
    if (element == nullptr) return CR_SMALLER;
    VString text;
    value.GetString(text);
    return static_cast<const VString*>(element)->CompareTo(text, diacritical);
}

int32_t VArrayString::Find(const VString& text, int32_t start, uint8_t forward, CompareMethod method) const {
    if (fCount == 0 || fData == nullptr || !ValidIndex(start)) return -1;
    for (int32_t i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1) {
        const VString* element = static_cast<const VString*>(_At(i));
        if (element == nullptr) continue;
        bool passes = method == CM_EQUAL ? element->EqualToString(text, false)
                                         : PassesResult(element->CompareToString(text, false), method);
        if (passes) return i;
    }
    return -1;
}

int32_t VArrayString::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    VString text;
    value.GetString(text);
    return Find(text, start, forward, method);
}

int32_t VArrayString::QuickFind(const VString& text) const {
    if (fCount == 0 || fData == nullptr) return -1;
    int32_t lo = 0;
    int32_t hi = fCount - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        const VString* element = static_cast<const VString*>(_At(mid + 1));
        CompareResult r = element == nullptr ? CR_BIGGER : text.CompareTo(*element, false);
        if (r == CR_EQUAL) return mid + 1;
        if (r == CR_SMALLER)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

CompareResult VArrayString::CompareElements(uint8_t* data, int32_t i, int32_t j) {
    VValueSingle** elements = reinterpret_cast<VValueSingle**>(data);
    return CompareObjects(elements[i], elements[j], [](const VValueSingle& a, const VValueSingle& b) {
        return static_cast<const VString&>(a).CompareToString(static_cast<const VString&>(b), true);
    });
}

VError VArrayString::WriteToStream(VStream* stream, int32_t parameter) const {
    _WriteHeader(stream, parameter);
    for (int32_t i = 1; i <= fCount && stream->GetLastError() == VE_OK; ++i) {
        if (const VValueSingle* element = _At(i)) {
            stream->Put<uint32_t>(kStringMarker);
            element->WriteToStream(stream, 0);
        } else {
            stream->Put<uint32_t>(kNullMarker);
        }
    }
    return stream->GetLastError();
}

VError VArrayString::ReadFromStream(VStream* stream, int32_t) {
    int32_t count = 0;
    // Every element has at least its 4-byte marker.
    if (!_ReadCount(stream, 4, &count)) return stream->GetLastError();
    VValueSingle** elements = _Elements();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t marker = 0;
        if (stream->Get(&marker) != VE_OK) break;
        if (marker == kStringMarker) {
            if (elements[i] == nullptr) elements[i] = new VString();
            if (elements[i]->ReadFromStream(stream, 0) != VE_OK) break;
        } else {
            delete elements[i];
            elements[i] = nullptr;
        }
    }
    if (stream->GetLastError() != VE_OK) SetCount(0);
    return stream->GetLastError();
}

// ---- blobs

void VArrayBlob::FromValue(const VValueSingle& value, int32_t index) {
    if (!ValidIndex(index)) return;
    VValueSingle*& element = _Elements()[index - 1];
    if (element != nullptr) {
        element->FromValueSameKind(&value);
    } else if (const VBlob* blob = dynamic_cast<const VBlob*>(&value)) {
        element = new VBlobWithPtr(*blob);
    } else {
        element = new VBlobWithPtr();
    }
}

void VArrayBlob::GetValue(VValueSingle& outValue, int32_t index) const {
    if (const VValueSingle* element = _At(index))
        outValue.FromValueSameKind(element);
    else
        outValue.Clear();
}

VValueSingle* VArrayBlob::CloneValue(int32_t index) const {
    VBlobWithPtr* blob = new VBlobWithPtr();
    GetValue(*blob, index);
    return blob;
}

CompareResult VArrayBlob::CompareTo(const VValueSingle& value, bool, int32_t index) const {
    const VValueSingle* element = _At(index);
    return element == nullptr ? CR_SMALLER : element->CompareToSameKind(&value, false);
}

int32_t VArrayBlob::Find(const VValueSingle& value, int32_t start, uint8_t forward, CompareMethod method) const {
    if (fCount == 0 || fData == nullptr || !ValidIndex(start)) return -1;
    VBlobWithPtr searched;
    searched.FromValueSameKind(&value);
    for (int32_t i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1) {
        const VValueSingle* element = _At(i);
        if (element != nullptr && PassesResult(element->CompareToSameKind(&searched, false), method)) return i;
    }
    return -1;
}

CompareResult VArrayBlob::CompareElements(uint8_t* data, int32_t i, int32_t j) {
    VValueSingle** elements = reinterpret_cast<VValueSingle**>(data);
    return CompareObjects(elements[i], elements[j],
                          [](const VValueSingle& a, const VValueSingle& b) { return a.CompareToSameKind(&b, false); });
}

VError VArrayBlob::WriteToStream(VStream* stream, int32_t parameter) const {
    _WriteHeader(stream, parameter);
    for (int32_t i = 1; i <= fCount && stream->GetLastError() == VE_OK; ++i) {
        if (const VValueSingle* element = _At(i))
            element->WriteToStream(stream, 0);
        else
            stream->Put<int32_t>(0);  // as an empty blob
    }
    return stream->GetLastError();
}

VError VArrayBlob::ReadFromStream(VStream* stream, int32_t) {
    int32_t count = 0;
    // Every element has at least its 4-byte count.
    if (!_ReadCount(stream, 4, &count)) return stream->GetLastError();
    VValueSingle** elements = _Elements();
    for (int32_t i = 0; i < count; ++i) {
        if (elements[i] == nullptr) elements[i] = new VBlobWithPtr();
        if (elements[i]->ReadFromStream(stream, 0) != VE_OK) break;
    }
    if (stream->GetLastError() != VE_OK) SetCount(0);
    return stream->GetLastError();
}

// ---- pictures

VArrayImage::VArrayImage(int32_t count) : VArrayValue(0) { SetCount(count < 0 ? 0 : count); }

VArrayImage::~VArrayImage() { DeleteAllElements(); }

ValueKind VArrayImage::GetElemValueKind() const { return VK_IMAGE; }

bool VArrayImage::SetCount(int32_t count) {
    if (count < 0) count = 0;
    if (VSize(count) < fPictures.Size()) DeleteElements(count, int32_t(fPictures.Size()) - count);
    if (!fPictures.Resize(VSize(count))) return false;
    fCount = count;
    return true;
}

bool VArrayImage::Insert(int32_t index, int32_t count) {
    if (index < 1 || index > fCount + 1 || count < 0 || int64_t(fCount) + count > INT32_MAX) return false;
    for (int32_t k = 0; k < count; ++k) {
        if (!fPictures.Insert(VSize(index - 1), nullptr)) {
            fCount = int32_t(fPictures.Size());
            return false;
        }
    }
    fCount = int32_t(fPictures.Size());
    return true;
}

void VArrayImage::Delete(int32_t index, int32_t count) {
    if (count < 1 || index < 1 || int64_t(index) + count - 1 > fCount) return;
    DeleteElements(index - 1, count);
    fPictures.Erase(VSize(index - 1), VSize(count));
    fCount = int32_t(fPictures.Size());
}

bool VArrayImage::Copy(const VArrayValue& source) {
    const VArrayImage* other = dynamic_cast<const VArrayImage*>(&source);
    if (other == this) return true;
    DeleteAllElements();
    if (other == nullptr || !fPictures.Resize(other->fPictures.Size())) return false;
    fCount = other->fCount;
    for (VSize i = 0; i < fPictures.Size(); ++i) {
        if (other->fPictures[i] == nullptr) continue;
        VValue* copy = other->fPictures[i]->Clone();
        fPictures[i] = copy != nullptr ? copy->IsVValueSingle() : nullptr;
    }
    return true;
}

void VArrayImage::DeleteElements(int32_t first, int32_t count) {
    if (first < 0 || count < 0 || VSize(first) + VSize(count) > fPictures.Size()) return;
    for (int32_t i = first; i < first + count; ++i) {
        delete fPictures[VSize(i)];
        fPictures[VSize(i)] = nullptr;
    }
}

void VArrayImage::MoveElements(int32_t, int32_t, int32_t) {}

void VArrayImage::InitElements(int32_t, int32_t) {}

void VArrayImage::DeleteAllElements() {
    DeleteElements(0, int32_t(fPictures.Size()));
    fPictures.Clear();
    fCount = 0;
}

int32_t VArrayImage::Find(const VValueSingle&, int32_t, uint8_t, CompareMethod) const { return 0; }

void VArrayImage::FromValue(const VValueSingle& value, int32_t index) {
    if (!ValidIndex(index)) return;
    VValueSingle*& element = fPictures[VSize(index - 1)];
    VValue* copy = value.Clone();
    delete element;
    element = copy != nullptr ? copy->IsVValueSingle() : nullptr;
}

void VArrayImage::GetValue(VValueSingle& outValue, int32_t index) const {
    if (ValidIndex(index) && fPictures[VSize(index - 1)] != nullptr)
        outValue.FromValueSameKind(fPictures[VSize(index - 1)]);
}

VValueSingle* VArrayImage::CloneValue(int32_t index) const {
    if (!ValidIndex(index) || fPictures[VSize(index - 1)] == nullptr) return nullptr;
    VValue* copy = fPictures[VSize(index - 1)]->Clone();
    return copy != nullptr ? copy->IsVValueSingle() : nullptr;
}

void VArrayImage::SwapElements(uint8_t*, int32_t, int32_t) {}

CompareResult VArrayImage::CompareElements(uint8_t*, int32_t, int32_t) { return CR_UNRELEVANT; }

VError VArrayImage::WriteToStream(VStream* stream, int32_t) const {
    stream->Put<int32_t>(fCount);
    static const uint8_t kEmpty[8] = {};
    for (int32_t i = 0; i < fCount && stream->GetLastError() == VE_OK; ++i) {
        if (fPictures[VSize(i)] != nullptr)
            fPictures[VSize(i)]->WriteToStream(stream, 0);
        else
            stream->PutData(kEmpty, sizeof(kEmpty));
    }
    return stream->GetLastError();
}

VError VArrayImage::ReadFromStream(VStream* stream, int32_t) {
    DeleteAllElements();
    int32_t count = 0;
    if (stream->Get(&count) != VE_OK) return stream->GetLastError();
    if (count < 0) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    if (count == 0) return stream->GetLastError();
    // An empty picture is written as 8 bytes: no element takes fewer.
    if (int64_t(count) * 8 > stream->GetBytesLeft()) return stream->SetError(VE_STREAM_EOF);
    const VValueInfo* info = ValueInfoFromValueKind(VK_IMAGE);
    if (info == nullptr) return stream->SetError(VE_UNIMPLEMENTED);
    if (!fPictures.Reserve(VSize(count))) return stream->SetError(VE_MEMORY_FULL);
    for (int32_t i = 0; i < count; ++i) {
        VValue* made = info->Generate();
        VValueSingle* picture = made != nullptr ? made->IsVValueSingle() : nullptr;
        if (picture == nullptr) {
            delete made;
            DeleteAllElements();
            return stream->SetError(VE_UNIMPLEMENTED);
        }
        fPictures.Append(picture);
        fCount = int32_t(fPictures.Size());
        if (picture->ReadFromStream(stream, 0) != VE_OK) {
            DeleteAllElements();
            break;
        }
    }
    return stream->GetLastError();
}

// ---- the picture kind's stand-in

const VValueInfo_default<VPictureBytes, VK_IMAGE> VPictureBytes::sInfo;

const VValueInfo* VPictureBytes::GetValueInfo() const { return &sInfo; }

bool VPictureBytes::FromValueSameKind(const VValue* other) {
    const VPictureBytes* picture = dynamic_cast<const VPictureBytes*>(other);
    return picture != nullptr && fBytes.FromValueSameKind(&picture->fBytes);
}

CompareResult VPictureBytes::CompareTo(const VValueSingle&, bool) const { return CR_UNRELEVANT; }

VError VPictureBytes::WriteToStream(VStream* stream, int32_t) const {
    stream->Put<int64_t>(int64_t(fBytes.GetSize()));
    if (fBytes.GetSize() > 0) stream->PutData(fBytes.GetDataPtr(), fBytes.GetSize());
    return stream->GetLastError();
}

VError VPictureBytes::ReadFromStream(VStream* stream, int32_t) {
    fBytes.SetSize(0);
    int64_t size = 0;
    if (stream->Get(&size) != VE_OK) return stream->GetLastError();
    if (size < 0 || size > INT32_MAX) return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    if (size > stream->GetBytesLeft()) return stream->SetError(VE_STREAM_EOF);
    if (size == 0) return stream->GetLastError();
    if (fBytes.SetSize(VSize(size)) != VE_OK) return stream->SetError(VE_MEMORY_FULL);
    if (stream->GetData(const_cast<void*>(fBytes.GetDataPtr()), VSize(size)) != VE_OK) fBytes.SetSize(0);
    return stream->GetLastError();
}

}  // namespace nuxo
