// Comments with and without a disabled instruction.
#include "CommandComments.h"

#include "TokenStrings.h"
#include "nuxo/VString.h"

bool IsCommentWithoutInstruction(const champoper* token) {
    if (token == nullptr || token->type != comment) return false;
    nuxo::VString text;
    // A comment's text is the token string after its four-byte head.
    TokenStringToVString(reinterpret_cast<const uint8_t*>(token) + 4, text);
    return text.GetLength() < 2 || text.GetUniChar(1) != u'%';
}
