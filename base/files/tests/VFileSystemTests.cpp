// Named file systems and their namespaces: quotas, lookups through parents with the private bit,
// "/NAME/path" texts resolved inside the root and refused outside it (parent steps, absolute
// rests, case variants), definitions loaded from JSON, and temporary roots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

VRefPtr<VFolder> FolderAt(const ScratchFolder& dir, const std::string& name) {
    return VRefPtr<VFolder>::Adopt(new VFolder(dir.Folder(name)));
}

VRefPtr<VFileSystem> MakeFileSystem(const char* name, IFolder* root, uint32_t options, uint64_t quota = 0) {
    return VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S(name), root, options, quota, 0));
}

VRefPtr<VFileSystemNamespace> MakeNamespace(VFileSystemNamespace* parent = nullptr) {
    return VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace(parent));
}

// The POSIX path of what a resolution gave, or "" for none; the object is released.
std::string PosixOf(IFileSystemObject* object) {
    if (object == nullptr) return std::string();
    VString posix;
    object->GetPlatformPath(posix, FPS_POSIX);
    object->Release();
    return U8(posix);
}

void LoadJSON(VFileSystemNamespace& ns, const char* text) {
    VJSONValue value;
    ASSERT_EQ(VJSONImporter::ParseString(VString(text), value), VE_OK) << text;
    EXPECT_EQ(ns.LoadFromJSONArray(value.GetArray()), VE_OK);
}

}  // namespace

TEST(VFileSystem, NamesAndQuota) {
    ScratchFolder dir;
    VRefPtr<VFolder> root = FolderAt(dir, "");
    struct NameCase { VString name; bool valid; };
    const NameCase kNames[] = {{S(""), false}, {VString(), false}, {S("a/b"), false}, {S("a:b"), true}, {S(".HIDDEN"), true}};
    for (const NameCase& c : kNames) {
        VError err = 1;
        VFileSystem* fs = VFileSystem::Create(c.name, root.Get(), 0, 0, 0, &err);
        EXPECT_EQ(fs != nullptr, c.valid) << U8(c.name);
        EXPECT_EQ(err, c.valid ? VE_OK : VE_FILE_SYSTEM_INVALID_NAME) << U8(c.name);
        if (fs != nullptr) fs->Release();
    }

    VRefPtr<VFileSystem> readOnly = MakeFileSystem("RO", root.Get(), 0, 100);
    EXPECT_EQ(readOnly->Request(1), VE_FILE_SYSTEM_NOT_WRITABLE);
    EXPECT_EQ(readOnly->Relinquish(1), VE_FILE_SYSTEM_NOT_WRITABLE);
    VRefPtr<VFileSystem> unlimited = MakeFileSystem("U", root.Get(), VFileSystem::kWritable);
    EXPECT_EQ(unlimited->Request(uint64_t(1) << 60), VE_OK);
    EXPECT_EQ(unlimited->GetAvailableBytes(), 0u);

    VRefPtr<VFileSystem> quota = MakeFileSystem("Q", root.Get(), VFileSystem::kWritable, 100);
    struct Step { bool request; uint64_t bytes; VError result; uint64_t left; };
    const Step kSteps[] = {{true, 60, VE_OK, 40}, {true, 50, VE_FILE_SYSTEM_QUOTA_EXCEEDED, 40},
                           {false, 60, VE_OK, 100}, {true, 100, VE_OK, 0}, {true, 1, VE_FILE_SYSTEM_QUOTA_EXCEEDED, 0}};
    for (const Step& s : kSteps) {
        EXPECT_EQ(s.request ? quota->Request(s.bytes) : quota->Relinquish(s.bytes), s.result) << s.bytes;
        EXPECT_EQ(quota->GetAvailableBytes(), s.left);
    }
    VRefPtr<VFileSystem> used = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(S("B"), root.Get(), 1, 100, 30));
    EXPECT_EQ(used->GetAvailableBytes(), 70u);
}

