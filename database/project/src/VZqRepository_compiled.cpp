// The compiled-code record of a project ("map.json"): the targets built and the method map the
// compiled code was built with; its removal, invalidation and the checks of usable code.
#include "SettingsKeys.h"
#include "VFileMethodRepository.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqRepository_file.h"
#include "markfold/VPreferences.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

const VString VCompiledInfoKeys::map("map");
const VString VCompiledInfoKeys::targets("targets");
const VString VCompiledInfoKeys::x86_64_generic("x86_64_generic");
const VString VCompiledInfoKeys::x86_64_macOS_lib("x86_64_macOS_lib");
const VString VCompiledInfoKeys::arm64_macOS_lib("arm64_macOS_lib");
const VString VCompiledInfoKeys::x86_64_windows_lib("x86_64_windows_lib");
const VString VCompiledInfoKeys::x86_64_linux_lib("x86_64_linux_lib");
const VString VCompiledInfoKeys::arch64("arch64");

namespace {

VRefPtr<VZqProject> ProjectOf(const VZqDatabase* database) {
    return VRefPtr<VZqProject>::Adopt(database != nullptr ? database->RetainProject() : nullptr);
}

bool IsTrue(const VJSONObject* object, const VString& key) {
    return object != nullptr && object->GetProperty(key).GetType() == kJSONTrue;
}

// What the compiler leaves in the compiled code folder: the record, the class definitions and
// the code resources named by type and number ("IX64 0").
bool IsCompiledArtefact(const VString& name) {
    if (name.EqualToStringRaw(VString("map.json")) || name.EqualToStringRaw(VString("classes.json"))) return true;
    const int32_t length = name.GetLength();
    if (length < 6 || name.GetUniChar(5) != u' ') return false;
    for (int32_t i = 6; i <= length; ++i) {
        const UniChar c = name.GetUniChar(i);
        if (!(c >= u'0' && c <= u'9') && !(i == 6 && c == u'-')) return false;
    }
    return true;
}

// Deletes the folder's items whose name the test accepts; nothing else of the folder is touched.
void DeleteMatching(IFolder* folder, bool (*accepts)(const VString&)) {
    auto* local = dynamic_cast<VFolder*>(folder);
    if (local == nullptr) return;
    std::vector<VRefPtr<VFile>> files;
    std::vector<VRefPtr<VFolder>> folders;
    local->GetContents(&files, &folders);
    for (auto& file : files) {
        VString name;
        file->GetPath().GetFileName(name);
        if (accepts(name)) file->Delete();
    }
    for (auto& sub : folders) {
        VString name;
        sub->GetPath().GetFileName(name);
        if (accepts(name)) sub->Delete(true);
    }
}

bool IsLibrary(const VString& name) { return name.BeginsWithRawString(VString("libzq-")); }

}  // namespace

void VZqRepository_file::LoadCompiledInfo(bool inLoadMap) {
    fCompiledInfo = nullptr;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    VRefPtr<IFile> file;
    if (project) file = VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_MustExist));
    if (!file) return;
    StErrorContextInstaller errors(false, true);
    VJSONValue value;
    if (file->GetContentAsJSON(value) != VE_OK || !value.IsObject()) return;
    fCompiledInfo = VRefPtr<VJSONObject>::Adopt(value.RetainObject());
    if (inLoadMap) fMethodFiles->SetMap(fCompiledInfo->GetProperty(VCompiledInfoKeys::map));
}

