// What every caller of the database engine shares: its error codes ('dbmg'), field type codes,
// record-id conventions, load lock modes and open flags. The engine's classes live in the global
// namespace; values are the base library's.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {
class VJSONClassStore;
class VJSONObject;
class VValueBag;
class VValueSingle;
class VFile;
class VIntlMgr;
class VProgressIndicator;
class VSyncEvent;
class VUUID;
class VString;
class VStream;
}  // namespace nuxo

class CDBZqManager;
class CDBZqBase;
class CDBZqContext;
class CDBZqBaseContext;
class CDBZqTable;
class CDBZqField;
class CDBZqIndex;
class CDBZqRelation;
class CDBZqRecord;
class CDBZqSet;
class CDBZqSelection;
class CDBZqQuery;
class CDBZqQueryOptions;
class CDBZqQueryResult;
class CDBZqSortingCriteria;
class DBZqLanguageExpression;
class DBZqArrayOfValues;
class DBZqCollectionManager;

using DBZqRecordID = int32_t;

// Ids count from 0; a new record not yet saved answers this one (-1 means "nothing loaded" to the
// table contexts above the engine).
constexpr DBZqRecordID kDBZqNewRecordID = -3;
constexpr DBZqRecordID kDBZqNoRecordID = -1;

constexpr nuxo::OsType kDBZqErrorSignature = nuxo::MakeOsType("dbmg");
constexpr nuxo::VError MakeDBZqError(int32_t number) { return nuxo::MakeVError(kDBZqErrorSignature, number); }

constexpr nuxo::VError VE_DBZQ_INVALID_ARGUMENT = MakeDBZqError(1001);
constexpr nuxo::VError VE_DBZQ_RECORD_READ_ONLY = MakeDBZqError(1002);
constexpr nuxo::VError VE_DBZQ_BASE_READ_ONLY = MakeDBZqError(1003);
constexpr nuxo::VError VE_DBZQ_NO_TRANSACTION = MakeDBZqError(1005);
constexpr nuxo::VError VE_DBZQ_NOT_IN_TRANSACTION = MakeDBZqError(1006);
constexpr nuxo::VError VE_DBZQ_IO_ERROR = MakeDBZqError(1007);
constexpr nuxo::VError VE_DBZQ_DISK_FULL = MakeDBZqError(1008);
constexpr nuxo::VError VE_DBZQ_CANNOT_OPEN = MakeDBZqError(1011);
constexpr nuxo::VError VE_DBZQ_HELD_BY_ANOTHER_PROGRAM = MakeDBZqError(1014);
constexpr nuxo::VError VE_DBZQ_READ_ONLY_FILE = MakeDBZqError(1024);
constexpr nuxo::VError VE_DBZQ_ELEMENT_SKIPPED = MakeDBZqError(1030);
constexpr nuxo::VError VE_DBZQ_CANNOT_STREAM = MakeDBZqError(1091);
constexpr nuxo::VError VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT = MakeDBZqError(1066);
constexpr nuxo::VError VE_DBZQ_INTERRUPTED = MakeDBZqError(1093);
constexpr nuxo::VError VE_DBZQ_INVALID_NAME = MakeDBZqError(1095);
constexpr nuxo::VError VE_DBZQ_NO_SUCH_RECORD = MakeDBZqError(1109);
constexpr nuxo::VError VE_DBZQ_DUPLICATE_KEY = MakeDBZqError(1115);
constexpr nuxo::VError VE_DBZQ_NULL_REFUSED = MakeDBZqError(1120);
constexpr nuxo::VError VE_DBZQ_ALREADY_DELETED = MakeDBZqError(1121);
constexpr nuxo::VError VE_DBZQ_DATA_FILE_REFUSED = MakeDBZqError(1146);
constexpr nuxo::VError VE_DBZQ_REFUSED_BY_TRIGGER = MakeDBZqError(1153);
constexpr nuxo::VError VE_DBZQ_DATA_FILE_UNUSABLE = MakeDBZqError(1173);
constexpr nuxo::VError VE_DBZQ_NO_DATA_FILE = MakeDBZqError(1180);
constexpr nuxo::VError VE_DBZQ_NAME_ALREADY_USED = MakeDBZqError(1227);
constexpr nuxo::VError VE_DBZQ_NOT_AVAILABLE = MakeDBZqError(1290);
constexpr nuxo::VError VE_DBZQ_NOT_THIS_PROCESS = MakeDBZqError(1631);

