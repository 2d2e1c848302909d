// A host database over a copy of the fixture project Shop, with its code repository, a method
// catalogue kept in the test (name to identifier), the stand-in line parser of the method file
// tests, and a component database that the host lists.
#pragma once

#include <map>
#include <string>

#include "MethodTestSupport.h"
#include "ProjectTestSupport.h"
#include "VFileMethodRepository.h"
#include "VMethodInfo.h"
#include "VZqDatabase_application.h"
#include "VZqRepository_file.h"

namespace repository_test {

using namespace project_test;

class HostDatabase : public VZqDatabase_application {
public:
    VZqDatabase* GetHostDatabase() const override { return const_cast<HostDatabase*>(this); }
    VMethodInfo* RetainMethodInfo(int32_t id) const override {
        for (const auto& [name, known] : fMethods)
            if (known == id) return new VMethodInfo(const_cast<HostDatabase*>(this), id, nuxo::VString(name.c_str()));
        return nullptr;
    }
    VMethodInfo* RetainMethodInfo(const nuxo::VString& name) const override {
        auto found = fMethods.find(U8(name));
        return found == fMethods.end() ? nullptr : RetainMethodInfo(found->second);
    }
    std::map<std::string, int32_t> fMethods;
};

class ComponentDatabase : public VZqDatabase {
public:
    explicit ComponentDatabase(VZqDatabase* host) : fHost(host) {}
    bool IsComponent() const override { return true; }
    VZqDatabase* GetHostDatabase() const override { return fHost; }
    void GetID(nuxo::VString& outID) const override { outID = nuxo::VString("Comp"); }
    void GetName(nuxo::VString& outName, bool) const override { outName = nuxo::VString("Comp"); }
    VZqDatabase* fHost;
};

// The host is the application database for the test's length.
class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        fShop = CopyFixture(fScratch, "Shop");
        fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
        ASSERT_TRUE(fProject);
        fHost = nuxo::VRefPtr<HostDatabase>::Adopt(new HostDatabase);
        fHost->SetZqProject(fProject.Get());
        fHost->SetWritable(true);
        ASSERT_TRUE(fHost->_Init_Repository(false));
        fComponent = nuxo::VRefPtr<ComponentDatabase>::Adopt(new ComponentDatabase(fHost.Get()));
        fHost->AddComponent(fComponent.Get());
        SetApplicationDatabase(fHost.Get());
    }
    void TearDown() override { SetApplicationDatabase(nullptr); }

    VZqRepository_file* Repository() const { return static_cast<VZqRepository_file*>(fHost->GetRepository()); }
    VFileMethodRepository* Methods() const { return fHost->GetFileMethodRepository(); }
    std::string Project(const std::string& relative) const { return fShop + "/Project/" + relative; }
    std::string Sources(const std::string& relative) const { return Project("Sources/" + relative); }
    // The identifier of a file of the project (of a function of it when named).
    int32_t IDOf(const std::string& relative, const char* function = nullptr) const {
        nuxo::VRefPtr<nuxo::VFile> file = FileAt(Project(relative));
        const nuxo::VString name(function != nullptr ? function : "");
        return Methods()->_GetMethodID(file.Get(), true, function != nullptr ? &name : nullptr, true);
    }

    method_test::FakeLanguage fLanguage;
    ScratchFolder fScratch;
    std::string fShop;
    nuxo::VRefPtr<VZqProject> fProject;
    nuxo::VRefPtr<HostDatabase> fHost;
    nuxo::VRefPtr<ComponentDatabase> fComponent;
};

}  // namespace repository_test
