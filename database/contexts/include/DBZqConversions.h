// Conversions between the language's terms and the engine's: query lines and query settings
// into engine queries and query options, sort lines into sorting criteria, record numbers and
// record ids, the automatic-load states of relations, and the progress indicators of long engine
// operations. Conversions answer null on failure, having released what they had filled; they push
// no error of their own.
#pragma once

#include <cstdint>

#include "dbzq/DBZqTypes.h"

class CDBZqQuery;
class CDBZqQueryOptions;
class CDBZqSortingCriteria;
class VDBLanguageContext;
class VDBZqTableProxy;
class VQueryLines;
class VQuerySettings;
class VSortLines;
namespace nuxo {
class VProgressIndicator;
}

// A new engine query of the table from the lines (their formula when they hold one), or null. No
// line finds every record.
CDBZqQuery* ConvertQueryLinesToDBZqQuery(VDBLanguageContext* inContext, const VQueryLines& inLines,
                                         CDBZqTable* inTable);
// The engine's options for a query run with the settings: the current selection (may be null)
// filters queries within it; the result kind follows the destination and the mode.
CDBZqQueryOptions* ConvertQuerySettingsToQueryOptions(const VQuerySettings& inSettings, CDBZqTable* inTable,
                                                      CDBZqSelection* inSelection, bool inReadOnly);
// Options of a plain query into the current selection.
CDBZqQueryOptions* CreateStandardQueryOptions(CDBZqTable* inTable, bool inReadOnly);

// The language's automatic-load states of a relation direction: 0 leave as is, 1 as the structure
// declares, 2 not automatic, 3 automatic.
enum ELinkAutoLoadState : int32_t {
    eLinkAutoLoadUnchanged = 0,
    eLinkAutoLoadAsStructure = 1,
    eLinkAutoLoadManual = 2,
    eLinkAutoLoadAutomatic = 3,
};

// The engine's states of the same: 1 automatic, 2 not automatic, 3 as the structure declares.
enum DBZq_Rel_AutoLoadState : int32_t {
    DBZq_Rel_Auto = 1,
    DBZq_Rel_NotAuto = 2,
    DBZq_Rel_AsStructure = 3,
};

// The low 32 bits of a 64-bit value.
inline int32_t sLONG8TosLONG(int64_t inValue) { return int32_t(uint32_t(uint64_t(inValue))); }
inline int32_t RecordIDToRecordNumber(int64_t inID) { return sLONG8TosLONG(inID); }
// Sign-extended: -1 stays "no record", -3 "a new record".
inline int64_t RecordNumberToRecordID(int32_t inNumber) { return int64_t(inNumber); }

DBZq_Rel_AutoLoadState ConvertAutoLoadState(ELinkAutoLoadState inState);
ELinkAutoLoadState ConvertAutoLoadState(DBZq_Rel_AutoLoadState inState);

// Progress actions of the engine operations the table contexts start.
enum : int32_t { kProgressActionQuery = 7, kProgressActionDeleteRecords = 27 };

// A new progress indicator for the action (the caller releases it): the plain indicator titled
// after the action, until the shell's standard indicators exist.
nuxo::VProgressIndicator* CreateProgressIndicator(int32_t inAction, bool inFlag);
