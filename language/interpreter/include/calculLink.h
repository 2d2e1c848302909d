// The evaluation link: the state of one evaluation of a tokenised formula (the formula, the
// position being read, the setting copied from its frame or block). `Execute` runs the formula as
// an expression that yields a value, or, without a result, as a statement: an assignment, a
// command, method or plug-in call, or an object-path statement. The link owns nothing.
#pragma once

#include <cstdint>

#include "ZqArrays.h"
#include "calcblock.h"
#include "calculs.h"
#include "nuxo/VObject.h"
#include "vzqtokens.h"

class VDBLanguageContext;
class VDBZqTableProxy;
struct cctLink;

class calculLink : public nuxo::VObject {
public:
    // Over a statement-loop frame: its table, event, parameters and block.
    calculLink(cctLink* frame, calcrec** formula);
    // Over a block alone (no frame): a formula outside a method.
    calculLink(calcblock* block, calcrec** formula);
    ~calculLink() override = default;

    // With a result: evaluates the formula as an expression into it. Without: runs it as a
    // statement. Nothing runs while the process has an error code (the result is then
    // undefined). Answers the error code.
    int16_t Execute(champvar* result);

    // The value of a literal constant token (Unicode texts in a Unicode database).
    void GetConstanteValue(const champoper* token, champvar* outValue);

    // The frame's context when there is a frame, else the block's.
    VDBLanguageContext* GetContext() const;
    // The process's error code (0 without a context).
    int16_t GetError() const;

    // Reads the next token: comments of blocks are passed over and a block keyword (the keyword of
    // an If, While, Case, For, Repeat, For each or Until line) gives the token after it. errPos
    // follows. A peek puts the position back.
    champoper* NextToken();
    champoper* PeekToken();

    int16_t pos = 0;
    uint8_t stoppedOnSemicolon = 0;
    uint8_t stoppedOnClose = 0;
    // Just after the token last read: where syntax errors raised through the link are placed.
    int16_t errPos = 0;
    champoper tokenBuf{};
    champoper* tokenPtr = &tokenBuf;
    VDBZqTableProxy* tableProxy = nullptr;
    calcrec** formula = nullptr;
    int16_t tableNo = 0;
    int32_t formEvent = 0;
    void* entryForm = nullptr;
    int16_t paramCount = -1;
    champvar** params = nullptr;
    calcblock* block = nullptr;
    // Object-path statements: set by the walker before the head is evaluated; the evaluator says
    // where it stopped.
    uint8_t memberHead = 0;
    uint8_t memberFollows = 0;
    uint8_t assignFollows = 0;
    champoper* pendingToken = nullptr;
    cctLink* frame = nullptr;
};

// Raises syntax error `code` at the link's error position, then lets the context turn the pending
// error into its error code; answers the code.
int16_t RaiseSyntaxError(calculLink& link, int16_t code);

// Evaluates one expression from link.pos up to the token that ends it (")", ";", end of line, "}",
// "]]", "]"; and ":=" or "->" when stopping at an assignment, which are then left unread) into the
// result. stoppedOnSemicolon and stoppedOnClose tell the ending token; endedWithOperand (when
// given) whether the last token was an operand. Answers the error code.
int16_t calcul_subexpress(champvar* result, calculLink& link, bool stopAtAssignment,
                          bool* endedWithOperand = nullptr);

// Walks the formula as a statement.
void explore(calculLink& link);

// The run-time token (272 bytes) of a variable: the resolved form (type 42) with the scope at
// byte 2, the element indexes at 4 and 8, the frame number at 12 and the name from byte 16.
#pragma pack(push, 1)
struct champoper_runtime {
    uint8_t type;
    uint8_t flag;
    uint8_t payload[270];
};
#pragma pack(pop)
static_assert(sizeof(champoper_runtime) == 272);

// A new run-time token for the variable or parameter token at link.pos (the position is kept):
// its scope is 0 local, 1 process, 2 interprocess, 3 a method parameter. A computed parameter
// "${n}" with a constant number takes that number. The caller frees it with delete.
champoper_runtime* CreateChampoperRuntimeFromChampoper(calculLink& link);
