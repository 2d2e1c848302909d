// File objects on disk: create, open with locks, read and write, copy, move, rename, delete and
// trash, with the error codes each returns; names the system holds come back unchanged.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <atomic>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "TaskTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

using namespace nuxo;
using nuxo::test::ReadAll;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using nuxo::test::WriteAll;

namespace {

bool OnDisk(const std::string& posix) { return ::access(posix.c_str(), F_OK) == 0; }

// Names in a folder, to check that no temporary file is left behind.
int EntryCount(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (struct dirent* e = readdir(dir)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++count;
    }
    closedir(dir);
    return count;
}

// Files larger than the limit cannot be written: a write or copy fails half-way, as on a full disk.
class StFileSizeLimit {
public:
    explicit StFileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &fOld);
        struct rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~StFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &fOld); }

private:
    struct rlimit fOld;
};

}  // namespace

TEST(VFile, CreateExistsAndDelete) {
    ScratchFolder dir;
    VFile file(dir.File("a.txt"));
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.Create(), VE_OK);
    EXPECT_TRUE(file.Exists());
    WriteAll(dir.Posix("a.txt"), "content");
    EXPECT_EQ(file.Create(), VE_FILE_CANNOT_CREATE);  // exists: EEXIST wrapped
    EXPECT_EQ(ReadAll(dir.Posix("a.txt")), "content");
    EXPECT_EQ(file.Create(FO_Overwrite), VE_OK);
    EXPECT_EQ(ReadAll(dir.Posix("a.txt")), "");
    EXPECT_EQ(file.Delete(), VE_OK);
    EXPECT_FALSE(OnDisk(dir.Posix("a.txt")));
    EXPECT_EQ(file.Delete(), VE_OK);  // already gone
    EXPECT_EQ(VFile(VFilePath(S(":bad"))).Delete(), VE_FILE_CANNOT_DELETE);
    EXPECT_EQ(VFile(dir.File("missing/sub/x")).Create(), VE_FILE_CANNOT_CREATE);

    // A folder path never names an existing file, even where a file of that name exists.
    WriteAll(dir.Posix("f"), "x");
    EXPECT_FALSE(VFile(dir.Folder("f")).Exists());
    EXPECT_TRUE(VFile(dir.File("f")).Exists());
}

TEST(VFile, ReadAndWriteAtOffsetsAndPositions) {
    ScratchFolder dir;
    VFile file(dir.File("data.bin"));
    VFileDesc* desc = nullptr;
    ASSERT_EQ(file.Open(FA_READ_WRITE, &desc, FO_CreateIfNotFound), VE_OK);
    std::unique_ptr<VFileDesc> own(desc);
    VSize done = 0;
    EXPECT_EQ(desc->PutData("hello world", 11, 0, &done), VE_OK);
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(desc->GetSize(), 11);
    EXPECT_EQ(desc->GetPos(), 0);  // absolute transfers leave the position alone

    char buffer[32] = {};
    EXPECT_EQ(desc->GetData(buffer, 5, 6, &done), VE_OK);
    EXPECT_EQ(std::string(buffer, done), "world");
    // Past the end: the bytes there are, and the end-of-file code.
    EXPECT_EQ(desc->GetData(buffer, 10, 6, &done), VE_STREAM_EOF);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(desc->GetDataAtPos(buffer, 20, 0, &done), VE_STREAM_EOF);
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(desc->GetPos(), 11);
    EXPECT_EQ(desc->GetData(buffer, 0, 0, &done), VE_OK);
    EXPECT_EQ(done, 0u);

    desc->SetPos(0);
    EXPECT_EQ(desc->PutDataAtPos("HE", 2, 0, &done), VE_OK);
    EXPECT_EQ(desc->PutDataAtPos("LLO", 3, 0, &done), VE_OK);
    EXPECT_EQ(desc->GetPos(), 5);
    EXPECT_EQ(ReadAll(dir.Posix("data.bin")), "HELLO world");

    desc->SetPos(2);
    desc->SetPos(-5, false);
    EXPECT_EQ(desc->GetPos(), -3);
    EXPECT_EQ(desc->GetDataAtPos(buffer, 1, 0, &done), VE_FILE_CANNOT_READ);  // EINVAL wrapped
    EXPECT_EQ(done, 0u);

    EXPECT_EQ(desc->SetSize(3), VE_OK);
    EXPECT_EQ(desc->GetSize(), 3);
    EXPECT_EQ(desc->Flush(), VE_OK);
    EXPECT_EQ(desc->SetSize(-1), VE_FILE_CANNOT_SET_EOF);
}

