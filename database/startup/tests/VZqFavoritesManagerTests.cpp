// The recent-database lists over a scratch favorites folder: newest first, trimmed with their
// oldest files deleted, stale shortcuts removed, names of remote entries, and deletion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "VZqFavoritesManager.h"
#include "ZqFolders.h"
#include "nuxo/VFolder.h"

using namespace nuxo;
using namespace startup_test;

namespace {

class FavoritesTest : public ::testing::Test {
protected:
    FavoritesTest() : fData("XDG_DATA_HOME", fScratch.Posix()) {}

    std::string Folder(const char* list) const { return fScratch.Posix("Zq/Favorites v19/") + list; }
    std::string Shortcut(const char* list, const std::string& name) const { return Folder(list) + "/" + name; }

    // A shortcut at the given modification time (seconds); null structure path: a remote one.
    void PutShortcut(const char* list, const std::string& name, int64_t seconds, const char* structure,
                     const char* server = "Sales", const char* address = "192.168.0.4:19813") {
        VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
        if (structure != nullptr)
            parameters->SetStructureFile(FileAt(structure).Get());
        else
            parameters->SetServerToConnect(VString(server), VString(address), nullptr);
        ASSERT_EQ(parameters->SaveToFile(*FileAt(Shortcut(list, name))), VE_OK);
        SetTime(Shortcut(list, name), seconds);
    }

    static void SetTime(const std::string& path, int64_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    std::string Structure(const std::string& name) const {
        std::string path = fScratch.Posix(name);
        if (size_t slash = name.find('/'); slash != std::string::npos)
            ::mkdir(fScratch.Posix(name.substr(0, slash)).c_str(), 0700);
        PutFile(path, "");
        return path;
    }

    static std::vector<std::string> Names(const VZqFavoritesManager& manager,
                                          const VZqFavoritesManager::FavoritesMap& list) {
        std::vector<VString> names;
        manager._GetFavoriteNames(list, names);
        std::vector<std::string> out;
        for (const VString& name : names) out.push_back(U8(name));
        return out;
    }

    static std::string PathText(const VFilePath& path) {
        VString posix;
        path.GetPosixPath(posix);
        return U8(posix);
    }

    static bool Exists(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    ScratchFolder fScratch;
    ScopedEnv fData;
};

}  // namespace

TEST_F(FavoritesTest, KeepsTheFifteenNewestAndDeletesTheOlderFiles) {
    const std::string structure = Structure("S.ZqB");
    for (int i = 0; i < 17; ++i)
        PutShortcut("Local", "f" + std::to_string(i) + ".ZqLink", 1'000'000 + i * 60, structure.c_str());
    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    ASSERT_EQ(manager.fLocalFavorites.size(), 15u);
    EXPECT_EQ(PathText(manager.fLocalFavorites.begin()->second.second), Shortcut("Local", "f16.ZqLink"));
    EXPECT_FALSE(Exists(Shortcut("Local", "f0.ZqLink")));
    EXPECT_FALSE(Exists(Shortcut("Local", "f1.ZqLink")));
    EXPECT_TRUE(Exists(Shortcut("Local", "f2.ZqLink")));
    EXPECT_TRUE(manager.fRemoteFavorites.empty());

    VFilePath path;
    EXPECT_TRUE(manager._GetNthFavoritePath(manager.fLocalFavorites, 1, path));
    EXPECT_EQ(PathText(path), Shortcut("Local", "f16.ZqLink"));
    EXPECT_TRUE(manager._GetNthFavoritePath(manager.fLocalFavorites, 15, path));
    EXPECT_EQ(PathText(path), Shortcut("Local", "f2.ZqLink"));
    for (size_t n : {size_t(0), size_t(16)}) {
        path = VFilePath(S("/x/y"), FPS_POSIX);
        EXPECT_FALSE(manager._GetNthFavoritePath(manager.fLocalFavorites, n, path)) << n;
        EXPECT_TRUE(path.GetPath().IsEmpty()) << n;
    }
}

TEST_F(FavoritesTest, EqualTimesListOneEntryAndKeepBothFiles) {
    const std::string first = Structure("First.ZqB");
    const std::string second = Structure("Second.ZqB");
    PutShortcut("Local", "b.ZqLink", 2'000'000, second.c_str());
    PutShortcut("Local", "a.ZqLink", 2'000'000, first.c_str());
    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, manager.fLocalFavorites), std::vector<std::string>{"First"});  // met first by name
    EXPECT_TRUE(Exists(Shortcut("Local", "a.ZqLink")));
    EXPECT_TRUE(Exists(Shortcut("Local", "b.ZqLink")));
}

