// Iteration over one folder: what each option set hands out (kinds, names beginning with '.',
// links followed or not, broken links), the iterator's index and restart, the callback passes of
// Iterate, listings, confinement to a file system, and names that are not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLogger.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

namespace {

// a.txt, b, .hidden, sub/, .hsub/, toSub -> sub, toA -> a.txt, broken -> nowhere, and a pipe.
class VFileIteration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(fDir.Posix("f").c_str(), 0755), 0);
        PutFile(fDir.Posix("f/a.txt"), "a");
        PutFile(fDir.Posix("f/b"), "b");
        PutFile(fDir.Posix("f/.hidden"), "h");
        ASSERT_EQ(::mkdir(fDir.Posix("f/sub").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fDir.Posix("f/.hsub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("sub", fDir.Posix("f/toSub").c_str()), 0);
        ASSERT_EQ(::symlink("a.txt", fDir.Posix("f/toA").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", fDir.Posix("f/broken").c_str()), 0);
        ASSERT_EQ(::mkfifo(fDir.Posix("f/pipe").c_str(), 0600), 0);
        fFolder = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("f")));
    }

    // The names handed out (with their kind: a trailing '/' for folders), sorted.
    template <class Iterator>
    std::vector<std::string> Walk(uint32_t options, const VFolder* folder = nullptr) {
        std::vector<std::string> names;
        for (Iterator it(folder != nullptr ? folder : fFolder.Get(), options); it.IsValid(); ++it) {
            VString posix;
            it->GetPlatformPath(posix, FPS_POSIX);
            std::string text = U8(posix);
            bool isFolder = !text.empty() && text.back() == '/';
            if (isFolder) text.pop_back();
            text = text.substr(text.find_last_of('/') + 1);
            names.push_back(isFolder ? text + "/" : text);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder fDir;
    VRefPtr<VFolder> fFolder;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(VFileIteration, OptionsChooseWhatIsHandedOut) {
    struct Case { uint32_t options; Names files; Names folders; };
    const Case kCases[] = {
        // Unresolved links are files, broken ones included; pipes never come.
        {FI_WANT_FILES, {"a.txt", "b", "broken", "toA", "toSub"}, {}},
        {FI_WANT_FILES | FI_WANT_INVISIBLES, {".hidden", "a.txt", "b", "broken", "toA", "toSub"}, {}},
        {FI_WANT_FOLDERS, {}, {"sub/"}},
        {FI_WANT_FOLDERS | FI_WANT_INVISIBLES, {}, {".hsub/", "sub/"}},
        // Resolved, a link is replaced by its target and a broken one is skipped.
        {FI_WANT_FILES | FI_RESOLVE_ALIASES, {"a.txt", "a.txt", "b"}, {}},
        {FI_WANT_FOLDERS | FI_RESOLVE_ALIASES, {}, {"sub/", "sub/"}},
        {FI_WANT_FILES | FI_WANT_FOLDERS, {"a.txt", "b", "broken", "toA", "toSub"}, {"sub/"}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Walk<VFileIterator>(c.options), c.files) << c.options;
        EXPECT_EQ(Walk<VFolderIterator>(c.options), c.folders) << c.options;
    }
    for (VFolderIterator it(fFolder.Get(), FI_WANT_FOLDERS); it.IsValid(); ++it) {
        VString native = it->GetPath().GetPath();
        EXPECT_EQ(native.GetUniChar(native.GetLength()), u':');
        EXPECT_TRUE(it->Exists());
    }
}

TEST_F(VFileIteration, IndexEndAndRestart) {
    ASSERT_EQ(::mkdir(fDir.Posix("empty").c_str(), 0755), 0);
    VRefPtr<VFolder> empty = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("empty")));
    VFileIterator none(empty.Get(), FI_WANT_FILES | FI_WANT_INVISIBLES);
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_EQ(none.GetIndex(), 0);
    ++none;  // at the end, nothing happens
    EXPECT_EQ(none.GetIndex(), 0);
    VFileIterator missing(nullptr, FI_WANT_FILES);
    EXPECT_FALSE(missing.IsValid());
    VRefPtr<VFolder> gone = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("gone")));
    EXPECT_FALSE(VFolderIterator(gone.Get()).IsValid());

    VFileIterator it(fFolder.Get(), FI_WANT_FILES);
    int32_t seen = 0;
    for (; it.IsValid(); ++it) {
        ++seen;
        EXPECT_EQ(it.GetIndex(), seen);
    }
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(it.GetIndex(), 5);  // reaching the end keeps the count
    it._Init();
    EXPECT_TRUE(it.IsValid());
    EXPECT_EQ(it.GetIndex(), 1);
}

TEST_F(VFileIteration, IterateRunsBothPassesAndGivesTimes) {
    int files = 0;
    int folders = 0;
    VTime modification;
    modification.SetNull(true);
    fFolder->Iterate(
        [&](IFileAttributeAccessor* accessor) {
            if (accessor->GetFile() != nullptr) {
                EXPECT_EQ(accessor->GetFolder(), nullptr);
                EXPECT_EQ(accessor->GetTime(&modification, nullptr, nullptr), VE_OK);
                ++files;
                return false;  // ends the file pass only
            }
            EXPECT_NE(accessor->GetFolder(), nullptr);
            ++folders;
            return true;
        },
        FI_WANT_FILES | FI_WANT_FOLDERS | FI_WANT_INVISIBLES);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(folders, 2);
    EXPECT_FALSE(modification.IsNull());

    // Before its first step the reader has no entry to tell the times of.
    XMacFileIterator reader(*fFolder, FI_WANT_FILES);
    EXPECT_EQ(reader.GetTime(&modification, nullptr, nullptr), VE_FILE_NOT_FOUND);
}

