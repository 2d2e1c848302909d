// The buffer form of language values: a kind byte, then the payload of that kind in the buffer's
// byte order (10-byte reals always most significant byte first).
//
// Reading trusts nothing: every count and size is checked against the bytes left before anything
// is allocated, and damaged data (a count below -1, a string width or element size out of range,
// a 2D row that is not a one-dimensional array of row 0's kind) is -1, set in the buffer. The value
// is always left disposable while it is filled, so that an error can erase it.
#include <cstring>

#include "ExtendedReals.h"
#include "LanguageDatabase.h"
#include "LegacyText.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "ValueFormsInternal.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "bufferzq.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace {

constexpr uint32_t kJSONTextOptions = 131;
constexpr uint32_t kJSONBinaryOptions = 64;
constexpr uint8_t kBinMarker[5] = {'"', 'b', 'i', 'n', '"'};

// ---------------------------------------------------------------------------------------------
// Writing

void AddByte(buffertemp* b, uint8_t v) { AddToBuff(b, &v, 1); }

void AddReal(buffertemp* b, double v) {
    uint8_t ten[10];
    Convert8To10(v, ten);
    AddToBuff(b, ten, 10);
}

void AddNullPointerForm(buffertemp* b) {
    AddByte(b, 0);
    AddShortToBuff(b, 0);
    AddShortToBuff(b, 0);
}

// Bytes of a size the caller computed in 64 bits: refused (-108) past what a buffer can hold.
void AddBytes(buffertemp* b, const void* data, int64_t count) {
    if (count > INT32_MAX) {
        if (b->error == 0) b->error = kBuffMemoryFull;
        return;
    }
    AddToBuff(b, data, int32_t(count));
}

void AddTextRecord(buffertemp* b, const ccrecord& text) {
    Handle h = text.handle;
    int32_t length = h == nullptr ? 0 : text.GetLength();
    if (length < 32768) {
        AddShortToBuff(b, int16_t(length));
    } else {
        AddShortToBuff(b, -1);
        AddLongToBuff(b, length);
    }
    if (length > 0) AddToBuff(b, *h, length);
}

void AddPictureRecord(buffertemp* b, const nuxo::VPicture* picture) {
    int64_t size = picture == nullptr ? 0 : picture->GetDataSize();
    if (size > INT32_MAX) {
        if (b->error == 0) b->error = kBuffMemoryFull;
        return;
    }
    AddLongToBuff(b, int32_t(size));
    if (size > 0) AddToBuff(b, picture->GetDataPtr(), int32_t(size));
}

void AddBlobRecord(buffertemp* b, Handle h, int32_t size) {
    if (h == nullptr || size < 0) size = 0;
    AddLongToBuff(b, size);
    if (size > 0) AddToBuff(b, *h, size);
}

void AddLegacyPointer(buffertemp* b, Handle h) {
    LegacyPointerForm form = GetLegacyPointerForm(h);
    if (form.kind == LegacyPointerForm::kNull) {
        AddNullPointerForm(b);
    } else if (form.kind == LegacyPointerForm::kVariable) {
        AddByte(b, 1);
        AddByte(b, form.scope);
        AddLongToBuff(b, form.index);
        AddToBuff(b, form.name, form.name[0] + 1);
    } else {
        AddByte(b, 0);
        AddShortToBuff(b, form.table);
        AddShortToBuff(b, form.field);
    }
}