// What a failure leaves on the error stack: the system's cause first when there is one, then the
// file error naming the file, with the operation's own parameters in their widths.
class VFileErrorsPushed : public nuxo_test::ProcessTest {};

TEST_F(VFileErrorsPushed, FailuresNameTheFileAndCarryTheirParameters) {
    ScratchFolder dir;
    WriteAll(dir.Posix("a.txt"), "abc");
    WriteAll(dir.Posix("b"), "b");
    VFile a(dir.File("a.txt"));
    VFileDesc* raw = nullptr;
    ASSERT_EQ(a.Open(FA_READ, &raw), VE_OK);
    std::unique_ptr<VFileDesc> desc(raw);
    char buffer[8];

    struct Case {
        const char* what;
        std::function<VError()> run;
        VError code;
        VError cause;                          // 0: the file error alone
        std::vector<std::pair<std::string, ValueKind>> params;
    };
    const std::vector<Case> kCases = {
        {"open", [&] { VFileDesc* d = nullptr; return VFile(dir.File("missing")).Open(FA_READ_WRITE, &d, 0x08); },
         VE_FILE_CANNOT_OPEN, MakePosixError(ENOENT), {{"access", VK_LONG}, {"options", VK_LONG}}},
        {"read past the end", [&] { return desc->GetData(buffer, 8, 1, nullptr); }, VE_STREAM_EOF, 0,
         {{"count", VK_LONG}, {"offset", VK_LONG8}, {"size", VK_LONG8}}},
        {"copy to an invalid path", [&] { return a.CopyTo(VFilePath()); }, VE_FILE_CANNOT_COPY, VE_FILE_CANNOT_COPY,
         {{"destination", VK_STRING}, {"options", VK_LONG}}},
        {"rename onto a file", [&] { return a.Rename(S("b")); }, VE_FILE_CANNOT_RENAME, MakePosixError(EEXIST),
         {{"newname", VK_STRING}}},
    };
    for (const Case& c : kCases) {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(c.run(), c.code) << c.what;
        const VErrorContext* context = errors.GetContext();
        ASSERT_EQ(context->GetCount(), c.cause != 0 ? 2 : 1) << c.what;
        if (c.cause != 0) {
            EXPECT_EQ(context->GetFirst()->GetError(), c.cause) << c.what;
        }
        auto* error = dynamic_cast<VFileError*>(context->GetLast());
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->GetError(), c.code) << c.what;
        VString name;
        EXPECT_TRUE(error->GetBag()->GetAttribute("name", name)) << c.what;
        EXPECT_TRUE(error->GetBag()->GetAttribute("path", name)) << c.what;
        for (const auto& [param, kind] : c.params) {
            bool found = false;
            for (VIndex i = 1; i <= error->GetBag()->GetAttributesCount(); ++i) {
                const VValueSingle* value = error->GetBag()->GetNthAttribute(i, &name);
                if (U8(name) != param) continue;
                found = true;
                EXPECT_EQ(value->GetValueInfo()->GetKind(), kind) << c.what << " " << param;
            }
            EXPECT_TRUE(found) << c.what << " " << param;
        }
    }
}

