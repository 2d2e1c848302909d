// The registration tables the dictionary's Init declares: core commands by number with their
// flags, private commands with their own prototype strings, and member functions of collections.
// Rows name their function in text too, so tests can check the tables against the dictionary's
// source table.
#pragma once

#include <cstdint>
#include <span>

#include "runtimezqLink.h"

struct CoreCommandRow {
    int16_t number;
    uint8_t flags;
    CommandFunction function;  // null until the command's subsystem provides it
    const char* functionName;
};

struct PrivateCommandRow {
    int16_t number;
    const char* prototype;
    CommandFunction function;
    uint8_t flags;  // as passed: the declaration adds the private bit
    bool declaredWithCoreCommands;
    const char* functionName;
};

struct MemberFunctionRow {
    const char* name;
    const char* prototype;
    ArrayMemberFunction function;
    const char* functionName;
};

std::span<const CoreCommandRow> GetCoreCommandRows();

// The function of a core command that a module above the language provides (the database
// commands, the form commands...): declared with its row's flags by the dictionaries made from
// then on. Install before the dictionary's Init; a later install reaches later dictionaries only.
void InstallCoreCommandFunction(int16_t number, CommandFunction function);
std::span<const PrivateCommandRow> GetPrivateCommandRows();
std::span<const MemberFunctionRow> GetMemberFunctionRows();

// Command 311: does nothing, raises nothing, in any process.
void do_nop(runtimezqLink* link);
// Commands 214 and 215: the booleans True and False.
void do_TrueFalse(runtimezqLink* link);
// Command 1517: the null value.
void do_Null(runtimezqLink* link);
// Command 16: the length of a text in UTF-16 units; 0 for a value that is not a text.
void do_longueur(runtimezqLink* link);