// 59 when the pointer cannot be written (the null form then stands in its place).
int16_t AddPointer(buffertemp* b, const VZqPointer* pointer, VDBLanguageContext* context) {
    if (pointer == nullptr) {
        AddNullPointerForm(b);
        return 0;
    }
    if (pointer->IsVariable()) {
        uint8_t flat[512];
        int32_t length = 0;
        if (context == nullptr ||
            !context->FlattenVariableName(pointer->GetScope(), pointer->GetName(), false, flat, int32_t(sizeof flat),
                                          &length)) {
            AddNullPointerForm(b);
            return kBuffCannotHold;
        }
        AddByte(b, 1);
        AddLongToBuff(b, pointer->GetIndex1());
        AddLongToBuff(b, pointer->GetIndex2());
        AddLongToBuff(b, length);
        AddToBuff(b, flat, length);
        return 0;
    }
    if (pointer->GetTableNumber() == 0) {
        AddNullPointerForm(b);
        return kBuffCannotHold;
    }
    AddByte(b, 0);
    AddShortToBuff(b, pointer->GetTableNumber());
    AddShortToBuff(b, pointer->GetFieldNumber());
    return 0;
}

// Fixed-size integers copied in one piece and swapped in the buffer, never in the value.
void AddIntegerBlock(buffertemp* b, const uint8_t* data, int64_t count, int32_t width) {
    int64_t bytes = count * width;
    if (bytes > INT32_MAX) {
        if (b->error == 0) b->error = kBuffMemoryFull;
        return;
    }
    uint8_t* at = AppendToBuff(b, bytes);
    if (at == nullptr) return;
    std::memcpy(at, data, size_t(bytes));
    if (b->swap)
        for (int64_t i = 0; i < count; ++i) nuxo::VStream::SwapBytesInPlace(at + i * width, size_t(width));
}

int16_t AddArray(buffertemp* b, const champvar* value, VDBLanguageContext* context) {
    const champvar_array* rec = AsArrayRecord(value);
    int32_t count = rec->array.block == nullptr ? -1 : rec->array.count;
    AddLongToBuff(b, count);
    AddLongToBuff(b, int32_t(rec->array.current));
    if (count < 0) return b->error;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(*rec->array.block);
    int64_t n = int64_t(count) + 1;
    switch (value->kind) {
        case typkind_array2D:
            for (int64_t i = 0; i < n; ++i) {
                int16_t result = AddChampVarToBuff(b, AsValue(reinterpret_cast<const champvar_array*>(data + 16 * i)),
                                                   context);
                if (result != 0) return result;
            }
            break;
        case typkind_arrayReal:
            for (int64_t i = 0; i < n && b->error == 0; ++i) AddReal(b, LoadAt<double>(data + 8 * i));
            break;
        case typkind_arrayInteger: AddIntegerBlock(b, data, n, 2); break;
        case typkind_arrayLongint:
        case typkind_arrayTime: AddIntegerBlock(b, data, n, 4); break;
        case typkind_arrayDate: AddIntegerBlock(b, data, 3 * n, 2); break;
        case typkind_arrayLegacyText:
            for (int64_t i = 0; i < n && b->error == 0; ++i) AddTextRecord(b, LoadAt<ccrecord>(data + 10 * i));
            break;
        case typkind_arrayPicture:
            for (int64_t i = 0; i < n && b->error == 0; ++i) AddPictureRecord(b, LoadAt<nuxo::VPicture*>(data + 8 * i));
            break;
        case typkind_arrayString: {
            int16_t z = LoadAt<int16_t>(data);
            AddShortToBuff(b, z);
            AddBytes(b, data + 2, int64_t(z) * n);
            break;
        }
        case typkind_arrayBoolean: AddBytes(b, data, (int64_t(count) + 8) / 8); break;
        case typkind_arrayBlob:
            for (int64_t i = 0; i < n && b->error == 0; ++i) {
                blobrecord blob = LoadAt<blobrecord>(data + 12 * i);
                AddBlobRecord(b, blob.handle, blob.size);
            }
            break;
        case typkind_arrayText:
            for (int64_t i = 0; i < n && b->error == 0; ++i)
                AddVStringToBuff_unicode(b, LoadAt<VInlineStringRecord>(data + 20 * i));
            break;
        case typkind_arrayObject:
            for (int64_t i = 0; i < n; ++i) {
                int16_t result = AddJSONValueToBuff(b, nuxo::VJSONValue(LoadAt<nuxo::VJSONObject*>(data + 8 * i)));
                if (result != 0) return result;
            }
            break;
        default: break;
    }
    return b->error;
}

