// JSON text writer. Each container collects its element texts and joins them once; indentation
// is inserted at the start of each element text, so nested texts indent themselves.
// The cut rule (option 16384) counts every element text at every level, nested texts included.
#include "nuxo/VJSONWriter.h"

#include <algorithm>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VTime.h"

namespace nuxo {

namespace {
constexpr uint32_t kCutLimit = 512;
}

VJSONWriter::VJSONWriter(uint32_t inOptions) : fOptions(inOptions) {
    fIndentUnit.FromUniChar('\t');
    if (fOptions & kJSONWriteIndented) fIndent.FromUniChar('\n');
}

void VJSONWriter::IncrementLevel() {
    ++fLevel;
    if (fOptions & kJSONWriteIndented) fIndent.AppendString(fIndentUnit);
}

void VJSONWriter::DecrementLevel() {
    if (fLevel > 0) --fLevel;
    if ((fOptions & kJSONWriteIndented) && fIndent.GetLength() > 1) fIndent.Truncate(fIndent.GetLength() - fIndentUnit.GetLength());
}

void VJSONWriter::InsertIndentString(VString& ioText) const {
    if (fOptions & kJSONWriteIndented) ioText.Insert(fIndent, 1);
}

void VJSONWriter::AppendIndentString(VString& ioText) const {
    if (fOptions & kJSONWriteIndented) ioText.AppendString(fIndent);
}

bool VJSONWriter::_Count(const VString& inText) {
    if (!(fOptions & kJSONWriteCut)) return true;
    if (fTotal > kCutLimit) return false;
    fTotal += uint32_t(inText.GetLength());
    return true;
}

VError VJSONWriter::StringifyValue(const VJSONValue& inValue, VString& outText) {
    switch (inValue.GetType()) {
        case kJSONNull:
        case kJSONUndefined: outText.FromString(VJSONValue::sNullString); return VE_OK;
        case kJSONFalse: outText.FromString(VJSONValue::sFalseString); return VE_OK;
        case kJSONTrue: outText.FromString(VJSONValue::sTrueString); return VE_OK;
        case kJSONString: {
            VString text;
            inValue.GetString(text);
            return text.GetJSONString(outText, fOptions);
        }
        case kJSONNumber:
            outText.Clear();
            json_internal::AppendNumberText(inValue.GetNumber(), outText);
            return VE_OK;
        case kJSONDate: {
            // The time stamp's own JSON text reads the quote, date-only and "!!" options.
            VTime time;
            if (fOptions & kJSONWriteLocalDates) {
                int16_t year, month, day;
                inValue.GetDate(&year, &month, &day);
                time.FromLocalTime(year, month, day, 0, 0, 0, 0);
            } else {
                inValue.GetTime(time);
            }
            return time.GetJSONString(outText, fOptions);
        }
        case kJSONObject: return StringifyObject(inValue.GetObject(), outText);
        case kJSONArray: return StringifyArray(inValue.GetArray(), outText);
        default: return VE_OK;
    }
}

VError VJSONWriter::StringifyArray(const VJSONArray* inArray, VString& outText) {
    if (inArray == nullptr) {
        outText.FromString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    std::vector<VJSONValue> values;
    inArray->GetValues(values);
    if (values.empty()) {
        outText.FromString(VString("[]"));
        return VE_OK;
    }
    if (std::find(fStack.begin(), fStack.end(), inArray) != fStack.end()) return json_internal::Throw(VE_JSON_CYCLE);
    fStack.push_back(inArray);
    IncrementLevel();
    std::vector<VString> texts;
    texts.reserve(values.size());
    VError error = VE_OK;
    bool cut = false;
    for (const VJSONValue& value : values) {
        texts.emplace_back();
        VString& text = texts.back();
        error = StringifyValue(value, text);
        if (error != VE_OK) break;
        InsertIndentString(text);
        if (!_Count(text)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fStack.pop_back();
    if (error != VE_OK) return error;
    texts.front().Insert(UniChar('['), 1);
    AppendIndentString(texts.back());
    if (!cut) texts.back().AppendUniChar(']');
    if (!json_internal::JoinTexts(texts, UniChar(','), outText)) return json_internal::Throw(VE_STRING_TOO_LONG);
    if (cut && !fTruncated) {
        outText.AppendCString("...");
        fTruncated = true;
    }
    return VE_OK;
}

VError VJSONWriter::StringifyObject(const VJSONObject* inObject, VString& outText) {
    if (inObject == nullptr) {
        outText.FromString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    if (std::find(fStack.begin(), fStack.end(), inObject) != fStack.end()) {
        if (fOptions & kJSONWriteCircular) {
            outText.FromString(VString("\"[circular]\""));
            return VE_OK;
        }
        return json_internal::Throw(VE_JSON_CYCLE);
    }
    if ((fOptions & kJSONWriteRefuseTwice) && !fWrittenObjects.insert(inObject).second)
        return json_internal::Throw(VE_JSON_WRITTEN_TWICE);
    if ((fOptions & kJSONWriteRefuseNotGeneric) && !inObject->IsGenericObject())
        return json_internal::Throw(VE_JSON_NOT_GENERIC);

    struct StStack {
        std::vector<const void*>& fStack;
        StStack(std::vector<const void*>& s, const void* o) : fStack(s) { fStack.push_back(o); }
        ~StStack() { fStack.pop_back(); }
    } stack(fStack, inObject);

    if (IJSONObject* delegate = inObject->GetDelegate()) {
        if ((fOptions & kJSONWriteRefuseBinary) && delegate->IJSON_GetBinarySignature() != 0)
            return json_internal::Throw(VE_JSON_BINARY_REFUSED);
        VError error = VE_OK;
        EJSONStatus status = delegate->IJSON_Stringify(inObject, *this, outText, error);
        if (status != kJSONNotHandled) return error;
    }

    // The delegate's names first, then the own properties in insertion order.
    std::vector<std::pair<VString, VJSONValue>> properties;
    json_internal::GetAllProperties(inObject, properties);
    if (properties.empty()) {
        outText.FromString(VString("{}"));
        return VE_OK;
    }

    IncrementLevel();
    std::vector<VString> texts;
    texts.reserve(std::max<size_t>(properties.size(), 100));
    VError error = VE_OK;
    bool cut = false;
    VString valueText;
    for (const auto& property : properties) {
        texts.emplace_back();
        VString& text = texts.back();
        error = property.first.GetJSONString(text, fOptions);
        if (error != VE_OK) break;
        InsertIndentString(text);
        text.AppendCString((fOptions & kJSONWriteIndented) ? ": " : ":");
        error = StringifyValue(property.second, valueText);
        if (error != VE_OK) break;
        text.AppendString(valueText);
        if (!_Count(text)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    if (error != VE_OK) return error;
    texts.front().Insert(UniChar('{'), 1);
    AppendIndentString(texts.back());
    if (!cut) texts.back().AppendUniChar('}');
    if (!json_internal::JoinTexts(texts, UniChar(','), outText)) return json_internal::Throw(VE_STRING_TOO_LONG);
    if (cut && !fTruncated) {
        outText.AppendCString("...");
        fTruncated = true;
    }
    return VE_OK;
}

}  // namespace nuxo
