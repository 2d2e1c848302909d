// The localization folders of a dialect: ".lproj" sub-folders named by its language codes or its
// language's English name, tried in a fixed order. Names are matched exactly, as the file system
// compares them: "en_GB.lproj" and "en_gb.lproj" are two different candidates.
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
    static const std::string kSuffix = ".lproj";
    if (const VDialectRow* row = FindDialectRow(dialect)) {
        std::string language = row->fISO6391;
        std::string dashed = language, underscored = language;
        if (*row->fSubTag != 0) {
            dashed += std::string("-") + row->fSubTag;
            underscored += std::string("_") + row->fSubTag;
        }
        std::string first = dashed + kSuffix;
        AddFolderIfExists(parent, first, ioFolders);  // en-gb.lproj
        // Each further name only when it is not the first one again, case aside.
        auto addUnlessFirst = [&](const std::string& name) {
            if (!EqualAsciiNoCase(name.c_str(), first.c_str())) AddFolderIfExists(parent, name, ioFolders);
        };
        addUnlessFirst(underscored + kSuffix);  // en_gb.lproj
        addUnlessFirst(language + kSuffix);     // en.lproj
        if (*row->fRegion != 0) addUnlessFirst(language + "_" + row->fRegion + kSuffix);  // en_GB.lproj
        if (*row->fLanguageName != 0) {
            std::string name = row->fLanguageName;
            name[0] = (name[0] >= 'a' && name[0] <= 'z') ? char(name[0] - 32) : name[0];
            AddFolderIfExists(parent, name + kSuffix, ioFolders);  // English.lproj
        }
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
