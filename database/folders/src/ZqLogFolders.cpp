// Log folders and log file names.
#include "ZqLogFolders.h"

#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VZqDatabase_application.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTime.h"
#include "nuxo/XMacFile.h"

using namespace nuxo;

const char LOG_TIMESTAMP_FORMAT[] = "_%04d-%02d-%02d %02d-%02d-%02d";
const VString kZqLogWritableProbeName("_ZqTestWritableZq_");

namespace {

using FolderRef = VRefPtr<VFolder>;
using FileRef = VRefPtr<VFile>;

std::string Utf8(const VString& text) { return XMacFile::AllocatePosixPathFromString(text); }

VString NameWithoutExtension(const VFile* file) {
    VString name;
    if (file != nullptr) file->GetPath().GetFileName(name, false);
    return name;
}

FolderRef Resolved(const VFolder& parent, const VString& name) {
    StErrorContextInstaller quiet(false, true);
    return FolderRef::Adopt(VFolder::CreateAndResolveAlias(parent, name));
}

bool IsSystemKind(EZqLogKind kind) { return kind == eZqLog_Verify || kind == eZqLog_Compact || kind == eZqLog_Repair; }

// The data file's folder can take a new file: a probe is made and removed again, errors dropped.
bool ProbeWritable(const VFolder& folder) {
    StErrorContextInstaller quiet(false, true);
    VFile probe(folder, kZqLogWritableProbeName, FPS_POSIX);
    if (probe.Create() != VE_OK) return false;
    probe.Delete();
    return true;
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// The database whose folders a log of that kind uses: the host in place of the dialogs database.
const VZqDatabase* LogDatabase(const VZqDatabase* database) {
    if (database != nullptr && database->IsDialZq() && database->GetHostDatabase() != nullptr)
        return database->GetHostDatabase();
    return database;
}

// The name logs are named after: the structure file's name without extension, else the database's.
VString LogName(const VZqDatabase* database) {
    if (database == nullptr) return VString();
    if (database->GetStructureFile() != nullptr) return NameWithoutExtension(database->GetStructureFile());
    VString name;
    database->GetName(name, false);
    return name;
}

}  // namespace

uint32_t GetLogFolderOptionsForDatabase(const VZqDatabase* database, bool dataWritable) {
    if (database == nullptr) return 0;
    uint32_t options = 0;
    if (database->IsStandAlone()) options |= kZqLogStandAlone;
    if (dataWritable || database->IsDataFileOpenedForWriting()) options |= kZqLogBesideDataAllowed;
    return options;
}

void GetLogFolderSystem(const VFile* structureFile, VFilePath& outPath) {
    FolderRef folder = FolderRef::Adopt(RetainZqFolder(eFolder_UserSupport, true, nullptr));
    if (!folder) return;
    if (structureFile != nullptr)
        folder = FolderRef::Adopt(new VFolder(*folder, NameWithoutExtension(structureFile), FPS_POSIX));
    FolderRef logs = Resolved(*folder, kZqLogFolderName);
    if (logs) outPath = logs->GetPath();
}

void GetLogFolder(const VFile* structureFile, const VFile* dataFile, uint32_t options, VFilePath& outPath) {
    if (dataFile != nullptr) {
        FolderRef dataFolder = FolderRef::Adopt(dataFile->RetainParentFolder(false));
        FolderRef logs = dataFolder ? Resolved(*dataFolder, kZqLogFolderName) : FolderRef();
        if (!logs) {
            GetLogFolderSystem(structureFile, outPath);
            return;
        }
        // An existing "Logs" folder is taken as it is; otherwise the place must take a file.
        bool writable = logs->Exists() || ProbeWritable(*dataFolder);
        if ((options & kZqLogBesideDataAllowed) != 0 && writable)
            outPath = logs->GetPath();
        else
            GetLogFolderSystem(structureFile, outPath);
        return;
    }
    if ((options & kZqLogStandAlone) != 0) {
        GetLogFolderSystem(structureFile, outPath);
        return;
    }
    if (structureFile == nullptr) return;
    FolderRef structureFolder = FolderRef::Adopt(structureFile->RetainParentFolder(false));
    FolderRef logs = structureFolder ? Resolved(*structureFolder, kZqLogFolderName) : FolderRef();
    if (!logs) return;
    if ((options & kZqLogRemoteProjectCopy) != 0) logs = FolderRef::Adopt(new VFolder(*logs, VString("Remote"), FPS_POSIX));
    outPath = logs->GetPath();
}

void GetLogFolder(const VZqDatabase* database, VFilePath& outPath) {
    if (database == nullptr) return;
    GetLogFolder(database->GetStructureFile(), database->GetDataFile(), GetLogFolderOptionsForDatabase(database, false),
                 outPath);
}

VFolder* RetainZqLogFolder(const VFile* structureFile, const VFile* dataFile, uint32_t options, bool create,
                           bool system) {
    if (structureFile == nullptr) return nullptr;
    VFilePath path;
    if (system)
        GetLogFolderSystem(structureFile, path);
    else
        GetLogFolder(structureFile, dataFile, options, path);
    if (path.IsEmpty()) return nullptr;
    auto* folder = new VFolder(path);
    if (folder->Exists()) return folder;
    if (create) {
        StErrorContextInstaller quiet(false, true);
        if (folder->CreateRecursive() == VE_OK && folder->Exists()) return folder;
    }
    folder->Release();
    return nullptr;
}

VFolder* RetainZqLogFolder(EZqLogKind kind, bool create, const VZqDatabase* database) {
    database = LogDatabase(database);
    if (database == nullptr) return nullptr;
    return RetainZqLogFolder(database->GetStructureFile(), database->GetDataFile(),
                             GetLogFolderOptionsForDatabase(database, false), create, IsSystemKind(kind));
}

VFolder* RetainZqLogFolder(EZqLogKind kind, const VFile* structureFile, const VFile* dataFile, uint32_t options,
                           bool create) {
    return RetainZqLogFolder(structureFile, dataFile, options, create, IsSystemKind(kind));
}

void GetZqLogFileName(EZqLogKind kind, const VString& name, bool timeStamp, VString& outBaseName,
                      VString& outExtension) {
    outExtension = VString(".xml");
    const char* suffix = nullptr;
    switch (kind) {
        case eZqLog_Verify:
            suffix = "_Verify_Log";
            break;
        case eZqLog_Compact:
            suffix = "_Compact_Log";
            break;
        case eZqLog_Repair:
            suffix = "_Repair_Log";
            break;
        case eZqLog_Encrypt:
            suffix = "_Encrypt_Log";
            break;
        case eZqLog_Decrypt:
            suffix = "_Decrypt_Log";
            break;
        case eZqLog_DataConversion:
            break;
    }
    if (kind == eZqLog_DataConversion) {
        outBaseName = VString("DataConversion_Log");
        outExtension = VString(".log");
    } else if (suffix != nullptr) {
        outBaseName = name;
        outBaseName.AppendString(VString(suffix));
    } else {
        outBaseName.Clear();
    }
    if (timeStamp) {
        VTime now;
        VTime::Now(now);
        int16_t year, month, day, hour, minute, second, millisecond;
        now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, LOG_TIMESTAMP_FORMAT, int(year), int(month), int(day), int(hour),
                      int(minute), int(second));
        outBaseName.AppendString(VString(stamp));
    }
}

