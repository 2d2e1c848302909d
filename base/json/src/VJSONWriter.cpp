// JSON text writer. Every container appends to the one text of the top-level call: its elements,
// each preceded by the indentation, then the closing bracket.
// The cut rule (option 16384) counts every element text at every level, nested texts included.
#include "nuxo/VJSONWriter.h"

#include <algorithm>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStringJSONForm.h"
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

bool VJSONWriter::_Count(int32_t inLength) {
    if (!(fOptions & kJSONWriteCut)) return true;
    if (fTotal > kCutLimit) return false;
    fTotal += uint32_t(inLength);
    return true;
}

namespace {

// Appends units and tells whether they all went in (a text at its longest size, or memory).
bool Append(VString& ioText, const UniChar* inUnits, int32_t inCount) {
    int32_t before = ioText.GetLength();
    ioText.AppendUniChars(inUnits, inCount);
    return ioText.GetLength() == before + inCount;
}
bool Append(VString& ioText, const VString& inText) { return Append(ioText, inText.GetCPointer(), inText.GetLength()); }
bool Append(VString& ioText, UniChar inUnit) { return Append(ioText, &inUnit, 1); }

}  // namespace

// The public forms replace the output only once the whole text is made, so that a failure leaves
// the output as it was; the text is appended to one growing buffer all the way down.
VError VJSONWriter::StringifyValue(const VJSONValue& inValue, VString& outText) {
    switch (inValue.GetType()) {
        case kJSONObject: return StringifyObject(inValue.GetObject(), outText);
        case kJSONArray: return StringifyArray(inValue.GetArray(), outText);
        case kJSONNull:
        case kJSONUndefined:
        case kJSONFalse:
        case kJSONTrue:
        case kJSONString:
        case kJSONNumber:
        case kJSONDate: {
            VString text;
            VError error = _AppendValue(inValue, text);
            if (error == VE_OK) outText = std::move(text);
            return error;
        }
        default: return VE_OK;
    }
}

VError VJSONWriter::StringifyArray(const VJSONArray* inArray, VString& outText) {
    VString text;
    VError error = _AppendArray(inArray, text);
    if (error == VE_OK) outText = std::move(text);
    return error;
}

VError VJSONWriter::StringifyObject(const VJSONObject* inObject, VString& outText) {
    VString text;
    VError error = _AppendObject(inObject, text);
    if (error == VE_OK) outText = std::move(text);
    return error;
}

VError VJSONWriter::_AppendValue(const VJSONValue& inValue, VString& ioText) {
    switch (inValue.GetType()) {
        case kJSONNull:
        case kJSONUndefined: return Append(ioText, VJSONValue::sNullString) ? VE_OK : VE_STRING_TOO_LONG;
        case kJSONFalse: return Append(ioText, VJSONValue::sFalseString) ? VE_OK : VE_STRING_TOO_LONG;
        case kJSONTrue: return Append(ioText, VJSONValue::sTrueString) ? VE_OK : VE_STRING_TOO_LONG;
        case kJSONString: {
            VString text;
            inValue.GetString(text);
            return AppendJSONStringForm(text, ioText, fOptions);
        }
        case kJSONNumber: {
            int32_t before = ioText.GetLength();
            json_internal::AppendNumberText(inValue.GetNumber(), ioText);
            return ioText.GetLength() > before ? VE_OK : VE_STRING_TOO_LONG;
        }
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
            VString text;
            VError error = time.GetJSONString(text, fOptions);
            if (error == VE_OK && !Append(ioText, text)) error = VE_STRING_TOO_LONG;
            return error;
        }
        case kJSONObject: return _AppendObject(inValue.GetObject(), ioText);
        case kJSONArray: return _AppendArray(inValue.GetArray(), ioText);
        default: return VE_OK;
    }
}

VError VJSONWriter::_BeginElement(VString& ioText, size_t inIndex, int32_t& outStart) {
    if (inIndex > 0 && !Append(ioText, UniChar(','))) return VE_STRING_TOO_LONG;
    // The element's text, indentation included, is what counts for the cut rule.
    outStart = ioText.GetLength();
    if ((fOptions & kJSONWriteIndented) && !Append(ioText, fIndent)) return VE_STRING_TOO_LONG;
    return VE_OK;
}

VError VJSONWriter::_AppendHeld(const VJSONValue& inValue, VString& ioText) {
    if (!inValue.IsObject() && !inValue.IsArray()) return _AppendValue(inValue, ioText);
    // A container is held while it is written: a delegate below may change the one that holds it.
    VJSONValue held(inValue);
    return _AppendValue(held, ioText);
}

VError VJSONWriter::_CloseContainer(VString& ioText, UniChar inClosing, bool inCut) {
    if (fOptions & kJSONWriteIndented) {
        if (!Append(ioText, fIndent)) return VE_STRING_TOO_LONG;
    }
    if (!inCut) return Append(ioText, inClosing) ? VE_OK : VE_STRING_TOO_LONG;
    if (!fTruncated) {
        fTruncated = true;
        if (!Append(ioText, u"...", 3)) return VE_STRING_TOO_LONG;
    }
    return VE_OK;
}

