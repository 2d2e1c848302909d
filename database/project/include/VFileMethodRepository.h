// The method files of one open project database. In a project every unit of code is a text file
// ("zqm"): an optional first line carrying the method's attributes as a JSON object
// ("//%attributes = {...}"), then the code. The repository gives each method file, and each
// function of a class file, a method identifier that lasts as long as the repository (counting
// down from 2147483647; 0 is no method); loads tokens on demand and keeps them until the file
// changes; extracts a class function's tokens and declared parameters from its class file; saves
// code and attributes, moves and deletes files; and writes and restores the identifier map that
// compiled code depends on. One recursive lock guards it all; every operation holds it throughout.
// Paths are compared exactly, code unit by code unit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VParameters.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTime.h"

namespace nuxo {
class VFile;
class VJSONObject;
class VJSONValue;
}  // namespace nuxo
class VDBZqTableProxy;
class VZqDatabase;
class VZqTokens;

// Short status codes of the repository.
constexpr int16_t kMethodRepositoryUnknownID = -5;
constexpr int16_t kMethodRepositoryMissingFile = -6;
constexpr int16_t kMethodRepositoryNoTokens = -2;

class VFileMethodRepository : public nuxo::VObject, public nuxo::IRefCountable {
public:
    static const nuxo::VString kConstructorFunctionName;  // "#"
    // The keys of the method map.
    struct MapKeys {
        static const nuxo::VString id;
        static const nuxo::VString path;
        static const nuxo::VString function;
        static const nuxo::VString parameters;
        static const nuxo::VString parameterName;
        static const nuxo::VString parameterType;
    };
    // Text flags of written method files.
    enum : uint32_t { kSaveWithTokens = 1, kSaveIndented = 2, kSaveEnglishUS = 4 };

    // ---- the file format
    // "//%attributes = " + the object as compact JSON ("{}" for none) + CR.
    static void _BuildAttributesLine(const nuxo::VJSONObject* attributes, nuxo::VString& outLine);
    // The length of the text's attributes line with its CR, 0 when it has none.
    static int32_t _FindAttributesLineLength(const nuxo::VString& text);
    // The attributes object of the text's attributes line (count 1), or null.
    static nuxo::VJSONObject* CreateAttributesFromMethodCode(const nuxo::VString& text);
    // The method of the file without its attributes line, read with the English-US dictionary and
    // the table the file's place names (Triggers/table_N, TableForms/N/...); null on failure.
    static VZqTokens* CreateTokensFromFile(VZqDatabase* database, const nuxo::IFile* file);
    // The same from text already read (lines separated by CR).
    static VZqTokens* CreateTokensFromText(VZqDatabase* database, const nuxo::IFile* file, const nuxo::VString& text);
    // Writes the tokens' text (with the attributes line when an object is given) in UTF-8 with
    // LF line ends; the write's error, 0 on success.
    static nuxo::VError SaveMethodFile(const nuxo::IFile* file, const VZqTokens* tokens,
                                       const nuxo::VJSONObject* attributes, VDBZqTableProxy* table, uint32_t flags);
    // The table number that a method file's place names: 0 for none.
    static int32_t GetTableNoFromMethodFile(VZqDatabase* database, const nuxo::IFile* file);

    // ---- the repository
    explicit VFileMethodRepository(VZqDatabase* database);
    ~VFileMethodRepository() override;
    VFileMethodRepository(const VFileMethodRepository&) = delete;
    VFileMethodRepository& operator=(const VFileMethodRepository&) = delete;

    // The identifier of the file, or of a function of the class file (an empty name is the
    // constructor "#"); 0 when unknown and not made.
    int32_t _GetMethodID(nuxo::IFile* file, bool create, const nuxo::VString* functionName, bool mustExist);
    // Identifiers of transient methods without a file; a released one is handed out again first.
    int32_t RetainTemporaryID();
    void ReleaseTemporaryID(int32_t id);

    bool Exists(int32_t id) const;
    nuxo::IFile* RetainMethodFile(int32_t id) const;
    // 0, -5 (unknown) or -6 (missing file); the time read from the file.
    int16_t GetLastModifiedDate(int32_t id, nuxo::VTime& outTime) const;
    // The tokens, retained (shared with the cache), or null; the error 0, -5, -6 or -2.
    VZqTokens* RetainTokens(int32_t id, VParameters** outParameters, int16_t* outError);
    // Saves the tokens as the method's code: a project method (path kind 1) with the attributes
    // the catalogue keeps for it, any other kind without attributes line; the table names fields.
    nuxo::VError SaveMethod(int32_t id, int32_t pathKind, VDBZqTableProxy* table, VZqTokens* tokens);
    nuxo::VError SaveMethodAttributes(int32_t id, const nuxo::VJSONObject* attributes);
    // Never replaces an existing destination.
    nuxo::VError Move(int32_t id, const nuxo::VFile* destination);
    nuxo::VError Delete(int32_t id);

    // The map: one object per live entry whose file lies in the project folder ("path" relative to
    // it) or in another root of the project ("path" /ROOT/relative).
    void GetMap(nuxo::VJSONValue& outMap) const;
    void SetMap(const nuxo::VJSONValue& map);

private:
    using FunctionTable = std::map<std::u16string, size_t>;
    struct Entry {
        int32_t id = 0;
        nuxo::VRefPtr<nuxo::IFile> file;
        nuxo::VString functionName;
        std::shared_ptr<FunctionTable> functions;
        nuxo::VTime modificationTime;  // null when the cache was invalidated
        nuxo::VRefPtr<VZqTokens> tokens;
        nuxo::VRefPtr<VParameters> parameters;
        bool reload = true;
    };

    int32_t _NewID();
    size_t _Append(Entry&& entry);
    Entry* _Find(int32_t id);
    const Entry* _Find(int32_t id) const;
    // Loads a class function's tokens from its class file into the entry.
    VZqTokens* _ExtractFunction(Entry& entry);
    // The file that a map path names, strictly inside the project folder or a root; null otherwise.
    nuxo::IFile* _ResolveMapPath(const nuxo::VString& path) const;

    mutable nuxo::VCriticalSection fLock;
    VZqDatabase* fDatabase;
    std::map<int32_t, size_t> fIDs;
    std::map<std::u16string, size_t> fPaths;
    std::vector<Entry> fEntries;
    int32_t fNextID = INT32_MAX;
    std::vector<int32_t> fReleasedIDs;
};