// ---------------------------------------------------------------------------------------------
// Reading

int16_t DataError(buffertemp* b) {
    if (b->error == 0) b->error = kBuffDataError;
    return b->error;
}

int64_t BytesLeft(const buffertemp* b) { return int64_t(b->length) - b->position; }

template <class T>
bool Read(buffertemp* b, T* out) {
    const uint8_t* at = TakeFromBuff(b, sizeof(T));
    if (at == nullptr) return false;
    std::memcpy(out, at, sizeof(T));
    if (b->swap) nuxo::VStream::SwapBytesInPlace(out, sizeof(T));
    return true;
}

// A length byte and that many bytes, into a 256-byte Pascal string.
bool ReadPascal(buffertemp* b, uint8_t* out) {
    const uint8_t* length = TakeFromBuff(b, 1);
    if (length == nullptr) return false;
    const uint8_t* at = TakeFromBuff(b, *length);
    if (at == nullptr) return false;
    out[0] = *length;
    std::memcpy(out + 1, at, *length);
    return true;
}

// A new handle holding count bytes taken from the buffer (checked first): -1 when they are
// missing, -108 without memory (not set in the buffer).
int16_t ReadIntoHandle(buffertemp* b, int32_t count, Handle* out) {
    *out = nullptr;
    if (BytesLeft(b) < count) return DataError(b);
    Handle h = nouvhandle(count);
    if (h == nullptr) return kBuffMemoryFull;
    std::memcpy(*h, TakeFromBuff(b, count), size_t(count));
    *out = h;
    return 0;
}

int16_t ReadTextRecord(buffertemp* b, ccrecord* out) {
    *out = ccrecord{0, nullptr};
    int16_t shortLength = 0;
    if (!Read(b, &shortLength)) return b->error;
    int32_t length = shortLength;
    if (shortLength < 0 && !Read(b, &length)) return b->error;
    if (length < 0) return DataError(b);
    if (length == 0) return 0;
    Handle h = nullptr;
    if (int16_t result = ReadIntoHandle(b, length, &h); result != 0) return result;
    if (!ccrecord_FromHandle(h, out)) {
        effhandle(h);
        *out = ccrecord{0, nullptr};
        return kBuffMemoryFull;
    }
    return 0;
}

int16_t ReadPicture(buffertemp* b, nuxo::VPicture** out) {
    *out = nullptr;
    int32_t size = 0;
    if (!Read(b, &size)) return b->error;
    if (size < 0 || BytesLeft(b) < size) return DataError(b);
    if (size == 0) return 0;
    // The pictures kept as stored bytes have no legacy decoder: every block is a picture's data.
    *out = new nuxo::VPicture(TakeFromBuff(b, size), nuxo::VSize(size));
    return 0;
}

int16_t ReadBlobRecord(buffertemp* b, blobrecord* out) {
    *out = blobrecord{0, nullptr};
    int32_t size = 0;
    if (!Read(b, &size)) return b->error;
    if (size < 0) return DataError(b);
    if (size == 0) return 0;
    Handle h = nullptr;
    if (int16_t result = ReadIntoHandle(b, size, &h); result != 0) return result;
    *out = blobrecord{size, h};
    return 0;
}

// The record is made empty first; a negative count is damaged data.
int16_t ReadUnicodeText(buffertemp* b, VInlineStringRecord* record) {
    MakeEmptyInlineString(*record);
    int32_t count = 0;
    if (BytesLeft(b) >= 4 && b->error == 0) {
        std::memcpy(&count, GetBuffPtr(b) + b->position, 4);
        if (b->swap) nuxo::VStream::SwapBytesInPlace(&count, 4);
        if (count < 0) return DataError(b);
    }
    int16_t status = 0;
    GetVStringFromBuff_unicode(b, *record, &status);
    return status;
}

