// What the rest of the system asks about tables and fields instead of talking to the engine:
// numbering and iteration, finding by name, legacy sub-tables, decorated names, table name checks
// and renaming, the field attributes of data entry and the form editor, and the options of a
// field's many-to-one relation. Every question accepts no proxy, a deleted table, a freed number
// or a field number out of range, and then answers the default (none, 0, false, empty) without
// reporting an error. Functions without a database work on the application database.
#pragma once

#include <cstdint>

#include "VDBZqTableProxy.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class VZqDatabase;
class VZqDatabase_application;
class CDBZqRelation;

// ---- numbering and iteration (numbers are 1-based, with gaps where tables were deleted)

int16_t GetFirstTableNo();
int16_t GetLastTableNo();
int16_t GetLastTableNo(const VZqDatabase* inDatabase);
// The smallest greater number whose place holds a table; 0 when none.
int16_t GetNextTableNo(int16_t inNumber);
int16_t GetNextTableNo(const VZqDatabase* inDatabase, int16_t inNumber);
VDBZqTableProxy* GetCritHandle(int16_t inNumber);
VDBZqTableProxy* GetCritHandle(const VZqDatabase* inDatabase, int16_t inNumber);
// 0 for none and for a sub-table proxy.
int16_t GetTableNo(const VDBZqTableProxy* inProxy);
// The number of the table at the top of the master links.
int16_t GetMasterTable(const VDBZqTableProxy* inProxy);
VZqDatabase_application* GetTableDatabase(const VDBZqTableProxy* inProxy);

// Walks a database's tables in number order: starts on the first, steps with Next, ends on 0.
class VTableIterator : public nuxo::VObject {
public:
    // The application database when none is given.
    explicit VTableIterator(const VZqDatabase* inDatabase = nullptr);

    const VZqDatabase* GetDatabase() const { return fDatabase; }
    int16_t GetTableNo() const { return fNumber; }
    VDBZqTableProxy* GetTable() const;
    // The next table's number, 0 at the end.
    int16_t Next();

private:
    const VZqDatabase* fDatabase;
    int16_t fNumber;
};

// ---- legacy sub-tables

// Field 0: the proxy itself; a sub-table field: its sub-table proxy; otherwise none.
VDBZqTableProxy* GetCritHandle(const VDBZqTableProxy* inProxy, int16_t inField);
// The master of a sub-table proxy, and the master's field that holds it (0 when not found).
VDBZqTableProxy* GetMasterCritHandle(const VDBZqTableProxy* inProxy, int16_t* outField = nullptr);

// The field reference a field token carries: the field number, the table number (0: the caller's
// table), the level (0 a field of a table, 1 a field of a legacy sub-table) and the sub-table's
// field number.
struct VFieldTokenReference {
    int16_t fField = 0;
    int16_t fTable = 0;
    int16_t fLevel = 0;
    int16_t fSubTableField = 0;
};

// Resolves a field reference; true when it names a table and, at level 1, a field of its
// sub-table. The outputs may be null.
bool GetCritHandle(const VFieldTokenReference& inToken, VDBZqTableProxy* inDefaultTable, VDBZqTableProxy** outTable,
                   int16_t* outField);

// ---- names

// The first table, in number order, whose name matches (wildcards allowed, diacritics ignored).
int16_t FindTableNoByName(const nuxo::VString& inName);
// The highest field number whose name matches.
int16_t FindFieldNoByName(const VDBZqTableProxy* inProxy, const nuxo::VString& inName);
// "[Table]", or for a sub-table "[Master]LinkField"; "[]" without a table.
void GetDecoratedTableName(const VDBZqTableProxy* inProxy, nuxo::VString& outName);
// "[Table]Field", or for a sub-table's field "[Master]LinkField'Field"; field 0 is the table alone.
void GetDecoratedFieldName(const VDBZqTableProxy* inProxy, int16_t inField, nuxo::VString& outName);
// The localized name of a language kind ("FieldType" group); outName unchanged when there is none.
void GetFieldKindName(int32_t inKind, nuxo::VString& outName);
// Whether the engine accepts the name for the table (none: a new table). With inShowAlert, a name
// already used or not usable is told to the user.
bool IsGoodTableName(const nuxo::VString& inName, bool inShowAlert, const VDBZqTableProxy* inProxy);
// The engine's error code, 0 on success; the base library's error 1 without a table.
nuxo::VError SetTableName(const VDBZqTableProxy* inProxy, const nuxo::VString& inName, VZqDatabase* inDatabase,
                          CDBZqBaseContext* inContext);

// ---- field attributes, from the field's extra properties

bool IsFieldEnterable(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldModifiable(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldMandatory(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldVisible(const VDBZqTableProxy* inProxy, int16_t inField);
// Whether the field has a choice list; outList receives its number (-1 for none).
bool IsFieldEnumerated(const VDBZqTableProxy* inProxy, int16_t inField, int32_t* outList = nullptr);
// "multi_line" "true", or by default a text field.
bool IsFieldMultiLine(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldStyledText(const VDBZqTableProxy* inProxy, int16_t inField);
// The legacy attribute word: 0x0001 auto-fill, 0x0100 invisible, 0x0400 enterable, 0x0800
// modifiable, 0x1000 choice list, 0x2000 mandatory, 0x4000 unique, 0x8000 indexed.
uint16_t GetFieldLegacyAttributes(const VDBZqTableProxy* inProxy, int16_t inField);
// The text of the field's one "tip" element; false when there is none, or more than one.
bool GetFieldTipText(const VDBZqTableProxy* inProxy, int16_t inField, nuxo::VString& outText);

// ---- the many-to-one relation that starts at a field

CDBZqRelation* RetainManyToOneDBZqRelation(const VDBZqTableProxy* inProxy, int16_t inField);
nuxo::VRefPtr<nuxo::VValueBag> GetFieldLinkExtraProperties(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldLinkAutoFill(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldLinkAutoWildChar(const VDBZqTableProxy* inProxy, int16_t inField);
bool IsFieldLinkAutoCreate(const VDBZqTableProxy* inProxy, int16_t inField);
// The table and field at the other end; true when found.
bool GetFieldLinkDestination(const VDBZqTableProxy* inProxy, int16_t inField, VDBZqTableProxy** outTable,
                             int16_t* outField);
// The relation's choice field ("choice_field" of its destination table); true when there is one.
bool GetFieldLinkChoiceField(const CDBZqRelation* inRelation, VDBZqTableProxy** outTable, int16_t* outField);
bool GetFieldLinkChoiceField(const VDBZqTableProxy* inProxy, int16_t inField, VDBZqTableProxy** outTable,
                             int16_t* outField);

// ---- table states

// Visible and not trashed; with inNeedVisibleField, also at least one visible field.
bool IsTableVisibleToUser(const VDBZqTableProxy* inProxy, bool inNeedVisibleField);
// Deleted records never leave a tag: false whatever the table says.
bool IsTableLeaveTagOnDelete(int16_t inTable);
// The smallest valid field number whose field is visible; 0 when none.
int16_t GetFirstVisibleFieldNo(const VDBZqTableProxy* inProxy);
