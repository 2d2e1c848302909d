#include "ValuesJSON.h"

#include <cmath>

#include "CVConversions.h"
#include "LegacyHandles.h"
#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VJSONPicture.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace {

// The text of a date at midnight, in local time or UTC, as JSON writes time stamps.
void DateToJSONText(const datum& date, bool local, nuxo::VString& outText, uint32_t timeOptions) {
    nuxo::VTime time;
    if (local)
        time.FromLocalTime(date.year, date.month, date.day, 0, 0, 0, 0);
    else
        time.FromUTCTime(date.year, date.month, date.day, 0, 0, 0, 0);
    time.GetJSONString(outText, timeOptions);
}

void DateToJSON(const datum& date, uint32_t options, nuxo::VJSONValue& outJSON) {
    if (options & kCVJSONDatesAsText) {
        nuxo::VString text;
        DateToJSONText(date, (options & kCVJSONLocalDates) != 0, text, 0);
        outJSON.SetString(text);
    } else {
        outJSON.SetDate(date.year, date.month, date.day);
    }
}

// A JSON date gives its year, month and day; anything else is read as a time stamp's text and
// split in local time or UTC (the empty date when it does not read).
datum JSONToDate(const nuxo::VJSONValue& json, uint32_t options) {
    datum date{0, 0, 0};
    if (json.IsDate()) {
        json.GetDate(&date.year, &date.month, &date.day);
        return date;
    }
    nuxo::VString text;
    json.GetString(text);
    nuxo::VTime time;
    time.FromJSONString(text);
    if (time.IsNull()) return date;
    int16_t hour = 0, minute = 0, second = 0, millisecond = 0;
    if (options & kCVJSONLocalDates)
        time.GetLocalTime(date.year, date.month, date.day, hour, minute, second, millisecond);
    else
        time.GetUTCTime(date.year, date.month, date.day, hour, minute, second, millisecond);
    return date;
}

// A new JSON object standing for the pointer (sharing it); null for a null pointer.
void PointerToJSON(VZqPointer* pointer, nuxo::VJSONValue& outJSON) {
    if (pointer == nullptr) {
        outJSON.SetNull();
        return;
    }
    auto* object = new nuxo::VJSONObject(nullptr, pointer);
    outJSON.SetObject(object);
    object->Release();
}

void LegacyPointerToJSON(Handle handle, nuxo::VJSONValue& outJSON) {
    nuxo::VJSONObject* object = VZqPointer::CreateJSONObject(LegacyPointerRecord(handle));
    outJSON.SetObject(object);  // the nil record makes no object: null
    if (object != nullptr) object->Release();
}

VZqPointer* PointerBehind(const nuxo::VJSONValue& json) {
    return json.IsObject() ? VZqPointer::CastJSONObject(json.GetObject()) : nullptr;
}

nuxo::VJSONPicture* PictureBehind(const nuxo::VJSONValue& json) {
    return json.IsObject() ? nuxo::VJSONPicture::CastJSONObject(json.GetObject()) : nullptr;
}

// A new 42-byte handle holding the pointer's legacy record; null without memory.
Handle NewLegacyPointerHandle(const VZqPointer* pointer) {
    Handle handle = nouvhandle(int32_t(sizeof(pointeurrec)));
    if (handle == nullptr) return nullptr;
    pointeurrec record;
    pointer->GetLegacyPointer(record);
    std::memcpy(*handle, &record, sizeof record);
    return handle;
}

// Text sharing the JSON string's counted buffer, with a new tag; any other JSON value gives its
// string form in a buffer of its own.
void JSONToText(const nuxo::VJSONValue& json, VInlineStringRecord& outText) {
    if (json.IsString()) {
        int32_t length = 0, capacity = 0;
        UniChar* buffer = json.RetainStringBuffer(&length, &capacity);
        outText = VInlineStringRecord{length, buffer, uint32_t(capacity), NextInlineStringTag()};
        return;
    }
    nuxo::VString text;
    json.GetString(text);
    champvar holder;
    VStringToCV(text, &holder);
    outText = holder.u.unitext;
}

int32_t ScalarTime(double number, uint32_t options) {
    if (options & kCVJSONTimesInMilliseconds) number /= 1000;
    double t = std::trunc(number);
    return t >= -2147483648.0 && t <= 2147483647.0 ? int32_t(t) : 0;
}