TEST(VFileSystem, LookupsThroughParents) {
    ScratchFolder dir;
    VRefPtr<VFolder> root = FolderAt(dir, "");
    VRefPtr<VFileSystemNamespace> parent = MakeNamespace();
    VRefPtr<VFileSystemNamespace> child = MakeNamespace(parent.Get());
    VRefPtr<VFileSystem> publicOne = MakeFileSystem("X", root.Get(), 0);
    VRefPtr<VFileSystem> privateOne = MakeFileSystem("X", root.Get(), VFileSystem::kPrivate);
    VRefPtr<VFileSystem> onlyParent = MakeFileSystem("P", root.Get(), 0);
    parent->RegisterFileSystem(publicOne.Get());
    parent->RegisterFileSystem(onlyParent.Get());
    child->RegisterFileSystem(privateOne.Get());

    struct Case { const char* name; uint32_t options; VFileSystem* expected; };
    const Case kCases[] = {
        {"X", 0, privateOne.Get()},
        {"X", FSN_SEARCH_PARENTS, privateOne.Get()},
        {"X", FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS, nullptr},  // the private one hides the parent's
        {"P", 0, nullptr},
        {"P", FSN_SEARCH_PARENTS, onlyParent.Get()},
        {"x", FSN_SEARCH_PARENTS, nullptr},  // names are case-sensitive
    };
    for (const Case& c : kCases) {
        VFileSystem* found = child->RetainFileSystem(S(c.name), c.options);
        EXPECT_EQ(found, c.expected) << c.name << " " << c.options;
        if (found != nullptr) found->Release();
    }

    VFileSystemMap map;
    EXPECT_EQ(child->RetainMapOfFileSystems(map, FSN_SEARCH_PARENTS), VE_OK);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->second.Get(), onlyParent.Get());  // ordered by name: P, X
    EXPECT_EQ(map.rbegin()->second.Get(), privateOne.Get());  // this namespace's entry wins
    map.clear();
    child->RetainMapOfFileSystems(map, FSN_SEARCH_PARENTS | FSN_PUBLIC_ONLY);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.rbegin()->second.Get(), publicOne.Get());

    VRefPtr<VFileSystem> replacement = MakeFileSystem("X", root.Get(), 0);
    child->RegisterFileSystem(replacement.Get());
    VFileSystem* found = child->RetainFileSystem(S("X"), FSN_PUBLIC_ONLY);
    EXPECT_EQ(found, replacement.Get());
    found->Release();
    child->UnregisterFileSystem(S("X"));
    child->UnregisterFileSystem(S("never registered"));
    EXPECT_EQ(child->RetainFileSystem(S("X"), 0), nullptr);
    EXPECT_EQ(child->RegisterFileSystem(S("a/b"), root.Get(), 0), VE_FILE_SYSTEM_INVALID_NAME);
}

