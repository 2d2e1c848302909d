// The recent-database lists. A folder is read in the code-unit order of its file names, so that
// which of two shortcuts with the same time is listed does not depend on the file system's order:
// the first one met keeps its place and the second stays on disk unlisted.
#include "VZqFavoritesManager.h"

#include <algorithm>

#include "VDatabaseStartupParameters.h"
#include "ZqFileExtensions.h"
#include "netlay/NetlayTools.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

// The shortcut files of a folder, sorted by name as code units.
std::vector<VRefPtr<VFile>> ShortcutFiles(const VFolder& folder) {
    std::vector<VRefPtr<VFile>> files;
    folder.GetContents(&files, nullptr);
    std::erase_if(files, [](const VRefPtr<VFile>& file) { return !file->MatchExtension(kZqLinkFileExtension); });
    std::sort(files.begin(), files.end(), [](const VRefPtr<VFile>& a, const VRefPtr<VFile>& b) {
        VString nameA, nameB;
        a->GetName(nameA);
        b->GetName(nameB);
        return std::lexicographical_compare(nameA.GetCPointer(), nameA.GetCPointer() + nameA.GetLength(),
                                            nameB.GetCPointer(), nameB.GetCPointer() + nameB.GetLength());
    });
    return files;
}

}  // namespace

VZqFavoritesManager::VZqFavoritesManager() = default;
VZqFavoritesManager::~VZqFavoritesManager() = default;

void VZqFavoritesManager::ReloadFavorites() {
    if (fLocalEnabled) {
        fLocalFavorites.clear();
        _ReadFolder(eFolder_LocalFavorites);
        _Trim(fLocalFavorites, fMaxCount);
    }
    if (fRemoteEnabled) {
        fRemoteFavorites.clear();
        _ReadFolder(eFolder_RemoteFavorites);
        _Trim(fRemoteFavorites, fMaxCount);
    }
}

void VZqFavoritesManager::_ReadFolder(KindZqFolder kind) {
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(kind, true, nullptr));
    if (folder == nullptr || !folder->Exists()) return;
    for (const VRefPtr<VFile>& file : ShortcutFiles(*folder)) {
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        if (!VDatabaseStartupParameters::ReadShortcutFile(*file, *bag)) {
            file->Delete();
            continue;
        }
        VRefPtr<VDatabaseStartupParameters> parameters =
            VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
        parameters->LoadFromBag(*bag);
        VTime modified;
        file->GetTimeAttributes(&modified, nullptr, nullptr);
        VString name;
        parameters->GetDatabaseName(name);
        if (VFile* structure = parameters->GetStructureFile()) {
            if (!structure->Exists())
                file->Delete();
            else
                fLocalFavorites.emplace(modified, std::make_pair(name, file->GetPath()));
        } else {
            VString host;
            int32_t port = -1;
            NetlayTools::ParseTransportAddress(parameters->GetServerAddress(), host, port);
            if (!NetlayTools::IsIPv6(host)) {
                name.AppendString(VString(" - "));
                name.AppendString(parameters->GetServerAddress());
            }
            fRemoteFavorites.emplace(modified, std::make_pair(name, file->GetPath()));
        }
    }
}

void VZqFavoritesManager::_Trim(FavoritesMap& list, uint64_t maxCount) {
    if (list.size() <= maxCount) return;
    StErrorContextInstaller quiet(false, true);
    auto first = std::next(list.begin(), std::ptrdiff_t(maxCount));
    for (auto it = first; it != list.end(); ++it) VFile(it->second.second).Delete();
    list.erase(first, list.end());
}

void VZqFavoritesManager::_GetFavoriteNames(const FavoritesMap& list, std::vector<VString>& outNames) const {
    outNames.clear();
    for (const auto& entry : list) outNames.push_back(entry.second.first);
}

bool VZqFavoritesManager::_GetNthFavoritePath(const FavoritesMap& list, size_t n, VFilePath& outPath) const {
    if (n < 1 || n > list.size()) {
        outPath.Clear();
        return false;
    }
    outPath = std::next(list.begin(), std::ptrdiff_t(n - 1))->second.second;
    return true;
}

void VZqFavoritesManager::DeleteLocalFavoriteFiles() { DeleteFavoriteFiles(eFolder_LocalFavorites); }
void VZqFavoritesManager::DeleteRemoteFavoriteFiles() { DeleteFavoriteFiles(eFolder_RemoteFavorites); }

void DeleteFavoriteFiles(KindZqFolder kind) {
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(kind, false, nullptr));
    if (folder == nullptr) return;
    for (const VRefPtr<VFile>& file : ShortcutFiles(*folder)) file->Delete();
}
