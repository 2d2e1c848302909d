// Comments that hold a disabled instruction: a comment whose text begins with "%" carries one
// (an attributes line, a compiler directive); any other comment is only text.
#pragma once

#include "vzqtokens.h"

// True for a comment token whose text is shorter than 2 characters or does not begin with "%";
// false for any other token.
bool IsCommentWithoutInstruction(const champoper* token);
