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

// Dialects: language-and-region codes numbered like Windows locale identifiers (primary language in
// the low 10 bits). Three codes name "the system's dialect"; 1033 is the final fallback.
using DialectCode = uint32_t;
constexpr DialectCode DC_NONE = 0;
constexpr DialectCode DC_USER = 0xFFFFFFFFu;
constexpr DialectCode DC_SYSTEM = 0xFFFFFFFEu;  // also the "not found" answer of the code look-ups
constexpr DialectCode DC_ENGLISH_US = 1033;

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
constexpr VError VE_INVALID_PARAMETER = MakeNuxoError(3);
// Components and code libraries (signature 'nuxo').
constexpr VError VE_COMPONENT_MANAGER_NOT_INITIALIZED = MakeNuxoError(1000);
constexpr VError VE_COMPONENT_UNKNOWN_LIBRARY = MakeNuxoError(1001);
constexpr VError VE_COMPONENT_ALREADY_REGISTERED = MakeNuxoError(1002);
constexpr VError VE_COMPONENT_UNKNOWN_TYPE = MakeNuxoError(1003);
constexpr VError VE_COMPONENT_BAD_LIBRARY = MakeNuxoError(1004);
constexpr VError VE_COMPONENT_CANNOT_LOAD_LIBRARY = MakeNuxoError(1008);
constexpr VError VE_LIBRARY_CANNOT_LOAD = MakeNuxoError(1010);
// A child process outlived its time limit and was killed.
constexpr VError VE_PROCESS_KILLED_BY_WATCHDOG = MakeNuxoError(8);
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

// Character sets of every conversion between strings and bytes. 1 to 8 are the Unicode forms; the
// values are stored in files and settings, so they never change.
constexpr CharSet VTC_SYSTEM = -2;                   // the system's 8-bit set (Mac Roman)
constexpr CharSet VTC_NONE = -1;
constexpr CharSet VTC_UNKNOWN = 0;
constexpr CharSet VTC_UTF_16_BIGENDIAN = 1;
constexpr CharSet VTC_UTF_16 = 2;                    // native (little-endian) order
constexpr CharSet VTC_UTF_32_BIGENDIAN = 3;
constexpr CharSet VTC_UTF_32 = 4;                    // native order
constexpr CharSet VTC_UTF_32_RAW_BIGENDIAN = 5;      // 32-bit units cut to 16 bits, no surrogates
constexpr CharSet VTC_UTF_32_RAW = 6;                // the platform's wchar_t units, cut to 16 bits
constexpr CharSet VTC_UTF_8 = 7;
constexpr CharSet VTC_UTF_7 = 8;
constexpr CharSet VTC_US_ASCII = 9;
constexpr CharSet VTC_EBCDIC_037 = 10;
constexpr CharSet VTC_IBM437 = 11;
constexpr CharSet VTC_MAC_ROMAN = 100;
constexpr CharSet VTC_WIN_ROMAN = 101;               // windows-1252
constexpr CharSet VTC_MAC_CENTRAL_EUROPE = 102;
constexpr CharSet VTC_WIN_CENTRAL_EUROPE = 103;      // windows-1250
constexpr CharSet VTC_MAC_CYRILLIC = 104;
constexpr CharSet VTC_WIN_CYRILLIC = 105;            // windows-1251
constexpr CharSet VTC_MAC_GREEK = 106;
constexpr CharSet VTC_WIN_GREEK = 107;               // windows-1253
constexpr CharSet VTC_MAC_TURKISH = 108;
constexpr CharSet VTC_WIN_TURKISH = 109;             // windows-1254
constexpr CharSet VTC_MAC_ARABIC = 110;
constexpr CharSet VTC_WIN_ARABIC = 111;              // windows-1256
constexpr CharSet VTC_MAC_HEBREW = 112;
constexpr CharSet VTC_WIN_HEBREW = 113;              // windows-1255
constexpr CharSet VTC_MAC_BALTIC = 114;              // named "x-mac-ce" in the name table
constexpr CharSet VTC_WIN_BALTIC = 115;              // windows-1257
constexpr CharSet VTC_MAC_SIMPLIFIED_CHINESE = 116;
constexpr CharSet VTC_WIN_SIMPLIFIED_CHINESE = 117;  // GBK, code page 936
constexpr CharSet VTC_MAC_TRADITIONAL_CHINESE = 118;
constexpr CharSet VTC_WIN_TRADITIONAL_CHINESE = 119; // code page 950
constexpr CharSet VTC_MAC_JAPANESE = 120;
constexpr CharSet VTC_SHIFT_JIS = 1000;
constexpr CharSet VTC_ISO_2022_JP = 1001;
constexpr CharSet VTC_BIG5 = 1002;
constexpr CharSet VTC_EUC_KR = 1003;
constexpr CharSet VTC_KOI8_R = 1004;
constexpr CharSet VTC_ISO_8859_1 = 1005;             // 1005 to 1014: ISO 8859-1 to 8859-10
constexpr CharSet VTC_ISO_8859_2 = 1006;
constexpr CharSet VTC_ISO_8859_3 = 1007;
constexpr CharSet VTC_ISO_8859_4 = 1008;
constexpr CharSet VTC_ISO_8859_5 = 1009;
constexpr CharSet VTC_ISO_8859_6 = 1010;
constexpr CharSet VTC_ISO_8859_7 = 1011;
constexpr CharSet VTC_ISO_8859_8 = 1012;
constexpr CharSet VTC_ISO_8859_9 = 1013;
constexpr CharSet VTC_ISO_8859_10 = 1014;
constexpr CharSet VTC_ISO_8859_13 = 1015;
constexpr CharSet VTC_GB2312 = 1016;                 // as code page 936
constexpr CharSet VTC_GB2312_80 = 1017;
constexpr CharSet VTC_ISO_8859_15 = 1018;
constexpr CharSet VTC_WINDOWS_31J = 1019;            // code page 932