TEST_F(VFileIteration, ListingsAppend) {
    std::vector<VRefPtr<VFile>> files;
    std::vector<VRefPtr<VFolder>> folders;
    fFolder->GetContents(&files, &folders);
    fFolder->GetContents(&files, nullptr);
    EXPECT_EQ(files.size(), 10u);
    EXPECT_EQ(folders.size(), 1u);
    std::vector<VRefPtr<IFile>> iFiles;
    std::vector<VRefPtr<IFolder>> iFolders;
    fFolder->GetElements(nullptr, &iFolders);
    EXPECT_TRUE(iFiles.empty());
    ASSERT_EQ(iFolders.size(), 1u);
    VString name;
    iFolders[0]->GetName(name);
    EXPECT_EQ(U8(name), "sub");
}

TEST_F(VFileIteration, ConfinedToTheFileSystem) {
    ASSERT_EQ(::mkdir(fDir.Posix("outside").c_str(), 0755), 0);
    PutFile(fDir.Posix("outside/secret"), "s");
    ASSERT_EQ(::symlink("../outside/secret", fDir.Posix("f/escape").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", fDir.Posix("f/escapeDir").c_str()), 0);
    VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S("F"), fFolder.Get(), 0, 0, 0));
    VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(fs->RetainRootFolder());
    for (VFileIterator it(root.Get(), FI_WANT_FILES); it.IsValid(); ++it) EXPECT_EQ(it->GetFileSystem(), fs.Get());
    for (VFolderIterator it(root.Get(), FI_WANT_FOLDERS); it.IsValid(); ++it) EXPECT_EQ(it->GetFileSystem(), fs.Get());
    // Followed, links stay inside the root or are left out.
    EXPECT_EQ(Walk<VFileIterator>(FI_WANT_FILES | FI_RESOLVE_ALIASES, root.Get()), (Names{"a.txt", "a.txt", "b"}));
    EXPECT_EQ(Walk<VFolderIterator>(FI_WANT_FOLDERS | FI_RESOLVE_ALIASES, root.Get()), (Names{"sub/", "sub/"}));

    // A root reached through a link keeps the links inside it.
    ASSERT_EQ(::symlink(fDir.Posix("f").c_str(), fDir.Posix("viaLink").c_str()), 0);
    VRefPtr<VFolder> linked = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("viaLink")));
    VRefPtr<VFileSystem> linkedFs = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S("L"), linked.Get(), 0, 0, 0));
    VRefPtr<VFolder> linkedRoot = VRefPtr<VFolder>::Adopt(linkedFs->RetainRootFolder());
    for (VFileIterator it(linkedRoot.Get(), FI_WANT_FILES | FI_RESOLVE_ALIASES); it.IsValid(); ++it) {
        EXPECT_TRUE(it->GetPath().IsChildOf(linkedFs->GetRoot()));
        EXPECT_EQ(it->GetFileSystem(), linkedFs.Get());
    }
    EXPECT_EQ(Walk<VFileIterator>(FI_WANT_FILES | FI_RESOLVE_ALIASES, linkedRoot.Get()), (Names{"a.txt", "a.txt", "b"}));
}

// Names that are not UTF-8 are left out, and the first one is noted in the process log.
class VFileIterationLogged : public ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
    // The messages that reached the process logger.
    std::vector<std::string> Logged() {
        std::vector<const VValueBag*> bags;
        fProcess->GetLogger()->Read(bags, false);
        std::vector<std::string> messages;
        for (const VValueBag* bag : bags) {
            VString message;
            bag->GetAttribute(ILoggerBagKeys::message, message);
            if (ILoggerBagKeys::GetLevel(*bag) == EML_Warning) messages.push_back(U8(message));
            bag->Release();
        }
        return messages;
    }
    ScratchFolder fDir;
};

TEST_F(VFileIterationLogged, NamesThatAreNotUTF8AreLeftOutAndNotedOnce) {
    ASSERT_EQ(::mkdir(fDir.Posix("bytes").c_str(), 0755), 0);
    PutFile(fDir.Posix("bytes/caf\xE9"), "latin-1");  // not UTF-8
    PutFile(fDir.Posix("bytes/caf\xC3\xA9"), "utf-8");
    ASSERT_EQ(::mkdir(fDir.Posix("bytes/d\xFF\n").c_str(), 0755), 0);
    VRefPtr<VFolder> bytes = VRefPtr<VFolder>::Adopt(new VFolder(fDir.Folder("bytes")));
    auto names = [&](uint32_t options) {
        Names found;
        for (VFSObjectIterator<VFile, XMacFileIterator> it(bytes.Get(), options); it.IsValid(); ++it) {
            VString name;
            it->GetName(name);
            found.push_back(U8(name));
        }
        return found;
    };
    EXPECT_EQ(names(FI_WANT_FILES), Names{"caf\xC3\xA9"});
    EXPECT_FALSE(VFolderIterator(bytes.Get(), FI_WANT_FOLDERS).IsValid());
    names(FI_WANT_FILES);
    // Noted once for the process, with the bytes shown escaped so that no line break gets through.
    std::vector<std::string> logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].find("caf\\xE9") != std::string::npos || logged[0].find("d\\xFF\\x0A") != std::string::npos)
        << logged[0];
    EXPECT_EQ(logged[0].find('\n'), std::string::npos);
}
