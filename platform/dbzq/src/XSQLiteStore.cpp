// The SQLite backend of the engine's store. A file is an SQLite database in WAL mode, UTF-16,
// with our application id; tables are t<uuid> with rid as the id and a column f<uuid> per field.
// Texts are ordered and compared by the collation "zq" over the base's collator, so a unique
// index refuses "cafe" after "Café" exactly as the engine's own checks do.
// A read-write open holds flock(LOCK_EX) on the file for the store's life: the descriptor is
// closed only after SQLite's, because closing any descriptor of the file drops the process's
// POSIX locks that SQLite relies on.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include "DBZqMatch.h"
#include "DBZqStore.h"
#include "DBZqValues.h"
#include "nuxo/VBlob.h"
#include "nuxo/VCollator.h"
#include "nuxo/VDuration.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;

namespace {

constexpr int32_t kApplicationID = 0x5A714442;  // "ZqDB"
constexpr int32_t kFormatVersion = 1;

// Files open in this program, by device and inode: a second open of one file is refused.
std::mutex sOpenFilesMutex;
std::set<std::pair<dev_t, ino_t>> sOpenFiles;

VError PushStoreError(VError inCode, const char* inText = nullptr) {
    if (inText != nullptr) {
        VString text(inText);
        _ThrowError(inCode, &text);
    } else {
        _ThrowError(inCode);
    }
    return inCode;
}

VError MapSQLiteError(int inCode, sqlite3* inDB) {
    const char* text = inDB != nullptr ? sqlite3_errmsg(inDB) : sqlite3_errstr(inCode);
    switch (inCode & 0xFF) {
        case SQLITE_CONSTRAINT: return PushStoreError(VE_DBZQ_DUPLICATE_KEY);
        case SQLITE_FULL: return PushStoreError(VE_DBZQ_DISK_FULL, text);
        case SQLITE_READONLY: return PushStoreError(VE_DBZQ_BASE_READ_ONLY, text);
        case SQLITE_CORRUPT: case SQLITE_NOTADB: return PushStoreError(VE_DBZQ_DATA_FILE_UNUSABLE, text);
        case SQLITE_CANTOPEN: return PushStoreError(VE_DBZQ_CANNOT_OPEN, text);
        default: return PushStoreError(VE_DBZQ_IO_ERROR, text);
    }
}

int CompareZq(void* inCollator, int inLength1, const void* inText1, int inLength2, const void* inText2) {
    auto* collator = static_cast<const VCollator*>(inCollator);
    const auto* a = static_cast<const UniChar*>(inText1);
    const auto* b = static_cast<const UniChar*>(inText2);
    VIndex n1 = inLength1 / 2, n2 = inLength2 / 2;
    if (collator != nullptr) return collator->CompareString(a, n1, b, n2, false);
    VIndex n = n1 < n2 ? n1 : n2;
    for (VIndex i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

const char* ColumnDeclaration(EDBZqFieldType inType) {
    switch (inType) {
        case DBZQ_REAL: return "REAL";
        case DBZQ_STRING: case DBZQ_TEXT: case DBZQ_OBJECT: return "TEXT COLLATE zq";
        case DBZQ_FLOAT: case DBZQ_UUID: case DBZQ_PICTURE: case DBZQ_BLOB: case DBZQ_SUBTABLE: return "BLOB";
        default: return "INTEGER";
    }
}

std::string UriEscape(const std::string& inPath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : inPath) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// zq_like(text, pattern) and zq_keyword(text, pattern): the engine's pattern and keyword rules
// over the base's collator; 0 for a null text, never null.
void TextFunction(sqlite3_context* ioContext, int, sqlite3_value** inArgs, int32_t inCode) {
    if (sqlite3_value_type(inArgs[0]) == SQLITE_NULL || sqlite3_value_type(inArgs[1]) == SQLITE_NULL) {
        sqlite3_result_int(ioContext, 0);
        return;
    }
    const auto* text = static_cast<const UniChar*>(sqlite3_value_text16(inArgs[0]));
    VIndex length = sqlite3_value_bytes16(inArgs[0]) / 2;
    const auto* pattern = static_cast<const UniChar*>(sqlite3_value_text16(inArgs[1]));
    VIndex patternLength = sqlite3_value_bytes16(inArgs[1]) / 2;
    auto* collator = static_cast<const VCollator*>(sqlite3_user_data(ioContext));
    bool match = DBZqTextMatches(collator, inCode, text != nullptr ? text : u"", length,
                                 pattern != nullptr ? pattern : u"", patternLength, false);
    sqlite3_result_int(ioContext, match ? 1 : 0);
}

void LikeFunction(sqlite3_context* ioContext, int inCount, sqlite3_value** inArgs) {
    TextFunction(ioContext, inCount, inArgs, DBZQ_EQUAL);
}

void KeywordFunction(sqlite3_context* ioContext, int inCount, sqlite3_value** inArgs) {
    TextFunction(ioContext, inCount, inArgs, DBZQ_KEYWORD);
}

void ConfigureConnection(sqlite3* inDB, const VCollator* inCollator) {
    sqlite3_db_config(inDB, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(inDB, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(inDB, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_create_collation_v2(inDB, "zq", SQLITE_UTF16LE, const_cast<VCollator*>(inCollator), CompareZq, nullptr);
    auto* userData = const_cast<VCollator*>(inCollator);
    sqlite3_create_function_v2(inDB, "zq_like", 2, SQLITE_UTF16LE | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, userData,
                               LikeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(inDB, "zq_keyword", 2, SQLITE_UTF16LE | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                               userData, KeywordFunction, nullptr, nullptr, nullptr);
    sqlite3_exec(inDB, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

class XSQLiteStore : public IDBZqStore {
public:
    XSQLiteStore(sqlite3* inDB, int inLockFD, std::pair<dev_t, ino_t> inIdentity, bool inReadOnly, EFileKind inKind,
                 int32_t inFormat)
        : fDB(inDB), fLockFD(inLockFD), fIdentity(inIdentity), fReadOnly(inReadOnly), fKind(inKind),
          fFormat(inFormat) {}
    ~XSQLiteStore() override { Close(); }

    bool IsReadOnly() const override { return fReadOnly; }
    EFileKind GetKind() const override { return fKind; }
    int32_t GetFormatVersion() const override { return fFormat; }

    VError ReadMeta(const char* inKey, std::vector<uint8_t>& outBytes, bool& outFound) override {
        outFound = false;
        outBytes.clear();
        sqlite3_stmt* st = _Prepare("SELECT value FROM zq_meta WHERE key=?1");
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_text(st, 1, inKey, -1, SQLITE_STATIC);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            outFound = true;
            const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
            outBytes.assign(p, p + sqlite3_column_bytes(st, 0));
            rc = SQLITE_DONE;
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError WriteMeta(const char* inKey, const void* inBytes, size_t inSize) override {
        if (fReadOnly) return PushStoreError(VE_DBZQ_BASE_READ_ONLY);
        sqlite3_stmt* st = _Prepare("INSERT INTO zq_meta(key,value) VALUES(?1,?2) "
                                    "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_text(st, 1, inKey, -1, SQLITE_STATIC);
        sqlite3_bind_blob(st, 2, inSize == 0 ? "" : inBytes, int(inSize), SQLITE_STATIC);
        return _StepDone(st);
    }

    VError SyncTable(const DBZqTableDesc& inTable) override {
        std::string name = DBZqStoreName('t', inTable.fUUID);
        auto cached = fTableStatements.find(std::string(reinterpret_cast<const char*>(inTable.fUUID.GetBuffer().fBytes), 16));
        if (cached != fTableStatements.end()) {
            cached->second.Finalize();
            fTableStatements.erase(cached);
        }
        std::set<std::string> columns;
        {
            std::string sql = "SELECT name FROM pragma_table_info('" + name + "')";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(fDB, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return _Fail(SQLITE_ERROR);
            while (sqlite3_step(st) == SQLITE_ROW)
                columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        bool changes = columns.empty();
        for (const auto& field : inTable.fFields)
            if (!field.fDeleted && columns.count(DBZqStoreName('f', field.fUUID)) == 0) changes = true;
        if (fReadOnly) return VE_OK;  // a read-only file is read as it is; missing columns read as null
        std::string script = "SAVEPOINT sync;";
        if (columns.empty()) script += "CREATE TABLE IF NOT EXISTS " + name + "(rid INTEGER PRIMARY KEY);";
        for (const auto& field : inTable.fFields) {
            std::string column = DBZqStoreName('f', field.fUUID);
            std::string unique = DBZqStoreName('u', field.fUUID);
            if (!field.fDeleted && columns.count(column) == 0)
                script += "ALTER TABLE " + name + " ADD COLUMN " + column + " " + ColumnDeclaration(field.fType) + ";";
            if (!field.fDeleted && field.fUnique)
                script += "CREATE UNIQUE INDEX IF NOT EXISTS " + unique + " ON " + name + "(" + column + ");";
            else
                script += "DROP INDEX IF EXISTS " + unique + ";";
            if (!field.fDeleted) {
                char type[16];
                std::snprintf(type, sizeof(type), "%d", int(field.fType));
                script += "INSERT INTO zq_fields(table_uuid,field_uuid,type) VALUES('" + name + "','" + column + "'," +
                          type + ") ON CONFLICT DO UPDATE SET type=excluded.type;";
            }
        }
        script += "RELEASE sync;";
        (void)changes;
        char* message = nullptr;
        int rc = sqlite3_exec(fDB, script.c_str(), nullptr, nullptr, &message);
        if (message != nullptr) sqlite3_free(message);
        if (rc != SQLITE_OK) {
            sqlite3_exec(fDB, "ROLLBACK TO sync; RELEASE sync;", nullptr, nullptr, nullptr);
            return _Fail(rc);
        }
        return VE_OK;
    }

    VError SyncIndex(const DBZqTableDesc& inTable, const DBZqIndexDesc& inIndex) override {
        if (fReadOnly) return VE_OK;
        std::string sql = std::string(inIndex.fUnique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " +
                          DBZqStoreName('i', inIndex.fUUID) + " ON " + DBZqStoreName('t', inTable.fUUID) + "(";
        for (size_t i = 0; i < inIndex.fFields.size(); ++i) {
            int32_t n = inIndex.fFields[i];
            if (n < 1 || size_t(n) > inTable.fFields.size()) return PushStoreError(VE_DBZQ_INVALID_ARGUMENT);
            if (i > 0) sql += ",";
            sql += DBZqStoreName('f', inTable.fFields[size_t(n) - 1].fUUID);
        }
        sql += ")";
        return _Exec(sql.c_str());
    }

    VError DropIndex(const DBZqIndexDesc& inIndex) override {
        if (fReadOnly) return VE_OK;
        return _Exec(("DROP INDEX IF EXISTS " + DBZqStoreName('i', inIndex.fUUID)).c_str());
    }

    VError ReadCounters(const DBZqTableDesc& inTable, int64_t& outNextID, int64_t& outNextSequence) override {
        outNextID = 0;
        outNextSequence = 0;
        std::string name = DBZqStoreName('t', inTable.fUUID);
        sqlite3_stmt* st = _Prepare("SELECT next_id,next_seq FROM zq_tables WHERE uuid=?1");
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            outNextID = sqlite3_column_int64(st, 0);
            outNextSequence = sqlite3_column_int64(st, 1);
            rc = SQLITE_DONE;
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) return _Fail(rc);
        // Rows written by a program that stopped before its counters are covered by the largest id.
        sqlite3_stmt* maxSt = _Prepare(("SELECT max(rid) FROM " + name).c_str());
        if (maxST(maxSt, outNextID) != VE_OK) return VE_DBZQ_IO_ERROR;
        return VE_OK;
    }

    VError ReadRow(const DBZqTableDesc& inTable, DBZqRecordID inID, DBZqRow& outRow, bool& outFound) override {
        outFound = false;
        TableStatements& table = _TableStatements(inTable);
        sqlite3_stmt* st = _TableStatement(table, table.fRead, [&]() {
            std::string sql = "SELECT rid";
            for (const auto& field : inTable.fFields)
                sql += field.fDeleted ? ",NULL" : "," + DBZqStoreName('f', field.fUUID);
            return sql + " FROM " + table.fName + " WHERE rid=?1";
        });
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_int64(st, 1, inID);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            outFound = true;
            outRow.fValues.clear();
            outRow.fValues.reserve(inTable.fFields.size());
            for (size_t i = 0; i < inTable.fFields.size(); ++i) {
                VValueSingle* value = DBZqNewValueForType(inTable.fFields[i].fType);
                _ReadColumn(st, int(i) + 1, inTable.fFields[i].fType, *value);
                outRow.fValues.emplace_back(value);
            }
            rc = SQLITE_DONE;
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError RowExists(const DBZqTableDesc& inTable, DBZqRecordID inID, bool& outFound) override {
        outFound = false;
        TableStatements& table = _TableStatements(inTable);
        sqlite3_stmt* st = _TableStatement(table, table.fExists, [&]() { return "SELECT 1 FROM " + table.fName + " WHERE rid=?1"; });
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_int64(st, 1, inID);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            outFound = true;
            rc = SQLITE_DONE;
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError CountRows(const DBZqTableDesc& inTable, int64_t& outCount) override {
        outCount = 0;
        sqlite3_stmt* st = _Prepare(("SELECT count(*) FROM " + DBZqStoreName('t', inTable.fUUID)).c_str());
        return maxST(st, outCount, false) == VE_OK ? VE_OK : VE_DBZQ_IO_ERROR;
    }

    VError ListIDs(const DBZqTableDesc& inTable, DBZqRecordID inAfter, int32_t inLimit,
                   std::vector<DBZqRecordID>& outIDs) override {
        outIDs.clear();
        sqlite3_stmt* st = _Prepare(
            ("SELECT rid FROM " + DBZqStoreName('t', inTable.fUUID) + " WHERE rid>?1 ORDER BY rid LIMIT ?2").c_str());
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        sqlite3_bind_int64(st, 1, inAfter);
        sqlite3_bind_int(st, 2, inLimit);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) outIDs.push_back(DBZqRecordID(sqlite3_column_int64(st, 0)));
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError FindEqual(const DBZqTableDesc& inTable, const std::vector<int32_t>& inFields,
                     const std::vector<const VValueSingle*>& inValues, bool inPrefix, int32_t inLimit,
                     std::vector<DBZqRecordID>& outIDs) override {
        outIDs.clear();
        if (inFields.size() != inValues.size() || inFields.empty()) return PushStoreError(VE_DBZQ_INVALID_ARGUMENT);
        std::string sql = "SELECT rid FROM " + DBZqStoreName('t', inTable.fUUID) + " WHERE ";
        for (size_t i = 0; i < inFields.size(); ++i) {
            int32_t n = inFields[i];
            if (n < 1 || size_t(n) > inTable.fFields.size() || inTable.fFields[size_t(n) - 1].fDeleted)
                return PushStoreError(VE_DBZQ_INVALID_ARGUMENT);
            std::string column = DBZqStoreName('f', inTable.fFields[size_t(n) - 1].fUUID);
            std::string param = "?";
            param += std::to_string(i + 1);
            if (i > 0) sql += " AND ";
            if (inValues[i] == nullptr || inValues[i]->IsNull())
                sql += column + " IS NULL";
            else if (inPrefix && i + 1 == inFields.size())
                // The range "abc" to "abc"+U+FFFF holds every text that begins with "abc" by the collation.
                sql += column + ">=" + param + " AND " + column + "<=" + param + "||char(65535)";
            else
                sql += column + "=" + param;
        }
        sql += " ORDER BY rid LIMIT ?" + std::to_string(inFields.size() + 1);
        sqlite3_stmt* st = _Prepare(sql.c_str());
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        std::vector<std::vector<uint8_t>> scratch(inFields.size());
        for (size_t i = 0; i < inFields.size(); ++i)
            if (inValues[i] != nullptr && !inValues[i]->IsNull())
                _Bind(st, int(i) + 1, inTable.fFields[size_t(inFields[i]) - 1].fType, *inValues[i], scratch[i]);
        sqlite3_bind_int(st, int(inFields.size()) + 1, inLimit);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) outIDs.push_back(DBZqRecordID(sqlite3_column_int64(st, 0)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }


    bool CanSelect(const DBZqTableDesc& inTable, const DBZqCondition& inCondition) const override {
        switch (inCondition.fKind) {
            case DBZqCondition::kAll: return true;
            case DBZqCondition::kAnd: case DBZqCondition::kOr: case DBZqCondition::kExcept:
                return inCondition.fLeft && inCondition.fRight && CanSelect(inTable, *inCondition.fLeft) &&
                       CanSelect(inTable, *inCondition.fRight);
            default: break;
        }
        const DBZqFieldDesc* field = _FieldOf(inTable, inCondition.fField);
        if (field == nullptr) return false;
        int32_t code = inCondition.fCode;
        if (code == DBZQ_IS_NULL || code == DBZQ_IS_NOT_NULL) return inCondition.fKind == DBZqCondition::kCompare;
        EDBZqFieldType type = field->fType;
        if (!inCondition.fPath.IsEmpty()) {
            if (type != DBZQ_OBJECT || inCondition.fValues.size() != 1 || inCondition.fKind != DBZqCondition::kCompare)
                return false;
            type = EDBZqFieldType(DBZqAttributeCompareType(*inCondition.fValues[0]));
            if (type == 0 || code == DBZQ_KEYWORD) return false;
        }
        // Packed decimals, pictures and blobs are compared by the engine itself.
        if (type == DBZQ_FLOAT || type == DBZQ_PICTURE || type == DBZQ_BLOB || type == DBZQ_SUBTABLE) return false;
        if (DBZqIsTextType(type) && (inCondition.fDiacritical || _Collator() == nullptr)) return false;
        if (code == DBZQ_KEYWORD && !DBZqIsTextType(type)) return false;
        if (inCondition.fKind == DBZqCondition::kInList)
            return (code == DBZQ_EQUAL || code == DBZQ_NOT_EQUAL) && type != DBZQ_UUID;
        return inCondition.fKind == DBZqCondition::kCompare && inCondition.fValues.size() == 1 &&
               inCondition.fValues[0] && !inCondition.fValues[0]->IsNull();
    }

    VError SelectIDs(const DBZqTableDesc& inTable, const DBZqCondition& inCondition,
                     std::vector<DBZqRecordID>& outIDs) override {
        outIDs.clear();
        if (!CanSelect(inTable, inCondition)) return PushStoreError(VE_DBZQ_INVALID_ARGUMENT);
        SQLParams params;
        std::string sql = "SELECT rid FROM " + DBZqStoreName('t', inTable.fUUID);
        if (inCondition.fKind != DBZqCondition::kAll) sql += " WHERE " + _ConditionSQL(inTable, inCondition, params);
        sql += " ORDER BY rid";
        return _CollectIDs(sql, params, outIDs);
    }

    VError SelectOrdered(const DBZqTableDesc& inTable, int32_t inField, bool inAscending, int32_t inLimit,
                         std::vector<DBZqRecordID>& outIDs) override {
        outIDs.clear();
        const DBZqFieldDesc* field = _FieldOf(inTable, inField);
        if (field == nullptr) return PushStoreError(VE_DBZQ_INVALID_ARGUMENT);
        SQLParams params;
        params.emplace_back();
        params.back().fKind = SQLParam::kInteger;
        params.back().fInteger = inLimit > 0 ? inLimit : -1;
        std::string sql = "SELECT rid FROM " + DBZqStoreName('t', inTable.fUUID) + " ORDER BY " +
                          DBZqStoreName('f', field->fUUID) + (inAscending ? " ASC" : " DESC") + ", rid LIMIT ?1";
        return _CollectIDs(sql, params, outIDs);
    }

    VError ReadRows(const DBZqTableDesc& inTable, const std::vector<DBZqRecordID>& inIDs,
                    const std::vector<int32_t>* inFields,
                    std::vector<std::pair<DBZqRecordID, DBZqRowRef>>& outRows) override {
        outRows.clear();
        if (inIDs.empty()) return VE_OK;
        std::vector<size_t> slots;
        std::string sql = "SELECT rid";
        for (size_t i = 0; i < inTable.fFields.size(); ++i) {
            bool wanted = inFields == nullptr;
            if (inFields != nullptr)
                for (int32_t number : *inFields)
                    if (size_t(number) == i + 1) wanted = true;
            if (!wanted || inTable.fFields[i].fDeleted) continue;
            slots.push_back(i);
            sql += "," + DBZqStoreName('f', inTable.fFields[i].fUUID);
        }
        sql += " FROM " + DBZqStoreName('t', inTable.fUUID);
        // A dense run of ids reads as a range; a sparse one names its ids.
        DBZqRecordID first = inIDs.front(), last = inIDs.back();
        bool range = int64_t(last) - int64_t(first) < int64_t(inIDs.size()) * 4;
        std::string list;
        if (range) {
            sql += " WHERE rid BETWEEN ?1 AND ?2";
        } else {
            sql += " WHERE rid IN (SELECT value FROM json_each(?1))";
            list = "[";
            for (size_t i = 0; i < inIDs.size(); ++i) {
                if (i > 0) list += ",";
                list += std::to_string(inIDs[i]);
            }
            list += "]";
        }
        sql += " ORDER BY rid";
        sqlite3_stmt* st = _Prepare(sql.c_str());
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        if (range) {
            sqlite3_bind_int64(st, 1, first);
            sqlite3_bind_int64(st, 2, last);
        } else {
            sqlite3_bind_text(st, 1, list.c_str(), int(list.size()), SQLITE_STATIC);
        }
        size_t next = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            DBZqRecordID id = DBZqRecordID(sqlite3_column_int64(st, 0));
            while (next < inIDs.size() && inIDs[next] < id) ++next;
            if (next == inIDs.size()) break;
            if (inIDs[next] != id) continue;  // inside the range, not asked for
            auto row = std::make_shared<DBZqRow>();
            row->fValues.resize(inTable.fFields.size());
            for (size_t i = 0; i < inTable.fFields.size(); ++i)
                row->fValues[i].reset(DBZqNewValueForType(inTable.fFields[i].fType));
            for (size_t c = 0; c < slots.size(); ++c)
                _ReadColumn(st, int(c) + 1, inTable.fFields[slots[c]].fType, *row->fValues[slots[c]]);
            outRows.emplace_back(id, std::move(row));
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? VE_OK : _Fail(rc);
    }

    VError Apply(const DBZqChangeSet& inChanges) override {
        if (inChanges.IsEmpty()) return VE_OK;
        if (fReadOnly) return PushStoreError(VE_DBZQ_BASE_READ_ONLY);
        int rc = _StepOnce("BEGIN IMMEDIATE");
        if (rc != SQLITE_DONE) return _Fail(rc);
        for (const DBZqChange& change : inChanges.fRows) {
            const DBZqValues* values = change.Values();
            rc = values != nullptr ? _WriteRow(*change.fTable, change.fID, *values) : _DeleteRow(*change.fTable, change.fID);
            if (rc != SQLITE_DONE) break;
        }
        // Counters are written ahead: the file holds marks a block above the values given out, so
        // most saves write no counters row (a second page in the log). A crash then leaves a gap
        // below the marks, never a number given twice; a clean close writes the exact values.
        std::vector<std::pair<CounterMarks*, CounterMarks>> marked;
        for (const DBZqCounters& counters : inChanges.fCounters) {
            if (rc != SQLITE_DONE) break;
            const std::string& name = _TableStatements(*counters.fTable).fName;
            CounterMarks& marks = fCounterMarks[name];
            CounterMarks next = marks;
            next.fRealID = counters.fNextID;
            next.fRealSequence = counters.fNextSequence;
            bool within = marks.fWritten && counters.fNextID >= marks.fIDBase && counters.fNextID <= marks.fIDMark &&
                          counters.fNextSequence >= marks.fSequenceBase && counters.fNextSequence <= marks.fSequenceMark;
            if (!within) {
                next.fWritten = true;
                next.fIDBase = counters.fNextID;
                next.fIDMark = counters.fNextID + kCountersAhead;
                next.fSequenceBase = counters.fNextSequence;
                next.fSequenceMark = counters.fNextSequence + kCountersAhead;
                rc = _WriteCounters(name, next.fIDMark, next.fSequenceMark);
            }
            marked.emplace_back(&marks, next);
        }
        if (rc == SQLITE_DONE) rc = _StepOnce("COMMIT");
        if (rc != SQLITE_DONE) {
            VError err = _Fail(rc);
            if (!sqlite3_get_autocommit(fDB)) _StepOnce("ROLLBACK");
            return err;
        }
        for (auto& entry : marked) *entry.first = entry.second;
        return VE_OK;
    }

    VError Checkpoint(bool inFull) override {
        if (fReadOnly || fDB == nullptr) return VE_OK;
        int rc = sqlite3_wal_checkpoint_v2(fDB, nullptr, inFull ? SQLITE_CHECKPOINT_FULL : SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
        return rc == SQLITE_OK || rc == SQLITE_BUSY ? VE_OK : _Fail(rc);
    }

    void ReleaseMemory() override {
        if (fDB != nullptr) sqlite3_db_release_memory(fDB);
    }

    void SetCacheSize(int64_t inBytes) override {
        if (fDB == nullptr) return;
        std::string sql = "PRAGMA cache_size=-" + std::to_string(inBytes / 1024 > 0 ? inBytes / 1024 : 1);
        sqlite3_exec(fDB, sql.c_str(), nullptr, nullptr, nullptr);
    }

    void SetCheckpointThreshold(int64_t inBytes) override {
        if (fDB == nullptr || inBytes <= 0) return;
        sqlite3_wal_autocheckpoint(fDB, int(inBytes / 4096 > 0 ? inBytes / 4096 : 1));
    }

    VError CheckIntegrity(VString& outReport) override {
        outReport.Clear();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(fDB, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return _Fail(SQLITE_ERROR);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!outReport.IsEmpty()) outReport.AppendUniChar(u'\n');
            outReport.AppendCString(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        return VE_OK;
    }

    void Close() override {
        if (fDB != nullptr) {
            if (!fReadOnly) _WriteExactCounters();
            for (auto& entry : fStatements) sqlite3_finalize(entry.second);
            fStatements.clear();
            for (auto& entry : fQueryStatements) sqlite3_finalize(entry.second);
            fQueryStatements.clear();
            for (auto& entry : fTableStatements) entry.second.Finalize();
            fTableStatements.clear();
            if (!fReadOnly) sqlite3_wal_checkpoint_v2(fDB, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            sqlite3_close_v2(fDB);
            fDB = nullptr;
        }
        if (fLockFD >= 0) {
            ::close(fLockFD);
            fLockFD = -1;
        }
        if (fIdentity.second != 0) {
            std::lock_guard<std::mutex> guard(sOpenFilesMutex);
            sOpenFiles.erase(fIdentity);
            fIdentity = {0, 0};
        }
    }

private:
    // ---- queries: every value is a bound parameter, never part of the text
    struct SQLParam {
        enum EKind { kInteger, kReal, kText, kBytes, kUTF8 } fKind = kInteger;
        int64_t fInteger = 0;
        double fReal = 0;
        std::u16string fText;
        std::vector<uint8_t> fBytes;
        std::string fUTF8;
    };
    using SQLParams = std::vector<SQLParam>;

    const VCollator* _Collator() const { return fCollator; }

    static const DBZqFieldDesc* _FieldOf(const DBZqTableDesc& inTable, int32_t inField) {
        if (inField < 1 || size_t(inField) > inTable.fFields.size() || inTable.fFields[size_t(inField) - 1].fDeleted)
            return nullptr;
        return &inTable.fFields[size_t(inField) - 1];
    }

    static std::string _Param(SQLParams& ioParams, SQLParam inParam) {
        ioParams.push_back(std::move(inParam));
        return "?" + std::to_string(ioParams.size());
    }
    static std::string _IntegerParam(SQLParams& ioParams, int64_t inValue) {
        SQLParam p;
        p.fKind = SQLParam::kInteger;
        p.fInteger = inValue;
        return _Param(ioParams, std::move(p));
    }
    static std::string _RealParam(SQLParams& ioParams, double inValue) {
        SQLParam p;
        p.fKind = SQLParam::kReal;
        p.fReal = inValue;
        return _Param(ioParams, std::move(p));
    }
    static std::string _TextParam(SQLParams& ioParams, const VString& inText) {
        SQLParam p;
        p.fKind = SQLParam::kText;
        p.fText.assign(inText.GetCPointer(), size_t(inText.GetLength()));
        return _Param(ioParams, std::move(p));
    }
    static std::string _UTF8Param(SQLParams& ioParams, std::string inText) {
        SQLParam p;
        p.fKind = SQLParam::kUTF8;
        p.fUTF8 = std::move(inText);
        return _Param(ioParams, std::move(p));
    }

    static void _AppendJSONString(std::string& ioJSON, const VString& inText) {
        std::string utf8;
        VSize size = VSize(inText.GetLength()) * 3 + 1;
        utf8.resize(size);
        utf8.resize(inText.ToBlock(utf8.data(), size, VTC_UTF_8, false, false));
        ioJSON += '"';
        for (unsigned char c : utf8) {
            if (c == '"' || c == '\\') {
                ioJSON += '\\';
                ioJSON += char(c);
            } else if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", c);
                ioJSON += escape;
            } else {
                ioJSON += char(c);
            }
        }
        ioJSON += '"';
    }

    // An SQL expression that is never null: true exactly when the engine's rules say so.
    std::string _ConditionSQL(const DBZqTableDesc& inTable, const DBZqCondition& inCondition, SQLParams& ioParams) {
        switch (inCondition.fKind) {
            case DBZqCondition::kAll: return "1";
            case DBZqCondition::kAnd:
                return "(" + _ConditionSQL(inTable, *inCondition.fLeft, ioParams) + " AND " +
                       _ConditionSQL(inTable, *inCondition.fRight, ioParams) + ")";
            case DBZqCondition::kOr:
                return "(" + _ConditionSQL(inTable, *inCondition.fLeft, ioParams) + " OR " +
                       _ConditionSQL(inTable, *inCondition.fRight, ioParams) + ")";
            case DBZqCondition::kExcept:
                return "(" + _ConditionSQL(inTable, *inCondition.fLeft, ioParams) + " AND NOT " +
                       _ConditionSQL(inTable, *inCondition.fRight, ioParams) + ")";
            default: break;
        }
        const DBZqFieldDesc* field = _FieldOf(inTable, inCondition.fField);
        std::string column = DBZqStoreName('f', field->fUUID);
        EDBZqFieldType type = field->fType;
        std::string x = column;
        if (!inCondition.fPath.IsEmpty()) {
            // The attribute, or null when it is missing or of another kind than the value's.
            std::string path = "$";
            VString element;
            VIndex start = 1;
            const VString& fullPath = inCondition.fPath;
            for (;;) {
                VIndex dot = fullPath.FindUniChar(u'.', start);
                VIndex end = dot > 0 ? dot : fullPath.GetLength() + 1;
                fullPath.GetSubString(start, end - start, element);
                path += ".";
                _AppendJSONString(path, element);
                if (dot <= 0) break;
                start = end + 1;
            }
            std::string p = _UTF8Param(ioParams, path);
            type = inCondition.fCode == DBZQ_IS_NULL || inCondition.fCode == DBZQ_IS_NOT_NULL
                       ? DBZQ_TEXT
                       : EDBZqFieldType(DBZqAttributeCompareType(*inCondition.fValues[0]));
            const char* kinds = type == DBZQ_TEXT ? "('text')" : (type == DBZQ_REAL ? "('integer','real')" : "('true','false')");
            if (inCondition.fCode == DBZQ_IS_NULL || inCondition.fCode == DBZQ_IS_NOT_NULL)
                kinds = "('text','integer','real','true','false')";
            x = "(CASE WHEN json_type(" + column + "," + p + ") IN " + kinds + " THEN json_extract(" + column + "," + p +
                ") END)";
            if (type == DBZQ_TEXT) x += " COLLATE zq";
        }
        int32_t code = inCondition.fCode;
        if (code == DBZQ_IS_NULL) return "(" + x + " IS NULL)";
        if (code == DBZQ_IS_NOT_NULL) return "(" + x + " IS NOT NULL)";
        bool negate = code == DBZQ_NOT_EQUAL;
        std::string test;
        if (inCondition.fKind == DBZqCondition::kInList) {
            test = _InListSQL(x, type, inCondition, ioParams);
        } else {
            const VValueSingle& value = *inCondition.fValues[0];
            if (code == DBZQ_NOT_EQUAL) code = DBZQ_EQUAL;
            test = _CompareSQL(x, type, code, value, ioParams);
        }
        if (negate) return "(" + x + " IS NULL OR NOT " + test + ")";
        return "(" + x + " IS NOT NULL AND " + test + ")";
    }

    std::string _CompareSQL(const std::string& x, EDBZqFieldType inType, int32_t inCode, const VValueSingle& inValue,
                            SQLParams& ioParams) {
        static const char* kOps[] = {"=", "<>", ">", ">=", "<", "<="};
        auto op = [&](int32_t code) -> std::string {
            switch (code) {
                case DBZQ_EQUAL_LITERAL: case DBZQ_EQUAL: return kOps[0];
                case DBZQ_NOT_EQUAL_LITERAL: return kOps[1];
                case DBZQ_GREATER: return kOps[2];
                case DBZQ_GREATER_OR_EQUAL: return kOps[3];
                case DBZQ_LOWER: return kOps[4];
                default: return kOps[5];
            }
        };
        if (DBZqIsTextType(inType)) {
            VString text;
            inValue.GetString(text);
            if (inCode == DBZQ_KEYWORD) return "zq_keyword(" + x + "," + _TextParam(ioParams, text) + ")";
            if (inCode == DBZQ_EQUAL && DBZqHasWildcard(fCollator, text.GetCPointer(), text.GetLength())) {
                std::string like = "zq_like(" + x + "," + _TextParam(ioParams, text) + ")";
                UniChar wild = fCollator->GetWildChar();
                VIndex n = text.GetLength();
                if (n > 1 && text.GetCPointer()[n - 1] == wild &&
                    fCollator->IsPatternCompatibleWithDichotomyAndDiacritics(text.GetCPointer(), n)) {
                    // "abc@": the index range "abc" to "abc"+U+FFFF, checked by the pattern.
                    VString low, high;
                    text.GetSubString(1, n - 1, low);
                    high = low;
                    high.AppendUniChar(UniChar(0xFFFF));
                    return "(" + x + ">=" + _TextParam(ioParams, low) + " AND " + x + "<=" + _TextParam(ioParams, high) +
                           " AND " + like + ")";
                }
                return like;
            }
            return "(" + x + op(inCode) + _TextParam(ioParams, text) + ")";
        }
        if (DBZqIsRealType(inType)) {
            double v = inValue.GetReal();
            switch (inCode) {
                case DBZQ_EQUAL_LITERAL: case DBZQ_EQUAL:
                    return "(" + x + " BETWEEN " + _RealParam(ioParams, v - kDBZqRealEpsilon) + " AND " +
                           _RealParam(ioParams, v + kDBZqRealEpsilon) + ")";
                case DBZQ_NOT_EQUAL_LITERAL:
                    return "(" + x + " NOT BETWEEN " + _RealParam(ioParams, v - kDBZqRealEpsilon) + " AND " +
                           _RealParam(ioParams, v + kDBZqRealEpsilon) + ")";
                case DBZQ_GREATER: case DBZQ_LOWER_OR_EQUAL:
                    return "(" + x + op(inCode) + _RealParam(ioParams, v + kDBZqRealEpsilon) + ")";
                default:
                    return "(" + x + op(inCode) + _RealParam(ioParams, v - kDBZqRealEpsilon) + ")";
            }
        }
        if (inType == DBZQ_UUID) {
            SQLParam p;
            p.fKind = SQLParam::kBytes;
            VUUID uuid;
            inValue.GetVUUID(uuid);
            p.fBytes.assign(uuid.GetBuffer().fBytes, uuid.GetBuffer().fBytes + 16);
            return "(" + x + op(inCode) + _Param(ioParams, std::move(p)) + ")";
        }
        return "(" + x + op(inCode) + _IntegerParam(ioParams, DBZqIntegerKey(inValue, inType)) + ")";
    }

    // The list travels as one JSON text parameter.
    std::string _InListSQL(const std::string& x, EDBZqFieldType inType, const DBZqCondition& inCondition,
                           SQLParams& ioParams) {
        std::string list = "[";
        bool wildcards = false;
        bool first = true;
        for (const auto& value : inCondition.fValues) {
            if (!value || value->IsNull()) continue;
            if (!first) list += ",";
            first = false;
            if (DBZqIsTextType(inType)) {
                VString text;
                value->GetString(text);
                if (DBZqHasWildcard(fCollator, text.GetCPointer(), text.GetLength())) wildcards = true;
                _AppendJSONString(list, text);
            } else if (DBZqIsRealType(inType)) {
                char number[40];
                std::snprintf(number, sizeof(number), "%.17g", value->GetReal());
                list += number;
            } else {
                list += std::to_string(DBZqIntegerKey(*value, inType));
            }
        }
        list += "]";
        std::string p = _UTF8Param(ioParams, list);
        if (DBZqIsRealType(inType))
            return "EXISTS(SELECT 1 FROM json_each(" + p + ") WHERE abs(value - " + x + ") <= 1e-6)";
        if (wildcards) return "EXISTS(SELECT 1 FROM json_each(" + p + ") WHERE zq_like(" + x + ", value))";
        return "(" + x + " IN (SELECT value FROM json_each(" + p + ")))";
    }

    VError _CollectIDs(const std::string& inSQL, const SQLParams& inParams, std::vector<DBZqRecordID>& outIDs) {
        // Statements of queries vary with their criteria: a bounded cache of their own.
        sqlite3_stmt* st = nullptr;
        auto it = fQueryStatements.find(inSQL);
        if (it != fQueryStatements.end()) {
            st = it->second;
        } else {
            if (sqlite3_prepare_v3(fDB, inSQL.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                return _Fail(SQLITE_ERROR);
            if (fQueryStatements.size() >= 64) {
                for (auto& entry : fQueryStatements) sqlite3_finalize(entry.second);
                fQueryStatements.clear();
            }
            fQueryStatements.emplace(inSQL, st);
        }
        for (size_t i = 0; i < inParams.size(); ++i) {
            const SQLParam& p = inParams[i];
            int index = int(i) + 1;
            switch (p.fKind) {
                case SQLParam::kInteger: sqlite3_bind_int64(st, index, p.fInteger); break;
                case SQLParam::kReal: sqlite3_bind_double(st, index, p.fReal); break;
                case SQLParam::kText:
                    sqlite3_bind_text16(st, index, p.fText.empty() ? u"" : p.fText.data(), int(p.fText.size() * 2),
                                        SQLITE_STATIC);
                    break;
                case SQLParam::kBytes:
                    sqlite3_bind_blob(st, index, p.fBytes.empty() ? "" : static_cast<const void*>(p.fBytes.data()),
                                      int(p.fBytes.size()), SQLITE_STATIC);
                    break;
                case SQLParam::kUTF8: sqlite3_bind_text(st, index, p.fUTF8.c_str(), int(p.fUTF8.size()), SQLITE_STATIC); break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) outIDs.push_back(DBZqRecordID(sqlite3_column_int64(st, 0)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    sqlite3_stmt* _Prepare(const char* inSQL) {
        auto it = fStatements.find(inSQL);
        if (it != fStatements.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(fDB, inSQL, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) return nullptr;
        fStatements.emplace(inSQL, st);
        return st;
    }

    int _StepOnce(const char* inSQL) {
        sqlite3_stmt* st = _Prepare(inSQL);
        if (st == nullptr) return SQLITE_ERROR;
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    }

    VError _StepDone(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError _Exec(const char* inSQL) {
        int rc = sqlite3_exec(fDB, inSQL, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? VE_OK : _Fail(rc);
    }

    // One integer of a one-row query: the larger of it + 1 and ioValue (for max(rid)), or the value itself.
    VError maxST(sqlite3_stmt* st, int64_t& ioValue, bool inAsNextID = true) {
        if (st == nullptr) return _Fail(SQLITE_ERROR);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (!inAsNextID) {
                ioValue = sqlite3_column_int64(st, 0);
            } else if (sqlite3_column_type(st, 0) != SQLITE_NULL) {
                int64_t next = sqlite3_column_int64(st, 0) + 1;
                if (next > ioValue) ioValue = next;
            }
            rc = SQLITE_DONE;
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? VE_OK : _Fail(rc);
    }

    VError _Fail(int inCode) { return MapSQLiteError(inCode == SQLITE_ERROR ? sqlite3_errcode(fDB) : inCode, fDB); }

    static constexpr int64_t kCountersAhead = 256;

    struct CounterMarks {
        bool fWritten = false;
        int64_t fIDBase = 0, fIDMark = 0, fSequenceBase = 0, fSequenceMark = 0;
        int64_t fRealID = 0, fRealSequence = 0;
    };

    int _WriteCounters(const std::string& inName, int64_t inNextID, int64_t inNextSequence) {
        sqlite3_stmt* st = _Prepare("INSERT INTO zq_tables(uuid,next_id,next_seq) VALUES(?1,?2,?3) "
                                    "ON CONFLICT(uuid) DO UPDATE SET next_id=excluded.next_id,next_seq=excluded.next_seq");
        if (st == nullptr) return SQLITE_ERROR;
        sqlite3_bind_text(st, 1, inName.c_str(), int(inName.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, inNextID);
        sqlite3_bind_int64(st, 3, inNextSequence);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    }

    // The exact counters in place of the marks, at a clean close.
    void _WriteExactCounters() {
        bool any = false;
        for (auto& entry : fCounterMarks)
            if (entry.second.fWritten) any = true;
        if (!any || _StepOnce("BEGIN IMMEDIATE") != SQLITE_DONE) return;
        int rc = SQLITE_DONE;
        for (auto& entry : fCounterMarks)
            if (entry.second.fWritten && rc == SQLITE_DONE)
                rc = _WriteCounters(entry.first, entry.second.fRealID, entry.second.fRealSequence);
        _StepOnce(rc == SQLITE_DONE ? "COMMIT" : "ROLLBACK");
        fCounterMarks.clear();
    }

    // Statements of one table, made once for its shape (its columns, their types and which are
    // deleted) and made again when the shape changes: no SQL text is built per row.
    struct TableStatements {
        std::vector<uint32_t> fShape;
        std::string fName;
        sqlite3_stmt* fRead = nullptr;
        sqlite3_stmt* fWrite = nullptr;
        sqlite3_stmt* fDelete = nullptr;
        sqlite3_stmt* fExists = nullptr;
        void Finalize() {
            for (sqlite3_stmt* st : {fRead, fWrite, fDelete, fExists}) sqlite3_finalize(st);
            fRead = fWrite = fDelete = fExists = nullptr;
        }
    };

    TableStatements& _TableStatements(const DBZqTableDesc& inTable) {
        std::string key(reinterpret_cast<const char*>(inTable.fUUID.GetBuffer().fBytes), 16);
        TableStatements& entry = fTableStatements[key];
        bool same = entry.fShape.size() == inTable.fFields.size() && !entry.fName.empty();
        for (size_t i = 0; same && i < inTable.fFields.size(); ++i)
            same = entry.fShape[i] == (uint32_t(uint16_t(inTable.fFields[i].fType)) | (inTable.fFields[i].fDeleted ? 0x10000u : 0));
        if (!same) {
            entry.Finalize();
            entry.fName = DBZqStoreName('t', inTable.fUUID);
            entry.fShape.clear();
            for (const auto& field : inTable.fFields)
                entry.fShape.push_back(uint32_t(uint16_t(field.fType)) | (field.fDeleted ? 0x10000u : 0));
        }
        return entry;
    }

    template <class F>
    sqlite3_stmt* _TableStatement(TableStatements&, sqlite3_stmt*& ioSlot, F inMakeSQL) {
        if (ioSlot == nullptr) {
            std::string sql = inMakeSQL();
            if (sqlite3_prepare_v3(fDB, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &ioSlot, nullptr) != SQLITE_OK) {
                sqlite3_finalize(ioSlot);
                ioSlot = nullptr;
            }
        }
        return ioSlot;
    }

    int _WriteRow(const DBZqTableDesc& inTable, DBZqRecordID inID, const DBZqValues& inValues) {
        TableStatements& table = _TableStatements(inTable);
        sqlite3_stmt* st = _TableStatement(table, table.fWrite, [&]() {
            std::string columns = "rid", values = "?1", updates;
            int param = 1;
            for (const auto& field : inTable.fFields) {
                if (field.fDeleted) continue;
                std::string column = DBZqStoreName('f', field.fUUID);
                columns += "," + column;
                values += ",?" + std::to_string(++param);
                updates += (updates.empty() ? "" : ",") + column + "=excluded." + column;
            }
            return "INSERT INTO " + table.fName + "(" + columns + ") VALUES(" + values + ") ON CONFLICT(rid) DO " +
                   (updates.empty() ? std::string("NOTHING") : "UPDATE SET " + updates);
        });
        if (st == nullptr) return SQLITE_ERROR;
        sqlite3_bind_int64(st, 1, inID);
        int param = 1;
        if (fScratch.size() < inTable.fFields.size()) fScratch.resize(inTable.fFields.size());
        for (size_t i = 0; i < inTable.fFields.size(); ++i) {
            if (inTable.fFields[i].fDeleted) continue;
            ++param;
            const VValueSingle* value = i < inValues.size() ? inValues[i].get() : nullptr;
            if (value == nullptr || value->IsNull())
                sqlite3_bind_null(st, param);
            else
                _Bind(st, param, inTable.fFields[i].fType, *value, fScratch[i]);
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc;
    }

    int _DeleteRow(const DBZqTableDesc& inTable, DBZqRecordID inID) {
        TableStatements& table = _TableStatements(inTable);
        sqlite3_stmt* st = _TableStatement(table, table.fDelete, [&]() { return "DELETE FROM " + table.fName + " WHERE rid=?1"; });
        if (st == nullptr) return SQLITE_ERROR;
        sqlite3_bind_int64(st, 1, inID);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    }

    // The scratch keeps encoded bytes alive until the statement has run.
    static void _Bind(sqlite3_stmt* st, int inParam, EDBZqFieldType inType, const VValueSingle& inValue,
                      std::vector<uint8_t>& ioScratch) {
        switch (inType) {
            case DBZQ_REAL:
                sqlite3_bind_double(st, inParam, inValue.GetReal());
                break;
            case DBZQ_FLOAT:
                DBZqEncodeFloat(inValue.GetReal(), ioScratch);
                sqlite3_bind_blob(st, inParam, ioScratch.data(), int(ioScratch.size()), SQLITE_STATIC);
                break;
            case DBZQ_DATE: {
                VTime time;
                inValue.GetTime(time);
                sqlite3_bind_int64(st, inParam, int64_t(time.GetStamp()));
                break;
            }
            case DBZQ_TIME:
                sqlite3_bind_int64(st, inParam, inValue.GetLong8OrMilliSeconds());
                break;
            case DBZQ_STRING: case DBZQ_TEXT: case DBZQ_OBJECT: {
                if (const auto* text = dynamic_cast<const VString*>(&inValue)) {
                    sqlite3_bind_text16(st, inParam, text->GetLength() == 0 ? u"" : text->GetCPointer(),
                                        text->GetLength() * 2, SQLITE_STATIC);
                } else {
                    VString copy;
                    inValue.GetString(copy);
                    ioScratch.assign(reinterpret_cast<const uint8_t*>(copy.GetCPointer()),
                                     reinterpret_cast<const uint8_t*>(copy.GetCPointer() + copy.GetLength()));
                    sqlite3_bind_text16(st, inParam, ioScratch.empty() ? static_cast<const void*>(u"") : ioScratch.data(),
                                        int(ioScratch.size()), SQLITE_STATIC);
                }
                break;
            }
            case DBZQ_UUID: {
                VUUID uuid;
                inValue.GetVUUID(uuid);
                ioScratch.assign(uuid.GetBuffer().fBytes, uuid.GetBuffer().fBytes + 16);
                sqlite3_bind_blob(st, inParam, ioScratch.data(), 16, SQLITE_STATIC);
                break;
            }
            case DBZQ_PICTURE: case DBZQ_BLOB: case DBZQ_SUBTABLE: {
                if (const auto* blob = dynamic_cast<const VBlob*>(&inValue)) {
                    ioScratch.resize(blob->GetSize());
                    if (!ioScratch.empty()) blob->GetData(ioScratch.data(), ioScratch.size());
                }
                sqlite3_bind_blob(st, inParam, ioScratch.empty() ? "" : static_cast<const void*>(ioScratch.data()),
                                  int(ioScratch.size()), SQLITE_STATIC);
                break;
            }
            default:
                sqlite3_bind_int64(st, inParam, inValue.GetLong8());
                break;
        }
    }

    static void _ReadColumn(sqlite3_stmt* st, int inColumn, EDBZqFieldType inType, VValueSingle& ioValue) {
        if (sqlite3_column_type(st, inColumn) == SQLITE_NULL) {
            ioValue.SetNull(true);
            ioValue.SetDirty(false);
            return;
        }
        switch (inType) {
            case DBZQ_BOOLEAN:
                ioValue.FromBoolean(sqlite3_column_int64(st, inColumn) != 0);
                break;
            case DBZQ_REAL:
                ioValue.FromReal(sqlite3_column_double(st, inColumn));
                break;
            case DBZQ_FLOAT: {
                double real = 0;
                if (sqlite3_column_type(st, inColumn) == SQLITE_BLOB) {
                    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, inColumn));
                    if (DBZqDecodeFloat(p, size_t(sqlite3_column_bytes(st, inColumn)), real))
                        ioValue.FromReal(real);
                    else
                        ioValue.SetNull(true);  // a damaged value reads as null, never as garbage
                } else {
                    ioValue.FromReal(sqlite3_column_double(st, inColumn));
                }
                break;
            }
            case DBZQ_DATE:
                static_cast<VTime&>(ioValue).FromStamp(uint64_t(sqlite3_column_int64(st, inColumn)));
                ioValue.SetNull(false);
                break;
            case DBZQ_TIME:
                static_cast<VDuration&>(ioValue).FromNbMilliseconds(sqlite3_column_int64(st, inColumn));
                break;
            case DBZQ_STRING: case DBZQ_TEXT: case DBZQ_OBJECT: {
                const void* text = sqlite3_column_text16(st, inColumn);
                int bytes = sqlite3_column_bytes16(st, inColumn);
                static_cast<VString&>(ioValue).FromUniString(static_cast<const UniChar*>(text), bytes / 2);
                break;
            }
            case DBZQ_UUID: {
                const void* p = sqlite3_column_blob(st, inColumn);
                if (p != nullptr && sqlite3_column_bytes(st, inColumn) == 16) {
                    VUUIDBuffer buffer;
                    std::memcpy(buffer.fBytes, p, 16);
                    static_cast<VUUID&>(ioValue).FromBuffer(buffer);
                    ioValue.SetNull(false);
                } else {
                    ioValue.SetNull(true);
                }
                break;
            }
            case DBZQ_PICTURE: case DBZQ_BLOB: case DBZQ_SUBTABLE: {
                const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, inColumn));
                size_t size = size_t(sqlite3_column_bytes(st, inColumn));
                std::vector<int32_t> ids;
                if (inType == DBZQ_SUBTABLE && !DBZqDecodeIDList(p, size, ids)) {
                    ioValue.SetNull(true);
                    break;
                }
                static_cast<VBlob&>(ioValue).FromData(p, size);
                ioValue.SetNull(false);
                break;
            }
            default:
                ioValue.FromLong8(sqlite3_column_int64(st, inColumn));
                break;
        }
        ioValue.SetDirty(false);
    }

    sqlite3* fDB;
    int fLockFD;
    std::pair<dev_t, ino_t> fIdentity;
    bool fReadOnly;
    EFileKind fKind;
    int32_t fFormat;
    std::unordered_map<std::string, sqlite3_stmt*> fStatements;
    std::unordered_map<std::string, sqlite3_stmt*> fQueryStatements;
    std::unordered_map<std::string, TableStatements> fTableStatements;
    std::unordered_map<std::string, CounterMarks> fCounterMarks;  // by table name
    std::vector<std::vector<uint8_t>> fScratch;  // encoded values of the row being written

public:
    const VCollator* fCollator = nullptr;
};

// The first integer of a one-row statement.
bool QueryInt(sqlite3* inDB, const char* inSQL, int64_t& outValue, int& outRC) {
    sqlite3_stmt* st = nullptr;
    outRC = sqlite3_prepare_v2(inDB, inSQL, -1, &st, nullptr);
    if (outRC != SQLITE_OK) return false;
    outRC = sqlite3_step(st);
    bool ok = outRC == SQLITE_ROW;
    if (ok) outValue = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ok;
}

// Checks that a connection is one of our files: 1173 otherwise.
VError CheckOurFile(sqlite3* inDB, IDBZqStore::EFileKind& outKind, int32_t& outFormat) {
    int64_t appID = 0, version = 0, kind = 0;
    int rc = SQLITE_OK;
    if (!QueryInt(inDB, "PRAGMA application_id", appID, rc) || appID != kApplicationID ||
        !QueryInt(inDB, "PRAGMA user_version", version, rc) ||
        !QueryInt(inDB, "SELECT CAST(value AS INTEGER) FROM zq_meta WHERE key='kind'", kind, rc) ||
        (kind != IDBZqStore::kStructureFile && kind != IDBZqStore::kDataFile)) {
        if ((rc & 0xFF) == SQLITE_CANTOPEN) return PushStoreError(VE_DBZQ_CANNOT_OPEN, sqlite3_errstr(rc));
        return PushStoreError(VE_DBZQ_DATA_FILE_UNUSABLE);
    }
    outKind = IDBZqStore::EFileKind(kind);
    outFormat = int32_t(version);
    return VE_OK;
}

bool FolderIsWritable(const std::string& inPath) {
    std::string folder = inPath;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string DBZqStoreName(char inPrefix, const VUUID& inUUID) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name(1, inPrefix);
    for (uint8_t b : inUUID.GetBuffer().fBytes) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

std::unique_ptr<IDBZqStore> OpenDBZqStore(const std::string& inPath, const DBZqStoreOpenOptions& inOptions,
                                          VError& outError) {
    outError = VE_OK;
    int lockFD = -1;
    std::pair<dev_t, ino_t> identity{0, 0};
    if (!inOptions.fReadOnly) {
        int flags = O_RDWR | O_CLOEXEC | (inOptions.fCreate ? (O_CREAT | O_EXCL) : 0);
        lockFD = ::open(inPath.c_str(), flags, 0644);
        if (lockFD < 0) {
            int e = errno;
            outError = (e == EACCES || e == EROFS || e == EPERM) ? VE_DBZQ_READ_ONLY_FILE : VE_DBZQ_CANNOT_OPEN;
            PushStoreError(outError, std::strerror(e));
            return nullptr;
        }
        if (::flock(lockFD, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFD);
            outError = PushStoreError(VE_DBZQ_HELD_BY_ANOTHER_PROGRAM);
            return nullptr;
        }
        struct stat info;
        if (::fstat(lockFD, &info) == 0) {
            std::lock_guard<std::mutex> guard(sOpenFilesMutex);
            if (!sOpenFiles.insert({info.st_dev, info.st_ino}).second) {
                ::close(lockFD);
                outError = PushStoreError(VE_DBZQ_HELD_BY_ANOTHER_PROGRAM);
                return nullptr;
            }
            identity = {info.st_dev, info.st_ino};
        }
    } else if (::access(inPath.c_str(), R_OK) != 0) {
        outError = PushStoreError(VE_DBZQ_CANNOT_OPEN, std::strerror(errno));
        return nullptr;
    }
    auto releaseIdentity = [&]() {
        if (identity.second != 0) {
            std::lock_guard<std::mutex> guard(sOpenFilesMutex);
            sOpenFiles.erase(identity);
        }
        if (lockFD >= 0) ::close(lockFD);
    };

    std::string uri = UriEscape(inPath);
    if (inOptions.fReadOnly) {
        uri += "?mode=ro";
        // A file on a read-only volume cannot get its shared-memory index: read it as immutable,
        // which is sound only while no writer has left a log behind.
        if (!FolderIsWritable(inPath) && ::access((inPath + "-wal").c_str(), F_OK) != 0) uri += "&immutable=1";
    }
    sqlite3* db = nullptr;
    int openFlags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                    (inOptions.fReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    int rc = sqlite3_open_v2(uri.c_str(), &db, openFlags, nullptr);
    if (rc != SQLITE_OK) {
        outError = PushStoreError(VE_DBZQ_CANNOT_OPEN, sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        releaseIdentity();
        if (inOptions.fCreate) ::unlink(inPath.c_str());
        return nullptr;
    }
    ConfigureConnection(db, inOptions.fCollator);
    sqlite3_busy_timeout(db, 5000);

    IDBZqStore::EFileKind kind = inOptions.fKind;
    int32_t format = kFormatVersion;
    if (inOptions.fCreate) {
        std::string script =
            "PRAGMA encoding='UTF-16le';"
            "PRAGMA journal_mode=WAL;"
            "PRAGMA application_id=" + std::to_string(kApplicationID) + ";"
            "PRAGMA user_version=" + std::to_string(kFormatVersion) + ";"
            "BEGIN;"
            "CREATE TABLE zq_meta(key TEXT PRIMARY KEY, value BLOB);"
            "CREATE TABLE zq_tables(uuid TEXT PRIMARY KEY, next_id INTEGER, next_seq INTEGER);"
            "CREATE TABLE zq_fields(table_uuid TEXT, field_uuid TEXT, type INTEGER, PRIMARY KEY(table_uuid, field_uuid));"
            "INSERT INTO zq_meta VALUES('kind', " + std::to_string(int(kind)) + ");"
            "COMMIT;";
        rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            outError = MapSQLiteError(rc, db);
            sqlite3_close_v2(db);
            releaseIdentity();
            ::unlink(inPath.c_str());
            return nullptr;
        }
    } else {
        outError = CheckOurFile(db, kind, format);
        if (outError == VE_OK && !inOptions.fReadOnly) {
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) outError = MapSQLiteError(rc, db);
        }
        if (outError != VE_OK) {
            sqlite3_close_v2(db);
            releaseIdentity();
            return nullptr;
        }
    }
    // A committed change survives a crash of the program; a checkpoint makes it durable.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    auto store = std::make_unique<XSQLiteStore>(db, lockFD, identity, inOptions.fReadOnly, kind, format);
    store->fCollator = inOptions.fCollator;
    if (inOptions.fCollator != nullptr && !inOptions.fReadOnly) {
        // Indexes of texts hold the collator's order: a file last written under another order
        // (another dialect, another ICU) has them rebuilt before anything reads them.
        VString signature;
        inOptions.fCollator->GetStringComparisonAlgorithmSignature(signature);
        std::vector<uint8_t> stored;
        bool found = false;
        std::vector<uint8_t> current(reinterpret_cast<const uint8_t*>(signature.GetCPointer()),
                                     reinterpret_cast<const uint8_t*>(signature.GetCPointer() + signature.GetLength()));
        if (store->ReadMeta("collator_signature", stored, found) == VE_OK && (!found || stored != current)) {
            if (found && !inOptions.fCreate) sqlite3_exec(db, "REINDEX zq", nullptr, nullptr, nullptr);
            store->WriteMeta("collator_signature", current.data(), current.size());
        }
    }
    return store;
}

VError PeekDBZqStore(const std::string& inPath, IDBZqStore::EFileKind& outKind, int32_t& outFormat,
                     std::vector<std::pair<std::string, std::vector<uint8_t>>>& outMeta) {
    outMeta.clear();
    if (::access(inPath.c_str(), R_OK) != 0) return PushStoreError(VE_DBZQ_CANNOT_OPEN, std::strerror(errno));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((UriEscape(inPath) + "?mode=ro").c_str(), &db,
                             SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return PushStoreError(VE_DBZQ_CANNOT_OPEN, sqlite3_errstr(rc));
    }
    ConfigureConnection(db, nullptr);
    VError err = CheckOurFile(db, outKind, outFormat);
    if (err == VE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM zq_meta", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
                outMeta.emplace_back(key != nullptr ? key : "",
                                     std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, 1)));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close_v2(db);
    return err;
}