TEST(VFileSystem, PathsResolveOnlyInsideTheRoot) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("Data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Posix("data").c_str(), 0755), 0);  // a sibling differing in case
    VRefPtr<VFileSystemNamespace> ns = MakeNamespace();
    ASSERT_EQ(ns->RegisterFileSystem(S("DATA"), FolderAt(dir, "Data").Get(), 0), VE_OK);
    const std::string root = dir.Posix("Data");

    struct Case { const char* text; bool parses; const char* relative; };
    const Case kParse[] = {
        {"/DATA/img/logo.png", true, "img/logo.png"},
        {"/DATA/a/../b", true, "b"},
        {"/DATA/", true, ""},
        {"/DATA", false, ""},           // a slash and a name alone
        {"/DATA/../x", false, ""},
        {"/DATA/../data/x", false, ""},  // the case variant of the root is another folder
        {"/DATA//etc/x", false, ""},     // the rest is an absolute path
        {"/data/x", false, ""},
        {"DATA/x", false, ""},
        {"", false, ""},
    };
    for (const Case& c : kParse) {
        VRefPtr<VFileSystem> fs;
        VString relative = S("untouched");
        bool parsed = ns->ParsePathWithFileSystem(S(c.text), fs, relative, 0);
        EXPECT_EQ(parsed, c.parses) << c.text;
        EXPECT_EQ(U8(relative), c.parses ? c.relative : "untouched") << c.text;
        EXPECT_EQ(fs.Get() != nullptr, c.parses) << c.text;
    }

    IFile* file = ns->RetainFile(S("/DATA/img/logo.png"), nullptr, 0, false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(U8(file->GetFileSystem()->GetName()), "DATA");
    EXPECT_EQ(U8(file->GetPathWithFileSystem()), "/DATA/img/logo.png");
    EXPECT_EQ(PosixOf(file), root + "/img/logo.png");

    struct Resolve { const char* text; bool allowOutside; std::string file; std::string folder; };
    const Resolve kResolve[] = {
        {"/DATA/x", false, root + "/x", root + "/x/"},  // a folder text gets its final slash
        {"/DATA/x/", false, "", root + "/x/"},
        {"/DATA", true, "/DATA", root + "/"},  // as a file the text falls back to the full path
        {"/DATA", false, "", root + "/"},
        {"/DATA/../data/x", false, "", ""},
        {"/DATA/../data/x", true, "/data/x", ""},
        {"/nowhere/x/", true, "", "/nowhere/x/"},
        {"relative/x", false, "", ""},
        {"", true, "", ""},
    };
    for (const Resolve& c : kResolve) {
        EXPECT_EQ(PosixOf(ns->RetainFile(S(c.text), nullptr, 0, c.allowOutside)), c.file) << c.text;
        EXPECT_EQ(PosixOf(ns->RetainFolder(S(c.text), nullptr, 0, c.allowOutside)), c.folder) << c.text;
    }

    // Relative texts go below the base folder, confined to its file system.
    VRefPtr<VFolder> base = VRefPtr<VFolder>::Adopt(ns->RetainFileSystemRootFolder(S("DATA"), 0));
    ASSERT_TRUE(base);
    EXPECT_EQ(PosixOf(ns->RetainFile(S("sub/f"), base.Get(), 0, false)), root + "/sub/f");
    EXPECT_EQ(PosixOf(ns->RetainFile(S("../data/f"), base.Get(), 0, true)), "");
    EXPECT_EQ(PosixOf(ns->RetainFolder(S("sub"), base.Get(), 0, false)), root + "/sub/");
    EXPECT_EQ(PosixOf(ns->RetainFile(S("/DATA/x"), base.Get(), 0, true)), root + "/x");
    EXPECT_EQ(PosixOf(ns->RetainFile(S("/elsewhere/x"), base.Get(), 0, true)), "");

    // Without a namespace nothing is split: a text is a full path or relative to the base.
    EXPECT_EQ(PosixOf(VFileSystemNamespace::RetainFile(nullptr, S("/DATA/x"), nullptr, 0, false)), "/DATA/x");
    EXPECT_EQ(PosixOf(VFileSystemNamespace::RetainFolder(nullptr, S("/DATA/x"), nullptr, 0, false)), "");
    EXPECT_EQ(PosixOf(VFileSystemNamespace::RetainFolder(nullptr, S("y"), base.Get(), 0, false)), root + "/y/");
    EXPECT_EQ(PosixOf(VFileSystemNamespace::RetainFile(ns.Get(), S("/DATA/x"), nullptr, 0, false)), root + "/x");
}

TEST(VFileSystem, DefinitionsFromJSON) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("base").c_str(), 0755), 0);
    VRefPtr<VFileSystemNamespace> parent = MakeNamespace();
    ASSERT_EQ(parent->RegisterFileSystem(S("UP"), FolderAt(dir, "base").Get(), VFileSystem::kPrivate), VE_OK);
    VRefPtr<VFileSystemNamespace> ns = MakeNamespace(parent.Get());
    std::string text = "[ 1, \"x\", null,"
                       " {\"name\": \"CHILD\", \"path\": \"inner\", \"parent\": \"ROOT\"},"
                       " {\"name\": \"ROOT\", \"path\": \"" + dir.Posix("base") + "\", \"writable\": true},"
                       " {\"name\": \"KID\", \"path\": \"inner/deep\", \"parent\": \"ROOT\", \"writable\": \"yes\"},"
                       " {\"name\": \"OUT\", \"path\": \"../escape\", \"parent\": \"ROOT\"},"
                       " {\"name\": \"VIA\", \"path\": \"v/\", \"parent\": \"UP\", \"writable\": true},"
                       " {\"name\": \"a/b\", \"path\": \"/tmp/\"},"
                       " {\"name\": \"NOPATH\", \"path\": 7} ]";
    LoadJSON(*ns, text.c_str());

    struct Case { const char* name; std::string root; VError request; };
    const Case kCases[] = {
        {"CHILD", "", VE_OK},  // defined before its parent: skipped
        {"ROOT", dir.Posix("base") + "/", VE_OK},
        {"KID", dir.Posix("base/inner/deep") + "/", VE_FILE_SYSTEM_NOT_WRITABLE},  // "yes" is no boolean
        {"OUT", "", VE_OK},
        {"VIA", dir.Posix("base/v") + "/", VE_OK},  // a private parent of the parent namespace
        {"a/b", "", VE_OK},
        {"NOPATH", "", VE_OK},
    };
    for (const Case& c : kCases) {
        VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(ns->RetainFileSystem(S(c.name), 0));
        EXPECT_EQ(fs.Get() != nullptr, !c.root.empty()) << c.name;
        if (!fs) continue;
        EXPECT_EQ(U8(VString(PosixOf(fs->RetainRootFolder()).c_str())), c.root) << c.name;
        EXPECT_EQ(fs->Request(1), c.request) << c.name;
    }
    // An object instead of an array loads nothing; a null array is harmless.
    VRefPtr<VFileSystemNamespace> other = MakeNamespace();
    VJSONValue object;
    ASSERT_EQ(VJSONImporter::ParseString(VString("{\"name\": \"N\", \"path\": \"/tmp/\"}"), object), VE_OK);
    EXPECT_EQ(other->LoadFromJSONArray(object.GetArray()), VE_OK);
    EXPECT_EQ(other->RetainFileSystem(S("N"), 0), nullptr);
}

