// Folder objects on disk: creation, the deletion rules, forced delete, trash, rename, move, copy
// (into itself refused, whole copies swapped in only when complete), attributes, aliases and the
// standard folders of the XDG layout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTime.h"
#include "nuxo/VURL.h"

using namespace nuxo;
using nuxo::test::FileText;
using nuxo::test::NamesIn;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

bool OnDisk(const std::string& posix) {
    struct stat st;
    return ::lstat(posix.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& posix) {
    struct stat st;
    return ::lstat(posix.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the immutable flag; false when this file system or user cannot.
bool Lock(const std::string& posix) {
    int fd = ::open(posix.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

VRefPtr<VFolder> FolderAt(const ScratchFolder& dir, const std::string& name = std::string()) {
    return VRefPtr<VFolder>::Adopt(new VFolder(dir.Folder(name)));
}

}  // namespace

TEST(VFolder, CreateAndCreateRecursive) {
    ScratchFolder dir;
    EXPECT_EQ(FolderAt(dir)->Create(), VE_OK);  // exists already
    EXPECT_EQ(FolderAt(dir, "missing/child")->Create(), VE_FOLDER_CANNOT_CREATE);

    ASSERT_EQ(::mkdir(dir.Posix("kept").c_str(), 0750), 0);
    EXPECT_EQ(FolderAt(dir, "kept/a/b")->CreateRecursive(true), VE_OK);
    // Only what was made here is writable by all, and always with the sticky bit.
    EXPECT_EQ(ModeOf(dir.Posix("kept")), 0750u);
    EXPECT_EQ(ModeOf(dir.Posix("kept/a")), 01777u);
    EXPECT_EQ(ModeOf(dir.Posix("kept/a/b")), 01777u);
    EXPECT_TRUE(FolderAt(dir, "kept/a/b")->IsWritableByAll());
    EXPECT_EQ(FolderAt(dir, "x/y")->CreateRecursive(false), VE_OK);
    EXPECT_NE(ModeOf(dir.Posix("x/y")) & 01000, 01000u);
}

TEST(VFolder, DeletionRules) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("h").c_str(), 0755), 0);
    PutFile(dir.Posix("h/.hidden"), "x");
    VRefPtr<VFolder> h = FolderAt(dir, "h");
    EXPECT_FALSE(h->IsEmpty());  // invisible entries count
    EXPECT_EQ(h->Delete(false), VE_FOLDER_NOT_EMPTY);
    EXPECT_TRUE(OnDisk(dir.Posix("h/.hidden")));
    EXPECT_EQ(h->Delete(true), VE_OK);
    EXPECT_FALSE(OnDisk(dir.Posix("h")));

    VRefPtr<VFolder> missing = FolderAt(dir, "missing");
    EXPECT_TRUE(missing->IsEmpty());
    EXPECT_EQ(missing->Delete(false), VE_FOLDER_CANNOT_DELETE);  // empty, and rmdir finds nothing
    EXPECT_EQ(missing->MoveToTrash(), VE_OK);

    ASSERT_EQ(::mkdir(dir.Posix("t").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("t/sub").c_str(), 0755), 0);
    PutFile(dir.Posix("t/f"), "1");
    PutFile(dir.Posix("t/sub/g"), "2");
    ASSERT_EQ(::symlink(dir.Posix("outside").c_str(), dir.Posix("t/link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.Posix("outside").c_str(), 0755), 0);
    PutFile(dir.Posix("outside/keep"), "k");
    VRefPtr<VFolder> t = FolderAt(dir, "t");
    EXPECT_EQ(t->DeleteContents(false), VE_OK);
    EXPECT_EQ(NamesIn(dir.Posix("t")), std::set<std::string>{"sub"});
    EXPECT_TRUE(OnDisk(dir.Posix("t/sub/g")));
    EXPECT_TRUE(OnDisk(dir.Posix("outside/keep")));  // the link went, not its target
    EXPECT_EQ(t->DeleteContents(true), VE_OK);
    EXPECT_TRUE(t->IsEmpty());
}

TEST(VFolder, DeleteForcedRemovesLockedAndClosedTreesWithoutFollowingLinks) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("p").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("p/t").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("p/t/closed").c_str(), 0755), 0);
    PutFile(dir.Posix("p/t/closed/f"), "1");
    ASSERT_EQ(::chmod(dir.Posix("p/t/closed/f").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.Posix("p/t/closed").c_str(), 0), 0);
    ASSERT_EQ(::mkdir(dir.Posix("target").c_str(), 0755), 0);
    PutFile(dir.Posix("target/keep"), "k");
    ASSERT_EQ(::symlink(dir.Posix("target").c_str(), dir.Posix("p/t/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.Posix("p/t/dangling").c_str()), 0);
    PutFile(dir.Posix("p/t/locked"), "l");
    bool locked = Lock(dir.Posix("p/t/locked"));
    bool parentLocked = Lock(dir.Posix("p"));

    EXPECT_EQ(FolderAt(dir, "p/t")->DeleteForced(), VE_OK);
    EXPECT_FALSE(OnDisk(dir.Posix("p/t")));
    EXPECT_EQ(NamesIn(dir.Posix("target")), std::set<std::string>{"keep"});
    if (parentLocked) {
        // The parent was unlocked for the delete and is locked again.
        uint32_t attributes = 0;
        EXPECT_EQ(FolderAt(dir, "p")->GetFolderAttributes(&attributes), VE_OK);
        EXPECT_EQ(attributes & FATT_LockedFile, uint32_t(FATT_LockedFile));
        FolderAt(dir, "p")->SetFolderAttributes(0);
    }
    if (!locked) std::cout << "(no immutable flag here: locked files not tried)\n";

    // A folder that is itself a link: the link goes, the target stays.
    ASSERT_EQ(::symlink(dir.Posix("target").c_str(), dir.Posix("alias").c_str()), 0);
    EXPECT_EQ(FolderAt(dir, "alias")->DeleteForced(), VE_OK);
    EXPECT_FALSE(OnDisk(dir.Posix("alias")));
    EXPECT_TRUE(OnDisk(dir.Posix("target/keep")));
    EXPECT_EQ(FolderAt(dir, "gone")->DeleteForced(), VE_FOLDER_CANNOT_DELETE);
}

TEST(VFolder, MoveToTrashFollowsTheFreedesktopLayout) {
    ScratchFolder dir;
    ScopedEnv dataHome("XDG_DATA_HOME", dir.Posix("data"));
    ASSERT_EQ(::mkdir(dir.Posix("old").c_str(), 0755), 0);
    PutFile(dir.Posix("old/f"), "x");
    EXPECT_EQ(FolderAt(dir, "old")->MoveToTrash(), VE_OK);
    EXPECT_FALSE(OnDisk(dir.Posix("old")));
    EXPECT_EQ(FileText(dir.Posix("data/Trash/files/old/f")), "x");
    std::string info = FileText(dir.Posix("data/Trash/info/old.trashinfo"));
    EXPECT_NE(info.find("Path=" + dir.Posix("old") + "\n"), std::string::npos) << info;
}

TEST(VFolder, RenameAndMove) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("b").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("dest").c_str(), 0755), 0);
    PutFile(dir.Posix("a/f"), "a");
    VRefPtr<VFolder> a = FolderAt(dir, "a");
    VFolder* out = reinterpret_cast<VFolder*>(1);
    EXPECT_EQ(a->Rename(S("b"), &out), VE_FOLDER_CANNOT_RENAME);  // never over a sibling
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(OnDisk(dir.Posix("a/f")));
    EXPECT_TRUE(OnDisk(dir.Posix("b")));
    EXPECT_EQ(a->Rename(S("c"), &out), VE_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(U8(out->GetPath().GetPath()), U8(dir.Folder("c").GetPath()));
    EXPECT_TRUE(out->Exists());
    EXPECT_FALSE(a->Exists());  // the old object keeps naming the old path

    VFolder* moved = nullptr;
    EXPECT_EQ(out->Move(*FolderAt(dir, "dest"), nullptr, &moved), VE_OK);  // keeps its own name
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(FileText(dir.Posix("dest/c/f")), "a");
    VString newName = S("d");
    VFolder* again = nullptr;
    EXPECT_EQ(moved->Move(*FolderAt(dir), &newName, &again), VE_OK);
    EXPECT_EQ(FileText(dir.Posix("d/f")), "a");
    EXPECT_EQ(FolderAt(dir, "b")->Move(*FolderAt(dir), &newName), VE_FOLDER_CANNOT_RENAME);  // d exists
    moved->Release();
    again->Release();
    out->Release();
}

TEST(VFolder, CopyRefusesItselfAndCopiesTrees) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("src/sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.Posix("src/.hsub").c_str(), 0755), 0);
    PutFile(dir.Posix("src/f"), "f");
    PutFile(dir.Posix("src/.hidden"), "h");
    PutFile(dir.Posix("src/sub/g"), "g");
    ASSERT_EQ(::symlink("f", dir.Posix("src/link").c_str()), 0);
    VRefPtr<VFolder> src = FolderAt(dir, "src");

    struct Case { const char* destination; };
    for (const Case& c : {Case{"src"}, Case{"src/sub"}, Case{"src/sub/new"}}) {
        VFolder* out = reinterpret_cast<VFolder*>(1);
        EXPECT_EQ(src->CopyTo(*FolderAt(dir, c.destination), nullptr, &out), VE_FOLDER_CANNOT_COPY_INTO_ITSELF)
            << c.destination;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(src->CopyContentsTo(*FolderAt(dir, c.destination)), VE_FOLDER_CANNOT_COPY_INTO_ITSELF);
    }
    EXPECT_FALSE(OnDisk(dir.Posix("src/sub/new")));
    EXPECT_EQ(src->CopyContentsTo(*FolderAt(dir, "missing/dest")), VE_FOLDER_CANNOT_CREATE);

    ASSERT_EQ(::mkdir(dir.Posix("d1").c_str(), 0755), 0);
    VFolder* copy = nullptr;
    EXPECT_EQ(src->CopyTo(*FolderAt(dir, "d1"), nullptr, &copy), VE_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(U8(copy->GetPath().GetPath()), U8(dir.Folder("d1/src").GetPath()));
    copy->Release();
    EXPECT_EQ(NamesIn(dir.Posix("d1/src")), (std::set<std::string>{".hidden", ".hsub", "f", "link", "sub"}));
    EXPECT_EQ(FileText(dir.Posix("d1/src/sub/g")), "g");
    char target[16] = {};
    EXPECT_EQ(::readlink(dir.Posix("d1/src/link").c_str(), target, sizeof target - 1), 1);  // copied as a link

    VString name = S("visible");
    EXPECT_EQ(src->CopyTo(*FolderAt(dir, "d1"), &name, nullptr, FCP_SKIP_INVISIBLES), VE_OK);
    EXPECT_EQ(NamesIn(dir.Posix("d1/visible")), (std::set<std::string>{"f", "link", "sub"}));
}

TEST(VFolder, WholeCopyReplacesTheTargetOnlyWhenComplete) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("src/sub").c_str(), 0755), 0);
    PutFile(dir.Posix("src/new"), "new");
    PutFile(dir.Posix("src/sub/deep"), "deep");
    ASSERT_EQ(::mkdir(dir.Posix("dest").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("dest/src").c_str(), 0755), 0);
    PutFile(dir.Posix("dest/src/old"), "old");
    PutFile(dir.Posix("dest/src/new"), "stale");

    EXPECT_EQ(FolderAt(dir, "src")->CopyTo(*FolderAt(dir, "dest"), nullptr, nullptr, FCP_REPLACE), VE_OK);
    EXPECT_EQ(NamesIn(dir.Posix("dest/src")), (std::set<std::string>{"new", "sub"}));
    EXPECT_EQ(FileText(dir.Posix("dest/src/new")), "new");
    EXPECT_EQ(FileText(dir.Posix("dest/src/sub/deep")), "deep");
    EXPECT_EQ(NamesIn(dir.Posix("dest")), std::set<std::string>{"src"});  // nothing temporary left

    // Without replace the whole copy refuses an existing target and leaves it alone.
    EXPECT_EQ(FolderAt(dir, "src")->GetImpl().CopyToNonExistingFolder(*FolderAt(dir, "dest"), S("src")),
              MakePosixError(EEXIST));
    EXPECT_EQ(FileText(dir.Posix("dest/src/new")), "new");
    EXPECT_EQ(NamesIn(dir.Posix("dest")), std::set<std::string>{"src"});
}

