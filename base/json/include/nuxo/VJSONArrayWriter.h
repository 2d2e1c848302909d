// Streamed JSON text without value trees: VJSONArrayWriter appends scalars and nested arrays to
// the text of one array, VJSONSingleObjectWriter appends members to one flat object, and
// VJSONArrayReader splits the text of an array of scalars into its element texts.
// A closed writer reopens itself when something is appended.
#pragma once

#include <vector>

#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONArrayWriter : public VObject {
public:
    VJSONArrayWriter();

    void Add(const VValueSingle& inValue, uint32_t inOptions = 1);
    void AddString(const char* inString, uint32_t inOptions = 1);
    void AddString(const VString& inString, uint32_t inOptions = 1);
    void AddBool(bool inValue);
    void AddLong(int32_t inValue);
    void AddReal(double inValue);
    void AddLongs(const int32_t* inValues, int32_t inCount);
    void AddWords(const int16_t* inValues, int32_t inCount);
    void AddReals(const double* inValues, int32_t inCount);
    void AddBools(const uint8_t* inValues, int32_t inCount);
    void AddStrings(const std::vector<VString>& inStrings, uint32_t inOptions = 1);
    // Closes the other writer, appends its whole text as one element and resets it to "[]".
    void AddJSONArray(VJSONArrayWriter& ioOther);

    void Close();
    // Closes and copies the text; without inKeep the writer starts a new empty array.
    void GetArray(VString& outText, bool inKeep = false);

private:
    void _AppendElement(const VString& inText);

    VString fText;
    bool fClosed = false;
};

class VJSONSingleObjectWriter : public VObject {
public:
    VJSONSingleObjectWriter();

    // False, with nothing changed, for an empty name or a value without JSON text.
    bool AddMember(const VString& inName, const VValueSingle& inValue, uint32_t inOptions = 1);
    void GetObject(VString& outText);

private:
    VString fText;
    bool fClosed = false;
    int32_t fMemberCount = 0;
};

class VJSONArrayReader : public VObject {
public:
    VJSONArrayReader() = default;
    explicit VJSONArrayReader(const VString& inText) { FromJSONString(inText); }

    int32_t FromJSONString(const VString& inText);
    int32_t GetCountOfElements(VError* outError = nullptr) const;
    const std::vector<VString>& GetElements() const { return fElements; }

    // Each returns the error of the last parse and then leaves the output untouched; the output
    // has room for the element count.
    VError ToArrayShort(int16_t* outValues) const;
    VError ToArrayLong(int32_t* outValues) const;
    VError ToArrayReal(double* outValues) const;
    VError ToArrayBool(uint8_t* outValues) const;
    VError ToArrayString(std::vector<VString>& ioStrings, bool inAppend = false) const;

private:
    VError fError = VE_OK;
    std::vector<VString> fElements;
    int32_t fCount = 0;
};

}  // namespace nuxo
