// The attributes of a project method: the JSON vocabulary the method catalogues read (keys and the
// rules by which their values count), the legacy 76-byte method record that a binary catalogue
// stores and a project catalogue can produce, the REST scope's texts, and the conversion of an
// attributes object into a legacy record.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

namespace nuxo {
class VJSONObject;
}
class VZqDatabase;

// How a method is exposed over REST.
enum EMethodRESTMode : int32_t {
    eMethodREST_None = 0,
    eMethodREST_Table = 1,
    eMethodREST_CurrentRecord = 2,
    eMethodREST_CurrentSelection = 3,
};

extern const char* const kMethodRESTScopeNone;       // "none"
extern const char* const kMethodRESTScopeTable;      // "table"
extern const char* const kMethodRESTScopeRecord;     // "currentRecord"
extern const char* const kMethodRESTScopeSelection;  // "currentSelection"

// True and the mode for one of the four texts (exact); false, the mode untouched, otherwise.
bool RESTScopeAttributeToRESTMode(const nuxo::VString& inScope, EMethodRESTMode& outMode);
// True and the text for 0 to 3; false, the text untouched, otherwise.
bool RESTModeToRESTScopeAttribute(EMethodRESTMode inMode, nuxo::VString& outScope);

// The legacy method record, in the machine's byte order. The name is a Pascal string in the
// legacy 8-bit character set, at most 31 characters.
#pragma pack(push, 1)
struct procrec {
    uint8_t name[32];
    int32_t number;
    int32_t ownerGroup;   // may edit the method; 0 none
    int32_t accessGroup;  // may run the method; 0 none
    uint8_t invisible;
    uint8_t soap;
    uint8_t wsdl;
    uint8_t web;
    uint8_t trashed;
    uint8_t threadSafety;  // 0 indifferent, 1 incapable, 2 capable
    uint8_t shared;
    uint8_t sql;
    uint8_t server;
    uint8_t restMode;
    int16_t restTable;
    uint8_t reserved[20];
};
#pragma pack(pop)
static_assert(sizeof(procrec) == 76, "the legacy method record is 76 bytes");

// The attribute keys and the reading rules every catalogue shares: a boolean counts only as a
// JSON true; thread safety only from one of the known texts; the REST mode only from a known scope.
struct VMethodInfoKeys {
    static const nuxo::VString invisible;
    static const nuxo::VString publishedWeb;
    static const nuxo::VString publishedSoap;
    static const nuxo::VString publishedWsdl;
    static const nuxo::VString shared;
    static const nuxo::VString publishedSql;
    static const nuxo::VString executedOnServer;
    static const nuxo::VString preemptive;
    static const nuxo::VString publishedZqMobile;
    static const nuxo::VString scope;
    static const nuxo::VString table;
    static const nuxo::VString access;
    static const nuxo::VString owner;

    // False without attributes.
    static bool GetBool(const nuxo::VJSONObject* inAttributes, const nuxo::VString& inKey);
    // 2 "capable", 1 "incapable", 0 otherwise.
    static int32_t GetThreadSafety(const nuxo::VJSONObject* inAttributes);
    static EMethodRESTMode GetRESTMode(const nuxo::VJSONObject* inAttributes);
    // The "table" text of the REST publication, empty when none.
    static void GetRESTTable(const nuxo::VJSONObject* inAttributes, nuxo::VString& outTable);
};

// Bulk-changeable boolean properties; MethodPropertyFlagToString gives the attribute key (empty for
// the trash flag and for values outside 1 to 8).
enum EMethodPropertyFlag : int32_t {
    eMethodFlag_Invisible = 1,
    eMethodFlag_Web = 2,
    eMethodFlag_Soap = 3,
    eMethodFlag_Wsdl = 4,
    eMethodFlag_Shared = 5,
    eMethodFlag_Trashed = 6,
    eMethodFlag_Sql = 7,
    eMethodFlag_Server = 8,
};
nuxo::VString MethodPropertyFlagToString(int32_t inFlag);

// Applies the attributes to the record: each key only when present with its JSON type. The REST
// table is looked up among the host database's tables. Group names need the security manager,
// which resolves them when "with access" is asked; without one the groups stay. 0, or the base
// library's error 3 without database.
int32_t UpdateLegacyInfosWithAttributes(const nuxo::VJSONObject* inAttributes, const VZqDatabase* inDatabase,
                                        procrec& ioRecord, bool inWithAccess);
