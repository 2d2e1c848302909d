// Language values as JSON and back: for object properties and collection elements, data sources
// bound to JSON, parameters passed as JSON and the stringify commands. Conversions report by
// result codes (EDataSourceError) and never throw.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VJSONValue.h"

// Options of the JSON conversions.
enum : uint32_t {
    kCVJSONLocalDates = 0x01,          // dates read and written in local time rather than UTC
    kCVJSONDatesAsText = 0x02,         // dates written as JSON strings rather than JSON dates
    kCVJSONTimesInMilliseconds = 0x04  // times counted in milliseconds rather than seconds
};

// The JSON conversion options of a data source's set-value options: 0x200 gives dates as text
// (in local time with 0x20 too), 0x400 times in milliseconds; no other bit passes.
uint32_t ConvertSVOOptions(uint32_t dataSourceOptions);

// Arrays of one dimension whose elements have a JSON form (not blobs, not long8).
bool HasJSONArrayForm(uint8_t kind);

// The kind a JSON type stands for (the public kind number: 2 for a string, as commands return it).
uint8_t JSONTypeToZqKind(nuxo::JSONType type);

// The value as JSON: 0, -2 for a kind without a JSON form (2D, long8 and blob arrays, blobs),
// -3 when a text cannot be converted or a JSON array cannot be sized, -4 when no picture object
// is made. Texts, objects and collections are shared, not copied.
int32_t CVToVJSONValue(const champvar* value, nuxo::VJSONValue& outJSON, uint32_t options);

// Fills a record that holds nothing from a JSON value (the options are not used).
void VJSONValueToCV_uninitialized(const nuxo::VJSONValue& json, champvar* value, uint32_t options);

// Converts a JSON value into a record of fixed kind. The record is a working view of a
// destination: what the conversion replaces is not released here (the destination's erase does it
// when the record is handed over), what it stores belongs to the record. outChanged (when given)
// tells that the record now designates storage it did not designate before. 0, -2 when the JSON
// value does not fit the kind, or an error of the array operations.
int32_t VJSONValueToCV_update(const nuxo::VJSONValue& json, champvar* value, uint32_t options, bool* outChanged);
