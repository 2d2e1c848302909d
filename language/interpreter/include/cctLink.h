// The statement-loop frame: the state of one interpreted method while it runs. The context that
// runs the method makes it on its stack, pushes it on the process's call chain, runs
// `cct_interpreted` on it and pops it. The frame owns nothing it points to.
#pragma once

#include <cstdint>

#include "calcblock.h"
#include "calculs.h"
#include "nuxo/VJSONValue.h"
#include "vzqtokens.h"

class VDBLanguageContext;
class VDBZqTableProxy;
class VZqTokens;
namespace nuxo {
class VJSONUser;
}

struct cctLink {
    VDBLanguageContext* context = nullptr;
    // The line being run or to run next, from 1; 0 or beyond lineCount ends the method.
    int32_t line = 0;
    // Token position in the current line, for handlers that read the line themselves.
    int16_t tokenPos = 0;
    calcrec** lineTokens = nullptr;
    // The current line's condition or expression, and scratch value of the line handlers.
    champvar value{};
    champoper* token = nullptr;
    // The method's lines (line n is lines->GetLine(n)).
    const VZqTokens* lines = nullptr;
    int32_t lineCount = 0;
    int16_t tokenVersion = kFormulaVersionUnicode;
    int16_t tableNo = 0;
    VDBZqTableProxy* tableProxy = nullptr;
    calcblock* block = nullptr;
    int32_t formEvent = 0;
    uint8_t traceOnNextLine = 0;
    int32_t endBreakMark = 0;
    // Element 0 the result, 1 to paramCount the parameters; a #DECLARE line replaces the array for
    // the rest of the run.
    champvar** params = nullptr;
    int32_t paramCount = -1;
    int32_t methodId = 0;

    cctLink() { value.kind = typkind_undefined; }
    // The frame of a method's lines run for a block: the block's table, event and parameters.
    cctLink(VDBLanguageContext* inContext, calcblock* inBlock, const VZqTokens* inLines, int32_t inMethodId = 0);
};

// One open block of the statement loop (loops and Use blocks); the control-flow lines push and
// pop them.
struct bouclerec {
    int16_t resumeLine = 0;
    uint8_t varName[256] = {};
    uint8_t varScope = 0;
    uint8_t started = 0;
    double step = 1.0;
    double limit = 0.0;
    // For each: an object wrapping the iterator over what is walked, and its While or Until
    // condition (1 While, also when there is none).
    nuxo::VJSONValue iterated;
    calcrec** condition = nullptr;
    uint8_t conditionIsWhile = 1;
    // Use: the holder of the lock on the shared object or collection.
    nuxo::VJSONUser* lock = nullptr;
};

// Evaluates the expression of the frame's line from its tokenPos up to the next ";" or ")" of its
// own level (or the end of the line) into the value (undefined when nothing could be evaluated);
// the frame's token is the one that ended it, tokenPos after it.
void getprochaineval(champvar* value, cctLink& frame);

// Runs the frame's method from line 1 and answers the error code with which it ends (0 success).
// On return the frame's `params` is the array it had on entry.
int16_t cct_interpreted(cctLink& frame);
