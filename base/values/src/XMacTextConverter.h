// Converters for the character sets that have no built-in converter, over ICU's ucnv.
// Each call is a whole conversion that starts and ends in the converter's initial state, so one
// object can serve every thread (a lock guards the ICU converter); an unmappable character is
// written as "?", and ICU failures are reported with the signature 'CARB' and ICU's error code.
#pragma once

#include <mutex>

#include "nuxo/VTextConverter.h"

struct UConverter;

namespace nuxo {

class XMacToUnicodeConverter : public VToUnicodeConverter {
public:
    explicit XMacToUnicodeConverter(CharSet inCharSet);
    ~XMacToUnicodeConverter() override;

    bool IsValid() const override { return fConverter != nullptr; }
    bool Convert(const void* inSource, VSize inSourceBytes, VSize& outBytesConsumed, UniChar* outDest,
                 VIndex inDestUnits, VIndex& outUnitsProduced) override;

    // A new converter with a count of 1, or null when ICU has none for the set.
    static VToUnicodeConverter* New(CharSet inCharSet);

    // The ICU name of the converter for a set, or null for a set that has none.
    static const char* CharSetToConverterName(CharSet inCharSet);

private:
    std::mutex fMutex;
    UConverter* fConverter = nullptr;
};

class XMacFromUnicodeConverter : public VFromUnicodeConverter {
public:
    explicit XMacFromUnicodeConverter(CharSet inCharSet);
    ~XMacFromUnicodeConverter() override;

    bool IsValid() const override { return fConverter != nullptr; }
    bool Convert(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, void* outDest, VSize inDestBytes,
                 VSize& outBytesProduced) override;
    VIndex GetCharSize() const override { return fCharSize; }

    static VFromUnicodeConverter* New(CharSet inCharSet);

private:
    bool _CountBytes(const UniChar* inSource, VIndex inUnits, VIndex& outUnitsConsumed, VSize& outBytesProduced);

    std::mutex fMutex;
    UConverter* fConverter = nullptr;
    VIndex fCharSize = 1;
};

}  // namespace nuxo