void VZqRepository_file::WriteCompiledInfo(int32_t, int32_t inTargets) {
    if (!fCompiledInfo) fCompiledInfo = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
    VJSONValue map;
    fMethodFiles->GetMap(map);
    fCompiledInfo->SetProperty(VCompiledInfoKeys::map, map);
    static const struct {
        int32_t bit;
        const VString* key;
    } kTargets[] = {{kTarget_Interpreted, &VCompiledInfoKeys::x86_64_generic},
                    {kTarget_MacX64, &VCompiledInfoKeys::x86_64_macOS_lib},
                    {kTarget_MacARM, &VCompiledInfoKeys::arm64_macOS_lib},
                    {kTarget_WindowsX64, &VCompiledInfoKeys::x86_64_windows_lib},
                    {kTarget_LinuxX64, &VCompiledInfoKeys::x86_64_linux_lib}};
    VRefPtr<VJSONObject> targets = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
    for (const auto& target : kTargets)
        if ((inTargets & target.bit) != 0) targets->SetProperty(*target.key, VJSONValue(kJSONTrue));
    fCompiledInfo->SetProperty(VCompiledInfoKeys::targets, VJSONValue(targets.Get()));
    if ((inTargets & kTarget_Interpreted) != 0)
        fCompiledInfo->SetProperty(VCompiledInfoKeys::arch64, VJSONValue(kJSONTrue));
    else
        fCompiledInfo->RemoveProperty(VCompiledInfoKeys::arch64);
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    VRefPtr<IFile> file;
    if (project) file = VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_CreateFolders));
    if (!file) return;
    StErrorContextInstaller errors(false, true);
    _WriteJSONFile(file.Get(), VJSONValue(fCompiledInfo.Get()));
}

void VZqRepository_file::RemoveCompiledInfo() {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (project) {
        // Only what the compiler made goes: the folders may be shared with other contents.
        VRefPtr<IFolder> code = VRefPtr<IFolder>::Adopt(project->RetainCompiledCodeFolder(eFAM_MustExist));
        if (code) DeleteMatching(code.Get(), &IsCompiledArtefact);
        VRefPtr<IFolder> libraries = VRefPtr<IFolder>::Adopt(project->RetainLibrariesFolder(eFAM_MustExist));
        if (libraries) DeleteMatching(libraries.Get(), &IsLibrary);
    }
    fCompiledInfo = nullptr;
}

void VZqRepository_file::InvalidateCompiledCode() {
    if (fDatabase == nullptr || fDatabase->IsCompiled() || !fDatabase->IsWritable()) return;
    fCompiledInfo = nullptr;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    VRefPtr<IFile> file;
    if (project) file = VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_MustExist));
    if (!file) return;
    StErrorContextInstaller errors(false, true);
    file->Delete();
}

bool VZqRepository_file::ContainsValidSourceCode() {
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    return !project || project->GetCompiledMode() != eCompiledMode_CompiledOnly;
}

bool VZqRepository_file::ContainsValidCompiledCode(bool inIgnoreTargetSetting) {
    if (!fCompiledInfo) return false;
    const VJSONValue targets = fCompiledInfo->GetProperty(VCompiledInfoKeys::targets);
    bool usable;
    if (const VJSONObject* built = targets.GetObject()) {
        usable = IsTrue(built, VCompiledInfoKeys::x86_64_generic) || IsTrue(built, VCompiledInfoKeys::x86_64_macOS_lib) ||
                 IsTrue(built, VCompiledInfoKeys::x86_64_linux_lib);
    } else {
        usable = IsTrue(fCompiledInfo.Get(), VCompiledInfoKeys::arch64);
    }
    if (!usable) return false;
    VRefPtr<VZqProject> project = ProjectOf(fDatabase);
    if (!project || inIgnoreTargetSetting) return true;
    VString setting = SettingsCompiler::target.GetDefault();
    if (nuxo::VPreferences* settings = fDatabase->GetSettings()) setting = settings->GetValue(SettingsCompiler::target);
    VRefPtr<IFile> map = VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_MustExist));
    if (!map) return false;
    // "all" asks for the legacy code and the library this program runs.
    if (setting.EqualToStringRaw(VString("all")))
        return project->ContainsCompiledCodeForTarget(kTarget_Interpreted) &&
               project->ContainsCompiledCodeForTarget(kTarget_Native);
    return project->ContainsCompiledCodeForTarget(kTarget_Interpreted);
}