int32_t ArrayToJSON(const champvar* value, nuxo::VJSONValue& outJSON, uint32_t options) {
    int32_t count = GetArraySize(value);
    auto* array = new nuxo::VJSONArray;
    outJSON.SetArray(array);
    array->Release();
    if (!array->Resize(size_t(count))) return eDS_Memory;
    for (int32_t i = 1; i <= count; ++i) {
        nuxo::VJSONValue element;
        switch (value->kind) {
            case typkind_arrayLegacyText:
            case typkind_arrayString: {
                nuxo::VString text;
                int32_t code = GetStringFromArray(value, i, text);
                if (code != eDS_OK) return code;
                element.SetString(text);
                break;
            }
            case typkind_arrayBoolean: element.SetBool(GetBoolFromArray(value, i)); break;
            case typkind_arrayPicture: {
                const nuxo::VPicture* picture = LoadAt<nuxo::VPicture*>(GetArrayElementPtr(value, i));
                if (picture == nullptr) continue;  // left unset
                nuxo::VJSONObject* object = nuxo::VJSONPicture::CreateJSONObject(picture);
                if (object == nullptr) continue;
                element.SetObject(object);
                object->Release();
                break;
            }
            default: {
                champvar item;
                bool owned = false;
                int32_t code = GetArrayCVElem(value, i, -1, &item, &owned, true);
                if (code != eDS_OK) return code;
                code = CVToVJSONValue(&item, element, options);
                if (owned) DisposeCV(&item);
                if (code != eDS_OK) return code;
                break;
            }
        }
        array->SetAt(size_t(i - 1), element);
    }
    return eDS_OK;
}

// One JSON element into element index of a language array of fixed kind; the element was just
// inserted and holds nothing.
int32_t JSONToArrayElement(const nuxo::VJSONValue& json, champvar* array, int32_t index, uint32_t options) {
    champvar item;
    switch (array->kind) {
        case typkind_arrayLegacyText:
        case typkind_arrayString: {
            nuxo::VString text;
            json.GetString(text);
            return SetStringInArray(array, index, text) ? eDS_OK : eDS_Memory;
        }
        case typkind_arrayReal:
            item.kind = typkind_real;
            item.u.real = json.GetNumber();
            break;
        case typkind_arrayInteger:
            item.kind = typkind_int;
            item.u.integer = Low16(TruncToLong(json.GetNumber()));
            break;
        case typkind_arrayLongint:
            item.kind = typkind_longint;
            item.u.longint = TruncToLong(json.GetNumber());
            break;
        case typkind_arrayTime: {
            double number = json.GetNumber();
            if (options & kCVJSONTimesInMilliseconds) number /= 1000;
            item.kind = typkind_hour;
            item.u.hour = TruncToLong(number);
            break;
        }
        case typkind_arrayDate:
            item.kind = typkind_date;
            item.u.date = JSONToDate(json, options);
            break;
        case typkind_arrayBoolean:
            item.kind = typkind_bool;
            item.u.boolean = json.GetType() == nuxo::kJSONTrue ? 1 : 0;
            break;
        case typkind_arrayText:
            item.kind = typkind_text;
            JSONToText(json, item.u.unitext);
            break;
        case typkind_arrayPicture: {
            nuxo::VJSONPicture* picture = PictureBehind(json);
            if (picture == nullptr) return eDS_OK;  // stays null
            return SetPictInArray(array, index, &picture->GetPicture()) ? eDS_OK : eDS_Memory;
        }
        case typkind_arrayLegacyPointer: {
            VZqPointer* pointer = PointerBehind(json);
            if (pointer == nullptr) return eDS_OK;  // stays the nil record
            item.kind = typkind_legacyPointer;
            item.u.legacyPointer = NewLegacyPointerHandle(pointer);
            if (item.u.legacyPointer == nullptr) return eDS_Memory;
            break;
        }
        case typkind_arrayObject:
            item.kind = typkind_object;
            item.u.object = json.IsObject() ? json.RetainObject() : nullptr;
            break;
        case typkind_arrayPointer: {
            item.kind = typkind_pointer;
            item.u.pointer = PointerBehind(json);
            if (item.u.pointer != nullptr) item.u.pointer->Retain();
            break;
        }
        default: return eDS_BadKind;
    }
    return SetArrayCVElem(array, index, -1, &item, kSetElemGive);
}

int32_t JSONToArray(const nuxo::VJSONValue& json, champvar* value, uint32_t options) {
    int32_t code = DeleteArrayElems(value, 1, GetArraySize(value));
    if (code != eDS_OK) return code;
    nuxo::VJSONArray* array = json.GetArray();
    if (array == nullptr) return eDS_OK;
    size_t count = array->GetCount();
    if (count > size_t(INT32_MAX)) return eDS_Memory;
    code = InsertArrayElems(value, 1, int32_t(count));
    if (code != eDS_OK) return code;
    for (size_t i = 0; i < count; ++i) {
        code = JSONToArrayElement(array->GetAt(i), value, int32_t(i + 1), options);
        if (code != eDS_OK) return code;
    }
    return eDS_OK;
}

}  // namespace

