// The folder tests' world: a process whose bundle is staged in a scratch folder, a temporary home
// (user data, caches and the machine-wide data folder all inside the scratch folder), and
// databases whose structure and data files are given.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "FileTestSupport.h"
#include "VZqDatabase_application.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLParser.h"

namespace folders_test {

using nuxo::test::FileText;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::U8;

// A process whose bundle is <bundle>/Contents/{Linux,Resources,...}.
class StagedProcess : public nuxo::VProcess {
public:
    explicit StagedProcess(std::string inBundle) : fBundle(std::move(inBundle)) {}

    nuxo::VFolder* RetainFolder(nuxo::OsType inKind) const override {
        const std::string contents = fBundle + "/Contents/";
        std::string path;
        switch (inKind) {
            case nuxo::MakeOsType("BNDL"): path = fBundle + "/"; break;
            case nuxo::MakeOsType("EXEC"): path = contents + "Linux/"; break;
            case nuxo::MakeOsType("PLST"): path = contents; break;
            case nuxo::MakeOsType("RSRC"): path = contents + "Resources/"; break;
            case nuxo::MakeOsType("NCMP"): path = contents + "Native Components/"; break;
            case nuxo::MakeOsType("DTDs"): path = contents + "Resources/DTD/"; break;
            case nuxo::MakeOsType("XSDs"): path = contents + "Resources/XSD/"; break;
            case nuxo::MakeOsType("XSLs"): path = contents + "Resources/XSL/"; break;
            default: return nullptr;
        }
        return new nuxo::VFolder(S(path), nuxo::FPS_POSIX);
    }

    std::string fBundle;
};

// A database of the test: its files, host and kind are what the test sets; it may stand for the
// application database.
class TestDatabase : public VZqDatabase_application {
public:
    nuxo::VFile* GetStructureFile() const override { return fStructure.Get(); }
    nuxo::VFile* GetDataFile() const override { return fData.Get(); }
    VZqDatabase* GetHostDatabase() const override { return fHost; }
    bool IsDialZq() const override { return fDialZq; }
    void GetName(nuxo::VString& outName, bool inWithoutExtension) const override {
        if (fStructure) {
            fStructure->GetPath().GetFileName(outName, !inWithoutExtension);
            return;
        }
        VZqDatabase::GetName(outName, inWithoutExtension);
    }

    void SetStructure(const std::string& inPosix) { fStructure = Adopt(inPosix); }
    void SetData(const std::string& inPosix) { fData = Adopt(inPosix); }

    VZqDatabase* fHost = nullptr;
    bool fDialZq = false;

private:
    static nuxo::VRefPtr<nuxo::VFile> Adopt(const std::string& inPosix) {
        return nuxo::VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(S(inPosix), nuxo::FPS_POSIX));
    }
    nuxo::VRefPtr<nuxo::VFile> fStructure;
    nuxo::VRefPtr<nuxo::VFile> fData;
};

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        fHome = fScratch.Posix("home");
        fDataHome.emplace("XDG_DATA_HOME", fHome + "/data");
        fCacheHome.emplace("XDG_CACHE_HOME", fHome + "/cache");
        fDataDirs.emplace("XDG_DATA_DIRS", fScratch.Posix("shared"));
        StartProcess(fScratch.Posix("Zq.app"));
    }
    void TearDown() override {
        StopProcess();
    }

    void StartProcess(const std::string& inBundle) {
        StopProcess();
        MakeFolder(inBundle + "/Contents/Linux");
        MakeFolder(inBundle + "/Contents/Resources/DTD");
        fProcess = new StagedProcess(inBundle);
        ASSERT_TRUE(fProcess->Init(0));
        ASSERT_TRUE(nuxo::VXMLParser::Init());
    }
    void StopProcess() {
        if (fProcess == nullptr) return;
        nuxo::VXMLParser::DeInit();
        delete fProcess;
        fProcess = nullptr;
    }

    static void MakeFolder(const std::string& inPosix) {
        nuxo::VFolder folder(S(inPosix + "/"), nuxo::FPS_POSIX);
        ASSERT_EQ(folder.CreateRecursive(), nuxo::VE_OK) << inPosix;
    }
    static bool Exists(const std::string& inPosix) {
        struct stat info {};
        return ::stat(inPosix.c_str(), &info) == 0;
    }
    // The POSIX path of a folder, without its final '/'.
    static std::string PathOf(const nuxo::VFolder* inFolder) {
        if (inFolder == nullptr) return "<none>";
        nuxo::VString posix;
        inFolder->GetPath().GetPosixPath(posix);
        std::string text = U8(posix);
        if (text.size() > 1 && text.back() == '/') text.pop_back();
        return text;
    }

    nuxo::test::ScratchFolder fScratch;
    std::string fHome;
    std::optional<nuxo::test::ScopedEnv> fDataHome, fCacheHome, fDataDirs;
    StagedProcess* fProcess = nullptr;
};

}  // namespace folders_test
