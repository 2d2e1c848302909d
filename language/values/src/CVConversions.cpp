// Read conversions of language values and the bridges to base-library values. Reals become
// integers only through the explicit rules below (a NaN or an out-of-range real has a defined
// answer), and integers are cut through unsigned types.
#include "CVConversions.h"

#include <cmath>
#include <cstring>

#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ZqDates.h"
#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace {

// 2^63 as a double: every double below it and at least -2^63 converts to int64_t.
constexpr double kTwo63 = 9223372036854775808.0;

}  // namespace

int64_t Num2Long8(double real) {
    double rounded = std::nearbyint(real);
    if (!(rounded >= -kTwo63 && rounded < kTwo63)) return INT64_MIN;
    return int64_t(rounded);
}

int32_t Num2Longint(double real) { return Low32(Num2Long8(real)); }

int16_t Num2Integer(double real) { return Low16(Num2Long8(real)); }

int32_t TruncToLong(double real) {
    double t = std::trunc(real);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return int32_t(t);
}

int64_t TruncToLong8(double real) {
    double t = std::trunc(real);
    if (!(t >= -kTwo63 && t < kTwo63)) return INT64_MIN;
    return int64_t(t);
}

int32_t cv2long(const champvar* value) {
    switch (value->kind) {
        case typkind_real: return Num2Longint(value->u.real);
        case typkind_longint: return value->u.longint;
        case typkind_long8: return Low32(value->u.long8);
        default: return 0;
    }
}

bool CVToLong(const champvar* value, int32_t* out, bool acceptBool, bool* overflow) {
    int32_t result = 0;
    bool over = false;
    bool ok = true;
    switch (value->kind) {
        case typkind_real: {
            double real = value->u.real;
            result = Num2Longint(real);
            double rounded = std::nearbyint(real);
            over = !(rounded == double(result));
            break;
        }
        case typkind_bool:
            ok = acceptBool;
            if (ok) result = value->u.boolean != 0 ? 1 : 0;
            break;
        case typkind_int: result = value->u.integer; break;
        case typkind_longint:
        case typkind_hour: result = value->u.longint; break;
        case typkind_long8: {
            int64_t v = value->u.long8;
            result = Low32(v);
            over = int64_t(result) != v;
            break;
        }
        default: ok = false; break;
    }
    if (!ok) {
        result = 0;
        over = false;
    }
    if (out != nullptr) *out = result;
    if (overflow != nullptr) *overflow = over;
    return ok;
}

bool CVToWord(const champvar* value, int16_t* out, bool acceptBool) {
    int16_t result = 0;
    bool ok = true;
    switch (value->kind) {
        case typkind_real: result = Num2Integer(value->u.real); break;
        case typkind_bool:
            ok = acceptBool;
            if (ok) result = value->u.boolean != 0 ? 1 : 0;
            break;
        case typkind_int: result = value->u.integer; break;
        case typkind_longint: result = Low16(value->u.longint); break;
        case typkind_long8: result = Low16(value->u.long8); break;
        default: ok = false; break;
    }
    if (out != nullptr) *out = ok ? result : 0;
    return ok;
}

bool CVToReal(const champvar* value, double* out, bool acceptBool) {
    double result = 0;
    bool ok = true;
    switch (value->kind) {
        case typkind_real: result = value->u.real; break;
        case typkind_date: result = ConvertDateToDays(value->u.date); break;
        case typkind_bool:
            ok = acceptBool;
            if (ok) result = value->u.boolean != 0 ? 1.0 : 0.0;
            break;
        case typkind_int: result = value->u.integer; break;
        case typkind_longint:
        case typkind_hour: result = value->u.longint; break;
        case typkind_long8: result = double(value->u.long8); break;
        default: ok = false; break;
    }
    if (out != nullptr) *out = ok ? result : 0;
    return ok;
}