VError VJSONWriter::_AppendArray(const VJSONArray* inArray, VString& ioText) {
    if (inArray == nullptr) return Append(ioText, VJSONValue::sUndefinedString) ? VE_OK : VE_STRING_TOO_LONG;
    // A shared array is read as a copy taken under its locks; a plain one belongs to this task.
    std::vector<VJSONValue> copy;
    const std::vector<VJSONValue>* values = &inArray->_GetValues();
    if (inArray->IsShared()) {
        inArray->GetValues(copy);
        values = &copy;
    }
    if (values->empty()) return Append(ioText, u"[]", 2) ? VE_OK : VE_STRING_TOO_LONG;
    if (std::find(fStack.begin(), fStack.end(), inArray) != fStack.end()) return json_internal::Throw(VE_JSON_CYCLE);
    if (fStack.size() >= json_internal::kMaxNesting) return json_internal::Throw(VE_JSON_TOO_DEEP);
    fStack.push_back(inArray);
    IncrementLevel();
    VError error = Append(ioText, UniChar('[')) ? VE_OK : VE_STRING_TOO_LONG;
    bool cut = false;
    for (size_t i = 0; error == VE_OK && i < values->size(); ++i) {
        int32_t start = 0;
        error = _BeginElement(ioText, i, start);
        if (error == VE_OK) error = _AppendHeld((*values)[i], ioText);
        if (error == VE_OK && !_Count(ioText.GetLength() - start)) cut = true;
        if (cut) break;
    }
    DecrementLevel();
    fStack.pop_back();
    if (error != VE_OK) return error;
    return _CloseContainer(ioText, UniChar(']'), cut);
}

VError VJSONWriter::_AppendObject(const VJSONObject* inObject, VString& ioText) {
    if (inObject == nullptr) return Append(ioText, VJSONValue::sUndefinedString) ? VE_OK : VE_STRING_TOO_LONG;
    if (std::find(fStack.begin(), fStack.end(), inObject) != fStack.end()) {
        if (fOptions & kJSONWriteCircular) return Append(ioText, u"\"[circular]\"", 12) ? VE_OK : VE_STRING_TOO_LONG;
        return json_internal::Throw(VE_JSON_CYCLE);
    }
    // The containers being written are as deep as the text parser reads, no deeper.
    if (fStack.size() >= json_internal::kMaxNesting) return json_internal::Throw(VE_JSON_TOO_DEEP);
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
        VString text;
        EJSONStatus status = delegate->IJSON_Stringify(inObject, *this, text, error);
        if (status != kJSONNotHandled) {
            if (error == VE_OK && !Append(ioText, text)) error = VE_STRING_TOO_LONG;
            return error;
        }
    }

    // The delegate's names first, then the own properties in insertion order. A plain object
    // without a delegate is read in place: it belongs to this task.
    using Entry = VJSONPropertyMap::value_type;
    std::vector<std::pair<VString, VJSONValue>> copy;
    // One ordering table per nesting level, kept from one object to the next; deeper levels may
    // grow the list of tables, so this one is found again by its level after each element.
    const size_t level = size_t(fLevel);
    if (fOrderScratch.size() <= level) fOrderScratch.resize(level + 1);
    std::vector<const void*>& ordered = fOrderScratch[level];
    ordered.clear();
    size_t count;
    if (inObject->GetDelegate() != nullptr || inObject->_GetStorageLocker() != nullptr) {
        json_internal::GetAllProperties(inObject, copy);
        count = copy.size();
    } else {
        const VJSONPropertyMap& properties = inObject->_GetProperties();
        ordered.resize(properties.size(), nullptr);
        for (const auto& entry : properties)
            if (entry.second.second < ordered.size()) ordered[entry.second.second] = &entry;
        // Order indexes are always 0 to count - 1; a gap would be a broken object, skipped.
        ordered.erase(std::remove(ordered.begin(), ordered.end(), nullptr), ordered.end());
        count = ordered.size();
    }
    if (count == 0) return Append(ioText, u"{}", 2) ? VE_OK : VE_STRING_TOO_LONG;

    IncrementLevel();
    VError error = Append(ioText, UniChar('{')) ? VE_OK : VE_STRING_TOO_LONG;
    bool cut = false;
    const UniChar* colon = (fOptions & kJSONWriteIndented) ? u": " : u":";
    const int32_t colonLength = (fOptions & kJSONWriteIndented) ? 2 : 1;
    for (size_t i = 0; error == VE_OK && i < count; ++i) {
        int32_t start = 0;
        error = _BeginElement(ioText, i, start);
        if (error != VE_OK) break;
        const Entry* entry = copy.empty() ? static_cast<const Entry*>(fOrderScratch[level][i]) : nullptr;
        const VString& name = entry ? entry->first : copy[i].first;
        const VJSONValue& value = entry ? entry->second.first : copy[i].second;
        error = AppendJSONStringForm(name, ioText, fOptions);
        if (error == VE_OK && !Append(ioText, colon, colonLength)) error = VE_STRING_TOO_LONG;
        if (error == VE_OK) error = _AppendHeld(value, ioText);
        if (error == VE_OK && !_Count(ioText.GetLength() - start)) cut = true;
        if (cut) break;
    }
    DecrementLevel();
    if (error != VE_OK) return error;
    return _CloseContainer(ioText, UniChar('}'), cut);
}

}  // namespace nuxo