bool HasJSONArrayForm(uint8_t kind) {
    switch (kind) {
        case typkind_arrayReal:
        case typkind_arrayInteger:
        case typkind_arrayLongint:
        case typkind_arrayDate:
        case typkind_arrayLegacyText:
        case typkind_arrayPicture:
        case typkind_arrayLegacyPointer:
        case typkind_arrayString:
        case typkind_arrayBoolean:
        case typkind_arrayTime:
        case typkind_arrayText:
        case typkind_arrayObject:
        case typkind_arrayPointer: return true;
        default: return false;
    }
}

uint32_t ConvertSVOOptions(uint32_t dataSourceOptions) {
    uint32_t options = 0;
    if (dataSourceOptions & 0x200) {
        options |= kCVJSONDatesAsText;
        if (dataSourceOptions & 0x20) options |= kCVJSONLocalDates;
    }
    if (dataSourceOptions & 0x400) options |= kCVJSONTimesInMilliseconds;
    return options;
}

uint8_t JSONTypeToZqKind(nuxo::JSONType type) {
    switch (type) {
        case nuxo::kJSONNull: return typkind_null;
        case nuxo::kJSONFalse:
        case nuxo::kJSONTrue: return typkind_bool;
        case nuxo::kJSONString: return typkind_legacyText;
        case nuxo::kJSONNumber: return typkind_real;
        case nuxo::kJSONObject: return typkind_object;
        case nuxo::kJSONArray: return typkind_collection;
        case nuxo::kJSONDate: return typkind_date;
        default: return typkind_undefined;
    }
}

int32_t CVToVJSONValue(const champvar* value, nuxo::VJSONValue& outJSON, uint32_t options) {
    switch (value->kind) {
        case typkind_alpha:
        case typkind_legacyText:
        case typkind_string: {
            nuxo::VString text;
            if (!CVToString(value, text)) return eDS_Memory;
            outJSON.SetString(text);
            return eDS_OK;
        }
        case typkind_text: {
            nuxo::VString text(ToInlineString(value->u.unitext));
            outJSON.SetString(text);
            return eDS_OK;
        }
        case typkind_real: outJSON.SetNumber(value->u.real); return eDS_OK;
        case typkind_int: outJSON.SetNumber(value->u.integer); return eDS_OK;
        case typkind_longint: outJSON.SetNumber(value->u.longint); return eDS_OK;
        case typkind_long8: outJSON.SetNumber(double(value->u.long8)); return eDS_OK;
        case typkind_hour: {
            double seconds = value->u.hour;
            outJSON.SetNumber(options & kCVJSONTimesInMilliseconds ? seconds * 1000 : seconds);
            return eDS_OK;
        }
        case typkind_bool: outJSON.SetBool(value->u.boolean != 0); return eDS_OK;
        case typkind_date: DateToJSON(value->u.date, options, outJSON); return eDS_OK;
        case typkind_undefined: outJSON.SetUndefined(); return eDS_OK;
        case typkind_null: outJSON.SetNull(); return eDS_OK;
        case typkind_picture: {
            // An empty picture value holds no picture object: it stands for an empty picture.
            nuxo::VPicture empty;
            const nuxo::VPicture* picture = value->u.picture != nullptr ? value->u.picture : &empty;
            nuxo::VJSONObject* object = nuxo::VJSONPicture::CreateJSONObject(picture);
            if (object == nullptr) return eDS_BadValue;
            outJSON.SetObject(object);
            object->Release();
            return eDS_OK;
        }
        case typkind_object: outJSON.SetObject(value->u.object); return eDS_OK;
        case typkind_collection: outJSON.SetArray(value->u.collection); return eDS_OK;
        case typkind_pointer: PointerToJSON(value->u.pointer, outJSON); return eDS_OK;
        case typkind_legacyPointer: LegacyPointerToJSON(value->u.legacyPointer, outJSON); return eDS_OK;
        default:
            if (HasJSONArrayForm(value->kind)) return ArrayToJSON(value, outJSON, options);
            return eDS_BadKind;
    }
}