int16_t ReadPointer(buffertemp* b, champvar* value, VDBLanguageContext* context) {
    value->u.pointer = nullptr;
    value->kind = typkind_pointer;
    uint8_t marker = 0;
    if (!Read(b, &marker)) return b->error;
    if (marker != 0) {
        int32_t index1 = 0, index2 = 0, length = 0;
        if (!Read(b, &index1) || !Read(b, &index2) || !Read(b, &length)) return b->error;
        if (length < 0 || length > 511) return DataError(b);
        const uint8_t* flat = TakeFromBuff(b, length);
        if (flat == nullptr) return b->error;
        if (context != nullptr) {
            uint8_t scope = 0;
            uint8_t name[256];
            int32_t used = 0;
            if (context->UnflattenVariableName(flat, length, &used, &scope, name, int32_t(sizeof name), false))
                value->u.pointer = VZqPointer::CreateVariablePointer(scope, name, index1, index2, context);
        } else if (length >= 3 && flat[1] + 2 <= length) {
            uint8_t name[256];
            std::memcpy(name, flat + 1, size_t(flat[1]) + 1);
            value->u.pointer = VZqPointer::CreateVariablePointer(flat[0], name, index1, index2, nullptr);
        }
        return 0;
    }
    int16_t table = 0, field = 0;
    if (!Read(b, &table) || !Read(b, &field)) return b->error;
    if (GetLanguageTable(table) != nullptr) value->u.pointer = VZqPointer::CreateFieldPointer(table, field);
    return 0;
}

int16_t ReadLegacyPointer(buffertemp* b, champvar* value) {
    value->u.legacyPointer = nullptr;
    value->kind = typkind_legacyPointer;
    uint8_t marker = 0;
    if (!Read(b, &marker)) return b->error;
    if (marker != 0) {
        uint8_t scope = 0;
        int32_t index = 0;
        uint8_t name[256];
        if (!Read(b, &scope) || !Read(b, &index) || !ReadPascal(b, name)) return b->error;
        if (name[0] >= 1 && name[0] <= 31) value->u.legacyPointer = NewLegacyVariableRecord(scope, name, index);
        return 0;
    }
    int16_t table = 0, field = 0;
    if (!Read(b, &table) || !Read(b, &field)) return b->error;
    value->u.legacyPointer = NewLegacyFieldRecord(table, field);
    return 0;
}

int16_t ReadValue(buffertemp* b, champvar* value, VDBLanguageContext* context, bool asRow);

void SwapBlock(uint8_t* data, int64_t count, int32_t width) {
    for (int64_t i = 0; i < count; ++i) nuxo::VStream::SwapBytesInPlace(data + i * width, size_t(width));
}

