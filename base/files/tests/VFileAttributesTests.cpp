// Times, flags, permissions, symbolic links and aliases of files, with their error codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

void Touch(const std::string& posix, mode_t mode = 0644) {
    std::ofstream(posix) << "x";
    ::chmod(posix.c_str(), mode);
}

mode_t ModeOf(const std::string& posix) {
    struct stat st;
    ::lstat(posix.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

VTime UTC(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second, int16_t ms) {
    VTime time;
    time.FromUTCTime(year, month, day, hour, minute, second, ms);
    return time;
}

TEST(VFileAttributes, TimesAreUTCToTheMillisecond) {
    ScratchFolder dir;
    Touch(dir.Posix("f"));
    VFile file(dir.File("f"));
    // What the disk holds for each time set: seconds and nanoseconds since 1970 UTC.
    struct Case { VTime time; int64_t seconds; long nanoseconds; };
    const Case kCases[] = {
        {UTC(2023, 11, 14, 22, 13, 20, 123), 1700000000, 123000000},
        {UTC(1969, 12, 31, 0, 0, 0, 5), -86400, 5000000},  // before 1970
        {UTC(1970, 1, 1, 0, 0, 0, 0), 0, 0},
        {UTC(2400, 2, 29, 23, 59, 59, 999), 13574649599, 999000000},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(file.SetTimeAttributes(&c.time, nullptr, &c.time), VE_OK);
        struct stat st;
        ASSERT_EQ(::lstat(dir.Posix("f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, c.seconds);
        EXPECT_EQ(st.st_mtim.tv_nsec, c.nanoseconds);
        EXPECT_EQ(st.st_atim.tv_sec, c.seconds);
        VTime m, cr, a;
        EXPECT_EQ(file.GetTimeAttributes(&m, &cr, &a), VE_OK);
        EXPECT_EQ(m, c.time) << c.seconds;
        EXPECT_EQ(a, c.time) << c.seconds;
        EXPECT_FALSE(m.IsNull());
        EXPECT_FALSE(cr.IsNull());
    }

    // Nanoseconds are cut to milliseconds, never rounded up.
    struct timespec times[2] = {{1700000000, 999999999}, {1700000000, 123999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Posix("f").c_str(), times, 0), 0);
    VTime m, a;
    EXPECT_EQ(file.GetTimeAttributes(&m, nullptr, &a), VE_OK);
    EXPECT_EQ(m, UTC(2023, 11, 14, 22, 13, 20, 123));
    EXPECT_EQ(a, UTC(2023, 11, 14, 22, 13, 20, 999));

    // Only the times given change; a null time stamp changes nothing either.
    VTime later = UTC(2024, 1, 2, 3, 4, 5, 6);
    VTime none;
    none.SetNull(true);
    EXPECT_EQ(file.SetTimeAttributes(&later, nullptr, &none), VE_OK);
    EXPECT_EQ(file.GetTimeAttributes(&m, nullptr, &a), VE_OK);
    EXPECT_EQ(m, later);
    EXPECT_EQ(a, UTC(2023, 11, 14, 22, 13, 20, 999));

    VFile missing(dir.File("missing"));
    VTime c;
    EXPECT_EQ(missing.GetTimeAttributes(&m, &c, nullptr), VE_FILE_CANNOT_GET_ATTRIBUTES);
    EXPECT_TRUE(m.IsNull());
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(missing.SetTimeAttributes(&later, nullptr, nullptr), VE_FILE_CANNOT_GET_ATTRIBUTES);
    EXPECT_EQ(missing.SetTimeAttributes(nullptr, nullptr, &none), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

TEST(VFileAttributes, HiddenIsTheLeadingDot) {
    ScratchFolder dir;
    Touch(dir.Posix(".profile"));
    Touch(dir.Posix("plain"));
    struct Case { const char* name; uint32_t set; VError setResult; uint32_t read; };
    static const Case kCases[] = {
        {".profile", 0, VE_OK, FATT_HidenFile},               // a dot name stays hidden
        {".profile", FATT_HidenFile, VE_OK, FATT_HidenFile},
        {"plain", 0, VE_OK, 0},
        {"plain", FATT_HidenFile, VE_FILE_CANNOT_GET_ATTRIBUTES, 0},  // Linux keeps no hidden flag
        {"missing", 0, VE_FILE_CANNOT_GET_ATTRIBUTES, 0},
    };
    for (const auto& c : kCases) {
        VFile file(dir.File(c.name));
        EXPECT_EQ(file.SetFileAttributes(c.set), c.setResult) << c.name;
        uint32_t attributes = 99;
        file.GetFileAttributes(&attributes);
        EXPECT_EQ(attributes, c.read) << c.name;
    }
    EXPECT_TRUE(XMacFile::PosixNameBeginsWithDot("/a/.b/"));
    EXPECT_FALSE(XMacFile::PosixNameBeginsWithDot("/.a/b"));
    EXPECT_FALSE(XMacFile::PosixNameBeginsWithDot("."));
}

TEST(VFileAttributes, LockedIsTheImmutableFlag) {
    ScratchFolder dir;
    Touch(dir.Posix("f"));
    VFile file(dir.File("f"));
    VError err = file.SetFileAttributes(FATT_LockedFile);
    if (err != VE_OK) GTEST_SKIP() << "this file system or user cannot set the immutable flag";
    uint32_t attributes = 0;
    EXPECT_EQ(file.GetFileAttributes(&attributes), VE_OK);
    EXPECT_EQ(attributes, uint32_t(FATT_LockedFile));
    EXPECT_EQ(file.Delete(), VE_FILE_CANNOT_DELETE);  // EPERM wrapped
    uint32_t permission = 0;
    EXPECT_EQ(XMacFile::GetEffectivePermission(dir.Posix("f").c_str(), &permission), VE_OK);
    EXPECT_EQ(permission, geteuid() == 0 ? 7u : 0u);
    EXPECT_EQ(file.Unlock(), VE_OK);
    EXPECT_EQ(file.GetFileAttributes(&attributes), VE_OK);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(file.Delete(), VE_OK);
}

TEST(VFileAttributes, Permissions) {
    ScratchFolder dir;
    struct Case { mode_t start; const char* op; uint16_t arg; mode_t result; };
    static const Case kCases[] = {
        {0644, "set", 0640, 0640},
        {0644, "set", 01777, 0777},   // only the nine permission bits
        {0755, "writable", 0, 0777},
        {04644, "writable", 0, 0666}, // set-id bits dropped
        {0600, "unlock", 0, 0600},
        {0400, "unlock", 0, 0600},    // the owner may read and write again
    };
    int i = 0;
    for (const auto& c : kCases) {
        std::string name = "p" + std::to_string(i++);
        Touch(dir.Posix(name), c.start);
        VFile file(dir.File(name));
        std::string op = c.op;
        VError err = VE_OK;
        if (op == "set") err = file.MAC_SetPermissions(c.arg);
        if (op == "writable") err = file.MAC_MakeWritableByAll();
        if (op == "unlock") err = file.Unlock();
        EXPECT_EQ(err, VE_OK) << c.op;
        EXPECT_EQ(ModeOf(dir.Posix(name)), c.result) << c.op << " " << std::oct << c.start;
        uint16_t read = 0;
        EXPECT_EQ(file.MAC_GetPermissions(&read), VE_OK);
        EXPECT_EQ(read, c.result & 0777);
    }
    VFile file(dir.File("p0"));
    EXPECT_FALSE(file.MAC_IsWritableByAll());
    EXPECT_TRUE(VFile(dir.File("p2")).MAC_IsWritableByAll());
    uint32_t user = 99;
    uint32_t group = 99;
    EXPECT_EQ(file.Mac_GetOwner(&user, &group), VE_OK);
    EXPECT_EQ(user, geteuid());
    uint16_t permissions = 1;
    VFile missing(dir.File("missing"));
    EXPECT_EQ(missing.MAC_GetPermissions(&permissions), VE_FILE_CANNOT_GET_ATTRIBUTES);
    EXPECT_EQ(permissions, 0);
    EXPECT_EQ(missing.MAC_SetPermissions(0600), VE_FILE_CANNOT_SET_ATTRIBUTES);
    EXPECT_EQ(missing.Mac_GetOwner(&user, &group), VE_FILE_CANNOT_GET_ATTRIBUTES);

    // A link keeps no permissions of its own: setting them does not reach the target.
    ASSERT_EQ(symlink("p0", dir.Posix("ln").c_str()), 0);
    EXPECT_EQ(VFile(dir.File("ln")).MAC_SetPermissions(0777), VE_FILE_CANNOT_SET_ATTRIBUTES);
    EXPECT_EQ(ModeOf(dir.Posix("p0")), mode_t(0640));
}

TEST(VFileAttributes, EffectivePermission) {
    ScratchFolder dir;
    Touch(dir.Posix("f"), 0640);
    uint32_t permission = 0;
    EXPECT_EQ(XMacFile::GetEffectivePermission(dir.Posix("f").c_str(), &permission), VE_OK);
    EXPECT_EQ(permission, geteuid() == 0 ? 7u : 6u);  // root may do anything; the owner gets its bits
    EXPECT_EQ(XMacFile::GetEffectivePermission(dir.Posix("missing").c_str(), &permission), MakePosixError(ENOENT));
}

TEST(VFileAttributes, SymbolicLinks) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("b").c_str(), 0755), 0);
    Touch(dir.Posix("b/t.txt"));
    VFilePath target = dir.File("b/t.txt");

    struct Case { const char* link; bool absolute; std::string text; };
    const Case kCases[] = {
        {"a/rel", false, "../b/t.txt"},
        {"b/same", false, "t.txt"},
        {"a/abs", true, dir.Posix("b/t.txt")},
    };
    for (const auto& c : kCases) {
        VFile link(dir.File(c.link));
        EXPECT_EQ(link.MAC_CreateSymbolicLink(target, c.absolute), VE_OK) << c.link;
        EXPECT_TRUE(link.MAC_IsSymbolicLink());
        EXPECT_TRUE(link.IsAliasFile());
        VString text;
        EXPECT_EQ(link.MAC_ReadSymbolicLink(text), VE_OK);
        EXPECT_EQ(U8(text), c.text) << c.link;
        VFilePath resolved;
        EXPECT_EQ(link.ResolveAlias(resolved), VE_OK);
        EXPECT_TRUE(resolved.GetPath().EqualToStringRaw(target.GetPath())) << U8(resolved.GetPath());
    }

    // A dangling link exists as a file; its size is the link's own.
    ASSERT_EQ(symlink("nowhere", dir.Posix("dangling").c_str()), 0);
    VFile dangling(dir.File("dangling"));
    EXPECT_TRUE(dangling.Exists());
    int64_t size = 0;
    EXPECT_EQ(dangling.GetSize(&size), VE_OK);
    EXPECT_EQ(size, 7);
    VFilePath resolved(S("Disk:x"));
    EXPECT_EQ(dangling.ResolveAlias(resolved), VE_FILE_CANNOT_RESOLVE_ALIAS);
    EXPECT_FALSE(resolved.IsValid());

    // A link to a folder resolves to a folder path; a plain file is no alias.
    ASSERT_EQ(symlink("b", dir.Posix("tofolder").c_str()), 0);
    EXPECT_EQ(VFile(dir.File("tofolder")).ResolveAlias(resolved), VE_OK);
    EXPECT_TRUE(resolved.IsFolder());
    EXPECT_EQ(VFile(target).ResolveAlias(resolved), VE_FILE_CANNOT_RESOLVE_ALIAS);
    EXPECT_FALSE(VFile(target).IsAliasFile());
}

TEST(VFileAttributes, ResolveAliasFile) {
    ScratchFolder dir;
    Touch(dir.Posix("target.txt"));
    ASSERT_EQ(symlink("target.txt", dir.Posix("alias").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.Posix("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", dir.Posix("folderalias").c_str()), 0);
    ASSERT_EQ(symlink("gone", dir.Posix("broken").c_str()), 0);

    VFile* file = new VFile(dir.File("alias"));
    EXPECT_EQ(VFile::ResolveAliasFile(&file, false), VE_OK);
    VString name;
    file->GetName(name);
    EXPECT_EQ(U8(name), "target.txt");
    file->Release();

    file = new VFile(dir.File("folderalias"));
    EXPECT_EQ(VFile::ResolveAliasFile(&file, false), VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FILE);
    file->Release();

    file = new VFile(dir.File("broken"));
    EXPECT_EQ(VFile::ResolveAliasFile(&file, false), VE_FILE_CANNOT_RESOLVE_ALIAS);
    EXPECT_EQ(VFile::ResolveAliasFile(&file, true), VE_OK);  // an invalid alias is deleted
    EXPECT_FALSE(file->Exists());
    file->Release();

    VFolder folder(dir.Folder());
    VFile* resolved = VFile::CreateAndResolveAlias(folder, S("alias"), FPS_POSIX);
    ASSERT_NE(resolved, nullptr);
    resolved->GetName(name);
    EXPECT_EQ(U8(name), "target.txt");
    resolved->Release();
}

TEST(VFileAttributes, PlatformLeftovers) {
    ScratchFolder dir;
    Touch(dir.Posix("f"));
    VFile file(dir.File("f"));
    OsType kind = 1;
    EXPECT_EQ(file.MAC_GetKind(&kind), VE_OK);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(file.MAC_SetKind(MakeOsType("TEXT")), VE_OK);
    int64_t size = 1;
    EXPECT_EQ(file.GetResourceForkSize(&size), VE_OK);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(file.HasResourceFork());
    // Without a file viewer on the PATH, showing the file fails cleanly.
    const char* oldPath = getenv("PATH");
    std::string saved = oldPath != nullptr ? oldPath : "";
    setenv("PATH", dir.Posix().c_str(), 1);
    EXPECT_FALSE(file.RevealInFinder());
    setenv("PATH", saved.c_str(), 1);
}
