// Token strings (Pascal strings of at most 255 bytes inside tokens): UTF-8 in formulas of version
// 13, Mac Roman in older ones. Conversions between them and Unicode strings, of a whole formula's
// strings between the two encodings, of the oldest token format into the current one, and the two
// small readers of names the compiler and the class parser need.
#pragma once

#include <cstdint>
#include <map>

#include "vzqtokens.h"

namespace nuxo {
class VString;
}

// The UTF-8 form of the text as a Pascal string of at most capacity - 1 bytes, cut before a
// character that would not fit whole; true when every character was written.
bool VStringToTokenString(const nuxo::VString& text, uint8_t* out, int32_t capacity);
void TokenStringToVString(const uint8_t* tokenString, nuxo::VString& text);

// A string converter between token-string encodings: source and out are Pascal strings (out holds
// at most capacity - 1 bytes). When not every source character made it into out and lost is given,
// lost receives the count of source characters (bytes for UTF-8) from the first one that does not
// come back on a round trip, to the end of the source. False when a conversion step fails.
using TokenStringConverter = bool (*)(const uint8_t* source, uint8_t* out, int32_t capacity, int32_t* lost);
bool MacPStringToUTF8(const uint8_t* source, uint8_t* out, int32_t capacity, int32_t* lost);
bool MacPStringFromUTF8(const uint8_t* source, uint8_t* out, int32_t capacity, int32_t* lost);

// Converts the Pascal string at `string` inside the formula, which ends the token just before the
// reading position; the formula grows or shrinks in place (the handle may change) and the position
// and token length follow. What did not fit goes to overflow (a Pascal string) when given. Nothing
// changes when the string is ASCII, the converter fails or the formula cannot grow.
void ConvertTokenString(calcrec**& formula, int16_t& position, uint8_t* string, TokenStringConverter converter,
                        uint8_t* overflow);
// Converts every token string of the formula; a string constant that no longer fits becomes a
// chain of constants joined by "+".
void ConvertTokenStrings(calcrec**& formula, TokenStringConverter converter);
void ConvertAsciiFormulaToUnicode(calcrec**& formula);
void ConvertUnicodeFormulaToAscii(calcrec**& formula);

// A new formula of the current format from one of the oldest format (fixed name slots, paths of
// at most 5 fields, Mac Roman strings); the source is not changed. Null when memory is short.
calcrec** ConvertFormulaFrom55(calcrec** formula);

// Upper-cases a name for the compiler: ASCII letters directly, anything else by the current
// task's international rules.
void UpperStringForCompiler(const uint8_t* tokenString, uint8_t* out, int32_t capacity);
void UpperStringForCompiler(nuxo::VString& text);

// The name of a class-function token without its ",kN" keyword groups, each of which adds 1 to
// keywords[N] when a map is given (1 local, 2 exposed). Empty for any other token.
nuxo::VString GetTokenFunctionName(const champoper* token, std::map<int32_t, int32_t>* keywords);