void VJSONValueToCV_uninitialized(const nuxo::VJSONValue& json, champvar* value, uint32_t /*options*/) {
    switch (json.GetType()) {
        case nuxo::kJSONNull: value->kind = typkind_null; break;
        case nuxo::kJSONFalse:
        case nuxo::kJSONTrue:
            value->kind = typkind_bool;
            value->u.boolean = json.GetBool() ? 1 : 0;
            break;
        case nuxo::kJSONString:
            value->kind = typkind_text;
            JSONToText(json, value->u.unitext);
            break;
        case nuxo::kJSONNumber:
            value->kind = typkind_real;
            value->u.real = json.GetNumber();
            break;
        case nuxo::kJSONObject: {
            if (VZqPointer* pointer = PointerBehind(json)) {
                pointer->Retain();
                value->kind = typkind_pointer;
                value->u.pointer = pointer;
            } else if (nuxo::VJSONPicture* picture = PictureBehind(json)) {
                value->kind = typkind_picture;
                value->u.picture = new nuxo::VPicture(picture->GetPicture());
            } else {
                value->kind = typkind_object;
                value->u.object = json.RetainObject();
            }
            break;
        }
        case nuxo::kJSONArray:
            value->kind = typkind_collection;
            value->u.collection = json.RetainArray();
            break;
        case nuxo::kJSONDate:
            value->kind = typkind_date;
            value->u.date = datum{0, 0, 0};
            json.GetDate(&value->u.date.year, &value->u.date.month, &value->u.date.day);
            break;
        default: value->kind = typkind_undefined; break;
    }
}

int32_t VJSONValueToCV_update(const nuxo::VJSONValue& json, champvar* value, uint32_t options, bool* outChanged) {
    bool changed = false;
    int32_t result = eDS_OK;
    switch (value->kind) {
        case typkind_alpha: {
            nuxo::VString text;
            json.GetString(text);
            VStringToMacPString(text, value->u.alpha, 256);
            break;
        }
        case typkind_string: {
            nuxo::VString text;
            json.GetString(text);
            VStringToMacPString(text, value->u.string.text, value->u.string.width + 1);
            break;
        }
        case typkind_legacyText: {
            nuxo::VString text;
            json.GetString(text);
            Handle handle = nullptr;
            if (VStringToZqTextHandle(text, &handle) != 0 || handle == nullptr) return eDS_Memory;
            changed = true;
            result = ccrecord_FromHandle(handle, &value->u.text) ? eDS_OK : eDS_Memory;
            break;
        }
        case typkind_real: value->u.real = json.GetNumber(); break;
        case typkind_longint: value->u.longint = TruncToLong(json.GetNumber()); break;
        case typkind_int: value->u.integer = Low16(TruncToLong(json.GetNumber())); break;
        case typkind_long8: value->u.long8 = TruncToLong8(json.GetNumber()); break;
        case typkind_bool: value->u.boolean = json.GetBool() ? 1 : 0; break;
        case typkind_hour: value->u.hour = ScalarTime(json.GetNumber(), options); break;
        case typkind_date: value->u.date = JSONToDate(json, options); break;
        case typkind_text:
            if (json.IsString() && json.GetStringUnits() == value->u.unitext.buffer) break;
            JSONToText(json, value->u.unitext);
            changed = true;
            break;
        case typkind_picture:
            if (json.IsNullOrUndefined()) {
                value->u.picture = nullptr;
            } else if (nuxo::VJSONPicture* picture = PictureBehind(json)) {
                value->u.picture = new nuxo::VPicture(picture->GetPicture());
            } else {
                return eDS_BadKind;
            }
            changed = true;
            break;
        case typkind_object:
            if (json.IsObject()) {
                if (json.GetObject() == value->u.object) break;
                value->u.object = json.RetainObject();
                changed = true;
            } else if (value->u.object != nullptr) {
                value->u.object = nullptr;
                changed = true;
            }
            break;
        case typkind_collection:
            if (json.IsArray()) {
                if (json.GetArray() == value->u.collection) break;
                value->u.collection = json.RetainArray();
                changed = true;
            } else if (value->u.collection != nullptr) {
                value->u.collection = nullptr;
                changed = true;
            }
            break;
        case typkind_pointer: {
            VZqPointer* pointer = PointerBehind(json);
            if (pointer == value->u.pointer) break;
            if (pointer != nullptr) pointer->Retain();
            value->u.pointer = pointer;
            changed = true;
            break;
        }
        case typkind_legacyPointer: {
            VZqPointer* pointer = PointerBehind(json);
            value->u.legacyPointer = pointer != nullptr ? NewLegacyPointerHandle(pointer) : nullptr;
            changed = true;
            break;
        }
        case typkind_undefined:
            VJSONValueToCV_uninitialized(json, value, options);
            changed = true;
            break;
        case typkind_null: result = json.IsNull() ? eDS_OK : eDS_BadKind; break;
        default:
            if (!HasJSONArrayForm(value->kind)) return eDS_BadKind;
            result = JSONToArray(json, value, options);
            break;
    }
    if (outChanged != nullptr) *outChanged = changed;
    return result;
}
