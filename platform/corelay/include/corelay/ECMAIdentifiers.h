// Identifier classes of ECMA-262 (object member names, declared names): a start is an ID_Start
// character, "$" or "_"; a part is an ID_Continue character, "$", U+200C or U+200D. A surrogate
// pair is tested as its code point, so the unit after a high surrogate is read: texts given here
// are terminated (their last unit is followed by a 0).
#pragma once

#include "nuxo/VString.h"

namespace nuxo {

bool IsECMAIdStart(const UniChar* unit);
bool IsECMAIdContinue(const UniChar* unit);
// The whole text: a start, then parts; false for an empty text.
bool IsECMAIdentifier(const VString& text);
// Units the character at `unit` takes: 2 for a surrogate pair, else 1.
int32_t ECMACharacterLength(const UniChar* unit);

}  // namespace nuxo
