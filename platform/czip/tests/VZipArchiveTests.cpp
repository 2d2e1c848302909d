// Zip archives as folders and files: the tree, listings in name order, contents, entries that
// would climb out of the archive, and refusal to write.
#include <gtest/gtest.h>
#include <zip.h>

#include "FileTestSupport.h"
#include "czip/CZipComponent.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"

using namespace nuxo;
using namespace czip;
using nuxo::test::ScratchFolder;

namespace {

// Writes an archive holding the given entries (a name ending with "/" is a folder entry).
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string Content(const IFile* file) {
    VMemoryBuffer<> buffer;
    if (file->GetContent(buffer) != VE_OK) return "<error>";
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

class ZipTest : public ::testing::Test {
protected:
    VZipArchive* Open(const std::vector<std::pair<std::string, std::string>>& entries) {
        WriteArchive(fScratch.Posix("a.ZqZ"), entries);
        VFile file(fScratch.File("a.ZqZ"));
        VRefPtr<CZipComponent> component = VRefPtr<CZipComponent>::Adopt(CZipComponent::Create());
        return component->OpenArchive(file, VString());
    }
    ScratchFolder fScratch;
};

TEST_F(ZipTest, ArchiveTreeListingsAndContents) {
    VRefPtr<VZipArchive> archive = VRefPtr<VZipArchive>::Adopt(Open({{"Project/b.txt", "bee"},
                                                                    {"Project/A.ZqProject", "{}"},
                                                                    {"Project/Sources/", ""},
                                                                    {"Project/Sources/Methods/m.zqm", "x:=1"},
                                                                    {"../evil.txt", "out"},
                                                                    {"Project/./dot.txt", "dot"},
                                                                    {"/abs.txt", "abs"}}));
    ASSERT_TRUE(archive);
    VRefPtr<VZipFolder> root = VRefPtr<VZipFolder>::Adopt(archive->RetainRootFolder());
    EXPECT_TRUE(root->Exists());
    VRefPtr<IFolder> project = VRefPtr<IFolder>::Adopt(root->RetainRelativeFolder(VString("Project"), FPS_POSIX));
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->Exists());
    // Files, then folders, each in code-unit order ("A" before "b"); unsafe names are not there.
    std::vector<std::string> seen;
    project->Iterate(
        [&seen](IFileAttributeAccessor* entry) {
            VString name;
            if (entry->GetFile() != nullptr) entry->GetFile()->GetName(name);
            if (entry->GetFolder() != nullptr) entry->GetFolder()->GetName(name);
            seen.push_back(nuxo::test::U8(name));
            return true;
        },
        FI_WANT_FILES | FI_WANT_FOLDERS);
    EXPECT_EQ(seen, (std::vector<std::string>{"A.ZqProject", "b.txt", "Sources"}));
    std::vector<VRefPtr<IFile>> rootFiles;
    root->GetElements(&rootFiles, nullptr);
    EXPECT_TRUE(rootFiles.empty());
    // The callback's false stops the walk.
    int calls = 0;
    project->Iterate([&calls](IFileAttributeAccessor*) { return ++calls < 1; }, FI_WANT_FILES);
    EXPECT_EQ(calls, 1);

    VRefPtr<IFile> method = VRefPtr<IFile>::Adopt(project->_RetainRelativeIFile(VString("Sources/Methods/m.zqm"), FPS_POSIX));
    ASSERT_TRUE(method);
    EXPECT_TRUE(method->Exists());
    EXPECT_TRUE(method->MatchExtension(VString("zqm")));
    EXPECT_EQ(Content(method.Get()), "x:=1");
    int64_t size = 0;
    EXPECT_EQ(method->GetSize(&size), VE_OK);
    EXPECT_EQ(size, 4);
    VRefPtr<IFolder> methods = VRefPtr<IFolder>::Adopt(method->RetainParentFolder());
    ASSERT_TRUE(methods);
    EXPECT_TRUE(methods->Exists());  // implied by its entry, never named
    VString methodsName;
    methods->GetName(methodsName);
    EXPECT_EQ(nuxo::test::U8(methodsName), "Methods");
    // Writing is refused; the entry stays.
    EXPECT_EQ(method->SetContent("y", 1), VE_FILE_SYSTEM_NOT_WRITABLE);
    EXPECT_EQ(method->Delete(), VE_FILE_SYSTEM_NOT_WRITABLE);
    EXPECT_FALSE(method->IsWritable());
    EXPECT_EQ(Content(method.Get()), "x:=1");

    // Relative paths never climb above the archive's top; missing items exist as objects only.
    EXPECT_EQ(root->RetainRelativeFolder(VString("../x"), FPS_POSIX), nullptr);
    EXPECT_EQ(project->_RetainRelativeIFile(VString("../../evil.txt"), FPS_POSIX), nullptr);
    VRefPtr<IFile> missing = VRefPtr<IFile>::Adopt(project->_RetainRelativeIFile(VString("nope.txt"), FPS_POSIX));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(Content(missing.Get()), "<error>");
    EXPECT_EQ(root->RetainParentFolder(), nullptr);
}

TEST_F(ZipTest, NamespaceRootInsideAnArchive) {
    VRefPtr<VZipArchive> archive = VRefPtr<VZipArchive>::Adopt(Open({{"Project/Sources/catalog.ZqCatalog", "<base/>"}}));
    ASSERT_TRUE(archive);
    VRefPtr<VZipFolder> root = VRefPtr<VZipFolder>::Adopt(archive->RetainRootFolder());
    VRefPtr<IFolder> project = VRefPtr<IFolder>::Adopt(root->RetainRelativeFolder(VString("Project/"), FPS_POSIX));
    VRefPtr<VFileSystemNamespace> ns = VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace);
    ASSERT_EQ(ns->RegisterFileSystem(VString("PROJECT"), project.Get(), 0), VE_OK);
    VRefPtr<IFile> catalog = VRefPtr<IFile>::Adopt(ns->RetainFile(VString("/PROJECT/Sources/catalog.ZqCatalog"), nullptr, 3, false));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(Content(catalog.Get()), "<base/>");
    VRefPtr<IFolder> sources = VRefPtr<IFolder>::Adopt(ns->RetainFolder(VString("/PROJECT/Sources"), nullptr, 3, false));
    ASSERT_TRUE(sources);
    EXPECT_TRUE(sources->Exists());
    EXPECT_EQ(ns->RetainFile(VString("/PROJECT/../x.txt"), nullptr, 3, false), nullptr);
}

TEST_F(ZipTest, WhatIsNoArchiveOpensNothing) {
    VRefPtr<CZipComponent> component = VRefPtr<CZipComponent>::Adopt(CZipComponent::Create());
    VFile missing(fScratch.File("none.ZqZ"));
    EXPECT_EQ(component->OpenArchive(missing, VString()), nullptr);
    std::ofstream(fScratch.Posix("text.ZqZ")) << "not a zip archive at all";
    VFile text(fScratch.File("text.ZqZ"));
    EXPECT_EQ(component->OpenArchive(text, VString()), nullptr);
}

}  // namespace
