// The base library's fundamental types: fixed-width integers, UTF-16 units, error codes and
// four-character codes. Every header of the library includes this one first.
// Error codes are 64-bit: a four-character signature in the high half, a signed number in the low half.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nuxo {

using UniChar = char16_t;       // one UTF-16 code unit
using VIndex = int32_t;          // 1-based positions and counts in strings, arrays and bags
using VSize = size_t;
using OsType = uint32_t;         // four-character code, first character in the most significant byte
using VError = uint64_t;         // 0 is success
using CharSet = int32_t;
using CompareResult = int32_t;

constexpr CompareResult CR_SMALLER = -1;
constexpr CompareResult CR_EQUAL = 0;
constexpr CompareResult CR_BIGGER = 1;
constexpr CompareResult CR_UNRELEVANT = -1000;

constexpr VError VE_OK = 0;

constexpr OsType MakeOsType(const char (&s)[5]) {
    return (OsType(uint8_t(s[0])) << 24) | (OsType(uint8_t(s[1])) << 16) | (OsType(uint8_t(s[2])) << 8) |
           OsType(uint8_t(s[3]));
}

constexpr OsType kNuxoSignature = MakeOsType("nuxo");

constexpr VError MakeVError(OsType signature, int32_t number) {
    return (VError(signature) << 32) | VError(uint32_t(number));
}
constexpr OsType VErrorSignature(VError e) { return OsType(e >> 32); }
constexpr int32_t VErrorNumber(VError e) { return int32_t(uint32_t(e & 0xFFFFFFFFu)); }
constexpr VError MakeNuxoError(int32_t number) { return MakeVError(kNuxoSignature, number); }

// The base library's error numbers shared across modules (signature 'nuxo').
constexpr VError VE_UNKNOWN_ERROR = MakeNuxoError(1);
constexpr VError VE_UNIMPLEMENTED = MakeNuxoError(2);
constexpr VError VE_STREAM_BEFORE_START = MakeNuxoError(3);
constexpr VError VE_MEMORY_FULL = MakeNuxoError(100);
constexpr VError VE_STRING_TOO_LONG = MakeNuxoError(107);
constexpr VError VE_STREAM_EOF = MakeNuxoError(200);
constexpr VError VE_STREAM_NOT_OPENED = MakeNuxoError(201);
constexpr VError VE_STREAM_ALREADY_OPENED = MakeNuxoError(202);
constexpr VError VE_STREAM_CANNOT_READ = MakeNuxoError(203);
constexpr VError VE_STREAM_CANNOT_WRITE = MakeNuxoError(204);
constexpr VError VE_STREAM_NO_FILE = MakeNuxoError(205);
constexpr VError VE_STREAM_USER_ABORTED = MakeNuxoError(206);
constexpr VError VE_STREAM_BAD_SIGNATURE = MakeNuxoError(207);
constexpr VError VE_STREAM_NO_TEXT_CONVERTER = MakeNuxoError(208);
constexpr VError VE_STREAM_TEXT_CONVERSION_FAILURE = MakeNuxoError(210);
constexpr VError VE_STREAM_CANNOT_UNGET_DATA = MakeNuxoError(211);
constexpr VError VE_STREAM_BAD_VERSION = MakeNuxoError(212);
constexpr VError VE_CONVERSION_FAILED = MakeNuxoError(300);
constexpr VError VE_NO_COLLATOR = MakeNuxoError(305);
constexpr VError VE_MALFORMED_JSON = MakeNuxoError(550);

// Version of the programs, set by the build.
const char* GetProductVersion();

}  // namespace nuxo