VFile* RetainNextZqLogFileForWrite(const VFolder* folder, EZqLogKind kind, const VString& name, bool timeStamp) {
    if (folder == nullptr) return nullptr;
    VString base, extension;
    GetZqLogFileName(kind, name, timeStamp, base, extension);
    base.AppendString(extension);
    return new VFile(*folder, base, FPS_POSIX);
}

VFile* RetainNextZqLogFileForWrite(EZqLogKind kind, const VZqDatabase* database, bool timeStamp) {
    FolderRef folder = FolderRef::Adopt(RetainZqLogFolder(kind, true, database));
    return RetainNextZqLogFileForWrite(folder.Get(), kind, LogName(LogDatabase(database)), timeStamp);
}

VFile* RetainNextZqLogFileForWrite(EZqLogKind kind, const VFile* structureFile, const VFile* dataFile,
                                   uint32_t options, bool timeStamp) {
    FolderRef folder = FolderRef::Adopt(RetainZqLogFolder(kind, structureFile, dataFile, options, true));
    return RetainNextZqLogFileForWrite(folder.Get(), kind, NameWithoutExtension(structureFile), timeStamp);
}

VFile* RetainLatestReadableZqLogFile(EZqLogKind kind, const VZqDatabase* database) {
    FolderRef folder = FolderRef::Adopt(RetainZqLogFolder(kind, true, database));
    if (!folder) return nullptr;
    VString base, extension;
    GetZqLogFileName(kind, LogName(LogDatabase(database)), false, base, extension);
    std::vector<VRefPtr<VFile>> files;
    folder->GetContents(&files, nullptr);
    FileRef newest;
    VTime newestTime;
    for (const VRefPtr<VFile>& file : files) {
        VString name = NameWithoutExtension(file.Get());
        if (name.GetLength() <= base.GetLength() || !name.BeginsWithRawString(base)) continue;
        std::string rest = Utf8(name.After(base.GetLength()));
        if (rest.size() > 256) continue;
        int year, month, day, hour, minute, second;
        if (std::sscanf(rest.c_str(), LOG_TIMESTAMP_FORMAT, &year, &month, &day, &hour, &minute, &second) != 6)
            continue;
        VTime time;
        time.FromLocalTime(int16_t(year), int16_t(month), int16_t(day), int16_t(hour), int16_t(minute),
                           int16_t(second), 0);
        if (time.IsNull()) continue;
        if (!newest || time > newestTime) {
            newest = file;
            newestTime = time;
        }
    }
    VString plainName(base);
    plainName.AppendString(extension);
    FileRef plain = FileRef::Adopt(new VFile(*folder, plainName, FPS_POSIX));
    if (newest) {
        VTime modified;
        if (plain->Exists() && plain->GetTimeAttributes(&modified, nullptr, nullptr) == VE_OK && modified > newestTime)
            newest = plain;
    } else {
        newest = plain;
    }
    return newest->Exists() ? newest.Forget() : nullptr;
}