TEST_F(FavoritesTest, StaleShortcutsAreDeletedAndOtherFilesLeftAlone) {
    const std::string kept = Structure("Base.zqbase/S.ZqB");
    PutShortcut("Local", "kept.Zqlink", 3'000'000, kept.c_str());  // the extension in any case
    PutShortcut("Local", "gone.ZqLink", 3'000'060, fScratch.Posix("Missing.ZqB").c_str());
    PutFile(Shortcut("Local", "other.ZqLink"), "<?xml version=\"1.0\"?><preferences/>");
    PutFile(Shortcut("Local", "broken.ZqLink"), "<database_shortcut");
    PutFile(Shortcut("Local", "notes.txt"), "<database_shortcut/>");
    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, manager.fLocalFavorites), std::vector<std::string>{"Base"});
    EXPECT_TRUE(Exists(Shortcut("Local", "kept.Zqlink")));
    EXPECT_FALSE(Exists(Shortcut("Local", "gone.ZqLink")));
    EXPECT_FALSE(Exists(Shortcut("Local", "other.ZqLink")));
    EXPECT_FALSE(Exists(Shortcut("Local", "broken.ZqLink")));
    EXPECT_TRUE(Exists(Shortcut("Local", "notes.txt")));
}

TEST_F(FavoritesTest, RemoteNamesAndEntriesOfTheOtherKind) {
    const std::string structure = Structure("Moved.ZqB");
    PutShortcut("Remote", "v4.ZqLink", 4'000'300, nullptr, "Sales", "192.168.0.4:19813");
    PutShortcut("Remote", "v6.ZqLink", 4'000'200, nullptr, "Sales", "[fe80::1]:19813");
    PutShortcut("Remote", "bare.ZqLink", 4'000'100, nullptr, "Stock", "fe80::2");
    PutShortcut("Remote", "local.ZqLink", 4'000'000, structure.c_str());
    PutShortcut("Local", "remote.ZqLink", 4'000'400, nullptr, "Lost", "h");
    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, manager.fRemoteFavorites),
              (std::vector<std::string>{"Sales - 192.168.0.4:19813", "Sales", "Stock"}));
    // Read from "Remote", a local shortcut joins the local list; the remote one read from "Local"
    // was dropped when the remote list was rebuilt.
    EXPECT_EQ(Names(manager, manager.fLocalFavorites), std::vector<std::string>{"Moved"});

    manager.fRemoteEnabled = false;
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, manager.fRemoteFavorites),
              (std::vector<std::string>{"Lost - h", "Sales - 192.168.0.4:19813", "Sales", "Stock"}));
}

TEST_F(FavoritesTest, DeletingFiles) {
    VZqFavoritesManager manager;
    manager.DeleteLocalFavoriteFiles();
    EXPECT_FALSE(Exists(Folder("Local")));

    PutShortcut("Remote", "r.ZqLink", 5'000'000, nullptr);
    PutFile(Shortcut("Remote", "keep.txt"), "");
    manager.ReloadFavorites();
    ASSERT_EQ(manager.fRemoteFavorites.size(), 1u);
    manager.DeleteRemoteFavoriteFiles();
    EXPECT_FALSE(Exists(Shortcut("Remote", "r.ZqLink")));
    EXPECT_TRUE(Exists(Shortcut("Remote", "keep.txt")));
    EXPECT_EQ(manager.fRemoteFavorites.size(), 1u);  // the lists wait for the next reload
}

TEST_F(FavoritesTest, FoldersOfTheFavoriteKinds) {
    for (KindZqFolder kind : {eFolder_LocalFavorites, eFolder_RemoteFavorites}) {
        EXPECT_EQ(RetainZqFolder(kind, false, nullptr), nullptr);
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(kind, true, nullptr));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(PathText(folder->GetPath()), Folder(kind == eFolder_LocalFavorites ? "Local/" : "Remote/"));
    }
    EXPECT_EQ(RetainZqFolder(KindZqFolder(7), true, nullptr), nullptr);
}
