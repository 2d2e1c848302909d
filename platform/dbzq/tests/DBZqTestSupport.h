// What the engine's tests share: a process object for the test, a fresh temporary folder, and a
// small structure definition with the field kinds the tests use.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "ProcessTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

namespace dbzq_test {

using nuxo::VRefPtr;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

inline nuxo::VFile FileAt(const std::string& inPosixPath) {
    return nuxo::VFile(nuxo::VString(inPosixPath.c_str()), nuxo::FPS_POSIX);
}

// A definition: table "People" (1) with name (string, unique), age (long, not_null), tag
// (string, never_null), seq (long8, autosequence), key (UUID, autogenerate), amount (float),
// born (date), note (text), photo (blob), kids (sub-table link); table "Things" (2) with label.
inline nuxo::VValueBag* NewDefinition() {
    using namespace nuxo;
    auto* base = new VValueBag;
    auto addField = [](VValueBag* table, const char* name, int32_t type, const char* flag) {
        auto* field = new VValueBag;
        field->SetAttribute(StPackedDictionaryKey("name"), VString(name));
        field->SetAttribute(StPackedDictionaryKey("type"), VLong(&type, false));
        if (flag != nullptr) field->SetAttribute(StPackedDictionaryKey(flag), VString("true"));
        table->AddElement(StPackedDictionaryKey("field"), field);
        field->Release();
    };
    auto* people = new VValueBag;
    people->SetAttribute(StPackedDictionaryKey("name"), VString("People"));
    addField(people, "name", 10, "unique");
    addField(people, "age", 4, "not_null");
    addField(people, "tag", 10, "never_null");
    addField(people, "seq", 5, "autosequence");
    addField(people, "key", 13, "autogenerate");
    addField(people, "amount", 7, nullptr);
    addField(people, "born", 8, nullptr);
    addField(people, "note", 14, nullptr);
    addField(people, "photo", 18, nullptr);
    addField(people, "kids", 15, nullptr);
    base->AddElement(StPackedDictionaryKey("table"), people);
    people->Release();
    auto* things = new VValueBag;
    things->SetAttribute(StPackedDictionaryKey("name"), VString("Things"));
    addField(things, "label", 10, nullptr);
    base->AddElement(StPackedDictionaryKey("table"), things);
    things->Release();
    return base;
}

class EngineTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        char pattern[] = "/tmp/dbzq-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fManager = Adopt(CDBZqManager::RetainManager());
    }

    void TearDown() override {
        fManager = nullptr;
        std::filesystem::remove_all(fFolder);
        ProcessTest::TearDown();
    }

    std::string Path(const char* inName) const { return fFolder + "/" + inName; }

    // A new structure file with the test definition and its data file, both open.
    VRefPtr<CDBZqBase> NewBase(const char* inName = "base") {
        VRefPtr<nuxo::VValueBag> definition = Adopt(NewDefinition());
        nuxo::VError err = 0;
        VRefPtr<CDBZqBase> base = Adopt(fManager->CreateStructureFile(
            FileAt(Path((std::string(inName) + ".ZqS").c_str())), 0, nullptr, definition.Get(), nuxo::VUUID(true), &err));
        EXPECT_EQ(err, nuxo::VE_OK);
        if (!base) return base;
        EXPECT_EQ(base->CreateElementsFromBag(*definition, nullptr), nuxo::VE_OK);
        EXPECT_EQ(base->CreateDataFile(FileAt(Path((std::string(inName) + ".ZqD").c_str())), 2, nullptr), nuxo::VE_OK);
        return base;
    }

    VRefPtr<CDBZqBase> Reopen(const char* inName = "base") {
        nuxo::VError err = 0;
        VRefPtr<CDBZqBase> base =
            Adopt(fManager->OpenBase(FileAt(Path((std::string(inName) + ".ZqS").c_str())), 0, &err));
        EXPECT_EQ(err, nuxo::VE_OK);
        if (base) {
            EXPECT_EQ(base->OpenDataFile(FileAt(Path((std::string(inName) + ".ZqD").c_str())), 18), nuxo::VE_OK);
        }
        return base;
    }

    std::string fFolder;
    VRefPtr<CDBZqManager> fManager;
};

// Starts this test program again as a child that runs only the test named by inFilter, with the
// test's folder and the write end of a pipe passed in the environment; answers the child's ID
// (0 when the fork failed) and the pipe's read end. The crash tests kill the child at random.
struct StartedChild {
    pid_t pid = 0;
    int readFD = -1;
};

inline StartedChild StartCrashChild(const char* inFilter, const char* inFolderVariable, const char* inPipeVariable,
                                  const std::string& inFolder) {
    StartedChild started;
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0) return started;
    std::string pipeText = std::to_string(pipeFDs[1]);
    std::string filter = std::string("--gtest_filter=") + inFilter;
    setenv(inFolderVariable, inFolder.c_str(), 1);
    setenv(inPipeVariable, pipeText.c_str(), 1);
    pid_t child = fork();
    if (child == 0) {
        ::close(pipeFDs[0]);
        const char* args[] = {"/proc/self/exe", filter.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(2);
    }
    unsetenv(inFolderVariable);
    unsetenv(inPipeVariable);
    ::close(pipeFDs[1]);
    if (child < 0) {
        ::close(pipeFDs[0]);
        return started;
    }
    started.pid = child;
    started.readFD = pipeFDs[0];
    return started;
}

}  // namespace dbzq_test
