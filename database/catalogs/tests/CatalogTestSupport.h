// The catalogue tests' fixture: a copy of the fixture project Shop opened as the application
// database (structure from its catalogue, code repository over its files), with method files added
// in a line, and the method catalogue loaded from it.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "ProcessTestSupport.h"
#include "ProjectTestSupport.h"
#include "StructureDefinition.h"
#include "VMethodInfo.h"
#include "VMethodList_json.h"
#include "VZqDatabase_application_impl.h"
#include "markfold/VPreferences.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VXMLParser.h"

namespace catalog_test {

using namespace project_test;

inline nuxo::VRefPtr<nuxo::VJSONObject> ParseObject(const char* text) {
    nuxo::VJSONValue value;
    value.ParseFromString(nuxo::VString(text));
    return nuxo::VRefPtr<nuxo::VJSONObject>(value.GetObject());
}

class ShopCatalogTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        ASSERT_TRUE(nuxo::VXMLParser::Init());
        fShop = CopyFixture(fScratch, "Shop");
        fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
        ASSERT_TRUE(fProject);
        fDatabase = Open();
        ASSERT_TRUE(fDatabase);
    }
    void TearDown() override {
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fProject = nullptr;
        nuxo::VXMLParser::DeInit();
        ProcessTest::TearDown();
    }

    // A new opening of the copy: engine base from the catalogue, code repository, no catalogue yet.
    nuxo::VRefPtr<VZqDatabase_application_impl> Open() {
        SetApplicationDatabase(nullptr);
        nuxo::VRefPtr<nuxo::IFile> catalogFile =
            nuxo::VRefPtr<nuxo::IFile>::Adopt(fProject->RetainCatalogFile(eFAM_MustExist));
        bool generated = false;
        nuxo::VRefPtr<CDBZqBase> base = nuxo::VRefPtr<CDBZqBase>::Adopt(CreateDBZqBaseForProject(
            dynamic_cast<nuxo::VFile*>(catalogFile.Get()), fProject->GetProjectName(), nuxo::DC_ENGLISH_US, &generated));
        if (!base) return nullptr;
        auto database = nuxo::VRefPtr<VZqDatabase_application_impl>::Adopt(
            new VZqDatabase_application_impl(nullptr, false, false));
        database->SetParameterRecordVersions(26, 25, 0x1908);
        database->SetDBZqBase(base.Get());
        database->SetZqProject(fProject.Get());
        database->SetWritable(true);
        database->BuildTableProxies();
        if (!database->_Init_Repository(false)) return nullptr;
        SetApplicationDatabase(database.Get());
        return database;
    }
    // Loads the catalogue into the database; the list stays the database's.
    VMethodList_json* Load(bool compiled = false) {
        VMethodList_json* list = VMethodList_json::Create(fDatabase.Get(), compiled);
        fDatabase->SetProjectMethodList(list);
        return list;
    }
    std::string Sources(const std::string& relative) const { return fShop + "/Project/Sources/" + relative; }
    std::string Trash(const std::string& relative) const { return fShop + "/Project/Trash/" + relative; }
    std::string CachePath() const { return fShop + "/Project/DerivedData/methodAttributes.json"; }
    // Sets a file's modification time (seconds since 1970).
    static void SetMTime(const std::string& path, time_t seconds) {
        struct utimbuf times{seconds, seconds};
        ::utime(path.c_str(), &times);
    }

    ScratchFolder fScratch;
    std::string fShop;
    nuxo::VRefPtr<VZqProject> fProject;
    nuxo::VRefPtr<VZqDatabase_application_impl> fDatabase;
};

}  // namespace catalog_test