VFolder* RetainDatabaseLogFolderCandidate(const VZqDatabase* database, bool create) {
    if (database == nullptr) return nullptr;
    if (database->IsDialZq()) {
        return gDatabase_application != nullptr && gDatabase_application != database
                   ? RetainZqFolder(eFolder_Logs, create, gDatabase_application)
                   : nullptr;
    }
    VFilePath path;
    GetLogFolder(database, path);
    return path.IsEmpty() ? nullptr : new VFolder(path);
}

VFolder* RetainApplicationLogFolderCandidate(const VZqDatabase* database) {
    FolderRef support = FolderRef::Adopt(RetainZqFolder(eFolder_UserSupport, true, nullptr));
    FolderRef bundle = FolderRef::Adopt(VProcess::Get() == nullptr ? nullptr
                                                                     : VProcess::Get()->RetainFolder(MakeOsType("BNDL")));
    if (!support || !bundle) return nullptr;
    VString bundlePath;
    bundle->GetPath().GetPosixPath(bundlePath);
    VString name;
    if (database != nullptr) database->GetCacheFolderName(name);
    name.AppendString(VString("-"));
    name.AppendString(VString(Sha256Hex(Utf8(bundlePath)).c_str()));
    FolderRef installation = Resolved(*support, name);
    return installation ? Resolved(*installation, kZqLogFolderName).Forget() : nullptr;
}