// Line-ending conventions of text conversions.
enum ECarriageReturnMode : int32_t {
    eCRM_NONE = 1,  // keep line endings as they are
    eCRM_CRLF = 2,
    eCRM_CR = 3,
    eCRM_LF = 4
};

// The type of a JSON value; the numbers are stored in the binary JSON form.
enum JSONType : uint32_t {
    kJSONNull = 0,
    kJSONFalse = 1,
    kJSONTrue = 2,
    kJSONString = 3,
    kJSONNumber = 4,
    kJSONObject = 5,
    kJSONArray = 6,
    kJSONUndefined = 7,
    kJSONDate = 8,
    kJSONTypeEnd = 9
};

// Signatures of errors that come from the operating system; the low half is its own number.
constexpr OsType kPosixErrorSignature = MakeOsType("POSX");  // an errno value
constexpr OsType kMachErrorSignature = MakeOsType("MACH");
constexpr OsType kCarbonErrorSignature = MakeOsType("CARB");
constexpr OsType kCocoaErrorSignature = MakeOsType("COCO");
constexpr VError MakePosixError(int errnoValue) { return MakeVError(kPosixErrorSignature, errnoValue); }
// True for a code of the operating system: a native signature with a non-zero number.
constexpr bool IsNativeVError(VError e) {
    OsType sig = VErrorSignature(e);
    return VErrorNumber(e) != 0 && (sig == kPosixErrorSignature || sig == kMachErrorSignature ||
                                    sig == kCarbonErrorSignature || sig == kCocoaErrorSignature);
}

// Files, open files and folders (signature 'nuxo').
constexpr VError VE_FILE_CANNOT_READ = MakeNuxoError(215);
constexpr VError VE_FILE_CANNOT_WRITE = MakeNuxoError(216);
constexpr VError VE_FILE_CANNOT_FLUSH = MakeNuxoError(217);
constexpr VError VE_FILE_CANNOT_GET_EOF = MakeNuxoError(218);
constexpr VError VE_FILE_CANNOT_SET_EOF = MakeNuxoError(219);
constexpr VError VE_FILE_NOT_FOUND = MakeNuxoError(600);
constexpr VError VE_FILE_CANNOT_RENAME = MakeNuxoError(601);
constexpr VError VE_FILE_CANNOT_OPEN = MakeNuxoError(602);
constexpr VError VE_FILE_CANNOT_DELETE = MakeNuxoError(604);
constexpr VError VE_FILE_CANNOT_COPY = MakeNuxoError(605);
constexpr VError VE_FILE_CANNOT_MOVE = MakeNuxoError(606);
constexpr VError VE_FILE_CANNOT_CREATE = MakeNuxoError(607);
constexpr VError VE_FILE_CANNOT_GET_ATTRIBUTES = MakeNuxoError(608);
constexpr VError VE_FILE_CANNOT_SET_ATTRIBUTES = MakeNuxoError(609);
constexpr VError VE_FILE_CANNOT_CREATE_ALIAS = MakeNuxoError(610);
constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS = MakeNuxoError(611);
constexpr VError VE_FILE_CANNOT_REVEAL = MakeNuxoError(612);
constexpr VError VE_FILE_BAD_NAME = MakeNuxoError(614);
constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FILE = MakeNuxoError(617);
constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FOLDER = MakeNuxoError(618);
constexpr VError VE_FOLDER_NOT_EMPTY = MakeNuxoError(651);
constexpr VError VE_FOLDER_CANNOT_CREATE = MakeNuxoError(652);
constexpr VError VE_FOLDER_CANNOT_DELETE = MakeNuxoError(653);
constexpr VError VE_FOLDER_CANNOT_GET_ATTRIBUTES = MakeNuxoError(654);
constexpr VError VE_FOLDER_CANNOT_SET_ATTRIBUTES = MakeNuxoError(655);
constexpr VError VE_FOLDER_CANNOT_REVEAL = MakeNuxoError(656);
constexpr VError VE_FOLDER_CANNOT_RENAME = MakeNuxoError(657);
constexpr VError VE_FOLDER_CANNOT_COPY_INTO_ITSELF = MakeNuxoError(660);
constexpr VError VE_FOLDER_CANNOT_MOVE_TO_TRASH = MakeNuxoError(661);
constexpr VError VE_FILE_SYSTEM_NOT_WRITABLE = MakeNuxoError(684);
constexpr VError VE_FILE_SYSTEM_QUOTA_EXCEEDED = MakeNuxoError(685);
constexpr VError VE_FILE_SYSTEM_INVALID_NAME = MakeNuxoError(686);
constexpr VError VE_FILE_SYSTEM_INVALID_DEFINITION = MakeNuxoError(687);

// Version of the programs, set by the build.
const char* GetProductVersion();

}  // namespace nuxo
