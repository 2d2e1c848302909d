// Converters between UTF-16 units and the bytes of one character set, and the built-in ones for the
// Unicode forms. `Convert` converts as much as fits, never reads or writes past the counts it is
// given and always reports what it consumed and produced, so callers can convert in rounds; a
// character cut at the end of the input is left unconsumed. Converters are reference counted.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VString;

// Bytes to UTF-16.
class VToUnicodeConverter : public VObject, public IRefCountable {
public:
    VToUnicodeConverter() = default;
    ~VToUnicodeConverter() override = default;

    virtual bool IsValid() const { return true; }

    // Appends the decoded bytes to ioString. A character cut at the end of the input becomes one
    // U+FFFD, since the input is the whole text. On failure the string keeps its former length.
    virtual bool ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed, VString& ioString);

    virtual bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                         VIndex inDestUnits, VIndex& outUnitsProduced) = 0;

    // Size in bytes of one output unit.
    virtual VIndex GetCharSize() const { return 2; }
};

// UTF-16 to bytes.
class VFromUnicodeConverter : public VObject, public IRefCountable {
public:
    VFromUnicodeConverter() = default;
    ~VFromUnicodeConverter() override = default;

    virtual bool IsValid() const { return true; }

    // Appends the encoded units behind the ioBytesInBuffer bytes of ioBuffer (a block of the memory
    // manager, grown as needed), keeping inTrailingBytes of room behind the output for the caller.
    virtual bool ConvertRealloc(const UniChar* inSource, VIndex inUnits, void*& ioBuffer, VSize& ioBytesInBuffer,
                                VSize inTrailingBytes);

    // With a null destination only counts the bytes the whole source needs.
    virtual bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest,
                         VSize inDestBytes, VSize& outBytesProduced) = 0;

    // Estimate of the bytes one input unit needs, used to size buffers.
    virtual VIndex GetCharSize() const = 0;
};

// Native UTF-16: a copy.
class VToUnicodeConverter_Null : public VToUnicodeConverter {
public:
    bool ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed, VString& ioString) override;
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;
};

class VFromUnicodeConverter_Null : public VFromUnicodeConverter {
public:
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 2; }
};

// UTF-16 in the other byte order (big-endian).
class VToUnicodeConverter_Swap : public VToUnicodeConverter {
public:
    bool ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed, VString& ioString) override;
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;
};

class VFromUnicodeConverter_Swap : public VFromUnicodeConverter {
public:
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 2; }
};

// UTF-32; the swap flag means big-endian bytes. A surrogate value stops the conversion with false; a
// value past U+10FFFF is skipped and the result is false. With inReplaceInvalid both become U+FFFD
// instead (the wide-character texts of the C library).
class VToUnicodeConverter_UTF32 : public VToUnicodeConverter {
public:
    explicit VToUnicodeConverter_UTF32(bool inSwap, bool inReplaceInvalid = false)
        : fSwap(inSwap), fReplaceInvalid(inReplaceInvalid) {}
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;

private:
    bool fSwap;
    bool fReplaceInvalid;
};

class VFromUnicodeConverter_UTF32 : public VFromUnicodeConverter {
public:
    explicit VFromUnicodeConverter_UTF32(bool inSwap) : fSwap(inSwap) {}
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 4; }

private:
    bool fSwap;
};

// Raw 32-bit units: each gives one UTF-16 unit, its low 16 bits; no surrogate handling.
class VToUnicodeConverter_UTF32_Raw : public VToUnicodeConverter {
public:
    explicit VToUnicodeConverter_UTF32_Raw(bool inSwap) : fSwap(inSwap) {}
    bool ConvertString(const void* inSource, VSize inSourceBytes, VSize* outBytesConsumed, VString& ioString) override;
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;

private:
    bool fSwap;
};

class VFromUnicodeConverter_UTF32_Raw : public VFromUnicodeConverter {
public:
    explicit VFromUnicodeConverter_UTF32_Raw(bool inSwap) : fSwap(inSwap) {}
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 4; }

private:
    bool fSwap;
};

// UTF-8. Ill-formed input (overlong forms, encoded surrogates, stray continuation bytes, values past
// U+10FFFF) decodes to one U+FFFD per maximal ill-formed subpart, never to the character it spells.
class VToUnicodeConverter_UTF8 : public VToUnicodeConverter {
public:
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;
};

// Unpaired surrogates are written as U+FFFD; a high surrogate that ends the input is left unconsumed.
class VFromUnicodeConverter_UTF8 : public VFromUnicodeConverter {
public:
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 1; }

    // The same over 32-bit wide characters (UTF-32; a surrogate pair spread over two values is joined).
    // A negative value ends the conversion with false.
    bool ConvertFrom_wchar(const wchar_t* inSource, VIndex inChars, VIndex& outCharsConsumed, void* outDest,
                           VSize inDestBytes, VSize& outBytesProduced);
};

// For character sets without a converter: converts nothing.
class VToUnicodeConverter_Void : public VToUnicodeConverter {
public:
    bool IsValid() const override { return false; }
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;
    VIndex GetCharSize() const override { return 1; }
};

class VFromUnicodeConverter_Void : public VFromUnicodeConverter {
public:
    bool IsValid() const override { return false; }
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return 2; }
};

}  // namespace nuxo