TEST(VFolder, AttributesAndPaths) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix(".cache").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("w").c_str(), 0200), 0);
    ASSERT_EQ(::mkdir(dir.Posix("r").c_str(), 0500), 0);
    ASSERT_EQ(::symlink(dir.Posix("r").c_str(), dir.Posix("link").c_str()), 0);

    bool hidden = false;
    EXPECT_EQ(FolderAt(dir, ".cache")->IsHidden(&hidden), VE_OK);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(FolderAt(dir, "w")->IsWritableByAll());  // one write bit is enough
    EXPECT_FALSE(FolderAt(dir, "r")->IsWritableByAll());
    EXPECT_TRUE(FolderAt(dir, "link")->GetImpl().Exists(true));
    EXPECT_FALSE(FolderAt(dir, "link")->GetImpl().Exists(false));

    uint16_t mode = 1;
    EXPECT_EQ(FolderAt(dir, "missing")->MAC_GetPermissions(&mode), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(VErrorSignature(FolderAt(dir, "missing")->GetImpl().GetPermissions(&mode)), kPosixErrorSignature);
    EXPECT_EQ(FolderAt(dir, "r")->MAC_SetPermissions(0750), VE_OK);
    EXPECT_EQ(FolderAt(dir, "r")->MAC_GetPermissions(&mode), VE_OK);
    EXPECT_EQ(mode, 0750);

    VTime modification;
    modification.FromUTCTime(1970, 1, 15, 6, 56, 7, 250);
    VTime read;
    EXPECT_EQ(FolderAt(dir, "w")->SetTimeAttributes(&modification, nullptr, nullptr), VE_OK);
    EXPECT_EQ(FolderAt(dir, "w")->GetTimeAttributes(&read, nullptr, nullptr), VE_OK);
    EXPECT_EQ(read, modification);
    struct stat st;
    ASSERT_EQ(::stat(dir.Posix("w").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567);
    EXPECT_EQ(FolderAt(dir, "missing")->GetTimeAttributes(&read, nullptr, nullptr), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
    EXPECT_TRUE(read.IsNull());
    int64_t capacity = 0;
    int64_t freeBytes = 0;
    EXPECT_EQ(FolderAt(dir)->GetVolumeCapacity(&capacity), VE_OK);
    EXPECT_EQ(FolderAt(dir)->GetVolumeFreeSpace(&freeBytes), VE_OK);
    EXPECT_GT(capacity, 0);
    EXPECT_LE(freeBytes, capacity);

    VString text = S("unchanged");
    FolderAt(dir, "w")->GetPlatformPath(text, FilePathStyle(2));
    EXPECT_TRUE(text.IsEmpty());
    FolderAt(dir, "w")->GetPlatformPath(text, FPS_POSIX);
    EXPECT_EQ(U8(text), dir.Posix("w") + "/");
    // A folder named by a listing without its final '/' is the same folder.
    VFolder listed(dir.Posix("w").c_str(), dir.Folder("w"), nullptr);
    listed.GetPlatformPath(text, FPS_POSIX);
    EXPECT_EQ(U8(text), dir.Posix("w") + "/");
    EXPECT_TRUE(listed.Exists());
    VFolder fromURL(VURL(S("file://" + dir.Posix("w") + "/"), true));
    EXPECT_TRUE(fromURL.Exists());
    EXPECT_EQ(U8(fromURL.GetPath().GetPath()), U8(dir.Folder("w").GetPath()));

    ASSERT_EQ(::mkdir(dir.Posix("App.bundle").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("App.bundle/Contents").c_str(), 0755), 0);
    EXPECT_FALSE(FolderAt(dir, "App.bundle")->MAC_IsPackage());
    PutFile(dir.Posix("App.bundle/Contents/Info.plist"), "<plist/>");
    EXPECT_TRUE(FolderAt(dir, "App.bundle")->MAC_IsPackage());
}

TEST(VFolder, FileSystemBindingOfRelativesAndPaths) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("root").c_str(), 0755), 0);
    VRefPtr<VFolder> rootFolder = FolderAt(dir, "root");
    VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S("R"), rootFolder.Get(), 0, 0, 0));
    VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(fs->RetainRootFolder());
    VFolder climbed(*root, S("../x"), FPS_POSIX);
    EXPECT_EQ(climbed.GetFileSystem(), nullptr);
    EXPECT_EQ(root->RetainRelativeFolder(S("../x"), FPS_POSIX), nullptr);
    VFolder inside(*root, S("a/b"), FPS_POSIX);
    EXPECT_EQ(inside.GetFileSystem(), fs.Get());
    EXPECT_EQ(U8(inside.GetPathWithFileSystem()), "/R/a/b/");
    // Bound to a file system but outside its root, the path with file system is the POSIX path.
    VFolder outside(dir.Folder("elsewhere"), fs.Get());
    EXPECT_EQ(U8(outside.GetPathWithFileSystem()), dir.Posix("elsewhere") + "/");
}

