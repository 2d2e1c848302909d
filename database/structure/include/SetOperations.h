// The set operations as the rest of the system calls them: each takes the calling process's
// language context and a set name as the language gives it, works out the name's scope, and works
// on the named sets of the process or of the database, or, for a client's plain process names,
// asks the server, which keeps those sets. Each answers a language error code: 0 done, 39 no set
// of that name, 35 a set of another table, -108 no engine set, selection or clone, -1 a set from
// the server that could not become the current selection, any other a server request's error.
#pragma once

#include <cstdint>

#include "VNamedSet.h"

class CDBZqSelection;
class CDBZqSet;
class CDBZqTable;
class CDBZqBaseContext;
class VNamedSelection;

// Language error codes of the set and named-selection operations.
constexpr int16_t kSetNotFound = 39;
constexpr int16_t kSetOtherTable = 35;
constexpr int16_t kSetNoMemory = -108;
constexpr int16_t kSetNotInstalled = -1;

// The operations ens_melange performs (first and second operands; a difference is first minus
// second).
enum : int16_t { kSetIntersection = 1, kSetUnion = 2, kSetDifference = 3 };

// The scope of a decorated name; outPlainName (when given) receives the name without its prefix.
// A null flag on the name makes it an empty process name.
ENamedSetRange ens_GetRangeFromDecoratedName(VDBLanguageContext* inContext, const nuxo::VString& inName,
                                             nuxo::VString* outPlainName = nullptr);
// The decorated name of a plain name in a scope; another scope leaves outName as it is.
void ens_GetDecoratedName(int32_t inScope, const nuxo::VString& inPlainName, nuxo::VString& outName);
// The set of that name (a reference for the caller), or null; a set kept on the server arrives
// as a private copy stored nowhere.
VNamedSet* ens_GetNamedSet(VDBLanguageContext* inContext, const nuxo::VString& inName);

int16_t ens_cardinal(VDBLanguageContext* inContext, const nuxo::VString& inName, int32_t* outCount = nullptr);
// Whether the table's current record is in the set.
int16_t ens_isdedans_currentrecord(VDBLanguageContext* inContext, const nuxo::VString& inName,
                                   bool* outInSet = nullptr);
// Stores a set: the engine set given (shared, not copied) or a new empty one; the records of an
// engine selection; the records of a named selection.
int16_t ens_createset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable, CDBZqSet* inSet,
                      int32_t inCurrentRecord, int32_t inPositionHint);
int16_t ens_createset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable,
                      CDBZqSelection* inSelection, int32_t inCurrentRecord, int32_t inPositionHint);
int16_t ens_createset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable,
                      VNamedSelection* inSelection, int32_t inCurrentRecord, int32_t inPositionHint);
int16_t ens_createemptyset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable);
int16_t ens_addtoset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable, int32_t inRecord,
                     bool inAdd);
// Adds the records at the 0-based positions first to last of the named selection.
int16_t ens_addrangetoset(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable,
                          VNamedSelection* inSelection, int32_t inFirst, int32_t inLast);
int16_t ens_removeall(VDBLanguageContext* inContext, const nuxo::VString& inName, int16_t inTable);
int16_t ens_deleteset(VDBLanguageContext* inContext, const nuxo::VString& inName);
// The set becomes its table's current selection; with inGoTo the table goes to the set's current
// record (or the first). The outs receive the table and the 0-based position.
int16_t ens_useset(VDBLanguageContext* inContext, const nuxo::VString& inName, bool inGoTo,
                   int16_t* outTable = nullptr, int32_t* outPosition = nullptr);
// result = first (operation) second, for the operations above.
int16_t ens_melange(VDBLanguageContext* inContext, int16_t inOperation, const nuxo::VString& inFirst,
                    const nuxo::VString& inSecond, const nuxo::VString& inResult);
int16_t ens_copyset(VDBLanguageContext* inContext, const nuxo::VString& inSource, const nuxo::VString& inTarget);

// ---- shared with the named selections

// Whether a name of that scope is kept on the server (a plain process name on a client).
bool IsServerProcessScope(VDBLanguageContext* inContext, int32_t inScope);
// The engine table of that number in the process's base, retained, or null.
CDBZqTable* RetainProcessDBZqTable(VDBLanguageContext* inContext, int16_t inTable);
// The process's engine base context, or null.
CDBZqBaseContext* GetProcessDBZqBaseContext(VDBLanguageContext* inContext);
// Writes a name in the string's own stream form.
void PutRequestName(nuxo::VStream& ioStream, const nuxo::VString& inName);
