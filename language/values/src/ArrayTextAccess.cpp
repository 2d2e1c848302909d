// Direct accessors of array elements: texts as Unicode, Pascal strings, text handles and display
// text; numbers, dates, booleans and pictures; variable definitions. The text readers clear their
// output before any check, so a failed call leaves an empty result.
#include <atomic>
#include <cstring>

#include "ArrayElementFormatter.h"
#include "CVConversions.h"
#include "LegacyServices.h"
#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"

namespace {

std::atomic<IArrayElementFormatter*> sFormatter{nullptr};

bool InRange(const champvar* array, int32_t index) { return index >= 0 && index <= GetArraySize(array); }

bool IsKind(const champvar* array, uint8_t kind) { return array->kind == kind && array->u.array.block != nullptr; }

}  // namespace

void SetArrayElementFormatter(IArrayElementFormatter* formatter) { sFormatter.store(formatter); }

IArrayElementFormatter* GetArrayElementFormatter() { return sFormatter.load(); }

int32_t GetStringFromArray(const champvar* array, int32_t index, nuxo::VString& outString) {
    outString.Clear();
    if (!InRange(array, index)) return eDS_BadIndex;
    const uint8_t* p = GetArrayElementPtr(array, index);
    switch (array->kind) {
        case typkind_arrayText:
            if (p == nullptr) return eDS_BadKind;
            outString.FromString(ToInlineString(*reinterpret_cast<const VInlineStringRecord*>(p)));
            return eDS_OK;
        case typkind_arrayString:
            if (p == nullptr) return eDS_BadKind;
            return MacStringToVString(p + 1, p[0], outString) || p[0] == 0 ? eDS_OK : eDS_Memory;
        case typkind_arrayLegacyText: {
            if (p == nullptr) return eDS_BadKind;
            const auto* r = reinterpret_cast<const ccrecord*>(p);
            Handle h = r->handle;
            int32_t length = r->GetLength();
            if (h == nullptr || length == 0) return eDS_OK;
            return MacStringToVString(*h, length, outString) ? eDS_OK : eDS_Memory;
        }
        default: return eDS_BadKind;
    }
}

bool SetStringInArray(champvar* array, int32_t index, const nuxo::VString& text) {
    if (!InRange(array, index)) return false;
    uint8_t* p = GetArrayElementPtr(array, index);
    if (p == nullptr) return false;
    switch (array->kind) {
        case typkind_arrayText: {
            auto* e = reinterpret_cast<VInlineStringRecord*>(p);
            if (e->buffer != nullptr && e->buffer == text.GetCPointer()) return true;
            int32_t length = 0, capacity = 0;
            UniChar* buffer = text.RetainBuffer(&length, &capacity);
            ReleaseInlineStringBuffer(*e);
            e->buffer = buffer;
            e->length = buffer == nullptr ? 0 : length;
            e->capacity = uint32_t(capacity);
            return true;
        }
        case typkind_arrayString: {
            uint8_t pascal[256];
            VStringToMacPString(text, pascal, 256);
            int32_t slot = GetArrayElementSize(array);
            uint8_t length = pascal[0] >= slot ? uint8_t(slot - 1) : pascal[0];
            p[0] = length;
            std::memcpy(p + 1, pascal + 1, length);
            return true;
        }
        case typkind_arrayLegacyText: {
            Handle h = nullptr;
            if (VStringToZqTextHandle(text, &h) != 0) return false;
            auto* r = reinterpret_cast<ccrecord*>(p);
            Handle old = r->handle;
            if (old != nullptr) effhandle(old);
            return ccrecord_FromHandle(h, r);
        }
        default: return false;
    }
}