bool CVToLong8(const champvar* value, int64_t* out, bool acceptBool) {
    int64_t result = 0;
    bool ok = true;
    switch (value->kind) {
        case typkind_real: result = TruncToLong8(value->u.real); break;
        case typkind_bool:
            ok = acceptBool;
            if (ok) result = value->u.boolean != 0 ? 1 : 0;
            break;
        case typkind_int: result = value->u.integer; break;
        case typkind_longint: result = value->u.longint; break;
        case typkind_long8: result = value->u.long8; break;
        default: ok = false; break;
    }
    if (out != nullptr) *out = ok ? result : 0;
    return ok;
}

bool CVToBool(const champvar* value, bool* out, bool acceptNumbers) {
    bool result = false;
    bool ok = true;
    switch (value->kind) {
        case typkind_bool: result = value->u.boolean != 0; break;
        case typkind_real:
            ok = acceptNumbers;
            result = ok && Num2Longint(value->u.real) != 0;
            break;
        case typkind_int:
            ok = acceptNumbers;
            result = ok && value->u.integer != 0;
            break;
        case typkind_longint:
            ok = acceptNumbers;
            result = ok && value->u.longint != 0;
            break;
        case typkind_long8:
            ok = acceptNumbers;
            result = ok && value->u.long8 != 0;
            break;
        default: ok = false; break;
    }
    if (out != nullptr) *out = ok && result;
    return ok;
}

bool CVToString(const champvar* value, nuxo::VString& out) {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (value->kind == typkind_text) {
        out.FromString(ToInlineString(value->u.unitext));
        return true;
    }
    if (!LegacyBytes(value, bytes, length)) {
        out.Clear();
        return false;
    }
    if (bytes == nullptr || length == 0) {
        out.Clear();
        return true;
    }
    MacStringToVString(bytes, length, out);
    return true;
}

bool CVToMacPString(const champvar* value, uint8_t* buffer, int32_t capacity, bool allowTruncate) {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (value->kind == typkind_text) {
        bool truncated = false;
        VStringToMacPString(ToInlineString(value->u.unitext), buffer, capacity, &truncated);
        return !truncated || allowTruncate;
    }
    if (!LegacyBytes(value, bytes, length)) {
        if (capacity > 0) buffer[0] = 0;
        return false;
    }
    if (capacity < 1) return false;
    if (length < capacity) {
        if (length > 0) std::memmove(buffer + 1, bytes, size_t(length));
        buffer[0] = uint8_t(length);
        return true;
    }
    if (!allowTruncate) return false;
    int32_t kept = capacity - 1 > 255 ? 255 : capacity - 1;
    std::memmove(buffer + 1, bytes, size_t(kept));
    buffer[0] = uint8_t(kept);
    _truncate(buffer, kept);
    return true;
}

bool CVToMacTextHandle(const champvar* value, Handle* out) {
    *out = nullptr;
    if (value->kind == typkind_text) {
        VInlineStringRecord text = value->u.unitext;
        if (text.buffer == nullptr) {
            *out = nouvhandle(0);
            return *out != nullptr;
        }
        return VStringToZqTextHandle(ToInlineString(text), out) == 0 && *out != nullptr;
    }
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!LegacyBytes(value, bytes, length)) return false;
    Handle h = nouvhandle(length);
    if (h == nullptr) return false;
    if (length > 0) std::memcpy(*h, bytes, size_t(length));
    *out = h;
    return true;
}

void VStringToCV(const nuxo::VString& text, champvar* value) {
    int32_t length = 0;
    int32_t capacity = 0;
    UniChar* buffer = text.RetainBuffer(&length, &capacity);
    value->kind = typkind_text;
    value->u.unitext = VInlineStringRecord{buffer == nullptr ? 0 : length, buffer, uint32_t(capacity), NextInlineStringTag()};
}