TEST(VFileSystem, TemporaryRootGoesWithTheLastReference) {
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.Posix("scratch").c_str(), 0755), 0);
    PutFile(dir.Posix("scratch/f"), "x");
    VRefPtr<VFileSystemNamespace> ns = MakeNamespace();
    ASSERT_EQ(ns->RegisterFileSystem(S("T"), FolderAt(dir, "scratch").Get(), VFileSystem::kTemporary), VE_OK);
    VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(ns->RetainFileSystemRootFolder(S("T"), 0));
    ns->UnregisterFileSystem(S("T"));
    EXPECT_TRUE(root->Exists());  // a folder bound to it keeps it alive
    root = nullptr;
    struct stat st;
    EXPECT_NE(::lstat(dir.Posix("scratch").c_str(), &st), 0);
}

class VFileSystemErrors : public nuxo_test::ProcessTest {};

TEST_F(VFileSystemErrors, RefusedNamesAndDefinitionsNameWhatFailed) {
    ScratchFolder dir;
    VRefPtr<VFolder> root = FolderAt(dir, "");
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(VFileSystem::Create(S("a/b"), root.Get(), 0, 0, 0, nullptr), nullptr);
        EXPECT_EQ(nuxo_test::DescribeErrors(*errors.GetContext()), (std::vector<std::string>{R"(686 name="a/b")"}));
    }
    PutFile(dir.Posix("fileSystems.json"), "[{\"name\": ");
    VRefPtr<VFile> definitions = VRefPtr<VFile>::Adopt(new VFile(dir.File("fileSystems.json")));
    StErrorContextInstaller errors(false, true);
    EXPECT_NE(MakeNamespace()->LoadFromDefinitionFile(definitions.Get()), VE_OK);
    const VErrorBase* last = errors.GetContext()->GetLast();
    ASSERT_NE(last, nullptr);
    VString path;
    definitions->GetPlatformPath(path, FPS_SYSTEM);
    EXPECT_EQ(nuxo_test::DescribeError(*last), "687 path=\"" + U8(path) + "\"");
}
