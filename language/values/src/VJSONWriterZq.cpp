#include "VJSONWriterZq.h"

#include <string>
#include <vector>

#include "CVConversions.h"
#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ValuesJSON.h"
#include "ZqArrays.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace {

constexpr nuxo::VError kNoTextForm = nuxo::MakeNuxoError(3);

nuxo::VError Raise(nuxo::VError error) {
    nuxo::_ThrowError(error);
    return error;
}

// Picture arrays have a JSON form but no text form.
bool IsStringifiedArrayKind(uint8_t kind) { return HasJSONArrayForm(kind) && kind != typkind_arrayPicture; }

void AppendDecimal(int64_t number, nuxo::VString& outText) {
    outText.AppendCString(std::to_string(number).c_str());
}

}  // namespace

VJSONWriterZq::VJSONWriterZq(VDBLanguageContext* context, uint32_t options) : VJSONWriter(options), fContext(context) {}

VJSONWriterZq::~VJSONWriterZq() = default;

bool VJSONWriterZq::_LocalDates() const { return fContext != nullptr && fContext->GetDateMode() == 1; }

bool VJSONWriterZq::_TimesInMilliseconds() const {
    ILanguageDatabase* database = fContext != nullptr ? fContext->GetDatabase() : nullptr;
    return database != nullptr && database->GetTimeAsMillisecondsInJSON();
}

nuxo::VError VJSONWriterZq::StringifyCV(const champvar* value, nuxo::VString& outText) {
    outText.Clear();
    if (IsStringifiedArrayKind(value->kind)) return _StringifyArray(value, outText);
    return _StringifyScalar(value, outText);
}

nuxo::VError VJSONWriterZq::_StringifyScalar(const champvar* value, nuxo::VString& outText) {
    outText.Clear();
    switch (value->kind) {
        case typkind_alpha:
        case typkind_legacyText:
        case typkind_string:
        case typkind_text: {
            nuxo::VString text;
            if (!CVToString(value, text)) return Raise(nuxo::VE_MEMORY_FULL);
            return text.GetJSONString(outText, GetOptions() | nuxo::kJSONWriteQuoted);
        }
        case typkind_real: {
            double real = value->u.real;
            return nuxo::VReal(&real, false).GetJSONString(outText);
        }
        case typkind_int: AppendDecimal(value->u.integer, outText); return nuxo::VE_OK;
        case typkind_longint: AppendDecimal(value->u.longint, outText); return nuxo::VE_OK;
        case typkind_long8: AppendDecimal(value->u.long8, outText); return nuxo::VE_OK;
        case typkind_bool: outText.AppendCString(value->u.boolean != 0 ? "true" : "false"); return nuxo::VE_OK;
        case typkind_date: {
            const datum& date = value->u.date;
            nuxo::VTime time;
            if (_LocalDates())
                time.FromLocalTime(date.year, date.month, date.day, 0, 0, 0, 0);
            else
                time.FromUTCTime(date.year, date.month, date.day, 0, 0, 0, 0);
            return time.GetJSONString(outText, GetOptions() | nuxo::kTimeJSONQuoted);
        }
        case typkind_hour: {
            int64_t seconds = value->u.hour;
            AppendDecimal(_TimesInMilliseconds() ? seconds * 1000 : seconds, outText);
            return nuxo::VE_OK;
        }
        case typkind_object: return StringifyObject(value->u.object, outText);
        case typkind_collection:
            if (value->u.collection == nullptr) {
                outText.FromString(nuxo::VJSONValue::sUndefinedString);
                return nuxo::VE_OK;
            }
            return StringifyArray(value->u.collection, outText);
        case typkind_pointer: {
            if (value->u.pointer == nullptr) return StringifyObject(nullptr, outText);
            auto* object = new nuxo::VJSONObject(nullptr, value->u.pointer);
            nuxo::VError error = StringifyObject(object, outText);
            object->Release();
            return error;
        }
        case typkind_legacyPointer: {
            nuxo::VJSONObject* object = VZqPointer::CreateJSONObject(LegacyPointerRecord(value->u.legacyPointer));
            nuxo::VError error = StringifyObject(object, outText);
            if (object != nullptr) object->Release();
            return error;
        }
        case typkind_null: outText.FromString(nuxo::VJSONValue::sNullString); return nuxo::VE_OK;
        default: return Raise(kNoTextForm);
    }
}

nuxo::VError VJSONWriterZq::_StringifyArray(const champvar* value, nuxo::VString& outText) {
    int32_t count = GetArraySize(value);
    if (count <= 0) {
        outText.AppendCString("[]");
        return nuxo::VE_OK;
    }
    std::vector<nuxo::VString> elements(static_cast<size_t>(count));
    IncrementLevel();
    nuxo::VError error = nuxo::VE_OK;
    for (int32_t i = 1; i <= count && error == nuxo::VE_OK; ++i) {
        nuxo::VString& text = elements[size_t(i - 1)];
        switch (value->kind) {
            case typkind_arrayLegacyText:
            case typkind_arrayString: {
                nuxo::VString string;
                if (GetStringFromArray(value, i, string) != eDS_OK) {
                    error = Raise(nuxo::VE_MEMORY_FULL);
                    break;
                }
                error = string.GetJSONString(text, GetOptions() | nuxo::kJSONWriteQuoted);
                break;
            }
            case typkind_arrayBoolean: text.AppendCString(GetBoolFromArray(value, i) ? "true" : "false"); break;
            default: {
                champvar item;
                bool owned = false;
                if (GetArrayCVElem(value, i, -1, &item, &owned, true) != eDS_OK) {
                    error = Raise(nuxo::VE_MEMORY_FULL);
                    break;
                }
                error = _StringifyScalar(&item, text);
                if (owned) DisposeCV(&item);
                break;
            }
        }
        InsertIndentString(text);
    }
    DecrementLevel();
    if (error != nuxo::VE_OK) return error;
    elements.front().Insert(nuxo::VString("["), 1);
    AppendIndentString(elements.back());
    elements.back().AppendUniChar(u']');
    // The join fails when the text cannot grow (its length then falls short).
    int64_t expected = count - 1;
    for (const nuxo::VString& element : elements) expected += element.GetLength();
    if (expected > nuxo::VString::kMaxLength) return Raise(nuxo::VE_STRING_TOO_LONG);
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) outText.AppendUniChar(u',');
        outText.AppendString(elements[size_t(i)]);
    }
    if (outText.GetLength() != expected) return Raise(nuxo::VE_STRING_TOO_LONG);
    return nuxo::VE_OK;
}

VJSONClonerZq::VJSONClonerZq(VDBLanguageContext* context, bool resolvePointers)
    : fContext(context), fResolvePointers(resolvePointers) {}

VJSONClonerZq::~VJSONClonerZq() = default;