bool CVToPointer(const champvar* value, VZqPointer*& ioPointer) {
    VZqPointer* old = ioPointer;
    VZqPointer* result = nullptr;
    bool ok = true;
    if (value->kind == typkind_legacyPointer) {
        Handle h = value->u.legacyPointer;
        if (h != nullptr && GetHandleSize(h) >= int32_t(sizeof(pointeurrec))) {
            pointeurrec record;
            std::memcpy(&record, *h, sizeof record);
            result = VZqPointer::CreateFromLegacy(record);
        }
    } else if (value->kind == typkind_pointer) {
        result = value->u.pointer;
        if (result != nullptr) result->Retain();
    } else {
        ok = false;
    }
    ioPointer = result;
    if (old != nullptr) old->Release();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Base-library values

namespace nuxo {

const VValueInfo_default<VJSONObjectValue, VK_JSON_OBJECT> sJSONObjectValueInfo;

const VValueInfo* VJSONObjectValue::GetValueInfo() const { return &sJSONObjectValueInfo; }

bool VJSONObjectValue::FromValueSameKind(const VValue* other) {
    const auto* same = dynamic_cast<const VJSONObjectValue*>(other);
    if (same == nullptr) return false;
    fValue = same->fValue;
    return true;
}

CompareResult VJSONObjectValue::CompareTo(const VValueSingle&, bool) const { return CR_UNRELEVANT; }

VError VJSONObjectValue::FromJSONValue(const VJSONValue& json) {
    if (json.IsObject()) fValue = json;
    else fValue.SetNull();
    SetNull(false);
    return VE_OK;
}

VError VJSONObjectValue::GetJSONValue(VJSONValue& outJson, uint32_t) const {
    outJson = fValue;
    return VE_OK;
}

}  // namespace nuxo

namespace {

nuxo::VTime DateAtMidnight(const datum& date) {
    nuxo::VTime time;
    time.FromUTCTime(date.year, date.month, date.day, 0, 0, 0, 0);
    return time;
}

nuxo::ValueKind KindOf(const nuxo::VValueSingle& value) {
    const nuxo::VValueInfo* info = value.GetValueInfo();
    return info == nullptr ? nuxo::VK_UNDEFINED : info->GetKind();
}

template <class T, class F>
nuxo::VValueSingle* Scalar(F set) {
    auto* v = new T();
    set(*v);
    return v;
}

}  // namespace

int32_t CVToVValue(const champvar* value, nuxo::VValueSingle** out) {
    *out = nullptr;
    int32_t code = eDS_OK;
    nuxo::VValueSingle* result = nullptr;
    switch (value->kind) {
        case typkind_alpha:
        case typkind_string:
        case typkind_legacyText:
        case typkind_text: {
            auto* text = new nuxo::VString();
            CVToString(value, *text);
            result = text;
            break;
        }
        case typkind_real: result = Scalar<nuxo::VReal>([&](auto& v) { v.FromReal(value->u.real); }); break;
        case typkind_date: result = new nuxo::VTime(DateAtMidnight(value->u.date)); break;
        case typkind_bool: result = Scalar<nuxo::VBoolean>([&](auto& v) { v.FromBoolean(value->u.boolean != 0); }); break;
        case typkind_int: result = Scalar<nuxo::VWord>([&](auto& v) { v.FromWord(value->u.integer); }); break;
        case typkind_longint: result = Scalar<nuxo::VLong>([&](auto& v) { v.FromLong(value->u.longint); }); break;
        case typkind_long8: result = Scalar<nuxo::VLong8>([&](auto& v) { v.FromLong8(value->u.long8); }); break;
        case typkind_hour: {
            auto* duration = new nuxo::VDuration();
            duration->FromNbSeconds(value->u.hour);
            result = duration;
            break;
        }
        case typkind_picture: {
            auto* picture = new nuxo::VPicture();
            picture->FromVPicture_Retain(value->u.picture, false, false);
            result = picture;
            break;
        }
        case typkind_blob: {
            auto* blob = new nuxo::VBlobWithPtr();
            Handle h = value->u.blob.handle;
            int32_t size = GetHandleSize(h);
            if (size > 0 && blob->PutData(*h, nuxo::VSize(size), 0) != nuxo::VE_OK) {
                blob->SetSize(0);
                code = eDS_BadValue;
            }
            result = blob;
            break;
        }
        case typkind_object: {
            auto* object = new nuxo::VJSONObjectValue();
            nuxo::VJSONValue json(value->u.object);
            if (object->FromJSONValue(json) != nuxo::VE_OK) {
                delete object;
                return eDS_BadValue;
            }
            result = object;
            break;
        }
        case typkind_null: result = new nuxo::VEmpty(); break;
        default: return eDS_BadKind;
    }
    *out = result;
    return code;
}

int32_t CVToVValue(const champvar* value, nuxo::VValueSingle& target) {
    nuxo::ValueKind kind = KindOf(target);
    switch (value->kind) {
        case typkind_alpha:
        case typkind_string:
        case typkind_legacyText:
        case typkind_text: {
            if (kind != nuxo::VK_STRING) return eDS_BadKind;
            auto& text = static_cast<nuxo::VString&>(target);
            CVToString(value, text);
            return eDS_OK;
        }
        case typkind_real:
            if (kind != nuxo::VK_REAL && kind != 7) return eDS_BadKind;
            target.FromReal(value->u.real);
            return eDS_OK;
        case typkind_date:
            if (kind != nuxo::VK_TIME) return eDS_BadKind;
            target.FromTime(DateAtMidnight(value->u.date));
            return eDS_OK;
        case typkind_bool:
            if (kind != nuxo::VK_BOOLEAN) return eDS_BadKind;
            target.FromBoolean(value->u.boolean != 0);
            return eDS_OK;
        case typkind_int:
            if (kind != nuxo::VK_WORD) return eDS_BadKind;
            target.FromWord(value->u.integer);
            return eDS_OK;
        case typkind_longint:
            if (kind != nuxo::VK_LONG && kind != nuxo::VK_LONG8 && kind != nuxo::VK_BYTE && kind != 16) return eDS_BadKind;
            target.FromLong(value->u.longint);
            return eDS_OK;
        case typkind_long8:
            if (kind != nuxo::VK_LONG8) return eDS_BadKind;
            target.FromLong8(value->u.long8);
            return eDS_OK;
        case typkind_hour: {
            if (kind != nuxo::VK_DURATION) return eDS_BadKind;
            static_cast<nuxo::VDuration&>(target).FromNbSeconds(value->u.hour);
            return eDS_OK;
        }
        case typkind_picture: {
            if (kind != nuxo::VK_IMAGE) return eDS_BadKind;
            if (auto* picture = dynamic_cast<nuxo::VPicture*>(&target)) {
                picture->FromVPicture_Retain(value->u.picture, false, false);
            } else if (value->u.picture != nullptr) {
                target.FromValueSameKind(value->u.picture);
            } else {
                target.Clear();
            }
            return eDS_OK;
        }
        case typkind_blob: {
            if (kind != nuxo::VK_BLOB) return eDS_BadKind;
            auto& blob = static_cast<nuxo::VBlob&>(target);
            Handle h = value->u.blob.handle;
            int32_t size = GetHandleSize(h);
            if (size == 0) {
                blob.SetSize(0);
                return eDS_OK;
            }
            if (blob.PutData(*h, nuxo::VSize(size), 0) != nuxo::VE_OK || blob.SetSize(nuxo::VSize(size)) != nuxo::VE_OK) {
                blob.SetSize(0);
                return eDS_BadValue;
            }
            return eDS_OK;
        }
        case typkind_object: {
            if (kind != nuxo::VK_JSON_OBJECT) return eDS_BadKind;
            nuxo::VJSONValue json(value->u.object);
            return target.FromJSONValue(json) == nuxo::VE_OK ? eDS_OK : eDS_BadValue;
        }
        default: return eDS_BadKind;
    }
}

int32_t VValueToCV(const nuxo::VValueSingle& source, champvar* value) {
    bool isNull = source.IsNull();
    switch (KindOf(source)) {
        case nuxo::VK_BOOLEAN:
            value->kind = typkind_bool;
            value->u.boolean = isNull ? 0 : (source.GetBoolean() != 0);
            return eDS_OK;
        case nuxo::VK_BYTE:
        case nuxo::VK_LONG:
        case 16:
            value->kind = typkind_longint;
            value->u.longint = isNull ? 0 : source.GetLong();
            return eDS_OK;
        case nuxo::VK_WORD:
            value->kind = typkind_longint;
            value->u.longint = isNull ? 0 : source.GetWord();
            return eDS_OK;
        case nuxo::VK_LONG8:
            value->kind = typkind_long8;
            value->u.long8 = isNull ? 0 : source.GetLong8();
            return eDS_OK;
        case nuxo::VK_REAL:
        case 7:
            value->kind = typkind_real;
            value->u.real = isNull ? 0 : source.GetReal();
            return eDS_OK;
        case nuxo::VK_TIME: {
            value->kind = typkind_date;
            value->u.date = datum{0, 0, 0};
            if (isNull) return eDS_OK;
            int16_t y, m, d, h, mi, s, ms;
            static_cast<const nuxo::VTime&>(source).GetUTCTime(y, m, d, h, mi, s, ms);
            value->u.date = datum{d, m, y};
            return eDS_OK;
        }
        case nuxo::VK_DURATION: {
            value->kind = typkind_hour;
            int64_t seconds = isNull ? 0 : static_cast<const nuxo::VDuration&>(source).ConvertToSeconds();
            value->u.hour = (seconds >= INT32_MIN && seconds <= INT32_MAX) ? int32_t(seconds) : 0;
            return eDS_OK;
        }
        case nuxo::VK_STRING: {
            const auto& text = static_cast<const nuxo::VString&>(source);
            if (isNull) {
                value->kind = typkind_text;
                MakeEmptyInlineString(value->u.unitext);
            } else {
                VStringToCV(text, value);
            }
            return eDS_OK;
        }
        case nuxo::VK_BLOB: {
            value->kind = typkind_blob;
            value->u.blob = blobrecord{0, nullptr};
            const auto& blob = static_cast<const nuxo::VBlob&>(source);
            nuxo::VSize size = isNull ? 0 : blob.GetSize();
            if (size == 0) return eDS_OK;
            if (size > nuxo::VSize(INT32_MAX)) return eDS_Memory;
            Handle h = nouvhandle(int32_t(size));
            if (h == nullptr) return eDS_Memory;
            if (blob.GetData(*h, size, 0) != nuxo::VE_OK) {
                effhandle(h);
                return eDS_BadValue;
            }
            value->u.blob = blobrecord{int32_t(size), h};
            return eDS_OK;
        }
        case nuxo::VK_IMAGE: {
            value->kind = typkind_picture;
            auto* picture = new nuxo::VPicture();
            if (const auto* held = dynamic_cast<const nuxo::VPicture*>(&source)) picture->FromVPicture_Retain(held, false, false);
            else picture->FromValueSameKind(&source);
            value->u.picture = picture;
            return eDS_OK;
        }
        case nuxo::VK_UUID: {
            nuxo::VString text;
            if (!isNull) source.GetString(text);
            VStringToCV(text, value);
            return eDS_OK;
        }
        case nuxo::VK_JSON_OBJECT: {
            value->kind = typkind_object;
            value->u.object = nullptr;
            nuxo::VJSONValue json;
            if (source.GetJSONValue(json) != nuxo::VE_OK) return eDS_BadValue;
            value->u.object = json.RetainObject();
            return eDS_OK;
        }
        default: break;
    }
    value->kind = typkind_undefined;
    return eDS_BadKind;
}