TEST(VFile, OpenRefusesWhatItCannotDo) {
    ScratchFolder dir;
    WriteAll(dir.Posix("t.txt"), "target");
    ASSERT_EQ(symlink("t.txt", dir.Posix("link").c_str()), 0);
    struct Case { const char* name; int access; uint32_t options; VError result; };
    static const Case kCases[] = {
        {"missing", FA_READ, 0, VE_FILE_CANNOT_OPEN},
        {"t.txt", 4, 0, VE_FILE_CANNOT_OPEN},          // no such access
        {"t.txt", -1, 0, VE_FILE_CANNOT_OPEN},
        {"t.txt", FA_READ, FO_OpenResourceFork, VE_FILE_CANNOT_OPEN},  // no resource forks here
        {"link", FA_READ, 0, VE_FILE_CANNOT_OPEN},     // a final link is not followed unasked
        {"link", FA_READ, FO_FollowSymLink, VE_OK},
        {"created", FA_READ_WRITE, FO_CreateIfNotFound, VE_OK},
    };
    for (const auto& c : kCases) {
        VFile file(dir.File(c.name));  // outlives its open file, which retains it
        VFileDesc* desc = nullptr;
        EXPECT_EQ(file.Open(FileAccess(c.access), &desc, c.options), c.result) << c.name;
        EXPECT_EQ(desc != nullptr, c.result == VE_OK) << c.name;
        if (desc != nullptr && std::string(c.name) == "link") {
            char buffer[8];
            VSize done = 0;
            desc->GetData(buffer, 6, 0, &done);
            EXPECT_EQ(std::string(buffer, done), "target");
        }
        delete desc;
    }
}

TEST(VFile, LocksTakenAtOpen) {
    ScratchFolder dir;
    WriteAll(dir.Posix("locked"), "keep me");
    VFile file(dir.File("locked"));
    struct Case { FileAccess held; FileAccess asked; uint32_t options; VError result; FileAccess mode; };
    static const Case kCases[] = {
        {FA_READ_WRITE, FA_READ_WRITE, 0, VE_FILE_CANNOT_OPEN, FA_READ_WRITE},
        {FA_READ_WRITE, FA_SHARED, 0, VE_FILE_CANNOT_OPEN, FA_SHARED},
        {FA_SHARED, FA_READ_WRITE, 0, VE_FILE_CANNOT_OPEN, FA_READ_WRITE},
        {FA_SHARED, FA_SHARED, 0, VE_OK, FA_SHARED},
        {FA_READ_WRITE, FA_READ, 0, VE_OK, FA_READ},
        {FA_READ_WRITE, FA_READ_WRITE_OR_READ, 0, VE_OK, FA_READ_WRITE_OR_READ},  // falls back to reading
        {FA_READ_WRITE, FA_READ_WRITE, FO_Overwrite, VE_FILE_CANNOT_OPEN, FA_READ_WRITE},
        {FA_SHARED, FA_READ_WRITE_OR_READ, FO_Overwrite, VE_OK, FA_READ_WRITE_OR_READ},
    };
    for (const auto& c : kCases) {
        VFileDesc* holder = nullptr;
        ASSERT_EQ(file.Open(c.held, &holder), VE_OK);
        VFileDesc* second = nullptr;
        EXPECT_EQ(file.Open(c.asked, &second, c.options), c.result) << c.held << "/" << c.asked;
        if (second != nullptr) {
            EXPECT_EQ(second->GetMode(), c.mode);
            if (c.asked == FA_READ_WRITE_OR_READ) {
                // Read only in fact: a write fails.
                EXPECT_EQ(second->PutData("x", 1, 0), VE_FILE_CANNOT_WRITE);
            }
        }
        delete second;
        delete holder;
        // The content of a file locked by another holder is never emptied.
        EXPECT_EQ(ReadAll(dir.Posix("locked")), "keep me") << c.held << "/" << c.asked;
    }
    // Once the holder has let go, the truncation happens.
    VFileDesc* desc = nullptr;
    ASSERT_EQ(file.Open(FA_READ_WRITE, &desc, FO_Overwrite), VE_OK);
    delete desc;
    EXPECT_EQ(ReadAll(dir.Posix("locked")), "");
}

