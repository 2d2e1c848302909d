// The localized texts of one dialect: by key, by string-list code, by named group, by error code,
// and the bags of typed groups; filled from XLIFF and .strings files and reloaded when they change.
// Every table operation holds the manager's recursive lock, so one manager serves every task.
#pragma once

#include <map>
#include <vector>

#include "nuxo/ILocalizer.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTime.h"

namespace nuxo {

class VFile;
class VFolder;
class VValueBag;
class VXMLParser;
class VLocalizationXMLHandler;

// Errors of the loader (signature 'nuxo').
constexpr VError VE_LOCALIZATION_NO_FILE_GIVEN = MakeNuxoError(3);
constexpr VError VE_LOCALIZATION_NOT_XLIFF = MakeNuxoError(613);

// A text of a string list: the list's ID and the 1-based index within it.
struct STRSharpCodes {
    int32_t fID = 0;
    uint32_t fIndex = 0;
    STRSharpCodes() = default;
    STRSharpCodes(int32_t id, uint32_t index) : fID(id), fIndex(index) {}
};

struct CompareTwoSTRSharpCodes {
    bool operator()(const STRSharpCodes& a, const STRSharpCodes& b) const {
        return a.fID != b.fID ? a.fID < b.fID : a.fIndex < b.fIndex;
    }
};

// Exact order of UTF-16 code units: letter case and diacritics count.
struct CompareTwoVStrings {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) == CR_SMALLER; }
};

// The international manager's order without diacritical distinction.
struct CompareTwoVStringsLoosely {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, false) == CR_SMALLER; }
};

struct CompareTwoVFilePaths {
    bool operator()(const VFilePath& a, const VFilePath& b) const {
        return a.GetPath().CompareToStringRaw(b.GetPath()) == CR_SMALLER;
    }
};

class VLocalizationManager : public VObject, public IRefCountable, public ILocalizer {
public:
    explicit VLocalizationManager(DialectCode dialect);
    ~VLocalizationManager() override;
    VLocalizationManager(const VLocalizationManager&) = delete;
    VLocalizationManager& operator=(const VLocalizationManager&) = delete;

    // ---- lookups (ILocalizer and the manager's own)
    bool LocalizeStringWithKey(const VString& key, VString& outText) override;
    bool LocalizeStringWithDotStringsKey(const VString& key, VString& outText) override;
    // The key "ERR_<four signature characters>_<signed number>", e.g. ERR_nuxo_600.
    bool LocalizeErrorMessage(VError code, VString& outText) override;
    DialectCode GetLocalizationLanguage() override { return fDialect; }
    const VValueBag* RetainGroupBag(const VString& resname) override;

    bool LocalizeStringWithSTRSharpCodes(const STRSharpCodes& code, VString& outText);
    // Indexes 1, 2, 3 ... for as long as they follow each other; true when any was found.
    bool LocalizeGroupOfStringsWithAStrSharpID(int32_t id, std::vector<VString>& outTexts);
    bool GetOrderedStringsOfGroup(const VString& groupName, std::vector<VString>& outTexts);
    // Appends, in the order stored; the vector is not emptied first.
    void RetainGroupBagsByRestype(const VString& restype, std::vector<VRefPtr<const VValueBag>>& ioBags);
    // Empties every table; what is watched for reloading stays.
    bool ClearLocalizations();

    // ---- filling (called by the readers); a present entry changes only with replace
    bool _InsertSTRSharpCodeAndString(const STRSharpCodes& code, const VString& text, bool replace);
    bool _InsertObjectURLAndString(const VString& key, const VString& text, bool replace);
    bool _InsertDotStringsKeyAndString(const VString& key, const VString& text, bool replace);
    // Group entries are always overwritten.
    bool _InsertIDAndStringInAGroup(uint32_t id, const VString& text, const VString& groupName, bool replace);
    // The first bag of a resname stays; every bag is kept by restype.
    void _InsertGroupBag(const VString& resname, const VString& restype, const VValueBag* bag);

    // ---- loading and reloading
    VError LoadFile(const VFile* file, bool avoidLanguageChecking);
    VError _LoadFile(const VFile* file, bool fromFolderScan, bool avoidLanguageChecking);
    VError AnalyzeXLIFFFile(const VFile* file, bool avoidLanguageChecking);
    VError AnalyzeDotStringsFile(const VFile* file);
    VError ScanAndLoadFolder(const VFolder* folder, bool avoidLanguageChecking);
    bool LoadDefaultLocalizationFolders(const VFolder* resourcesFolder);
    bool LoadDefaultLocalizationFoldersForComponentOrPlugin(const VFolder* bundleFolder);
    // Whether a loaded file changed or vanished, or a watched folder got a new XLIFF file; brings
    // the stored times up to date.
    bool DoesNeedAnUpdate();
    bool UpdateIfNeeded();

private:
    struct WatchedPath {
        VFilePath fPath;
        // A folder scanned with language checking avoided is scanned so again on reload, so that
        // root files written for no particular language survive.
        bool fAvoidLanguageChecking = false;
    };
    void _Watch(const VFilePath& path, bool avoidLanguageChecking);

    VCriticalSection fLock;
    const DialectCode fDialect;
    std::map<STRSharpCodes, VString, CompareTwoSTRSharpCodes> fSTRSharpStrings;
    std::map<VString, VString, CompareTwoVStrings> fKeyStrings;
    std::map<VString, std::map<uint32_t, VString>, CompareTwoVStrings> fGroups;
    std::map<VString, VString, CompareTwoVStrings> fDotStrings;
    VXMLParser* fParser = nullptr;
    VLocalizationXMLHandler* fXLIFFReader = nullptr;
    std::vector<WatchedPath> fWatchedPaths;
    std::map<VFilePath, VTime, CompareTwoVFilePaths> fFileTimes;
    std::vector<VRefPtr<VFolder>> fLanguageFolders;
    std::map<VString, const VValueBag*, CompareTwoVStringsLoosely> fBagsByResname;
    std::multimap<VString, const VValueBag*, CompareTwoVStringsLoosely> fBagsByRestype;
};

}  // namespace nuxo
