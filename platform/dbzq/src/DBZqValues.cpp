// Field-type values and the engine's own stored forms of floats and sub-table links.
#include "DBZqValues.h"

#include <cstdio>
#include <cstring>

#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"

using namespace nuxo;

bool DBZqIsValidFieldType(int32_t inType) {
    switch (inType) {
        case DBZQ_BOOLEAN: case DBZQ_BYTE: case DBZQ_WORD: case DBZQ_LONG: case DBZQ_LONG8: case DBZQ_REAL:
        case DBZQ_FLOAT: case DBZQ_DATE: case DBZQ_TIME: case DBZQ_STRING: case DBZQ_PICTURE: case DBZQ_UUID:
        case DBZQ_TEXT: case DBZQ_SUBTABLE: case DBZQ_SUBTABLE_KEY: case DBZQ_BLOB: case DBZQ_OBJECT:
            return true;
        default:
            return false;
    }
}

VValueSingle* DBZqNewValueForType(EDBZqFieldType inType) {
    VValueSingle* value = nullptr;
    switch (inType) {
        case DBZQ_BOOLEAN: value = new VBoolean; break;
        case DBZQ_BYTE: value = new VByte; break;
        case DBZQ_WORD: value = new VWord; break;
        case DBZQ_LONG: value = new VLong; break;
        case DBZQ_LONG8: case DBZQ_SUBTABLE_KEY: value = new VLong8; break;
        case DBZQ_REAL: case DBZQ_FLOAT: value = new VReal; break;
        case DBZQ_DATE: value = new VTime; break;
        case DBZQ_TIME: value = new VDuration; break;
        case DBZQ_STRING: case DBZQ_TEXT: case DBZQ_OBJECT: value = new VString; break;
        case DBZQ_UUID: value = new VUUID; break;
        case DBZQ_PICTURE: case DBZQ_BLOB: case DBZQ_SUBTABLE: value = new VBlobWithPtr; break;
    }
    if (value == nullptr) value = new VLong;
    value->SetNull(true);
    value->SetDirty(false);
    return value;
}

void DBZqSetEmptyValue(VValueSingle& ioValue) {
    ioValue.Clear();
    ioValue.SetNull(false);
}

void DBZqEncodeFloat(double inValue, std::vector<uint8_t>& outBytes) {
    int32_t exponent = 0;
    int8_t sign = 0;
    std::vector<uint8_t> digits;
    if (inValue != 0.0 && inValue == inValue) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.16e", inValue < 0 ? -inValue : inValue);
        sign = inValue < 0 ? -1 : 1;
        const char* e = std::strchr(text, 'e');
        exponent = (e != nullptr ? std::atoi(e + 1) : 0) + 1;
        for (const char* p = text; p < e; ++p)
            if (*p >= '0' && *p <= '9') digits.push_back(uint8_t(*p - '0'));
        while (digits.size() > 1 && digits.back() == 0) digits.pop_back();
    }
    int32_t count = int32_t(digits.size());
    outBytes.assign(9 + size_t(count + 1) / 2, 0);
    std::memcpy(outBytes.data(), &exponent, 4);
    outBytes[4] = uint8_t(sign);
    std::memcpy(outBytes.data() + 5, &count, 4);
    for (int32_t i = 0; i < count; ++i)
        outBytes[9 + size_t(i) / 2] = uint8_t(outBytes[9 + size_t(i) / 2] + (i % 2 == 0 ? digits[i] * 10 : digits[i]));
}

bool DBZqDecodeFloat(const uint8_t* inBytes, size_t inSize, double& outValue) {
    if (inBytes == nullptr || inSize < 9) return false;
    int32_t count;
    std::memcpy(&count, inBytes + 5, 4);
    if (count < 0 || (size_t(count) + 1) / 2 > inSize - 9) return false;
    for (size_t i = 9; i < 9 + (size_t(count) + 1) / 2; ++i)
        if (inBytes[i] > 99) return false;
    outValue = MAPM_FloatToReal(inBytes);
    return true;
}

void DBZqEncodeIDList(const std::vector<int32_t>& inIDs, std::vector<uint8_t>& outBytes) {
    int32_t count = int32_t(inIDs.size());
    outBytes.resize(4 + inIDs.size() * 4);
    std::memcpy(outBytes.data(), &count, 4);
    if (!inIDs.empty()) std::memcpy(outBytes.data() + 4, inIDs.data(), inIDs.size() * 4);
}

bool DBZqDecodeIDList(const uint8_t* inBytes, size_t inSize, std::vector<int32_t>& outIDs) {
    if (inBytes == nullptr || inSize < 4) return false;
    int32_t count;
    std::memcpy(&count, inBytes, 4);
    if (count < 0 || size_t(count) != (inSize - 4) / 4 || (inSize - 4) % 4 != 0) return false;
    outIDs.resize(size_t(count));
    if (count > 0) std::memcpy(outIDs.data(), inBytes + 4, size_t(count) * 4);
    return true;
}
