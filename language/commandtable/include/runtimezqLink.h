// The command call record: what every language command receives. The caller fills it (the
// interpreter, compiled code, a plug-in) and owns the result and the argument slots for the
// duration of the call; a command reads and writes them only through the argument routines.
#pragma once

#include <cstdint>

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

class calcblock;
class ILanguageDatabase;
class VDataSource;
class VZqPointer;
class VDBLanguageContext;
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

    // The host database of the database whose code runs (a component's host, else that database
    // itself); null outside any database.
    ILanguageDatabase* GetHostDatabase() const;
    // Whether that host database is opened on a server.
    bool IsHostDatabaseRemote() const;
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

// A new data source for argument `index` (from 1), which the caller releases; null for a number
// outside the record, a reference that does not resolve, or a plain value when values are not
// allowed. A fill-in value where values are not allowed becomes a writable source (once: the slot
// is then a plain value). Raises nothing.
VDataSource* CreateDataSource(runtimezqLink* link, int32_t index, bool allowValues);
// A new data source (the caller releases it) for what a pointer designates: a variable source for
// a variable pointer, a field source over the process's table context for a field pointer, with
// the context's default options plus 4; null for a null context or pointer, a table pointer or a
// field that does not resolve.
VDataSource* CreateDataSourceFromPointer(VDBLanguageContext* context, VZqPointer* pointer);
// Turns a data source's result into a language error on the block, chosen by the kind that was
// read or written; true when the result was 0. messageIndex 0 names the default action text.
bool ReportDataSourceError(calcblock* block, int32_t result, uint8_t expectedKind, int16_t messageIndex = 0);
// Raises syntax error `code` on the record's block.
void zsyntax(int16_t code, runtimezqLink* link);
// The current kind of an argument (5 when there is none, or when a reference cannot be read), and
// the kind with which a variable, field or parameter passed by reference is declared.
uint8_t GetParamKind(runtimezqLink* link, int32_t index);
uint8_t GetDefinedParamKind(runtimezqLink* link, int32_t index);
// Copies the argument into outValue (undefined first; left so when the argument is absent).
void GetParamCV(runtimezqLink* link, int32_t index, champvar* outValue);