TEST(VFolder, AliasesAreLinks) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("real").c_str(), 0755), 0);
    PutFile(dir.Posix("file"), "x");
    ASSERT_EQ(::symlink(dir.Posix("real").c_str(), dir.Posix("toFolder").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Posix("file").c_str(), dir.Posix("toFile").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Posix("nothing").c_str(), dir.Posix("broken").c_str()), 0);

    VFolder* folder = FolderAt(dir, "real").Forget();
    VFolder* before = folder;
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, false), VE_OK);  // an existing folder stays
    EXPECT_EQ(folder, before);
    folder->Release();

    folder = FolderAt(dir, "toFolder").Forget();
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, false), VE_OK);
    EXPECT_EQ(U8(folder->GetPath().GetPath()), U8(dir.Folder("real").GetPath()));
    folder->Release();

    folder = FolderAt(dir, "toFile").Forget();
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, false), VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FOLDER);
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, true), VE_OK);  // the alias that leads to a file goes
    EXPECT_FALSE(OnDisk(dir.Posix("toFile")));
    folder->Release();

    folder = FolderAt(dir, "broken").Forget();
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, false), VE_FILE_CANNOT_RESOLVE_ALIAS);
    folder->Release();
    // An invalid alias is deleted; what remains is a folder object for a folder that is not there.
    VFolder* cleaned = VFolder::CreateAndResolveAlias(*FolderAt(dir), S("broken"));
    ASSERT_NE(cleaned, nullptr);
    EXPECT_FALSE(cleaned->Exists());
    EXPECT_FALSE(OnDisk(dir.Posix("broken")));
    cleaned->Release();
    VFolder* resolved = VFolder::CreateAndResolveAlias(*FolderAt(dir), S("toFolder"));
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(U8(resolved->GetPath().GetPath()), U8(dir.Folder("real").GetPath()));
    resolved->Release();
}

