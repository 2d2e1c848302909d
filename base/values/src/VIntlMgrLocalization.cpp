// The localization folders of a dialect: ".lproj" sub-folders named by its language codes or its
// language's English name, tried in a fixed order. Names are matched exactly, as a case-sensitive
// file system compares them, so they are spelled as bundles spell them: a region in capitals
// ("fr-CA.lproj"), a script as written ("zh-Hant.lproj").
#include <string>

#include "VIntlMgrInternal.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"

namespace nuxo {

namespace {

void AddFolderIfExists(const VFilePath& parent, const std::string& name, std::vector<VRefPtr<VFolder>>& ioFolders) {
    VFilePath path(parent);
    path.ToSubFolder(VString(name.c_str()));
    auto folder = VRefPtr<VFolder>::Adopt(new VFolder(path));
    if (folder->Exists()) ioFolders.push_back(std::move(folder));
}

}  // namespace

bool VIntlMgr::GetLocalizationFoldersWithDialect(DialectCode dialect, const VFilePath& parent,
                                                 std::vector<VRefPtr<VFolder>>& ioFolders) {
    if (!parent.IsValid()) return false;
    if (const VDialectRow* row = FindDialectRow(dialect)) {
        const std::string language = row->fISO6391;
        const std::string region = row->fRegion;
        // The sub-tag of a region is the region itself, which folder names write in capitals.
        std::string subTag = row->fSubTag;
        if (EqualAsciiNoCase(subTag.c_str(), region.c_str())) subTag = region;
        std::vector<std::string> names;
        auto add = [&names](const std::string& name) {
            // A name that comes twice (fr_CA as the sub-tag form and as the region form) is one folder.
            for (const std::string& known : names)
                if (known == name) return;
            names.push_back(name);
        };
        add(subTag.empty() ? language : language + "-" + subTag);  // fr-CA
        add(subTag.empty() ? language : language + "_" + subTag);  // fr_CA
        add(language);                                             // fr
        if (!region.empty()) add(language + "_" + region);         // fr_CA, or fr_FR for French of France
        if (*row->fLanguageName != 0) {
            std::string name = row->fLanguageName;
            name[0] = (name[0] >= 'a' && name[0] <= 'z') ? char(name[0] - 32) : name[0];
            add(name);  // French
        }
        for (const std::string& name : names) AddFolderIfExists(parent, name + ".lproj", ioFolders);
    }
    return !ioFolders.empty();
}

VFile* VIntlMgr::RetainLocalizationFile(const VFilePath& parent, const VString& fileName, DialectCode dialect,
                                        bool* outFoundFolders) {
    std::vector<VRefPtr<VFolder>> folders;
    bool found = GetLocalizationFoldersWithDialect(dialect, parent, folders);
    if (outFoundFolders != nullptr) *outFoundFolders = found;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        auto* file = new VFile(**folder, fileName);
        if (file->Exists()) return file;
        file->Release();
    }
    return nullptr;
}

}  // namespace nuxo
