// The command call record: what every language command receives. The caller fills it (the
// interpreter, compiled code, a plug-in) and owns the result and the argument slots for the
// duration of the call; a command reads and writes them only through the argument routines.
#pragma once

#include <cstdint>

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

class calcblock;
namespace nuxo {
class VJSONArray;
}

struct runtimezqLink {
    champvar* result = nullptr;
    calcblock* block = nullptr;
    // Slots 1 to argCount are args[0] to args[argCount - 1]; each points to an item whose first
    // byte is a value kind or a token type and whose second byte tells which.
    void** args = nullptr;
    int32_t argCount = 0;
    int32_t commandNo = 0;
    uint16_t tokenPos = 0;
};

// A command function; one function may serve several numbers and tells them apart by commandNo.
using CommandFunction = void (*)(runtimezqLink*);
// A member function of collections, called with its receiver.
using ArrayMemberFunction = void (*)(nuxo::VJSONArray*, runtimezqLink*);

// Slot flags (the second byte of a slot's item).
constexpr uint8_t kSlotValue = 0;
constexpr uint8_t kSlotReference = 1;
constexpr uint8_t kSlotCompiledValue = 3;
constexpr uint8_t kSlotFillIn = 4;

// Runs the command of the record's commandNo through the language context of the record's block,
// and answers the error code that is pending afterwards (0 when none). The caller fills the whole
// record first.
int16_t runtimezq(runtimezqLink& link);