int16_t ReadArray(buffertemp* b, uint8_t kind, champvar* value, VDBLanguageContext* context) {
    champvar_array* rec = AsArrayRecord(value);
    int32_t count = 0, current = 0;
    if (!Read(b, &count) || !Read(b, &current)) return b->error;
    if (count < -1) return DataError(b);
    int64_t n = int64_t(count) + 1;
    int16_t z = 2;
    int64_t blockSize = 0;
    if (kind == typkind_arrayString) {
        if (n > 0 && !Read(b, &z)) return b->error;
        if (!IsValidStringSlot(z)) return DataError(b);
        if (BytesLeft(b) < z * n) return DataError(b);
        blockSize = z * n + 2;
    } else if (kind == typkind_arrayBoolean) {
        blockSize = (int64_t(count) + 8) / 8;
        if (BytesLeft(b) < blockSize) return DataError(b);
    } else {
        ElementForm form = FormOf(kind);
        if (BytesLeft(b) / form.least < n) return DataError(b);
        blockSize = form.slot * n;
    }
    if (blockSize > INT32_MAX) return DataError(b);
    Handle block = FormOf(kind).zeroFilled ? nouvhandle(int32_t(blockSize), 0) : nouvhandle(int32_t(blockSize));
    if (block == nullptr) return kBuffMemoryFull;
    value->kind = kind;
    rec->array.count = count;
    rec->array.current = Low16(current);
    rec->array.block = block;
    auto* data = reinterpret_cast<uint8_t*>(*block);
    int16_t result = 0;
    switch (kind) {
        case typkind_array2D: {
            uint8_t rowKind = 0;
            int32_t rowSize = 0;
            for (int64_t i = 0; i < n && result == 0; ++i) {
                champvar row;
                std::memset(&row, 0, sizeof row);
                result = ReadValue(b, &row, context, true);
                if (result != 0) {
                    effcv(&row);
                    break;
                }
                int32_t size = RecordElementSize(AsArrayRecord(&row));
                if (i == 0) {
                    rowKind = row.kind;
                    rowSize = size;
                } else if (row.kind != rowKind || size != rowSize) {
                    effcv(&row);
                    result = DataError(b);
                    break;
                }
                row.flags = 0;
                std::memcpy(data + 16 * i, &row, 16);
            }
            break;
        }
        case typkind_arrayReal:
            for (int64_t i = 0; i < n; ++i) {
                double real = 0;
                Convert10To8(TakeFromBuff(b, 10), &real);
                StoreAt(data + 8 * i, real);
            }
            break;
        case typkind_arrayInteger:
        case typkind_arrayLongint:
        case typkind_arrayTime:
        case typkind_arrayDate: {
            int32_t width = kind == typkind_arrayInteger || kind == typkind_arrayDate ? 2 : 4;
            int64_t units = kind == typkind_arrayDate ? 3 * n : n;
            if (units == 0) break;
            std::memcpy(data, TakeFromBuff(b, units * width), size_t(units * width));
            if (b->swap) SwapBlock(data, units, width);
            break;
        }
        case typkind_arrayLegacyText:
            for (int64_t i = 0; i < n && result == 0; ++i) {
                ccrecord text;
                result = ReadTextRecord(b, &text);
                StoreAt(data + 10 * i, text);
            }
            break;
        case typkind_arrayPicture:
            for (int64_t i = 0; i < n && result == 0; ++i) {
                nuxo::VPicture* picture = nullptr;
                result = ReadPicture(b, &picture);
                StoreAt(data + 8 * i, picture);
            }
            break;
        case typkind_arrayString:
            StoreAt<int16_t>(data, z);
            if (n > 0) std::memcpy(data + 2, TakeFromBuff(b, z * n), size_t(z * n));
            for (int64_t i = 0; i < n && result == 0; ++i)
                if (data[2 + z * i] > z - 1) result = DataError(b);
            break;
        case typkind_arrayBoolean:
            if (blockSize > 0) std::memcpy(data, TakeFromBuff(b, blockSize), size_t(blockSize));
            break;
        case typkind_arrayBlob:
            for (int64_t i = 0; i < n && result == 0; ++i) {
                blobrecord blob;
                result = ReadBlobRecord(b, &blob);
                StoreAt(data + 12 * i, blob);
            }
            break;
        case typkind_arrayText:
            for (int64_t i = 0; i < n && result == 0; ++i) {
                VInlineStringRecord text;
                result = ReadUnicodeText(b, &text);
                StoreAt(data + 20 * i, text);
            }
            break;
        case typkind_arrayObject:
            for (int64_t i = 0; i < n && result == 0; ++i) {
                nuxo::VJSONValue json;
                result = GetJSONValueFromBuff(b, json);
                nuxo::VJSONObject* object = json.GetObject();
                if (object != nullptr) object->Retain();
                StoreAt(data + 8 * i, object);
            }
            break;
        default: break;
    }
    return result;
}