int32_t GetStrFromArray(const champvar* array, int32_t index, uint8_t* destination, int32_t size) {
    if (size > 0) destination[0] = 0;
    if (!InRange(array, index)) return eDS_BadIndex;
    const uint8_t* p = GetArrayElementPtr(array, index);
    if (p == nullptr || size < 1) return array->kind == typkind_arrayText || array->kind == typkind_arrayString ||
                                                  array->kind == typkind_arrayLegacyText
                                              ? eDS_OK
                                              : eDS_BadKind;
    int32_t room = size - 1 > 255 ? 255 : size - 1;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    switch (array->kind) {
        case typkind_arrayText: {
            bool truncated = false;
            VStringToMacPString(ToInlineString(*reinterpret_cast<const VInlineStringRecord*>(p)), destination, size,
                                &truncated);
            return eDS_OK;
        }
        case typkind_arrayString:
            bytes = p + 1;
            length = p[0];
            break;
        case typkind_arrayLegacyText: {
            const auto* r = reinterpret_cast<const ccrecord*>(p);
            Handle h = r->handle;
            if (h == nullptr) return eDS_OK;
            bytes = reinterpret_cast<const uint8_t*>(*h);
            length = r->GetLength();
            break;
        }
        default: return eDS_BadKind;
    }
    int32_t copied = length < room ? length : room;
    std::memcpy(destination + 1, bytes, size_t(copied));
    destination[0] = uint8_t(copied);
    if (copied == room) _truncate(destination, copied);
    return eDS_OK;
}

int32_t GetTextFromArray(const champvar* array, int32_t index, Handle destination) {
    if (destination != nullptr) sethsize(destination, 0);
    if (!InRange(array, index)) return eDS_BadIndex;
    const uint8_t* p = GetArrayElementPtr(array, index);
    const void* bytes = nullptr;
    int32_t length = 0;
    Handle temporary = nullptr;
    switch (array->kind) {
        case typkind_arrayLegacyText: {
            const auto* r = reinterpret_cast<const ccrecord*>(p);
            Handle h = r->handle;
            length = h == nullptr ? 0 : r->GetLength();
            bytes = h == nullptr ? nullptr : *h;
            break;
        }
        case typkind_arrayString:
            length = p[0];
            bytes = p + 1;
            break;
        case typkind_arrayText: {
            const auto* e = reinterpret_cast<const VInlineStringRecord*>(p);
            if (VStringToZqTextHandle(ToInlineString(*e), &temporary) != 0) return eDS_Memory;
            length = GetHandleSize(temporary);
            bytes = temporary == nullptr ? nullptr : *temporary;
            break;
        }
        default: return eDS_BadKind;
    }
    if (destination == nullptr) {
        effhandle(temporary);
        return eDS_Memory;
    }
    if (sethsize(destination, length) != 0) {
        effhandle(temporary);
        return eDS_Memory;
    }
    if (length > 0) std::memcpy(*destination, bytes, size_t(length));
    effhandle(temporary);
    return eDS_OK;
}

namespace {

// Puts the decimal number in place of the pattern's first run of digit placeholders, or after it.
nuxo::VString InsertNumber(const nuxo::VString& pattern, int64_t number, VDBLanguageContext* context) {
    nuxo::VString result;
    if (IArrayElementFormatter* formatter = GetArrayElementFormatter()) {
        formatter->FormatNumber(context, double(number), pattern, result);
        return result;
    }
    nuxo::VString digits;
    digits.FromLong8(number);
    const UniChar* p = pattern.GetCPointer();
    int32_t n = pattern.GetLength();
    int32_t start = 0;
    while (start < n && p[start] != '#' && p[start] != '0') ++start;
    int32_t end = start;
    while (end < n && (p[end] == '#' || p[end] == '0' || p[end] == ' ' || p[end] == ',')) ++end;
    while (end > start && (p[end - 1] == ' ' || p[end - 1] == ',')) --end;
    if (start == n) {
        result = digits;
        result.AppendString(pattern);
        return result;
    }
    result.FromUniString(p, start);
    result.AppendString(digits);
    result.AppendUniChars(p + end, n - end);
    return result;
}

}  // namespace

