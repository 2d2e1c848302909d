// What a built application's bundle says about it: the keys of its Info.plist (a property list
// whose values are all stored as text), read once at start-up and held for the run. The program
// itself, which is not a built application, has none of these keys and runs with the defaults.
#pragma once

#include <map>
#include <string>

#include "nuxo/Kernel.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
}

// The text values of a property list: for each "key" element of the first "dict" of the root
// "plist", the text of the first "string" element after it among the same children.
class VInfoPlist {
public:
    // False when the bytes are no property list; the values stay empty then.
    bool LoadFromBytes(const void* inBytes, size_t inCount);
    bool LoadFromFile(const nuxo::VFile& inFile);
    // False when the key is absent (or has no string after it).
    bool GetText(const nuxo::VString& inKey, nuxo::VString& outText) const;
    bool HasKey(const nuxo::VString& inKey) const;
    // The decimal number or the boolean of the text; the default when absent.
    int32_t GetLong(const nuxo::VString& inKey, int32_t inDefault) const;
    bool GetBool(const nuxo::VString& inKey, bool inDefault) const;

private:
    std::map<std::u16string, nuxo::VString> fValues;
};

// How a stand-alone application finds its data file at start.
enum EDataFileLookupMode : int32_t {
    eDataLookup_InDbStruct = 0,  // the path stored in the structure
    eDataLookup_ByAppName = 1,   // the data file last opened by any copy of the application
    eDataLookup_ByAppPath = 2,   // the data file last opened by this executable
};

// The keys a built application carries, as the program holds them for the run.
struct VBuildAppSettings {
    bool fBuiltClient = false;  // "BuildHardLink" and "PublishName" present
    nuxo::VString fHardLink;
    bool fReadOnly = false;
    EDataFileLookupMode fLookupMode = eDataLookup_InDbStruct;
    bool fServerSelectionAllowed = false;
    nuxo::VString fBuildName;
    nuxo::VString fPublishName;
    int32_t fRangeVersMin = 0;
    int32_t fRangeVersMax = 0;
    int32_t fCurrentVers = 0;
    bool fNoQueryForUpgrade = false;
    // Read by the search for a stand-alone application's data file.
    bool fDataless = false;
    bool fHasBuildDataPath = false;
    nuxo::VString fBuildDataPath;
    bool fHasCacheFolderName = false;
    nuxo::VString fCacheFolderName;
    int32_t fDataConversionMode = 0;

    // Reads the keys; an unacceptable lookup mode pushes ('nuxo', 4) and answers it, and the
    // other keys are read all the same.
    nuxo::VError ReadFrom(const VInfoPlist& inPlist);
    // Whether the data path mapping file is in use: a stand-alone application looking its data
    // file up by name or by path.
    bool UsesDataPathMapping() const { return !fBuiltClient && fLookupMode != eDataLookup_InDbStruct; }
};

// The settings of this run (the defaults until the application reads its bundle).
const VBuildAppSettings& GetBuildAppSettings();
void SetBuildAppSettings(const VBuildAppSettings& inSettings);

// What a built client tells its server about itself.
struct EnginedServerSignature {
    int32_t fCurrentVersion = 0;
    int32_t fMinVersion = 0;
    int32_t fMaxVersion = 0;
    nuxo::VString fHardLink;
    nuxo::VString fBuildName;
    nuxo::VString fPublishName;
    bool fNoQueryForUpgrade = false;
};
