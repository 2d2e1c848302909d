// The application object's lookup services: databases by identifier with an application
// database open, its folders' paths, class objects, the compiler's bundle and texts, and the
// frames that a headless dialog's log entry carries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "VDBLanguageContext.h"
#include "VZqApplication.h"
#include "VZqDatabase_application.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VLibrary.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VLogger.h"
#include "nuxo/VValueBag.h"

using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class NamedComponent : public VZqDatabase {
public:
    explicit NamedComponent(const char* inName) : fName(inName) {}
    void GetID(VString& outID) const override { outID = VString(fName); }
    bool IsComponent() const override { return true; }

private:
    const char* fName;
};

class FolderedDatabase : public VZqDatabase_application {
public:
    std::string fPackage, fResources;
    nuxo::VFolder* RetainPackageFolder() const override { return Folder(fPackage); }
    nuxo::VFolder* RetainResourcesFolder() const override { return Folder(fResources); }

private:
    static nuxo::VFolder* Folder(const std::string& inPath) {
        return inPath.empty() ? nullptr : new nuxo::VFolder(S(inPath + "/"), nuxo::FPS_POSIX);
    }
};

// An application whose native components folder is the test's.
class ComponentsApplication : public VZqApplication {
public:
    std::string fComponents;

protected:
    nuxo::VFolder* RetainNativeComponentsFolder() const override {
        return new nuxo::VFolder(S(fComponents + "/"), nuxo::FPS_POSIX);
    }
};

// A context whose call chain is one frame.
class FramedContext : public VDBLanguageContext {
public:
    void CollectStackFrames(nuxo::VJSONArray& ioFrames) const override {
        auto frame = VRefPtr<nuxo::VJSONObject>::Adopt(new nuxo::VJSONObject);
        frame->SetProperty(VString("name"), nuxo::VJSONValue(VString("Confirm order")));
        frame->SetProperty(VString("line"), nuxo::VJSONValue(12.0));
        ioFrames.Push(nuxo::VJSONValue(frame.Get()));
    }
};

class LookupServicesTest : public nuxo_test::ProcessTest {
protected:
    uint32_t InitFlags() const override { return nuxo::VProcess::kWithLogger; }
    void TearDown() override {
        gDatabase_application = nullptr;
        VZqApplication::SetHeadLess(false);
        nuxo_test::ProcessTest::TearDown();
    }
    ScratchFolder fScratch;
};

}  // namespace

TEST_F(LookupServicesTest, DatabasesByIdentifierAndTheirFolders) {
    VZqApplication application;
    VString path("stale");
    // Without an application database: no folders.
    EXPECT_EQ(application.GetDBResourcePath(path), nuxo::MakeNuxoError(650));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(application.GetDatabasePath(path), nuxo::MakeNuxoError(650));

    FolderedDatabase database;
    VRefPtr<NamedComponent> geo = VRefPtr<NamedComponent>::Adopt(new NamedComponent("Geo"));
    database.AddComponent(geo.Get());
    database.fPackage = fScratch.Posix("Shop");
    mkdir(database.fPackage.c_str(), 0755);
    mkdir((database.fPackage + "/Resources").c_str(), 0755);
    gDatabase_application = &database;
    EXPECT_EQ(application.GetDatabaseApplication(), &database);
    EXPECT_EQ(application.GetDatabaseFromID(VString()), &database);
    EXPECT_EQ(application.GetDatabaseFromID(VString("Geo")), geo.Get());
    EXPECT_EQ(application.GetDatabaseFromID(VString("geo")), nullptr);
    EXPECT_EQ(application.GetDatabaseFromID(VString("Other")), nullptr);

    EXPECT_EQ(application.GetDatabasePath(path), 0u);
    EXPECT_EQ(U8(path), fScratch.Posix("Shop") + "/");
    // A database without a resources folder.
    EXPECT_EQ(application.GetDBResourcePath(path), nuxo::MakeNuxoError(650));
    database.fResources = fScratch.Posix("Shop/Resources");
    EXPECT_EQ(application.GetDBResourcePath(path), 0u);
    EXPECT_EQ(U8(path), fScratch.Posix("Shop/Resources") + "/");

    // Class objects: the process's store first, then the database's named by the store; none
    // for a database without a store.
    EXPECT_EQ(application.GetClassObject(VString("Geo"), VString("Point")), nullptr);
    EXPECT_EQ(application.GetClassObject(VString("Nowhere"), VString("Point")), nullptr);
}

TEST_F(LookupServicesTest, TheCompilersBundleAndTexts) {
    ComponentsApplication application;
    application.fComponents = fScratch.Posix("Components");
    mkdir(application.fComponents.c_str(), 0755);
    EXPECT_EQ(application.RetainCompilerLibrary(), nullptr);
    EXPECT_EQ(application.RetainCompilerLocalizer(), nullptr);

    // Installed later: found at the next call, then kept.
    const std::string bundle = application.fComponents + "/Zq Compiler.bundle";
    for (const char* folder : {"", "/Contents", "/Contents/Linux", "/Contents/Resources", "/Contents/Resources/en.lproj"})
        mkdir((bundle + folder).c_str(), 0755);
    {
        std::ifstream in(ZQ_COMPILER_STUB, std::ios::binary);
        std::ofstream(bundle + "/Contents/Linux/Zq Compiler.so", std::ios::binary) << in.rdbuf();
    }
    PutFile(bundle + "/Contents/Resources/en.lproj/Compiler.xlf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"Compiler\" "
            "source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>\n"
            "<trans-unit resname=\"compiler_done\"><source>Compilation done</source>"
            "<target>Compilation done</target></trans-unit>\n</body></file></xliff>\n");
    VRefPtr<nuxo::VLibrary> library = VRefPtr<nuxo::VLibrary>::Adopt(application.RetainCompilerLibrary());
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->IsLoaded());
    VRefPtr<nuxo::VLibrary> again = VRefPtr<nuxo::VLibrary>::Adopt(application.RetainCompilerLibrary());
    EXPECT_EQ(again.Get(), library.Get());
    VRefPtr<nuxo::VLocalizationManager> localizer =
        VRefPtr<nuxo::VLocalizationManager>::Adopt(application.RetainCompilerLocalizer());
    ASSERT_NE(localizer, nullptr);
    VString text;
    EXPECT_TRUE(localizer->LocalizeStringWithKey(VString("compiler_done"), text));
    EXPECT_EQ(U8(text), "Compilation done");
    application.DeInit();
}

TEST_F(LookupServicesTest, AHeadlessDialogsEntryCarriesTheCallChain) {
    auto* listener = new nuxo_test::RecordingListener;
    fProcess->GetLogger()->AddLogListener(listener);
    VZqApplication::SetHeadLess(true);
    FramedContext context;
    VZqApplication::LogInterceptedDialog(&context, VString("Confirm"), false);
    fProcess->GetLogger()->Flush();
    ASSERT_EQ(listener->fBags.size(), 1u);
    VString message;
    listener->fBags[0]->GetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::message), message);
    EXPECT_EQ(U8(message), "(Confirm)[{\"name\":\"Confirm order\",\"line\":12}]");
    fProcess->GetLogger()->RemoveLogListener(listener);
    listener->Release();
}