void GetStringFromArrayWithFormat(const champvar* array, int32_t index, nuxo::VString& outString, int16_t formatNumber,
                                  const nuxo::VString* format, VDBLanguageContext* context) {
    outString.Clear();
    if (!InRange(array, index) || !IsArrayKind(array->kind) || array->u.array.block == nullptr) return;
    if (array->kind == typkind_arrayText) {
        GetStringFromArray(array, index, outString);
        return;
    }
    nuxo::VString form;
    if (format != nullptr) form = *format;
    bool hasFormat = !form.IsNull() && !form.IsEmpty();
    IArrayElementFormatter* formatter = GetArrayElementFormatter();
    const uint8_t* p = GetArrayElementPtr(array, index);
    auto number = [&](double value, uint8_t kind, bool integral) {
        if (hasFormat && formatter != nullptr) {
            formatter->ResolveFormat(context, form, kind);
            formatter->FormatNumber(context, value, form, outString);
        } else if (integral) {
            outString.FromLong8(int64_t(value));
        } else if (formatter != nullptr) {
            formatter->FormatReal(context, value, outString);
        }
    };
    bool dateOrTime = false;
    switch (array->kind) {
        case typkind_arrayReal: number(LoadAt<double>(p), typkind_real, false); return;
        case typkind_arrayInteger: number(LoadAt<int16_t>(p), typkind_int, true); return;
        case typkind_arrayLongint: number(LoadAt<int32_t>(p), typkind_longint, true); return;
        case typkind_arrayLong8:
            if (hasFormat && formatter != nullptr) number(double(LoadAt<int64_t>(p)), typkind_long8, true);
            else outString.FromLong8(LoadAt<int64_t>(p));
            return;
        case typkind_arrayDate: {
            datum date;
            std::memcpy(&date, p, 6);
            if (formatter != nullptr) formatter->FormatDate(date, formatNumber, outString);
            dateOrTime = true;
            break;
        }
        case typkind_arrayTime:
            if (formatter != nullptr) formatter->FormatDuration(int64_t(LoadAt<int32_t>(p)) * 1000, formatNumber, outString);
            dateOrTime = true;
            break;
        case typkind_arrayLegacyText:
        case typkind_arrayString: GetStringFromArray(array, index, outString); return;
        case typkind_arrayPicture:
        case typkind_arrayBlob: {
            int64_t size = -1;
            if (array->kind == typkind_arrayPicture) {
                auto* picture = LoadAt<nuxo::VPicture*>(p);
                if (picture != nullptr) size = picture->GetDataSize(nullptr);
            } else {
                const auto* blob = reinterpret_cast<const blobrecord*>(p);
                if (blob->handle != nullptr) size = blob->size;
            }
            if (size < 0) {
                outString = nuxo::VString(u"<NULL>");
                return;
            }
            bool kilobytes = size >= 10240;
            nuxo::VString pattern;
            VZqStringLocalization::LocalizeStrSharpCode(852, kilobytes ? 13 : 12, pattern);
            outString = InsertNumber(pattern, kilobytes ? size / 1024 : size, context);
            return;
        }
        case typkind_arrayBoolean: {
            bool on = GetBit(reinterpret_cast<const uint8_t*>(*array->u.array.block), index);
            int32_t semicolon = 0;
            for (int32_t i = 0; i < form.GetLength(); ++i)
                if (form.GetCPointer()[i] == ';') {
                    semicolon = i + 1;
                    break;
                }
            if (hasFormat && semicolon >= 1) {
                if (on) outString.FromUniString(form.GetCPointer(), semicolon - 1);
                else outString.FromUniString(form.GetCPointer() + semicolon, form.GetLength() - semicolon);
            } else {
                VZqStringLocalization::LocalizeStrSharpCode(50, on ? 7 : 8, outString);
            }
            return;
        }
        default: return;
    }
    if (dateOrTime && hasFormat && formatter != nullptr) {
        if (form.GetCPointer()[0] == '|') formatter->ResolveFormat(context, form, typkind_undefined);
        formatter->FormatText(outString, form);
    }
}

