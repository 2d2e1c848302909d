// The data file a structure or a project opens with.
#include "ZqDataFileSelection.h"

#include "SettingsKeys.h"
#include "StructureDataPath.h"
#include "VDatabaseStartupParameters.h"
#include "VZqProject.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "markfold/VPreferences.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"

using namespace nuxo;

namespace {

// The parameters' data file and its create flag; null when they name none.
VFile* RetainNamedDataFile(VDatabaseStartupParameters* inParameters, bool& outCreate) {
    VFile* file = inParameters != nullptr ? inParameters->GetDataFile() : nullptr;
    if (file == nullptr) return nullptr;
    outCreate = inParameters->GetCreateDataFile();
    file->Retain();
    return file;
}

}  // namespace

VFile* RetainDataFileForStructure(VFile* inStructure, VDatabaseStartupParameters* inParameters, bool inAsk,
                                  bool& outCreate) {
    outCreate = false;
    // The missing-data-file dialog would ask here.
    if (inAsk) return nullptr;
    const bool creatingStructure = inParameters != nullptr && inParameters->GetCreateStructureFile();
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(RetainNamedDataFile(inParameters, outCreate));
    if (!file && inStructure != nullptr) {
        VString stored;
        int32_t type = 0, mode = 0;
        GetStructPathToData(*inStructure, stored, type, mode);
        VFilePath path;
        if (!stored.IsEmpty()) {
            // Stored relative to the folder that holds the program's bundle.
            VRefPtr<VFolder> bundleParent = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_BundleParent, false, nullptr));
            ResolveStoredRelativPath(bundleParent ? bundleParent->GetPath() : inStructure->GetPath(), stored, path);
        }
        if (!path.IsValid() || !path.IsFile()) {
            path = inStructure->GetPath();
            path.SetExtension(kZqDataFileExtension);
        }
        file = VRefPtr<VFile>::Adopt(new VFile(path));
    }
    if (!file) return nullptr;
    if (creatingStructure) outCreate = true;
    if (!outCreate && !file->Exists()) return nullptr;
    return file.Forget();
}

VFile* RetainDataFileForProject(const VZqProject* inProject, const VUUID&, VDatabaseStartupParameters* inParameters,
                                bool inAsk, bool& outCreate) {
    outCreate = false;
    // The missing-data-file dialog would ask here (with the project and its structure's UUID).
    if (inAsk || inProject == nullptr) return nullptr;
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(RetainNamedDataFile(inParameters, outCreate));
    if (file) {
        if (outCreate && file->Exists()) outCreate = false;
    } else {
        StErrorContextInstaller quiet(false, true);
        VRefPtr<IFile> preferencesFile = VRefPtr<IFile>::Adopt(inProject->RetainUserPreferencesFile(eFAM_MustExist));
        if (auto* onDisk = dynamic_cast<VFile*>(preferencesFile.Get())) {
            VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(onDisk, nullptr));
            const VString stored = preferences ? preferences->GetValue(SettingsDataStorage::data_path) : VString();
            VFilePath path;
            if (IFile* projectFile = inProject->GetProjectFile())
                ResolveStoredRelativePosixPath(projectFile->GetPath(), stored, path);
            if (path.IsValid() && path.IsFile()) file = VRefPtr<VFile>::Adopt(new VFile(path));
        }
        if (!file) {
            // Without making its folder: a data file that is not to be created leaves no trace.
            VRefPtr<IFile> fallback = VRefPtr<IFile>::Adopt(inProject->RetainDefaultDataFile(eFAM_None));
            if (auto* onDisk = dynamic_cast<VFile*>(fallback.Get())) {
                onDisk->Retain();
                file = VRefPtr<VFile>::Adopt(onDisk);
            }
        }
    }
    if (!file || (!outCreate && !file->Exists())) {
        outCreate = false;
        return nullptr;
    }
    return file.Forget();
}
