// Plug-in commands in tokens. The token string of an `externzq` token names its command in one of
// two forms: binary (length 5, marker 2, int16 plug-in number, int16 command index from 1), for
// plug-ins numbered 10000 to 14999, whose commands keep their tokens when renamed; or the
// command's name in UTF-8 (at most 31 bytes) for all others.
#pragma once

#include <cstdint>

#include "vzqtokens.h"

namespace nuxo {
class VString;
}

constexpr uint8_t kBinaryTokenStringLength = 5;
constexpr uint8_t kBinaryTokenStringMarker = 2;

inline bool IsBinaryTokenString(const uint8_t* tokenString) {
    return tokenString[0] == kBinaryTokenStringLength && tokenString[1] == kBinaryTokenStringMarker;
}

class ILanguagePlugins;

// Writes the token string of a process-wide plug-in command number (out holds 32 bytes), of the
// open database's plug-ins or of the list given.
void calcexterntoken(uint8_t* out, int32_t command);
void calcexterntoken(uint8_t* out, int32_t command, const ILanguagePlugins* plugins);
// The name of the command a token string designates; for a binary form whose plug-in or command
// is not loaded, U+2018, the plug-in number, ";", the index and U+2018 (the parser reads it back).
void calcexternname(nuxo::VString& outText, const uint8_t* tokenString);
// The process-wide command number of a token string, 0 when none is loaded.
int32_t FindPluginCommandByTokenString(const uint8_t* tokenString);
// Writes the binary form (out holds 6 bytes) from "number;index" (or "knumber;index", or a number
// alone, index 0); true when a "k" stood before the number.
bool calctoeknextname(uint8_t* out, const nuxo::VString& text);

// A new formula holding the first parameter of the first call from the position (its opening
// parenthesis left out), or null when that parameter is empty or memory is short.
calcrec** ExtractFirstFunctionCallParameterFormula(calcrec** formula, int16_t position);