bool GetBoolFromArray(const champvar* array, int32_t index) {
    if (!IsKind(array, typkind_arrayBoolean) || !InRange(array, index)) return false;
    return GetBit(reinterpret_cast<const uint8_t*>(*array->u.array.block), index);
}

void GetDateFromArray(const champvar* array, int32_t index, datum* outDate) {
    *outDate = datum{0, 0, 0};
    if (!IsKind(array, typkind_arrayDate) || !InRange(array, index)) return;
    std::memcpy(outDate, GetArrayElementPtr(array, index), 6);
}

int32_t GetLongFromArray(const champvar* array, int32_t index) {
    if (!InRange(array, index) || array->u.array.block == nullptr) return 0;
    const uint8_t* p = GetArrayElementPtr(array, index);
    switch (array->kind) {
        case typkind_arrayReal: return TruncToLong(LoadAt<double>(p));
        case typkind_arrayInteger: return LoadAt<int16_t>(p);
        case typkind_arrayLongint: return LoadAt<int32_t>(p);
        default: return 0;
    }
}

double GetRealFromArray(const champvar* array, int32_t index) {
    if (!InRange(array, index) || array->u.array.block == nullptr) return 0;
    const uint8_t* p = GetArrayElementPtr(array, index);
    switch (array->kind) {
        case typkind_arrayReal: return LoadAt<double>(p);
        case typkind_arrayInteger: return LoadAt<int16_t>(p);
        case typkind_arrayLongint: return LoadAt<int32_t>(p);
        default: return 0;
    }
}

bool SetPictInArray(champvar* array, int32_t index, const nuxo::VPicture* picture) {
    // The index is checked here rather than trusted: a bad one would write outside the block.
    if (!IsKind(array, typkind_arrayPicture) || !InRange(array, index)) return false;
    uint8_t* p = GetArrayElementPtr(array, index);
    auto* element = LoadAt<nuxo::VPicture*>(p);
    if (element != nullptr) {
        element->FromVPicture_Retain(picture, false, false);
    } else {
        element = picture == nullptr ? new nuxo::VPicture() : new nuxo::VPicture(*picture);
        StoreAt(p, element);
    }
    return true;
}

bool GetVarDef(const uint8_t* operand, vardef* outDef, uint32_t* outExtra) {
    if (operand == nullptr) return false;
    switch (operand[0]) {
        case 9: {
            // Name in a 32-byte area after the type and flag bytes, then index, category, a byte, a word.
            const uint8_t* name = operand + 2;
            uint8_t length = name[0] > 31 ? 31 : name[0];
            outDef->name[0] = length;
            std::memcpy(outDef->name + 1, name + 1, length);
            outDef->index1 = LoadAt<int32_t>(operand + 34);
            outDef->index2 = -1;
            outDef->category = operand[38];
            if (outExtra != nullptr) *outExtra = LoadAt<uint32_t>(operand + 40);
            return true;
        }
        case 42: {
            outDef->category = operand[2];
            outDef->index1 = LoadAt<int32_t>(operand + 4);
            outDef->index2 = LoadAt<int32_t>(operand + 8);
            if (outExtra != nullptr) *outExtra = LoadAt<uint32_t>(operand + 12);
            const uint8_t* name = operand + 16;
            std::memcpy(outDef->name, name, size_t(name[0]) + 1);
            return true;
        }
        default: return false;
    }
}

void copy_vardef(const vardef* source, vardef* destination) {
    destination->index1 = source->index1;
    destination->index2 = source->index2;
    destination->category = source->category;
    destination->spare = source->spare;
    std::memcpy(destination->name, source->name, size_t(source->name[0]) + 1);
}