TEST(VFolder, SystemFoldersFollowTheXDGLayout) {
    ScratchFolder dir;
    ScopedEnv home("HOME", dir.Posix("home"));
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", dir.Posix("xdata"));
    ScopedEnv cache("XDG_CACHE_HOME", "relative/ignored");
    ScopedEnv dataDirs("XDG_DATA_DIRS", dir.Posix("shared") + ":/usr/share");
    ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv desktop("XDG_DESKTOP_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.Posix("tmp"));
    ASSERT_EQ(::mkdir(dir.Posix("home").c_str(), 0755), 0);

    struct Case { ESystemFolderKind kind; std::string posix; };
    const Case kCases[] = {
        {eFK_UserDocuments, dir.Posix("home")},  // no documents folder named: the home folder
        {eFK_Temporary, dir.Posix("tmp")},
        {eFK_CommonPreferences, dir.Posix("shared")},
        {eFK_CommonApplicationData, dir.Posix("shared")},
        {eFK_UserPreferences, dir.Posix("xdata")},
        {eFK_UserApplicationData, dir.Posix("xdata")},
        {eFK_UserDesktop, dir.Posix("home/Desktop")},
        {eFK_Applications, "/opt"},
        {eFK_CommonCache, "/var/cache"},
        {eFK_UserCache, dir.Posix("home/.cache")},  // a relative variable counts as unset
        {eFK_UserLibrary, dir.Posix("home/.config")},
    };
    for (const Case& c : kCases) {
        VFolder* folder = VFolder::RetainSystemFolder(c.kind, false);
        ASSERT_NE(folder, nullptr) << c.kind;
        VString posix;
        folder->GetPlatformPath(posix, FPS_POSIX);
        EXPECT_EQ(U8(posix), c.posix + "/") << c.kind;
        EXPECT_EQ(folder->GetFileSystem(), nullptr);
        folder->Release();
    }
    EXPECT_EQ(VFolder::RetainSystemFolder(eFK_None, true), nullptr);
    EXPECT_EQ(VFolder::RetainSystemFolder(ESystemFolderKind(13), true), nullptr);
    VFolder* exe = VFolder::RetainSystemFolder(eFK_Executable, false);
    ASSERT_NE(exe, nullptr);
    EXPECT_TRUE(exe->Exists());
    exe->Release();

    // user-dirs.dirs names the documents and desktop folders; with create they are made.
    ASSERT_EQ(::mkdir(dir.Posix("home/.config").c_str(), 0755), 0);
    PutFile(dir.Posix("home/.config/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"" +
                dir.Posix("docs") + "\"\n");
    VFolder* docs = VFolder::RetainSystemFolder(eFK_UserDocuments, true);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(U8(docs->GetPath().GetPath()), U8(dir.Folder("docs").GetPath()));
    EXPECT_TRUE(docs->Exists());
    EXPECT_EQ(ModeOf(dir.Posix("docs")), 0700u);
    docs->Release();
    VFolder* desk = VFolder::RetainSystemFolder(eFK_UserDesktop, false);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(U8(desk->GetPath().GetPath()), U8(dir.Folder("home/Bureau").GetPath()));
    EXPECT_FALSE(desk->Exists());
    desk->Release();
    ScopedEnv named("XDG_DOCUMENTS_DIR", dir.Posix("named"));
    VFolder* namedDocs = VFolder::RetainSystemFolder(eFK_UserDocuments, false);
    ASSERT_NE(namedDocs, nullptr);
    EXPECT_EQ(U8(namedDocs->GetPath().GetPath()), U8(dir.Folder("named").GetPath()));
    namedDocs->Release();
}