int16_t ReadValue(buffertemp* b, champvar* value, VDBLanguageContext* context, bool asRow) {
    value->kind = typkind_undefined;
    if (b->error != 0) return b->error;
    const uint8_t* kindByte = TakeFromBuff(b, 1);
    if (kindByte == nullptr) return b->error;
    uint8_t kind = *kindByte;
    // A row's slot holds an array header alone: anything else is damaged data.
    if (asRow && !IsOneDimensionalArrayKind(kind)) return DataError(b);
    int16_t result = 0;
    switch (kind) {
        case typkind_real: {
            const uint8_t* ten = TakeFromBuff(b, 10);
            if (ten == nullptr) return b->error;
            double real = 0;
            Convert10To8(ten, &real);
            value->u.real = real;
            value->kind = kind;
            break;
        }
        case typkind_legacyText: {
            value->kind = kind;
            ccrecord text;
            result = ReadTextRecord(b, &text);
            value->u.text = text;
            break;
        }
        case typkind_legacyPicture:
        case typkind_picture: {
            // A picture object is held by kind 10 only: a kind 3 holding one would never be freed.
            value->kind = typkind_picture;
            nuxo::VPicture* picture = nullptr;
            result = ReadPicture(b, &picture);
            value->u.picture = picture;
            break;
        }
        case typkind_date: {
            datum date{0, 0, 0};
            if (!Read(b, &date.day) || !Read(b, &date.month) || !Read(b, &date.year)) return b->error;
            value->u.date = date;
            value->kind = kind;
            break;
        }
        case typkind_undefined:
        case typkind_null: value->kind = kind; break;
        case typkind_bool:
            if (!Read(b, &value->u.boolean)) return b->error;
            value->kind = kind;
            break;
        case typkind_int: {
            int16_t v = 0;
            if (!Read(b, &v)) return b->error;
            value->u.integer = v;
            value->kind = kind;
            break;
        }
        case typkind_longint:
        case typkind_hour: {
            int32_t v = 0;
            if (!Read(b, &v)) return b->error;
            value->u.longint = v;
            value->kind = kind;
            break;
        }
        case typkind_long8: {
            int64_t v = 0;
            if (!Read(b, &v)) return b->error;
            value->u.long8 = v;
            value->kind = kind;
            break;
        }
        case typkind_legacyPointer: result = ReadLegacyPointer(b, value); break;
        case typkind_pointer: result = ReadPointer(b, value, context); break;
        case typkind_string: {
            int16_t width = 0;
            if (!Read(b, &width)) return b->error;
            if (width < 1 || width > 255) return DataError(b);
            uint8_t text[256];
            if (!ReadPascal(b, text)) return b->error;
            value->u.string.width = width;
            std::memcpy(value->u.string.text, text, size_t(text[0]) + 1);
            value->kind = kind;
            break;
        }
        case typkind_blob: {
            value->kind = kind;
            blobrecord blob;
            result = ReadBlobRecord(b, &blob);
            value->u.blob = blob;
            break;
        }
        case typkind_text: {
            value->kind = kind;
            VInlineStringRecord text;
            result = ReadUnicodeText(b, &text);
            value->u.unitext = text;
            break;
        }
        case typkind_object:
        case typkind_collection: {
            std::memset(value->u.bytes, 0, 8);
            value->kind = kind;
            nuxo::VJSONValue json;
            result = GetJSONValueFromBuff(b, json);
            if (result != 0) break;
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
            if (IsSerialArrayKind(kind)) result = ReadArray(b, kind, value, context);
            // Other kind numbers have no payload in this form: the value stays undefined.
            break;
    }
    return result;
}

}  // namespace

int16_t AddJSONValueToBuff(buffertemp* b, const nuxo::VJSONValue& value) {
    if (value.IsNullOrUndefined()) return AddLongToBuff(b, 0);
    AddLongToBuff(b, 5);
    AddToBuff(b, kBinMarker, 5);
    nuxo::VMemoryBuffer<> binary;
    nuxo::VJSONBinaryWriter writer(kJSONBinaryOptions);
    if (writer.StreamValue(value, binary) != nuxo::VE_OK) {
        AddLong8ToBuff(b, 0);
        return b->error != 0 ? b->error : kBuffDataError;
    }
    int64_t n = int64_t(binary.GetDataSize());
    AddLong8ToBuff(b, n);
    AddBytes(b, binary.GetDataPtr(), n);
    return b->error;
}

