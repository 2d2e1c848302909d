// The data file path stored with a structure, and stored relative paths.
#include "StructureDataPath.h"

#include "dbzq/DBZqBagKeys.h"
#include "VZqDatabase.h"
#include "ZqFileExtensions.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"

using namespace nuxo;

namespace {

bool IsProjectFile(const VFilePath& inPath) {
    return inPath.MatchExtension(kZqProjectExtension) || inPath.MatchExtension(kZqPackedProjectExtension);
}

VFilePath FolderOf(const VFilePath& inBase) {
    VFilePath folder = inBase;
    if (!folder.IsFolder()) folder.ToFolder();
    return folder;
}

}  // namespace

int32_t SetStructPathToData(VZqDatabase* inDatabase, const VString& inPath) {
    if (inDatabase == nullptr) return 0;
    if (inDatabase->IsProject()) {
        if (VPreferences* preferences = inDatabase->GetUserPreferences()) {
            preferences->SetValue(SettingsDataStorage::data_path, inPath, false);
            inDatabase->FlushUserPreferences();
        }
        return 0;
    }
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(inDatabase->RetainExtraProperties());
    if (!extra) {
        inDatabase->SetExtraProperties(nullptr);
        return 0;
    }
    VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::Adopt(inDatabase->CopyExtraProperties());
    copy->SetAttribute(DBZqBagKeys::data_file_path, inPath);
    inDatabase->SetExtraProperties(copy.Get());
    return 0;
}

void GetStructPathToData(const VZqDatabase* inDatabase, VString& outPath) {
    outPath.Clear();
    if (inDatabase == nullptr) return;
    if (inDatabase->IsProject()) {
        if (const VPreferences* preferences = inDatabase->GetUserPreferences())
            outPath = preferences->GetValue(SettingsDataStorage::data_path);
        return;
    }
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(inDatabase->RetainExtraProperties());
    if (!extra || !extra->GetAttribute(DBZqBagKeys::data_file_path, outPath)) outPath.Clear();
}

VError GetStructPathToData(const VFile& inStructure, VString& outPath, int32_t& outType, int32_t& outLastOpeningMode,
                           VError* outSecondError) {
    outType = kZqDatabaseTypeUnknown;
    outLastOpeningMode = 0;
    if (IsProjectFile(inStructure.GetPathRef())) {
        // A project is read through its project object, which this program does not open yet:
        // the outputs stay as they start, as for a project that cannot be opened.
        return VE_OK;
    }
    VError err = VE_OK, second = VE_OK;
    VRefPtr<VValueBag> bag;
    {
        StErrorContextInstaller quiet(false, true);
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        if (manager) bag = VRefPtr<VValueBag>::Adopt(manager->ReadStoredProperties(inStructure, nullptr, nullptr, &err));
    }
    if (bag) {
        if (!bag->GetAttribute(DBZqBagKeys::data_file_path, outPath)) outPath.Clear();
        outType = VZqDatabase::GetDatabaseTypeFromBag(bag.Get(), &outLastOpeningMode);
    } else {
        outType = inStructure.GetPathRef().MatchExtension(kZqCompiledStructureFileExtension) ? kZqDatabaseCompiledOnly
                                                                          : kZqDatabaseInterpretedOnly;
        second = err;
    }
    if (outSecondError != nullptr) *outSecondError = second;
    return err;
}

void ResolveStoredRelativPath(const VFilePath& inBase, const VString& inStored, VFilePath& outPath) {
    if (inStored.IsEmpty()) {
        outPath.Clear();
        return;
    }
    VString text(inStored);
    if (text.GetUniChar(1) == u'/' || text.GetUniChar(1) == u'\\') {
        text.Exchange(u'/', u':');
        text.Exchange(u'\\', u':');
    }
    if (text.GetUniChar(1) == u':') {
        text.Remove(1, 1);
        outPath.FromRelativePath(FolderOf(inBase), text, FPS_SYSTEM);
    } else {
        outPath.FromFullPath(text, FPS_SYSTEM);
    }
}

VFile* RetainStoredRelativFile(const VFilePath& inBase, const VString& inStored) {
    VFilePath path;
    ResolveStoredRelativPath(inBase, inStored, path);
    if (!path.IsValid() || !path.IsFile()) return nullptr;
    return new VFile(path);
}

void ResolveStoredRelativePosixPath(const VFilePath& inBase, const VString& inStored, VFilePath& outPath) {
    if (inStored.IsEmpty()) {
        outPath.Clear();
        return;
    }
    outPath.FromRelativePath(FolderOf(inBase), inStored, FPS_POSIX);
}

void GetDefaultReadOnlyDataFilePath(const VFile& inStructure, VFilePath& outPath) {
    outPath = FolderOf(inStructure.GetPathRef());
    outPath.ToSubFolder(kZqDefaultDataFolderName);
    VString name(kZqDefaultDataFileName);
    name.AppendUniChar(u'.').AppendString(kZqDataFileExtension);
    outPath.ToSubFile(name);
}
