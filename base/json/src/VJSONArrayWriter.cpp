// Streamed JSON array and object text. An open array writer's text ends with "," after each
// element; closing replaces that comma by "]". The reader skips nested arrays and keeps every
// other value token, so the members of an object inside the array become elements.
#include "nuxo/VJSONArrayWriter.h"

#include <cmath>

#include "JSONInternal.h"

#include "nuxo/VJSONImporter.h"
#include "nuxo/VValue.h"

namespace nuxo {

// ---------------------------------------------------------------------------------------------
// VJSONArrayWriter

VJSONArrayWriter::VJSONArrayWriter() { fText.FromUniChar('['); }

void VJSONArrayWriter::_AppendElement(const VString& inText) {
    if (fClosed) {
        fText.Truncate(fText.GetLength() - 1);
        fClosed = false;
    }
    fText.AppendString(inText);
    fText.AppendUniChar(',');
}

void VJSONArrayWriter::Add(const VValueSingle& inValue, uint32_t inOptions) {
    VString text;
    if (inValue.GetJSONString(text, inOptions) == VE_OK) _AppendElement(text);
}

void VJSONArrayWriter::AddString(const char* inString, uint32_t inOptions) {
    if (inString) AddString(VString(inString), inOptions);
}

void VJSONArrayWriter::AddString(const VString& inString, uint32_t inOptions) {
    VString text;
    if (inString.GetJSONString(text, inOptions) == VE_OK) _AppendElement(text);
}

void VJSONArrayWriter::AddBool(bool inValue) { _AppendElement(inValue ? VJSONValue::sTrueString : VJSONValue::sFalseString); }

void VJSONArrayWriter::AddLong(int32_t inValue) {
    VString text;
    _AppendElement(text.AppendLong(inValue));
}

void VJSONArrayWriter::AddReal(double inValue) {
    VString text;
    if (std::isnan(inValue))
        text.AppendCString("NaN");
    else
        text.AppendReal(inValue);
    _AppendElement(text);
}

void VJSONArrayWriter::AddLongs(const int32_t* inValues, int32_t inCount) {
    if (inValues == nullptr) return;
    for (int32_t i = 0; i < inCount; ++i) AddLong(inValues[i]);
}

void VJSONArrayWriter::AddWords(const int16_t* inValues, int32_t inCount) {
    if (inValues == nullptr) return;
    for (int32_t i = 0; i < inCount; ++i) AddLong(inValues[i]);
}

void VJSONArrayWriter::AddReals(const double* inValues, int32_t inCount) {
    if (inValues == nullptr) return;
    for (int32_t i = 0; i < inCount; ++i) AddReal(inValues[i]);
}

void VJSONArrayWriter::AddBools(const uint8_t* inValues, int32_t inCount) {
    if (inValues == nullptr) return;
    for (int32_t i = 0; i < inCount; ++i) AddBool(inValues[i] != 0);
}

void VJSONArrayWriter::AddStrings(const std::vector<VString>& inStrings, uint32_t inOptions) {
    for (const VString& s : inStrings) AddString(s, inOptions);
}

void VJSONArrayWriter::AddJSONArray(VJSONArrayWriter& ioOther) {
    if (&ioOther == this) return;
    ioOther.Close();
    _AppendElement(ioOther.fText);
    ioOther.fText.FromString(VString("[]"));
    ioOther.fClosed = true;
}

void VJSONArrayWriter::Close() {
    if (fClosed) return;
    if (fText.GetLength() <= 1) {
        fText.FromString(VString("[]"));
    } else {
        fText.Truncate(fText.GetLength() - 1);
        fText.AppendUniChar(']');
    }
    fClosed = true;
}

void VJSONArrayWriter::GetArray(VString& outText, bool inKeep) {
    Close();
    outText.FromString(fText);
    if (!inKeep) fText.FromString(VString("[]"));
}

// ---------------------------------------------------------------------------------------------
// VJSONSingleObjectWriter

VJSONSingleObjectWriter::VJSONSingleObjectWriter() { fText.FromUniChar('{'); }

bool VJSONSingleObjectWriter::AddMember(const VString& inName, const VValueSingle& inValue, uint32_t inOptions) {
    if (inName.IsEmpty()) return false;
    VString valueText, nameText;
    if (inValue.GetJSONString(valueText, inOptions) != VE_OK) return false;
    // The name is escaped, so that a quote or a control character in it cannot break the text.
    if (inName.GetJSONString(nameText, 1) != VE_OK) return false;
    if (fClosed) {
        fText.Truncate(fText.GetLength() - 1);
        fClosed = false;
    }
    if (fMemberCount > 0) fText.AppendUniChar(',');
    fText.AppendString(nameText);
    fText.AppendUniChar(':');
    fText.AppendString(valueText);
    ++fMemberCount;
    return true;
}

void VJSONSingleObjectWriter::GetObject(VString& outText) {
    if (!fClosed) {
        fText.AppendUniChar('}');
        fClosed = true;
    }
    outText.FromString(fText);
}

// ---------------------------------------------------------------------------------------------
// VJSONArrayReader

int32_t VJSONArrayReader::FromJSONString(const VString& inText) {
    fError = VE_OK;
    fElements.clear();
    fCount = 0;
    bool ok = false;
    if (!inText.IsEmpty()) {
        VJSONImporter importer(inText, 0);
        VString token;
        bool quoted = false;
        VError error = VE_OK;
        VJSONImporter::JsonToken kind;
        do {
            kind = importer.GetNextJSONToken(token, &quoted, &error);
        } while (kind != VJSONImporter::jsonNone && kind != VJSONImporter::jsonBeginArray);
        if (kind == VJSONImporter::jsonBeginArray) {
            for (;;) {
                kind = importer.GetNextJSONToken(token, &quoted, &error);
                if (kind == VJSONImporter::jsonNone) break;
                if (kind == VJSONImporter::jsonEndArray) {
                    ok = true;
                    break;
                }
                if (kind == VJSONImporter::jsonString) {
                    fElements.push_back(token);
                } else if (kind == VJSONImporter::jsonBeginArray) {
                    int32_t depth = 1;
                    while (depth > 0) {
                        kind = importer.GetNextJSONToken(&error);
                        if (kind == VJSONImporter::jsonNone) break;
                        if (kind == VJSONImporter::jsonBeginArray) ++depth;
                        if (kind == VJSONImporter::jsonEndArray) --depth;
                    }
                    if (depth > 0) break;
                }
            }
        }
    }
    if (!ok) {
        fError = VE_MALFORMED_JSON;
        fElements.clear();
    }
    fCount = int32_t(fElements.size());
    return fCount;
}

int32_t VJSONArrayReader::GetCountOfElements(VError* outError) const {
    if (outError) *outError = fError;
    return fCount;
}

VError VJSONArrayReader::ToArrayShort(int16_t* outValues) const {
    if (outValues == nullptr || fError != VE_OK) return fError;
    for (int32_t i = 0; i < fCount; ++i) outValues[i] = fElements[size_t(i)].GetWord();
    return VE_OK;
}

VError VJSONArrayReader::ToArrayLong(int32_t* outValues) const {
    if (outValues == nullptr || fError != VE_OK) return fError;
    for (int32_t i = 0; i < fCount; ++i) outValues[i] = fElements[size_t(i)].GetLong();
    return VE_OK;
}

VError VJSONArrayReader::ToArrayReal(double* outValues) const {
    if (outValues == nullptr || fError != VE_OK) return fError;
    for (int32_t i = 0; i < fCount; ++i) outValues[i] = fElements[size_t(i)].GetReal();
    return VE_OK;
}

VError VJSONArrayReader::ToArrayBool(uint8_t* outValues) const {
    if (outValues == nullptr || fError != VE_OK) return fError;
    for (int32_t i = 0; i < fCount; ++i) outValues[i] = fElements[size_t(i)].CompareToStringRawCase(VJSONValue::sTrueString) == 0 ? 1 : 0;
    return VE_OK;
}

VError VJSONArrayReader::ToArrayString(std::vector<VString>& ioStrings, bool inAppend) const {
    if (!inAppend) ioStrings.clear();
    if (fError != VE_OK) return fError;
    ioStrings.insert(ioStrings.end(), fElements.begin(), fElements.end());
    return VE_OK;
}

}  // namespace nuxo
