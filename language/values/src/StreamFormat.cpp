// The stream form of language values. Payloads follow the buffer form; integers go through the
// stream's typed puts and gets, which swap when the stream does.
//
// Streams carry user blobs and exchanged data: a count or size is checked against the bytes the
// stream still holds before anything is allocated, and a stream that cannot tell its size gets
// its blocks grown as the bytes arrive, so that a count never reserves more than the data gave.
#include <cstring>
#include <utility>

#include "ExtendedReals.h"
#include "LanguageDatabase.h"
#include "LegacyText.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "ValueFormsInternal.h"
#include "ValueStreams.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"

using nuxo::VError;
using nuxo::VStream;

namespace {

constexpr uint32_t kJSONTextOptions = 131;
constexpr uint32_t kJSONBinaryOptions = 64;
constexpr uint8_t kBinMarker[5] = {'"', 'b', 'i', 'n', '"'};
// What a stream of unknown size gets at first, and its blocks grow from.
constexpr int64_t kFirstBlock = 65536;

VError Raise(VError error) {
    nuxo::_ThrowError(error);
    return error;
}

// Raised and kept as the stream's error when it has none.
VError RaiseAndStore(VStream* s, VError error) {
    if (s->GetLastError() == nuxo::VE_OK) return s->SetError(error);
    nuxo::_ThrowError(error);
    return error;
}

VError DataError(VStream* s) { return RaiseAndStore(s, nuxo::VE_STREAM_CANNOT_READ); }

// A field read without looking at the stream: 0 when the stream ends before it.
template <class T>
T GetOrZero(VStream* s) {
    T v = 0;
    if (s->Get(&v) != nuxo::VE_OK) v = 0;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Writing

void PutNullPointerForm(VStream* s) {
    s->Put<uint8_t>(0);
    s->Put<int16_t>(0);
    s->Put<int16_t>(0);
}

void PutReal(VStream* s, double v) {
    uint8_t ten[10];
    Convert8To10(v, ten);
    s->PutData(ten, 10);
}

void PutTextRecord(VStream* s, const ccrecord& text) {
    Handle h = text.handle;
    int32_t length = h == nullptr ? 0 : text.GetLength();
    if (length <= 32767) {
        s->Put<int16_t>(int16_t(length));
    } else {
        s->Put<int16_t>(-1);
        s->Put<int32_t>(length);
    }
    if (length > 0) s->PutData(*h, nuxo::VSize(length));
}

void PutPictureRecord(VStream* s, const nuxo::VPicture* picture) {
    int64_t size = picture == nullptr ? 0 : picture->GetDataSize();
    if (size > INT32_MAX) {
        RaiseAndStore(s, nuxo::VE_MEMORY_FULL);
        return;
    }
    s->Put<int32_t>(int32_t(size));
    if (size > 0) s->PutData(picture->GetDataPtr(), nuxo::VSize(size));
}

void PutBlobRecord(VStream* s, Handle h, int32_t size) {
    if (h == nullptr || size < 0) size = 0;
    s->Put<int32_t>(size);
    if (size > 0) s->PutData(*h, nuxo::VSize(size));
}

void PutUnicodeText(VStream* s, const VInlineStringRecord& text) {
    int32_t count = text.buffer == nullptr ? 0 : text.length;
    s->Put<int32_t>(count);
    if (count > 0) s->PutWords(reinterpret_cast<const int16_t*>(text.buffer), count);
}

VError PutJSON(VStream* s, const nuxo::VJSONValue& value) {
    if (value.IsNullOrUndefined()) return s->Put<int32_t>(0);
    s->Put<int32_t>(5);
    if (VError error = s->PutData(kBinMarker, 5); error != nuxo::VE_OK) return error;
    nuxo::VMemoryBuffer<> binary;
    nuxo::VJSONBinaryWriter writer(kJSONBinaryOptions);
    if (VError error = writer.StreamValue(value, binary); error != nuxo::VE_OK) return RaiseAndStore(s, error);
    s->Put<int64_t>(int64_t(binary.GetDataSize()));
    return s->PutData(binary.GetDataPtr(), binary.GetDataSize());
}

void PutLegacyPointer(VStream* s, Handle h) {
    LegacyPointerForm form = GetLegacyPointerForm(h);
    if (form.kind == LegacyPointerForm::kNull) {
        PutNullPointerForm(s);
    } else if (form.kind == LegacyPointerForm::kVariable) {
        s->Put<uint8_t>(1);
        s->Put<uint8_t>(form.scope);
        s->Put<int32_t>(form.index);
        s->PutData(form.name, form.name[0] + 1);
    } else {
        s->Put<uint8_t>(0);
        s->Put<int16_t>(form.table);
        s->Put<int16_t>(form.field);
    }
}

VError PutPointer(VStream* s, const VZqPointer* pointer, VDBLanguageContext* context) {
    if (pointer == nullptr) {
        PutNullPointerForm(s);
        return s->GetLastError();
    }
    if (pointer->IsVariable() && context != nullptr) {
        uint8_t flat[512];
        int32_t length = 0;
        if (!context->FlattenVariableName(pointer->GetScope(), pointer->GetName(), false, flat, int32_t(sizeof flat),
                                          &length)) {
            PutNullPointerForm(s);
            return RaiseAndStore(s, nuxo::VE_INVALID_PARAMETER);
        }
        s->Put<uint8_t>(1);
        s->Put<int32_t>(pointer->GetIndex1());
        s->Put<int32_t>(pointer->GetIndex2());
        s->Put<int32_t>(length);
        return s->PutData(flat, nuxo::VSize(length));
    }
    if (!pointer->IsVariable() && pointer->GetTableNumber() != 0) {
        s->Put<uint8_t>(0);
        s->Put<int16_t>(pointer->GetTableNumber());
        return s->Put<int16_t>(pointer->GetFieldNumber());
    }
    PutNullPointerForm(s);
    return RaiseAndStore(s, nuxo::VE_UNKNOWN_ERROR);
}

VError PutArray(VStream* s, const champvar* value, VDBLanguageContext* context) {
    const champvar_array* rec = AsArrayRecord(value);
    int32_t count = rec->array.block == nullptr ? -1 : rec->array.count;
    s->Put<int32_t>(count);
    s->Put<int32_t>(int32_t(rec->array.current));
    if (count < 0) return s->GetLastError();
    const uint8_t* data = reinterpret_cast<const uint8_t*>(*rec->array.block);
    int64_t n = int64_t(count) + 1;
    switch (value->kind) {
        case typkind_array2D:
            for (int64_t i = 0; i < n; ++i) {
                VError error = WriteChampVarToStream(
                    s, AsValue(reinterpret_cast<const champvar_array*>(data + 16 * i)), context);
                if (error != nuxo::VE_OK) return error;
            }
            break;
        case typkind_arrayReal:
            for (int64_t i = 0; i < n; ++i) PutReal(s, LoadAt<double>(data + 8 * i));
            break;
        case typkind_arrayInteger: s->PutWords(reinterpret_cast<const int16_t*>(data), int32_t(n)); break;
        case typkind_arrayLongint:
        case typkind_arrayTime: s->PutLongs(reinterpret_cast<const int32_t*>(data), int32_t(n)); break;
        case typkind_arrayDate:
            for (int64_t i = 0; i < 3 * n; ++i) s->Put<int16_t>(LoadAt<int16_t>(data + 2 * i));
            break;
        case typkind_arrayLegacyText:
            for (int64_t i = 0; i < n; ++i) PutTextRecord(s, LoadAt<ccrecord>(data + 10 * i));
            break;
        case typkind_arrayPicture:
            for (int64_t i = 0; i < n; ++i) PutPictureRecord(s, LoadAt<nuxo::VPicture*>(data + 8 * i));
            break;
        case typkind_arrayString: {
            int16_t z = LoadAt<int16_t>(data);
            s->Put<int16_t>(z);
            s->PutData(data + 2, nuxo::VSize(int64_t(z) * n));
            break;
        }
        case typkind_arrayBoolean: s->PutData(data, nuxo::VSize((int64_t(count) + 8) / 8)); break;
        case typkind_arrayBlob:
            for (int64_t i = 0; i < n && s->GetLastError() == nuxo::VE_OK; ++i) {
                blobrecord blob = LoadAt<blobrecord>(data + 12 * i);
                PutBlobRecord(s, blob.handle, blob.size);
            }
            break;
        case typkind_arrayText:
            for (int64_t i = 0; i < n; ++i) PutUnicodeText(s, LoadAt<VInlineStringRecord>(data + 20 * i));
            break;
        case typkind_arrayObject:
            for (int64_t i = 0; i < n; ++i) {
                VError error = PutJSON(s, nuxo::VJSONValue(LoadAt<nuxo::VJSONObject*>(data + 8 * i)));
                if (error != nuxo::VE_OK) return error;
            }
            break;
        default: break;
    }
    return s->GetLastError();
}

// ---------------------------------------------------------------------------------------------
// Reading

// The bytes the stream still holds, or -1 when it cannot tell.
int64_t KnownBytesLeft(VStream* s) {
    int64_t size = s->GetSize();
    if (size < 0 || size == INT64_MAX) return -1;
    return s->GetBytesLeft();
}

// A count of items of at least `least` bytes each that the stream cannot hold is damaged data.
bool Fits(VStream* s, int64_t count, int64_t least) {
    int64_t left = KnownBytesLeft(s);
    return left < 0 || count <= left / (least < 1 ? 1 : least);
}

// A handle that grows toward `full` bytes as data arrives: all at once when the stream's size
// is known (the count was checked against it), else from a first block, doubling.
class GrowingHandle {
public:
    GrowingHandle(VStream* s, int64_t full, bool zeroFilled) : fFull(full), fZero(zeroFilled) {
        int64_t first = KnownBytesLeft(s) >= 0 || full < kFirstBlock ? full : kFirstBlock;
        fHandle = zeroFilled ? nouvhandle(int32_t(first), 0) : nouvhandle(int32_t(first));
    }
    Handle Get() const { return fHandle; }
    Handle Take() { return std::exchange(fHandle, nullptr); }
    ~GrowingHandle() {
        if (fHandle != nullptr) effhandle(fHandle);
    }
    // At least `bytes` (at most the full size); false without memory.
    bool Reserve(int64_t bytes) {
        int64_t size = GetHandleSize(fHandle);
        if (bytes <= size) return true;
        int64_t grown = size * 2 > bytes ? size * 2 : bytes;
        if (grown > fFull) grown = fFull;
        if (fZero)
            sethsize(fHandle, int32_t(grown), 0);
        else
            sethsize(fHandle, int32_t(grown));
        return erreure == 0;
    }
    uint8_t* Data() const { return reinterpret_cast<uint8_t*>(*fHandle); }

private:
    Handle fHandle;
    int64_t fFull;
    bool fZero;
};

// count bytes into a new handle; the count is checked first, the handle grows as bytes arrive.
VError GetIntoHandle(VStream* s, int64_t count, Handle* out) {
    *out = nullptr;
    if (count > INT32_MAX || !Fits(s, count, 1)) return DataError(s);
    GrowingHandle h(s, count, false);
    if (h.Get() == nullptr) return Raise(nuxo::VE_MEMORY_FULL);
    int64_t done = 0;
    while (done < count) {
        if (!h.Reserve(done + 1)) return Raise(nuxo::VE_MEMORY_FULL);
        int64_t room = GetHandleSize(h.Get()) - done;
        nuxo::VSize got = 0;
        VError error = s->GetData(h.Data() + done, nuxo::VSize(room), &got);
        done += int64_t(got);
        if (error != nuxo::VE_OK) return error;
    }
    *out = h.Take();
    return nuxo::VE_OK;
}

VError GetTextRecord(VStream* s, ccrecord* out) {
    *out = ccrecord{0, nullptr};
    int16_t shortLength = 0;
    s->Get(&shortLength);
    int32_t length = shortLength;
    if (shortLength < 0) s->Get(&length);
    if (s->GetLastError() != nuxo::VE_OK) return s->GetLastError();
    if (length < 0) return DataError(s);
    if (length == 0) return nuxo::VE_OK;
    Handle h = nullptr;
    if (VError error = GetIntoHandle(s, length, &h); error != nuxo::VE_OK) return error;
    if (!ccrecord_FromHandle(h, out)) {
        effhandle(h);
        *out = ccrecord{0, nullptr};
        return Raise(nuxo::VE_MEMORY_FULL);
    }
    return nuxo::VE_OK;
}

VError GetPicture(VStream* s, nuxo::VPicture** out) {
    *out = nullptr;
    int32_t size = 0;
    if (VError error = s->Get(&size); error != nuxo::VE_OK) return error;
    if (size < 0) return DataError(s);
    if (size == 0) return nuxo::VE_OK;
    Handle h = nullptr;
    if (VError error = GetIntoHandle(s, size, &h); error != nuxo::VE_OK) return error;
    // The pictures kept as stored bytes have no legacy decoder: every block is a picture's data.
    *out = new nuxo::VPicture(*h, nuxo::VSize(size));
    effhandle(h);
    return nuxo::VE_OK;
}

VError GetBlobRecord(VStream* s, blobrecord* out) {
    *out = blobrecord{0, nullptr};
    int32_t size = 0;
    if (VError error = s->Get(&size); error != nuxo::VE_OK) return error;
    if (size < 0) return DataError(s);
    if (size == 0) return nuxo::VE_OK;
    Handle h = nullptr;
    if (VError error = GetIntoHandle(s, size, &h); error != nuxo::VE_OK) return error;
    *out = blobrecord{size, h};
    return nuxo::VE_OK;
}

VError GetUnicodeText(VStream* s, VInlineStringRecord* record) {
    MakeEmptyInlineString(*record);
    int32_t count = 0;
    if (VError error = s->Get(&count); error != nuxo::VE_OK) return error;
    if (count < 0 || !Fits(s, count, 2)) return DataError(s);
    if (count == 0) return nuxo::VE_OK;
    // Units arrive in pieces when the stream cannot tell its size; the buffer is made once the
    // units are there.
    Handle units = nullptr;
    if (VError error = GetIntoHandle(s, 2 * int64_t(count), &units); error != nuxo::VE_OK) return error;
    UniChar* buffer = NewInlineStringBuffer(count);
    if (buffer == nullptr) {
        effhandle(units);
        return Raise(nuxo::VE_MEMORY_FULL);
    }
    std::memcpy(buffer, *units, 2 * size_t(count));
    effhandle(units);
    if (s->NeedSwap())
        for (int32_t i = 0; i < count; ++i) VStream::SwapBytesInPlace(buffer + i, 2);
    record->buffer = buffer;
    record->length = count;
    record->capacity = uint32_t(count);
    return nuxo::VE_OK;
}

VError GetJSON(VStream* s, nuxo::VJSONValue& value) {
    value.SetNull();
    int32_t textLength = 0;
    if (VError error = s->Get(&textLength); error != nuxo::VE_OK) return error;
    if (textLength < 1) return nuxo::VE_OK;
    Handle text = nullptr;
    if (VError error = GetIntoHandle(s, textLength, &text); error != nuxo::VE_OK) return error;
    nuxo::VJSONValue parsed;
    VError error = nuxo::VJSONImporter::ParseString(nuxo::VString(*text, nuxo::VSize(textLength), nuxo::VTC_UTF_8),
                                                    parsed, kJSONTextOptions);
    effhandle(text);
    if (error != nuxo::VE_OK) return error;
    if (!(parsed.IsString() && parsed.GetStringLength() == 3 && std::memcmp(parsed.GetStringUnits(), u"bin", 6) == 0)) {
        value = parsed;
        return nuxo::VE_OK;
    }
    int64_t n = 0;
    if (VError e = s->Get(&n); e != nuxo::VE_OK) return e;
    if (n < 0) return DataError(s);
    Handle binary = nullptr;
    if (n > 0) {
        if (VError e = GetIntoHandle(s, n, &binary); e != nuxo::VE_OK) return e;
    }
    nuxo::VJSONBinaryImporter importer(binary == nullptr ? nullptr : *binary, nuxo::VSize(n));
    error = importer.GetValue(value);
    if (binary != nullptr) effhandle(binary);
    return error;
}

VError GetPointer(VStream* s, champvar* value, VDBLanguageContext* context) {
    value->u.pointer = nullptr;
    value->kind = typkind_pointer;
    uint8_t marker = 0;
    if (VError error = s->Get(&marker); error != nuxo::VE_OK) return error;
    if (marker != 0) {
        int32_t index1 = 0, index2 = 0, length = 0;
        s->Get(&index1);
        s->Get(&index2);
        if (VError error = s->Get(&length); error != nuxo::VE_OK) return error;
        if (length < 0 || length > 511) return DataError(s);
        uint8_t flat[512];
        if (VError error = s->GetData(flat, nuxo::VSize(length)); error != nuxo::VE_OK) return error;
        if (context == nullptr) return nuxo::VE_OK;
        uint8_t scope = 0;
        uint8_t name[256];
        int32_t used = 0;
        if (context->UnflattenVariableName(flat, length, &used, &scope, name, int32_t(sizeof name), false))
            value->u.pointer = VZqPointer::CreateVariablePointer(scope, name, index1, index2, context);
        return nuxo::VE_OK;
    }
    int16_t table = 0, field = 0;
    s->Get(&table);
    if (VError error = s->Get(&field); error != nuxo::VE_OK) return error;
    if (GetLanguageTable(table) != nullptr) value->u.pointer = VZqPointer::CreateFieldPointer(table, field);
    return nuxo::VE_OK;
}

VError GetLegacyPointer(VStream* s, champvar* value) {
    value->u.legacyPointer = nullptr;
    value->kind = typkind_legacyPointer;
    uint8_t marker = 0;
    if (VError error = s->Get(&marker); error != nuxo::VE_OK) return error;
    if (marker != 0) {
        uint8_t scope = 0;
        int32_t index = 0;
        uint8_t name[256] = {0};
        s->Get(&scope);
        s->Get(&index);
        s->Get(&name[0]);
        VError error = s->GetData(name + 1, name[0]);
        if (error == nuxo::VE_OK && name[0] >= 1 && name[0] <= 31)
            value->u.legacyPointer = NewLegacyVariableRecord(scope, name, index);
        return error;
    }
    int16_t table = 0, field = 0;
    s->Get(&table);
    if (VError error = s->Get(&field); error != nuxo::VE_OK) return error;
    value->u.legacyPointer = NewLegacyFieldRecord(table, field);
    return nuxo::VE_OK;
}

VError ReadValue(VStream* s, champvar* value, VDBLanguageContext* context, bool asRow);

VError GetArray(VStream* s, uint8_t kind, champvar* value, VDBLanguageContext* context) {
    champvar_array* rec = AsArrayRecord(value);
    // The header is read without looking at the stream: a stream that ends leaves zeros.
    int32_t count = GetOrZero<int32_t>(s);
    int32_t current = GetOrZero<int32_t>(s);
    if (count < -1) return DataError(s);
    int64_t n = int64_t(count) + 1;
    int16_t z = 2;
    int64_t full = 0;
    if (kind == typkind_arrayString) {
        if (n > 0) {
            if (VError error = s->Get(&z); error != nuxo::VE_OK) return error;
        }
        if (!IsValidStringSlot(z) || !Fits(s, n, z)) return DataError(s);
        full = z * n + 2;
    } else if (kind == typkind_arrayBoolean) {
        full = (int64_t(count) + 8) / 8;
        if (!Fits(s, full, 1)) return DataError(s);
    } else {
        if (!Fits(s, n, FormOf(kind).least)) return DataError(s);
        full = FormOf(kind).slot * n;
    }
    if (full > INT32_MAX) return DataError(s);
    if (kind == typkind_arrayBoolean) {
        Handle bits = nullptr;
        if (VError error = GetIntoHandle(s, full, &bits); error != nuxo::VE_OK) return error;
        value->kind = kind;
        rec->array.count = count;
        rec->array.current = Low16(current);
        rec->array.block = bits;
        return nuxo::VE_OK;
    }
    ElementForm form = FormOf(kind);
    GrowingHandle block(s, full, form.zeroFilled);
    if (block.Get() == nullptr) return Raise(nuxo::VE_MEMORY_FULL);
    // No element counts until all are read: a failure frees only the elements stored so far.
    value->kind = kind;
    rec->array.count = -1;
    rec->array.current = Low16(current);
    rec->array.block = block.Get();
    int64_t stored = 0;
    VError result = nuxo::VE_OK;
    bool fixedSize = kind == typkind_arrayInteger || kind == typkind_arrayLongint || kind == typkind_arrayTime ||
                     kind == typkind_arrayDate || kind == typkind_arrayString;
    if (fixedSize) {
        // Fixed-size elements come in as few gets as the block allows: one when the size is known.
        int64_t start = kind == typkind_arrayString ? 2 : 0;
        if (kind == typkind_arrayString) StoreAt<int16_t>(block.Data(), z);
        int64_t done = start;
        while (done < full && result == nuxo::VE_OK) {
            if (!block.Reserve(done + 1)) {
                result = Raise(nuxo::VE_MEMORY_FULL);
                break;
            }
            rec->array.block = block.Get();
            nuxo::VSize got = 0;
            result = s->GetData(block.Data() + done, nuxo::VSize(GetHandleSize(block.Get()) - done), &got);
            done += int64_t(got);
        }
        if (result == nuxo::VE_OK && kind == typkind_arrayString) {
            for (int64_t i = 0; i < n && result == nuxo::VE_OK; ++i)
                if (block.Data()[2 + z * i] > z - 1) result = DataError(s);
        } else if (result == nuxo::VE_OK && s->NeedSwap()) {
            int32_t width = kind == typkind_arrayLongint || kind == typkind_arrayTime ? 4 : 2;
            for (int64_t k = 0; k < full; k += width) VStream::SwapBytesInPlace(block.Data() + k, size_t(width));
        }
    }
    for (int64_t i = 0; i < n && result == nuxo::VE_OK && !fixedSize; ++i) {
        int64_t offset = form.slot * i;
        if (!block.Reserve(offset + form.slot)) {
            result = Raise(nuxo::VE_MEMORY_FULL);
            break;
        }
        rec->array.block = block.Get();
        uint8_t* at = block.Data() + offset;
        switch (kind) {
            case typkind_array2D: {
                champvar row;
                std::memset(&row, 0, sizeof row);
                result = ReadValue(s, &row, context, true);
                if (result != nuxo::VE_OK) {
                    effcv(&row);
                    break;
                }
                const champvar_array* first = reinterpret_cast<const champvar_array*>(block.Data());
                if (i > 0 && (row.kind != first->kind ||
                              RecordElementSize(AsArrayRecord(&row)) != RecordElementSize(first))) {
                    effcv(&row);
                    result = DataError(s);
                    break;
                }
                row.flags = 0;
                std::memcpy(at, &row, 16);
                break;
            }
            case typkind_arrayReal: {
                uint8_t ten[10];
                result = s->GetData(ten, 10);
                double real = 0;
                Convert10To8(ten, &real);
                StoreAt(at, real);
                break;
            }
            case typkind_arrayLegacyText: {
                ccrecord text;
                result = GetTextRecord(s, &text);
                StoreAt(at, text);
                break;
            }
            case typkind_arrayPicture: {
                nuxo::VPicture* picture = nullptr;
                result = GetPicture(s, &picture);
                StoreAt(at, picture);
                break;
            }
            case typkind_arrayBlob: {
                blobrecord blob;
                result = GetBlobRecord(s, &blob);
                StoreAt(at, blob);
                break;
            }
            case typkind_arrayText: {
                VInlineStringRecord text;
                result = GetUnicodeText(s, &text);
                StoreAt(at, text);
                break;
            }
            case typkind_arrayObject: {
                nuxo::VJSONValue json;
                result = GetJSON(s, json);
                nuxo::VJSONObject* object = json.GetObject();
                if (object != nullptr) object->Retain();
                StoreAt(at, object);
                break;
            }
            default: break;
        }
        ++stored;
    }
    rec->array.block = block.Take();
    if (result != nuxo::VE_OK) {
        // Elements past the ones stored are not in the block (it may not have grown to them).
        rec->array.count = int32_t(stored - 1);
        return result;
    }
    rec->array.count = count;
    return nuxo::VE_OK;
}

VError ReadValue(VStream* s, champvar* value, VDBLanguageContext* context, bool asRow) {
    value->kind = typkind_undefined;
    uint8_t kind = 0;
    s->Get(&kind);
    if (VError error = s->GetLastError(); error != nuxo::VE_OK) return error;
    if (asRow && !IsOneDimensionalArrayKind(kind)) return DataError(s);
    VError result = nuxo::VE_OK;
    switch (kind) {
        case typkind_real: {
            uint8_t ten[10];
            result = s->GetData(ten, 10);
            if (result != nuxo::VE_OK) break;
            double real = 0;
            Convert10To8(ten, &real);
            value->u.real = real;
            value->kind = kind;
            break;
        }
        case typkind_legacyText: {
            value->kind = kind;
            ccrecord text;
            result = GetTextRecord(s, &text);
            value->u.text = text;
            break;
        }
        case typkind_legacyPicture:
        case typkind_picture: {
            // A picture object is held by kind 10 only: a kind 3 holding one would never be freed.
            value->kind = typkind_picture;
            nuxo::VPicture* picture = nullptr;
            result = GetPicture(s, &picture);
            value->u.picture = picture;
            break;
        }
        // Fields of these kinds are read without looking at the stream: one that ends leaves zeros
        // and the failure in the stream.
        case typkind_date: {
            datum date;
            date.day = GetOrZero<int16_t>(s);
            date.month = GetOrZero<int16_t>(s);
            date.year = GetOrZero<int16_t>(s);
            value->u.date = date;
            value->kind = kind;
            break;
        }
        case typkind_int: {
            value->u.integer = GetOrZero<int16_t>(s);
            value->kind = kind;
            break;
        }
        case typkind_longint:
        case typkind_hour: {
            value->u.longint = GetOrZero<int32_t>(s);
            value->kind = kind;
            break;
        }
        case typkind_long8: {
            value->u.long8 = GetOrZero<int64_t>(s);
            value->kind = kind;
            break;
        }
        case typkind_undefined:
        case typkind_null: value->kind = kind; break;
        case typkind_bool: {
            uint8_t v = 0;
            result = s->Get(&v);
            value->u.boolean = v;
            value->kind = kind;
            break;
        }
        case typkind_legacyPointer: result = GetLegacyPointer(s, value); break;
        case typkind_pointer: result = GetPointer(s, value, context); break;
        case typkind_string: {
            int16_t width = 0;
            if ((result = s->Get(&width)) != nuxo::VE_OK) break;
            if (width < 1 || width > 255) {
                result = DataError(s);
                break;
            }
            uint8_t text[256] = {0};
            s->Get(&text[0]);
            if ((result = s->GetData(text + 1, text[0])) != nuxo::VE_OK) break;
            value->u.string.width = width;
            std::memcpy(value->u.string.text, text, size_t(text[0]) + 1);
            value->kind = kind;
            break;
        }
        case typkind_blob: {
            value->kind = kind;
            blobrecord blob;
            result = GetBlobRecord(s, &blob);
            value->u.blob = blob;
            break;
        }
        case typkind_text: {
            value->kind = kind;
            VInlineStringRecord text;
            result = GetUnicodeText(s, &text);
            value->u.unitext = text;
            break;
        }
        case typkind_object:
        case typkind_collection: {
            std::memset(value->u.bytes, 0, 8);
            value->kind = kind;
            nuxo::VJSONValue json;
            result = GetJSON(s, json);
            if (kind == typkind_object) {
                value->u.object = json.GetObject();
                if (value->u.object != nullptr) value->u.object->Retain();
            } else {
                value->u.collection = json.GetArray();
                if (value->u.collection != nullptr) value->u.collection->Retain();
            }
            break;
        }
        default:
            if (IsSerialArrayKind(kind)) result = GetArray(s, kind, value, context);
            // Other kind numbers have no payload in this form: the value stays undefined.
            break;
    }
    return result;
}

}  // namespace

VError WriteChampVarToStream(VStream* s, const champvar* value, VDBLanguageContext* context) {
    uint8_t kind = value->kind;
    s->Put<uint8_t>(kind);
    switch (kind) {
        case typkind_real: PutReal(s, value->u.real); break;
        case typkind_legacyText: PutTextRecord(s, value->u.text); break;
        case typkind_legacyPicture:
        case typkind_picture: PutPictureRecord(s, value->u.picture); break;
        case typkind_date: {
            datum date = value->u.date;
            s->Put<int16_t>(date.day);
            s->Put<int16_t>(date.month);
            s->Put<int16_t>(date.year);
            break;
        }
        case typkind_undefined: break;
        case typkind_bool: s->Put<uint8_t>(value->u.boolean); break;
        case typkind_int: s->Put<int16_t>(value->u.integer); break;
        case typkind_longint:
        case typkind_hour: s->Put<int32_t>(value->u.longint); break;
        case typkind_legacyPointer: PutLegacyPointer(s, value->u.legacyPointer); break;
        case typkind_pointer: return PutPointer(s, value->u.pointer, context);
        case typkind_string:
            s->Put<int16_t>(value->u.string.width);
            s->PutData(value->u.string.text, value->u.string.text[0] + 1);
            break;
        case typkind_long8: s->Put<int64_t>(value->u.long8); break;
        case typkind_blob: PutBlobRecord(s, value->u.blob.handle, value->u.blob.size); break;
        case typkind_text: PutUnicodeText(s, value->u.unitext); break;
        case typkind_object: return PutJSON(s, nuxo::VJSONValue(value->u.object));
        case typkind_collection: return PutJSON(s, nuxo::VJSONValue(value->u.collection));
        default:
            if (IsSerialArrayKind(kind)) return PutArray(s, value, context);
            // Null and the kinds this form does not hold: the kind byte stays, the stream does not
            // keep the error.
            return Raise(nuxo::VE_INVALID_PARAMETER);
    }
    return s->GetLastError();
}

VError ReadChampVarFromStream(VStream* s, champvar* value, VDBLanguageContext* context) {
    VError result = ReadValue(s, value, context, false);
    if (result != nuxo::VE_OK) effcv(value);
    return result;
}
