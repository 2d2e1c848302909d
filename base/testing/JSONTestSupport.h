// Helpers shared by the JSON tests: texts as std::string for readable expectations, and JSON
// values written or parsed in one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"

namespace nuxo::test {

// One char per unit: the tests' texts are ASCII.
inline std::string Ascii(const VString& inText) {
    std::string out;
    for (int32_t i = 1; i <= inText.GetLength(); ++i) out += char(inText.GetUniChar(i));
    return out;
}

// ASCII units as they are, every other unit as <XXXX>, so that a failure shows what differs.
inline std::string Std(const VString& inText) {
    std::string out;
    for (int32_t i = 1; i <= inText.GetLength(); ++i) {
        UniChar c = inText.GetUniChar(i);
        if (c < 0x80) {
            out += char(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

// The value as quoted JSON text (undefined is written as null).
inline std::string Json(const VJSONValue& inValue) {
    VString text;
    inValue.Stringify(text, kJSONWriteQuoted);
    return Ascii(text);
}

inline VJSONValue ParseJSON(const char* inText) {
    VJSONValue value;
    EXPECT_EQ(value.ParseFromString(VString(inText)), VE_OK) << inText;
    return value;
}

}  // namespace nuxo::test
