// Scoped converters that hand a string to C interfaces as bytes of a character set.
// The bytes live in the converter (a 512-byte inline buffer, or a block of its own for longer
// texts) until it is destroyed or converts again; a failed conversion leaves an empty text.
#pragma once

#include "nuxo/Kernel.h"
#include "nuxo/VString.h"

namespace nuxo {

class VFromUnicodeConverter;

class StStringConverterBase {
public:
    StStringConverterBase(CharSet charSet, ECarriageReturnMode mode);
    ~StStringConverterBase();
    StStringConverterBase(const StStringConverterBase&) = delete;
    StStringConverterBase& operator=(const StStringConverterBase&) = delete;

    bool IsOK() const { return fOK; }
    // Bytes of converted text, terminator excluded.
    VSize GetSize() const { return fSize; }
    const void* GetData() const { return fData; }

protected:
    static constexpr VSize kInlineBytes = 512;

    // Converts the units, followed by zeroBytes zero bytes.
    void _ConvertString(const UniChar* text, VIndex length, VSize zeroBytes);
    // Converts the text with its line endings in the converter's mode.
    void _ConvertText(const VString& text, VSize zeroBytes);

    void* fData;
    VSize fSize;
    ECarriageReturnMode fMode;
    bool fOK;
    VSize fCapacity;
    void* fAllocated;
    VFromUnicodeConverter* fConverter;
    alignas(8) char fInline[kInlineBytes];
};

// The typed form: the result is a zero-ended text of T owned by the converter.
template <typename T>
class StStringConverter : public StStringConverterBase {
public:
    explicit StStringConverter(CharSet charSet, ECarriageReturnMode mode = eCRM_NONE)
        : StStringConverterBase(charSet, mode) {}
    StStringConverter(const VString& text, CharSet charSet, ECarriageReturnMode mode = eCRM_NONE)
        : StStringConverterBase(charSet, mode) {
        ConvertString(text);
    }

    const T* ConvertString(const VString& text) {
        _ConvertText(text, sizeof(T));
        return GetCPointer();
    }
    const T* GetCPointer() const { return static_cast<const T*>(fData); }
    // Converted length in T units.
    VSize GetLength() const { return fSize / sizeof(T); }
};

}  // namespace nuxo