// Field type codes, as the structure definition writes them in "type".
enum EDBZqFieldType : int16_t {
    DBZQ_BOOLEAN = 1,
    DBZQ_BYTE = 2,
    DBZQ_WORD = 3,
    DBZQ_LONG = 4,
    DBZQ_LONG8 = 5,
    DBZQ_REAL = 6,
    DBZQ_FLOAT = 7,
    DBZQ_DATE = 8,
    DBZQ_TIME = 9,
    DBZQ_STRING = 10,
    DBZQ_PICTURE = 12,
    DBZQ_UUID = 13,
    DBZQ_TEXT = 14,
    DBZQ_SUBTABLE = 15,
    DBZQ_SUBTABLE_KEY = 16,
    DBZQ_BLOB = 18,
    DBZQ_OBJECT = 21,
};

// Lock modes of a record load: read-only (never locks), for writing, and the lock test (which
// locks like mode 1).
enum EDBZqLockMode : int32_t {
    DBZQ_LOCK_READ_ONLY = 0,
    DBZQ_LOCK_FOR_WRITING = 1,
    DBZQ_LOCK_TEST = 3,
};

// Flags of OpenBase and CreateStructureFile. Others are accepted and have no effect.
enum : uint32_t {
    DBZQ_OPEN_UPGRADE_OLDER_FORMAT = 32,
    DBZQ_OPEN_READ_ONLY = 64,
    DBZQ_OPEN_XML_CATALOGUE = 384,
    DBZQ_OPEN_NEWER_MINOR_ALLOWED = 2048,
};

// Access modes of a file open.
enum EDBZqFileAccess : int32_t {
    DBZQ_ACCESS_READ = 1,
    DBZQ_ACCESS_READ_WRITE = 3,
};

// Comparison codes of query criteria. "Literal" codes take the collator's wildcard as a plain
// character; the others let it stand for any run of characters.
enum EDBZqCompareCode : int32_t {
    DBZQ_EQUAL_LITERAL = 1,
    DBZQ_NOT_EQUAL_LITERAL = 2,
    DBZQ_EQUAL = 13,
    DBZQ_NOT_EQUAL = 14,
    DBZQ_GREATER = 15,
    DBZQ_GREATER_OR_EQUAL = 16,
    DBZQ_LOWER = 17,
    DBZQ_LOWER_OR_EQUAL = 18,
    DBZQ_KEYWORD = 19,
    DBZQ_IS_NULL = 23,
    DBZQ_IS_NOT_NULL = 24,
};

// Conjunctions between criteria, read from left to right.
enum EDBZqConjunction : int32_t {
    DBZQ_AND = 1,
    DBZQ_OR = 2,
    DBZQ_EXCEPT = 3,
};

// What a query hands back.
enum EDBZqResultKind : int32_t {
    DBZQ_RESULT_SELECTION = 1,
    DBZQ_RESULT_SET = 2,
    DBZQ_RESULT_SELECTION_AND_SET = 3,
    DBZQ_RESULT_COUNT = 4,
    DBZQ_RESULT_COUNT_AND_SET = 6,
};

// Statistics over a selection. Nulls are skipped; over no value the sum, average and count are 0
// and the minimum and maximum have no value.
enum EDBZqStatistic : int32_t {
    DBZQ_STAT_SUM = 1,
    DBZQ_STAT_AVERAGE = 2,
    DBZQ_STAT_MINIMUM = 3,
    DBZQ_STAT_MAXIMUM = 4,
    DBZQ_STAT_COUNT = 5,
    DBZQ_STAT_SUM_OF_SQUARES = 6,
};

// Two reals are equal when they differ by at most this much.
constexpr double kDBZqRealEpsilon = 1e-6;
