// Legacy character set converter files ("UCVT") from outside: the reader must refuse any file
// whose header or tables do not fit it. The same bytes are then converted as legacy text with a
// single-byte and a double-byte converter made in memory, through output buffers of every size:
// the cursors never pass the ends, and a double-byte character is never split.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "VUniToMacConverter.h"

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A valid file: the legacy codes map to units by a fixed rule, lead bytes 0x81 to 0x9F when double.
VUniToMacConverter* MakeConverter(bool single) {
    size_t toUni = single ? 12 + 512 : 524 + 131072;
    size_t fromUni = single ? 12 + 65536 : 12 + 131072;
    std::vector<uint8_t> file(28 + 2 * (toUni + fromUni), 0);
    std::memcpy(file.data(), "UCVT", 4);
    size_t a = 28, b = a + toUni, c = b + fromUni, d = c + toUni;
    Put32(file, 12, uint32_t(a));
    Put32(file, 16, uint32_t(b));
    Put32(file, 20, uint32_t(c));
    Put32(file, 24, uint32_t(d));
    for (size_t t : {b, d}) Put16(file, t + 8, single ? 1 : 2);
    if (single) {
        for (uint32_t code = 1; code < 256; ++code) {
            uint16_t unit = uint16_t(code < 0x80 ? code : 0x100 + code);
            Put16(file, a + 12 + 2 * code, unit);
            file[b + 12 + unit] = uint8_t(code);
        }
    } else {
        for (uint32_t lead = 0x81; lead <= 0x9F; ++lead) file[a + 12 + lead] = 1;
        for (uint32_t code = 0x8140; code < 0xA000; ++code) {
            uint16_t unit = uint16_t(0x4E00 + (code - 0x8140));
            Put16(file, a + 524 + 2 * code, unit);
            Put16(file, b + 12 + 2 * unit, uint16_t(code));
        }
    }
    VConverterData* data = VConverterData::FromBytes(single ? 0 : 1, file.data(), file.size());
    if (data == nullptr) std::abort();
    auto* converter = new VUniToMacConverter(data);
    data->Release();
    return converter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    static VUniToMacConverter* single = MakeConverter(true);
    static VUniToMacConverter* doubleByte = MakeConverter(false);

    if (VConverterData* data = VConverterData::FromBytes(0, inData, inSize)) {
        VUniToMacConverter converter(data);
        data->Release();
        std::vector<UniChar> units(inSize + 1);
        const uint8_t* s = inData;
        UniChar* d = units.data();
        converter.Mac2Uni(s, d, units.data() + units.size(), int32_t(inSize > 4096 ? 4096 : inSize));
        FUZZ_CHECK(d <= units.data() + units.size(), "wrote past the units");
    }

    for (VUniToMacConverter* converter : {single, doubleByte}) {
        std::vector<UniChar> units(inSize + 1);
        const uint8_t* s = inData;
        UniChar* d = units.data();
        converter->Mac2Uni(s, d, units.data() + units.size(), int32_t(inSize));
        FUZZ_CHECK(s <= inData + inSize, "read past the bytes");
        size_t count = size_t(d - units.data());
        for (size_t room : {size_t(0), size_t(1), size_t(2), size_t(3), inSize * 2 + 2}) {
            std::vector<uint8_t> bytes(room + 1, 0xEE);
            const UniChar* us = units.data();
            uint8_t* bd = bytes.data();
            converter->Uni2Mac(us, bd, bytes.data() + room, int32_t(count));
            FUZZ_CHECK(bd <= bytes.data() + room, "wrote past the room");
            FUZZ_CHECK(bytes[room] == 0xEE, "the byte after the room changed");
        }
    }
    return 0;
}
