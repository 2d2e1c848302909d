// Helpers of the project tests: copies of the fixture projects in a scratch folder, files made in
// a line, packed projects written with libzip, and the zip component registered once.
#pragma once

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "VZqProject.h"
#include "czip/CZipComponent.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"

namespace project_test {

using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

// Copies the fixture project of that name into the folder; the copy's POSIX path.
inline std::string CopyFixture(const ScratchFolder& scratch, const std::string& name) {
    const std::string target = scratch.Posix(name);
    std::filesystem::copy(std::string(ZQ_FIXTURES_DIR) + "/projects/" + name, target,
                          std::filesystem::copy_options::recursive);
    return target;
}

inline void PutText(const std::string& posixPath, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(posixPath).parent_path());
    std::ofstream(posixPath, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& posixPath) {
    std::ifstream in(posixPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline nuxo::VRefPtr<nuxo::VFile> FileAt(const std::string& posixPath) {
    return nuxo::VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(S(posixPath), nuxo::FPS_POSIX));
}

inline nuxo::VRefPtr<nuxo::VFolder> FolderAt(const std::string& posixPath) {
    return nuxo::VRefPtr<nuxo::VFolder>::Adopt(new nuxo::VFolder(S(posixPath + "/"), nuxo::FPS_POSIX));
}

inline nuxo::VRefPtr<VZqProject> OpenProject(const std::string& projectFilePosix, bool remote = false) {
    nuxo::VRefPtr<nuxo::VFile> file = FileAt(projectFilePosix);
    return nuxo::VRefPtr<VZqProject>::Adopt(VZqProject::Create(file.Get(), nullptr, remote));
}

// The POSIX path of an item ("" for none); folders end with "/".
inline std::string PathOf(const nuxo::IFileSystemObject* item) {
    if (item == nullptr) return std::string();
    nuxo::VString text;
    item->GetPlatformPath(text, nuxo::FPS_POSIX);
    return U8(text);
}

template <class T>
std::string PathOf(const nuxo::VRefPtr<T>& item) {
    return PathOf(item.Get());
}

// Packs every file under the folder into a zip archive, names relative to the folder.
inline void PackFolder(const std::string& folder, const std::string& archivePath) {
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The component manager knows the zip component, as the application sees to at start-up.
class ZipComponentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        nuxo::VComponentManager::Init();
        czip::CZipComponent::Register();
    }
};

}  // namespace project_test
