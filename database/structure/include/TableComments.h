// What the design environment attaches to a table or field: comments (kept twice, as RTF and as
// plain text, in "comment" elements of the extra properties), a table's default input and output
// forms (the table's extra properties in a project, its form list in a binary database), and the
// design lock that keeps two users from changing one table's definition at once.
// The writers read the current properties first and write nothing when that read fails, so a
// failed read never replaces what is stored.
#pragma once

#include "VDBZqTableProxy.h"
#include "nuxo/VString.h"

// The "rtf" comment; false and an empty text when there is none.
bool GetTableComment(const VDBZqTableProxy* inProxy, nuxo::VString& outComment);
bool GetFieldComment(const VDBZqTableProxy* inProxy, int16_t inField, nuxo::VString& outComment);
// Stores both forms of the comment, keeping every other property.
void SetTableComment(const VDBZqTableProxy* inProxy, const nuxo::VString& inRTF, const nuxo::VString& inText,
                     CDBZqBaseContext* inContext);
void SetFieldComment(const VDBZqTableProxy* inProxy, int16_t inField, const nuxo::VString& inRTF,
                     const nuxo::VString& inText, CDBZqBaseContext* inContext);

// The default input (true) or output form's name; empty when there is none.
nuxo::VString GetTableDefaultFormName(const VDBZqTableProxy* inProxy, bool inInput);
// Sets the names given (null keeps one; an empty name removes it) under the table's design lock;
// false when the lock could not be had or the engine refused the write.
bool SetTableDefaultFormNames(const VDBZqTableProxy* inProxy, const nuxo::VString* inOutputForm,
                             const nuxo::VString* inInputForm);

// Lock styles of AcquireTable: try once and tell the user who holds the table, or wait as long as
// it takes; any other style tries once silently.
enum : int32_t {
    kTableLockTryAndTell = 1,
    kTableLockWait = 2,
};

// Locks the definition of the proxy's table in the context: the table (retained), or null when
// it could not be locked. The caller unlocks through the same context and releases the table.
// The mode byte and the window are accepted for callers that pass them: the engine has one kind
// of definition lock and the message is one alert.
CDBZqTable* AcquireTable(CDBZqBaseContext* inContext, const VDBZqTableProxy* inProxy, uint8_t inMode, int32_t inStyle,
                         void* inWindow);