int16_t GetJSONValueFromBuff(buffertemp* b, nuxo::VJSONValue& value) {
    value.SetNull();
    int32_t textLength = 0;
    if (!Read(b, &textLength)) return b->error;
    if (textLength <= 0) return 0;
    const uint8_t* text = TakeFromBuff(b, textLength);
    if (text == nullptr) return b->error;
    nuxo::VJSONValue parsed;
    {
        // Text that does not parse is not an error of this form: the parser's report is dropped.
        nuxo::StErrorContextInstaller quiet(false, true);
        nuxo::VJSONImporter::ParseString(nuxo::VString(text, nuxo::VSize(textLength), nuxo::VTC_UTF_8), parsed,
                                         kJSONTextOptions);
    }
    if (!(parsed.IsString() && parsed.GetStringLength() == 3 && std::memcmp(parsed.GetStringUnits(), u"bin", 6) == 0)) {
        value = parsed;
        return 0;
    }
    int64_t n = 0;
    if (!Read(b, &n)) return b->error;
    if (n < 0 || BytesLeft(b) < n) return DataError(b);
    const uint8_t* binary = TakeFromBuff(b, n);
    nuxo::StErrorContextInstaller quiet(false, true);
    nuxo::VJSONBinaryImporter importer(binary, nuxo::VSize(n));
    importer.GetValue(value);
    return 0;
}

int16_t AddChampVarToBuff(buffertemp* b, const champvar* value, VDBLanguageContext* context) {
    uint8_t kind = value->kind;
    AddByte(b, kind);
    int16_t result = 0;
    switch (kind) {
        case typkind_real: AddReal(b, value->u.real); break;
        case typkind_legacyText: AddTextRecord(b, value->u.text); break;
        case typkind_legacyPicture:
        case typkind_picture: AddPictureRecord(b, value->u.picture); break;
        case typkind_date: {
            datum date = value->u.date;
            AddShortToBuff(b, date.day);
            AddShortToBuff(b, date.month);
            AddShortToBuff(b, date.year);
            break;
        }
        case typkind_undefined:
        case typkind_null: break;
        case typkind_bool: AddByte(b, value->u.boolean); break;
        case typkind_int: AddShortToBuff(b, value->u.integer); break;
        case typkind_longint:
        case typkind_hour: AddLongToBuff(b, value->u.longint); break;
        case typkind_legacyPointer: AddLegacyPointer(b, value->u.legacyPointer); break;
        case typkind_pointer: result = AddPointer(b, value->u.pointer, context); break;
        case typkind_string:
            AddShortToBuff(b, value->u.string.width);
            AddToBuff(b, value->u.string.text, value->u.string.text[0] + 1);
            break;
        case typkind_long8: AddLong8ToBuff(b, value->u.long8); break;
        case typkind_blob: AddBlobRecord(b, value->u.blob.handle, value->u.blob.size); break;
        case typkind_text: AddVStringToBuff_unicode(b, value->u.unitext); break;
        case typkind_object: result = AddJSONValueToBuff(b, nuxo::VJSONValue(value->u.object)); break;
        case typkind_collection: result = AddJSONValueToBuff(b, nuxo::VJSONValue(value->u.collection)); break;
        default:
            if (IsSerialArrayKind(kind))
                result = AddArray(b, value, context);
            else
                result = kBuffCannotHold;
            break;
    }
    return b->error != 0 ? b->error : result;
}

int16_t GetChampVarFromBuff(buffertemp* b, champvar* value, VDBLanguageContext* context) {
    int16_t result = ReadValue(b, value, context, false);
    if (result != 0) effcv(value);
    return result;
}
