// The value objects of field types, and the stored forms the engine decodes itself: floats as
// packed decimals and sub-table links as id lists. Decoders take bytes from files that may be
// damaged or hostile: every count is checked against the bytes left before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/VValue.h"

// A new, null value of the kind that holds the field type: boolean, byte, word, long, long8,
// real (also float), time (date), duration (time), string (string, text, object as JSON text),
// UUID, blob (picture, blob, sub-table link).
nuxo::VValueSingle* DBZqNewValueForType(EDBZqFieldType inType);
// The kind's empty value, not null: what "never_null" fields hold instead of null.
void DBZqSetEmptyValue(nuxo::VValueSingle& ioValue);
bool DBZqIsValidFieldType(int32_t inType);

// Packed decimal: signed 32-bit exponent, sign byte, signed 32-bit digit count, two digits a byte,
// all little-endian; value = 0.d1d2... x 10^exponent.
void DBZqEncodeFloat(double inValue, std::vector<uint8_t>& outBytes);
// False, the value untouched, when the bytes are not a well-formed packed decimal.
bool DBZqDecodeFloat(const uint8_t* inBytes, size_t inSize, double& outValue);

// Sub-table link: a signed 32-bit count, then that many signed 32-bit ids, little-endian.
void DBZqEncodeIDList(const std::vector<int32_t>& inIDs, std::vector<uint8_t>& outBytes);
bool DBZqDecodeIDList(const uint8_t* inBytes, size_t inSize, std::vector<int32_t>& outIDs);
