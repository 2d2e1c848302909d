// Converters for the character sets that have no built-in converter, over ICU's ucnv.
// A decoder of a set without shift states starts every call in its initial state, so one object
// can serve every thread (a lock guards the ICU converter); a decoder of a set with shift states
// (ISO-2022-JP, UTF-7) carries its state from one call to the next, so that text decoded in pieces
// reads as the whole text does: each decoding takes a converter of its own. An unmappable character
// is written as "?", and ICU failures are reported with the signature 'CARB' and ICU's error code.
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
    // Decodes a prefix from the state of the previous call; for a state-keeping converter the
    // state reached is handed back in *ioState (replacing what it held) when ioState is given.
    int _Decode(const char* inSource, VSize inBytes, UniChar* outDest, VIndex inDestUnits, int32_t* outOffsets,
                VSize& outConsumed, VIndex& outProduced, VSize& outHeld, UConverter** ioState);

    std::mutex fMutex;
    UConverter* fConverter = nullptr;
    bool fKeepsState = false;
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
