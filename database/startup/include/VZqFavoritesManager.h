// The recently opened databases of this user: shortcut files in the favorites folder's "Local"
// and "Remote" folders, read into two lists, most recent first. A reload drops what is stale on
// disk too: unparsable shortcuts, local ones whose structure file is gone, and the oldest files
// beyond the maximum count. The manager writes no shortcut itself. It has no lock: the main
// thread uses it when it builds its menus and at start.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ZqFolders.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

class VZqFavoritesManager : public nuxo::VObject {
public:
    // Keyed by the shortcut file's modification time (UTC, ms), newest first; one entry per time.
    using FavoritesMap = std::map<nuxo::VTime, std::pair<nuxo::VString, nuxo::VFilePath>, std::greater<nuxo::VTime>>;

    VZqFavoritesManager();
    ~VZqFavoritesManager() override;

    // Rebuilds the enabled lists from their folders, then trims each to the maximum count.
    void ReloadFavorites();
    // The names of the list's entries, most recent first (the vector is emptied first).
    void _GetFavoriteNames(const FavoritesMap& list, std::vector<nuxo::VString>& outNames) const;
    // The path of the n-th entry, 1 for the most recent; otherwise the path is cleared and false.
    bool _GetNthFavoritePath(const FavoritesMap& list, size_t n, nuxo::VFilePath& outPath) const;
    // Deletes the shortcut files of the folder; the lists in memory stay as they are.
    void DeleteLocalFavoriteFiles();
    void DeleteRemoteFavoriteFiles();

    bool fLocalEnabled = true;
    bool fRemoteEnabled = true;
    uint64_t fMaxCount = 15;
    FavoritesMap fLocalFavorites;
    FavoritesMap fRemoteFavorites;

private:
    // Reads one folder into both lists: an entry joins the list of its kind, whatever its folder.
    void _ReadFolder(KindZqFolder kind);
    static void _Trim(FavoritesMap& list, uint64_t maxCount);
};

// Deletes the shortcut files of the folder of that kind, without creating it.
void DeleteFavoriteFiles(KindZqFolder kind);