TEST(VFile, FailedWriteReportsTheSystemError) {
    ScratchFolder dir;
    int fd = ::open(dir.Posix("big").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    XMacFileDesc impl(fd);
    std::string block(20000, 'x');
    StFileSizeLimit limit(8192);
    VSize count = block.size();
    EXPECT_EQ(impl.PutData(block.data(), count, 0, true), MakePosixError(EFBIG));
    EXPECT_EQ(count, 8192u);  // what was written before the failure

    VFile file(dir.File("big"));
    VFileDesc* desc = nullptr;
    ASSERT_EQ(file.Open(FA_READ_WRITE, &desc), VE_OK);
    EXPECT_EQ(desc->PutData(block.data(), block.size(), 0), VE_FILE_CANNOT_WRITE);
    delete desc;
}

TEST(VFile, CopyKeepsTheOldFileOnFailureAndRefusesToReplaceUnasked) {
    ScratchFolder dir;
    WriteAll(dir.Posix("src.txt"), std::string(50000, 's'));
    WriteAll(dir.Posix("old.txt"), "old");
    ASSERT_EQ(::chmod(dir.Posix("src.txt").c_str(), 0640), 0);
    VFile source(dir.File("src.txt"));

    EXPECT_EQ(source.CopyTo(dir.File("old.txt")), VE_FILE_CANNOT_COPY);  // exists
    EXPECT_EQ(ReadAll(dir.Posix("old.txt")), "old");
    {
        StFileSizeLimit limit(4096);
        EXPECT_EQ(source.CopyTo(dir.File("old.txt"), nullptr, FO_Overwrite), VE_FILE_CANNOT_COPY);
    }
    EXPECT_EQ(ReadAll(dir.Posix("old.txt")), "old");
    EXPECT_EQ(EntryCount(dir.Posix()), 2);  // no temporary file left behind
    EXPECT_EQ(VFile(dir.File("missing")).CopyTo(dir.File("old.txt"), nullptr, FO_Overwrite), VE_FILE_CANNOT_COPY);
    EXPECT_EQ(ReadAll(dir.Posix("old.txt")), "old");

    // A holder of the old file keeps reading the old content after the replace.
    int holder = ::open(dir.Posix("old.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    VFile* copy = nullptr;
    EXPECT_EQ(source.CopyTo(dir.File("old.txt"), &copy, FO_Overwrite), VE_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetPath().GetPath().EqualToStringRaw(dir.File("old.txt").GetPath()));
    copy->Release();
    char buffer[4] = {};
    EXPECT_EQ(::pread(holder, buffer, 3, 0), 3);
    EXPECT_EQ(std::string(buffer, 3), "old");
    ::close(holder);
    EXPECT_EQ(ReadAll(dir.Posix("old.txt")), std::string(50000, 's'));
    struct stat st;
    ASSERT_EQ(::stat(dir.Posix("old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Into a folder: the file keeps its name.
    ASSERT_EQ(::mkdir(dir.Posix("sub").c_str(), 0755), 0);
    VFolder sub(dir.Folder("sub"));
    EXPECT_EQ(source.CopyTo(sub, &copy), VE_OK);
    EXPECT_TRUE(OnDisk(dir.Posix("sub/src.txt")));
    copy->Release();
    EXPECT_EQ(source.CopyTo(VFilePath(S(":bad"))), VE_FILE_CANNOT_COPY);
    EXPECT_EQ(VFile(dir.File("sub/copied.txt")).CopyFrom(source), VE_OK);
    EXPECT_TRUE(OnDisk(dir.Posix("sub/copied.txt")));

    // A link is copied as a link.
    ASSERT_EQ(symlink("src.txt", dir.Posix("ln").c_str()), 0);
    EXPECT_EQ(VFile(dir.File("ln")).CopyTo(dir.File("ln2")), VE_OK);
    char target[32] = {};
    EXPECT_EQ(::readlink(dir.Posix("ln2").c_str(), target, sizeof target), 7);
    EXPECT_STREQ(target, "src.txt");
}

TEST(VFile, MoveAndRenameRefuseAnExistingDestinationUnlessAsked) {
    ScratchFolder dir;
    WriteAll(dir.Posix("a"), "A");
    WriteAll(dir.Posix("b"), "B");
    ASSERT_EQ(::mkdir(dir.Posix("sub").c_str(), 0755), 0);
    VFile a(dir.File("a"));

    EXPECT_EQ(a.Move(dir.File("b")), VE_FILE_CANNOT_MOVE);  // same folder: no silent replace
    EXPECT_EQ(ReadAll(dir.Posix("b")), "B");
    EXPECT_EQ(a.Rename(S("b")), VE_FILE_CANNOT_RENAME);
    EXPECT_EQ(a.Rename(S("x:y")), VE_FILE_BAD_NAME);
    EXPECT_EQ(a.Rename(S("..")), VE_FILE_CANNOT_RENAME);
    EXPECT_TRUE(OnDisk(dir.Posix("a")));

    VFile* moved = nullptr;
    EXPECT_EQ(a.Move(dir.File("b"), &moved, FO_Overwrite), VE_OK);
    EXPECT_EQ(ReadAll(dir.Posix("b")), "A");
    EXPECT_FALSE(OnDisk(dir.Posix("a")));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->Exists());

    VFile* renamed = nullptr;
    EXPECT_EQ(moved->Rename(S("c.txt"), &renamed), VE_OK);
    moved->Release();
    ASSERT_NE(renamed, nullptr);
    EXPECT_TRUE(OnDisk(dir.Posix("c.txt")));
    VString name;
    renamed->GetName(name);
    EXPECT_EQ(U8(name), "c.txt");

    VFile* inSub = nullptr;
    EXPECT_EQ(renamed->Move(VFolder(dir.Folder("sub")), &inSub), VE_OK);
    renamed->Release();
    ASSERT_NE(inSub, nullptr);
    EXPECT_TRUE(OnDisk(dir.Posix("sub/c.txt")));
    inSub->Release();
    EXPECT_EQ(VFile(dir.File("gone")).Move(dir.File("elsewhere")), VE_FILE_CANNOT_MOVE);
}

TEST(VFile, MoveToTrashFollowsTheDesktopTrash) {
    ScratchFolder dir;
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.Posix("share").c_str(), 1), 0);
    ASSERT_EQ(::mkdir(dir.Posix("share").c_str(), 0700), 0);
    for (int i = 0; i < 2; ++i) {
        WriteAll(dir.Posix("doc.txt"), "v" + std::to_string(i));
        EXPECT_EQ(VFile(dir.File("doc.txt")).MoveToTrash(), VE_OK);
        EXPECT_FALSE(OnDisk(dir.Posix("doc.txt")));
    }
    EXPECT_EQ(ReadAll(dir.Posix("share/Trash/files/doc.txt")), "v0");
    EXPECT_EQ(ReadAll(dir.Posix("share/Trash/files/doc 2.txt")), "v1");
    std::string info = ReadAll(dir.Posix("share/Trash/info/doc.txt.trashinfo"));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.Posix("doc.txt") + "\nDeletionDate=", 0), 0u) << info;
    EXPECT_EQ(VFile(dir.File("doc.txt")).MoveToTrash(), VE_OK);  // nothing to trash
}

TEST(VFile, NamesComeBackAsTheSystemHoldsThem) {
    ScratchFolder dir;
    // A decomposed name and a name that is not UTF-8 open as they are; the composed form is another file.
    static const char* const kNames[] = {"e\xCC\x81t\xC3\xA9", "caf\xE9", "a:b", "sp ace"};
    for (const char* name : kNames) {
        WriteAll(dir.Posix(name), name);
        VFile file(dir.File(name));
        EXPECT_TRUE(file.Exists()) << name;
        VString posix;
        file.GetPlatformPath(posix, FPS_POSIX);
        EXPECT_EQ(U8(posix), dir.Posix(name));
        VFileDesc* desc = nullptr;
        ASSERT_EQ(file.Open(FA_READ, &desc), VE_OK) << name;
        delete desc;
    }
    EXPECT_FALSE(VFile(dir.File("\xC3\xA9t\xC3\xA9")).Exists());

    // Paths longer than any fixed buffer.
    std::string deep;
    for (int i = 0; i < 6; ++i) {
        deep += (deep.empty() ? "" : "/") + std::string(200, char('a' + i));
        ASSERT_EQ(::mkdir(dir.Posix(deep).c_str(), 0755), 0);
    }
    VFile longFile(dir.File(deep + "/leaf.txt"));
    EXPECT_EQ(longFile.Create(), VE_OK);
    EXPECT_TRUE(longFile.Exists());
    EXPECT_GT(longFile.GetImpl().GetPosixPathBytes() != nullptr ? strlen(longFile.GetImpl().GetPosixPathBytes()) : 0,
              1024u);
    EXPECT_EQ(longFile.Delete(), VE_OK);
}

TEST(VFile, IdentityIsExact) {
    VFile a(VFilePath(S("Root:x:File.txt")));
    VFile b(VFilePath(S("Root:x:file.txt")));
    VFile c(VFilePath(S("Root:x:File.txt")));
    EXPECT_FALSE(a.IsSameFile(&b));
    EXPECT_TRUE(a.IsSameFile(&c));
    EXPECT_FALSE(a.IsSameFile(nullptr));
    VFolder f1(VFilePath(S("Root:x:")));
    VFolder f2(VFilePath(S("Root:X:")));
    EXPECT_FALSE(f1.IsSameFolder(&f2));
}

TEST(VFile, ConfinedToItsFileSystem) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("data/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("Data").c_str(), 0755), 0);  // a sibling differing in case
    WriteAll(dir.Posix("Data/secret"), "s");
    VRefPtr<VFolder> rootFolder = VRefPtr<VFolder>::Adopt(new VFolder(dir.Folder("data")));
    VError err = VE_OK;
    VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S("DATA"), rootFolder.Get(), 0, 0, 0, &err));
    ASSERT_TRUE(fs);
    VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(fs->RetainRootFolder());
    EXPECT_EQ(root->GetFileSystem(), fs.Get());
    EXPECT_EQ(U8(root->GetPathWithFileSystem()), "/DATA/");

    struct Case { const char* text; FilePathStyle style; bool allowed; };
    static const Case kFiles[] = {
        {"sub/x.txt", FPS_POSIX, true},     {"a.txt", FPS_POSIX, true},
        {"../Data/secret", FPS_POSIX, false}, {"../data/../Data/secret", FPS_POSIX, false},
        {"sub/../../x", FPS_POSIX, false},  {"/etc/passwd", FPS_POSIX, true},  // read below the root
        {"::Data:secret", FPS_SYSTEM, false}, {"..:Data:secret", FPS_SYSTEM, false},
        {"sub:..:..:x", FPS_SYSTEM, false},
    };
    for (const auto& c : kFiles) {
        VFile* file = root->RetainRelativeFile(S(c.text), c.style);
        EXPECT_EQ(file != nullptr, c.allowed) << c.text;
        if (file != nullptr) {
            EXPECT_TRUE(file->GetPath().IsChildOf(fs->GetRoot())) << c.text;
            EXPECT_EQ(file->GetFileSystem(), fs.Get());
            file->Release();
        }
    }
    static const Case kFolders[] = {
        {"sub", FPS_POSIX, true}, {"..", FPS_POSIX, false}, {"../Data", FPS_POSIX, false},
        {"sub/../..", FPS_POSIX, false}, {"::", FPS_SYSTEM, false}, {"", FPS_POSIX, true},
    };
    for (const auto& c : kFolders) {
        VFolder* folder = root->RetainRelativeFolder(S(c.text), c.style);
        EXPECT_EQ(folder != nullptr, c.allowed) << c.text;
        if (folder != nullptr) folder->Release();
    }
    // Made from a folder with a name that climbs out, a file belongs to no file system.
    VFile outside(*root, S("../Data/secret"), FPS_POSIX);
    EXPECT_EQ(outside.GetFileSystem(), nullptr);
    VFile inside(*root, S("sub/y"), FPS_POSIX);
    EXPECT_EQ(inside.GetFileSystem(), fs.Get());
    EXPECT_EQ(U8(inside.GetPathWithFileSystem()), "/DATA/sub/y");
    EXPECT_EQ(root->RetainParentFolder(true), nullptr);
    VFolder* parent = root->RetainParentFolder(false);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetFileSystem(), nullptr);
    parent->Release();

    EXPECT_EQ(VFileSystem::Create(S("a/b"), rootFolder.Get(), 0, 0, 0, &err), nullptr);
    EXPECT_EQ(err, VE_FILE_SYSTEM_INVALID_NAME);
    EXPECT_EQ(VFileSystem::Create(S(""), rootFolder.Get(), 0, 0, 0, &err), nullptr);
}

