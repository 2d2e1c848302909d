// The process-wide registry of text converters: hands out converters by character set, knows the
// names and IANA MIB numbers of the character sets, and reads and writes byte-order marks.
// It is made by the first Get, which must run before several threads can call it (the process
// start-up does); the cached converters it holds are shared by every thread.
#pragma once

#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VTextConverter.h"

namespace nuxo {

class VString;

class VTextConverters : public VObject {
public:
    static VTextConverters* Get();

    // Never null: a set without a converter gives a void one. The caller releases the result.
    VToUnicodeConverter* RetainToUnicodeConverter(CharSet inCharSet);
    VFromUnicodeConverter* RetainFromUnicodeConverter(CharSet inCharSet);

    // The UTF-8 converters, used for C strings; not retained.
    VToUnicodeConverter* GetStdLibToUnicodeConverter() const { return fToUTF8; }
    VFromUnicodeConverter* GetStdLibFromUnicodeConverter() const { return fFromUTF8; }

    // Empties the string, then decodes the bytes into it.
    bool ConvertToVString(const void* inSource, VSize inSourceBytes, CharSet inCharSet, VString& outString);
    // One conversion of the whole string into the destination, as much as fits.
    bool ConvertFromVString(const VString& inString, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                            VSize& outBytesProduced, CharSet inCharSet);

    // Name and MIB look-ups take the first matching row of the name table; nothing found gives 0
    // (or an empty name). Names compare ignoring case.
    void GetNameFromCharSet(CharSet inCharSet, VString& outName) const;
    CharSet GetCharSetFromName(const VString& inName) const;
    int32_t GetMIBEnumFromCharSet(CharSet inCharSet) const;
    int32_t GetMIBEnumFromName(const VString& inName) const;
    CharSet GetCharSetFromMIBEnum(int32_t inMIBEnum) const;
    void GetNameFromMIBEnum(int32_t inMIBEnum, VString& outName) const;

    // The names a web page may declare, in table order.
    void EnumWebCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCharSets) const;
    // One name per run of rows of the same set, sorted by name.
    void EnumCharsets(std::vector<VString>& outNames, std::vector<CharSet>& outCharSets) const;

    // Finds a byte-order mark at the start of the bytes; both outputs may be null.
    static bool ParseBOM(const void* inBytes, VSize inBytesCount, VSize* outBOMSize, CharSet* outCharSet);
    // The byte-order mark of a set and its length; none gives null and 0.
    static const uint8_t* GetBOMForCharSet(CharSet inCharSet, VSize& outSize);

private:
    VTextConverters();
    ~VTextConverters() override;
    VTextConverters(const VTextConverters&) = delete;
    VTextConverters& operator=(const VTextConverters&) = delete;

    static VTextConverters* sInstance;

    VToUnicodeConverter* fToSystem;
    VFromUnicodeConverter* fFromSystem;
    VToUnicodeConverter* fToUTF16;
    VFromUnicodeConverter* fFromUTF16;
    VToUnicodeConverter* fToUTF16Swap;
    VFromUnicodeConverter* fFromUTF16Swap;
    VToUnicodeConverter* fToUTF32Raw;
    VFromUnicodeConverter* fFromUTF32Raw;
    VToUnicodeConverter* fToUTF32;
    VFromUnicodeConverter* fFromUTF32;
    VToUnicodeConverter* fToUTF8;
    VFromUnicodeConverter* fFromUTF8;
};

}  // namespace nuxo