TEST(VFile, VolumeFreeSpace) {
    ScratchFolder dir;
    WriteAll(dir.Posix("f"), "x");
    VFile file(dir.File("f"));
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    EXPECT_EQ(file.GetVolumeFreeSpace(&freeBytes, &totalBytes, true, 0), VE_OK);
    EXPECT_GT(totalBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);
    int64_t cachedFree = 0;
    EXPECT_EQ(file.GetVolumeFreeSpace(&cachedFree, &totalBytes, true, 60000), VE_OK);
    EXPECT_GT(totalBytes, 0);
    // A file still to be created measures its folder's volume.
    EXPECT_EQ(VFile(dir.File("not-yet")).GetVolumeFreeSpace(&freeBytes, &totalBytes, false, 0), VE_OK);
    EXPECT_GT(totalBytes, 0);
}

TEST(VFile, CopyRefusesDevicesAndPipes) {
    ScratchFolder dir;
    ASSERT_EQ(mkfifo(dir.Posix("pipe").c_str(), 0600), 0);
    EXPECT_EQ(XMacFile::CopyPath("/dev/zero", dir.Posix("zeros").c_str(), false), MakePosixError(ENOTSUP));
    EXPECT_EQ(XMacFile::CopyPath(dir.Posix("pipe").c_str(), dir.Posix("p2").c_str(), false), MakePosixError(ENOTSUP));
    EXPECT_FALSE(OnDisk(dir.Posix("zeros")));
}

class VFileOnFibers : public nuxo_test::FiberTaskTest {};

TEST_F(VFileOnFibers, CopyLetsTheOtherFibersRun) {
    ScratchFolder dir;
    {
        std::ofstream out(dir.Posix("big"), std::ios::binary);
        std::string block(1 << 20, 'b');
        for (int i = 0; i < 32; ++i) out << block;
    }
    std::atomic<int> turns{0};
    std::atomic<bool> stop{false};
    VTask* spinner = StartTask(
        [&] {
            while (!stop.load()) {
                ++turns;
                VTaskMgr::Yield();
            }
        },
        eTaskStyleCooperative);
    VTaskMgr::Yield();
    const int before = turns.load();
    VFile source(dir.File("big"));
    EXPECT_EQ(source.CopyTo(dir.File("copy")), VE_OK);
    const int during = turns.load() - before;
    stop = true;
    ASSERT_TRUE(spinner->WaitForDeath(60000));
    spinner->Release();
    EXPECT_GT(during, 0) << "the copy held the fibers' thread";
    struct stat st;
    ASSERT_EQ(::stat(dir.Posix("copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 32 << 20);
}
