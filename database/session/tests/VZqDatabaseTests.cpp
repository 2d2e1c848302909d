// The database's type, last opening mode, stored properties and process contexts.
#include "SessionTestSupport.h"
#include "VDBBaseContext.h"
#include "VZqDatabase.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace session_test;

namespace {

VValueBag* Bag(std::initializer_list<std::pair<const char*, int64_t>> inAttributes) {
    auto* bag = new VValueBag;
    for (auto& a : inAttributes) bag->SetAttribute(StPackedDictionaryKey(a.first), VLong8(&a.second, false));
    return bag;
}

TEST(DatabaseType, FromTheStoredKeys) {
    struct Case {
        const char* fWhat;
        VValueBag* fBag;
        int32_t fType;
        int32_t fMode;
    } cases[] = {
        {"no bag", nullptr, 0, 0},
        {"both stamps 0: a zero compiled stamp is never current", Bag({{"source_code_stamp", 0}}), 0, 0},
        {"current compiled code", Bag({{"source_code_stamp", 7}, {"intel64_code_stamp", 7}, {"last_opening_mode", 1}}), 2, 1},
        {"stale compiled code", Bag({{"source_code_stamp", 8}, {"intel64_code_stamp", 7}, {"last_opening_mode", 1}}), 0, 0},
        {"no source, stale code", Bag({{"source_code_available", 0}, {"source_code_stamp", 8}, {"intel64_code_stamp", 7}}), 1, 1},
    };
    for (auto& c : cases) {
        int32_t mode = -1;
        EXPECT_EQ(VZqDatabase::GetDatabaseTypeFromBag(c.fBag, &mode), c.fType) << c.fWhat;
        EXPECT_EQ(mode, c.fMode) << c.fWhat;
        if (c.fBag != nullptr) c.fBag->Release();
    }
}

using DatabaseTest = SessionTest;

TEST_F(DatabaseTest, LastOpeningModeAndPropertiesLiveInTheEngineBase) {
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(
        manager->CreateStructureFile(File("s.ZqS"), 0, nullptr, nullptr, VUUID(true), nullptr));
    ASSERT_TRUE(base);
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    EXPECT_EQ(database->GetType(), 0);  // no base yet: the defaults
    EXPECT_EQ(database->RetainExtraProperties(), nullptr);
    VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(database->CopyExtraProperties());
    EXPECT_TRUE(empty && empty->IsEmpty());
    database->SetDBZqBase(base.Get());
    database->SetLastOpeningMode(1);
    EXPECT_EQ(database->GetLastOpeningMode(), 1);
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(database->RetainExtraProperties());
    EXPECT_TRUE(extra->AttributeExists(StPackedDictionaryKey("last_opening_mode")));
    database->SetLastOpeningMode(0);  // back to the default: the key goes
    extra = VRefPtr<VValueBag>::Adopt(database->RetainExtraProperties());
    EXPECT_FALSE(extra->AttributeExists(StPackedDictionaryKey("last_opening_mode")));
    database->SetTimeAsMillisecondsInJSON(true);
    EXPECT_TRUE(base->GetTimeAsMillisecondsInJSON());
    base->Close();
}

TEST_F(DatabaseTest, AProjectKeepsThemInItsUserPreferences) {
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    database->SetProject(true, 2);
    EXPECT_EQ(database->GetType(), 2);
    database->SetRemoteDebuggerAutoAttach(true);  // no preferences: nothing to remember it in
    EXPECT_FALSE(database->GetRemoteDebuggerAutoAttach());
    // The store keeps a reference to its file: a file object of its own.
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(File("user.ZqPreferences")));
    VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), nullptr));
    ASSERT_TRUE(preferences);
    database->SetUserPreferences(preferences.Get());
    database->SetLastOpeningMode(1);
    database->SetRemoteDebuggerAutoAttach(true);
    EXPECT_EQ(database->GetLastOpeningMode(), 1);
    EXPECT_TRUE(database->GetRemoteDebuggerAutoAttach());
    // Written at once: a store read afresh from the file sees them.
    VRefPtr<VPreferences> reread = VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), nullptr));
    EXPECT_EQ(int32_t(reread->GetValue(SettingsGeneral::last_opening_mode)), 1);
    EXPECT_TRUE(reread->GetValue(SettingsGeneral::remote_debugger_auto_attach));
}

TEST_F(DatabaseTest, OneEngineContextPerProcessReused) {
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base =
        VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("project")));
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    VRefPtr<CDBZqContext> engineContext;
    EXPECT_EQ(database->CreateBaseContext(engineContext, 5, VString("Worker"), nullptr, false), nullptr);  // no base
    EXPECT_FALSE(engineContext);
    database->SetDBZqBase(base.Get());
    VUUID uuid(true);
    VRefPtr<VDBBaseContext_dbzq> first =
        VRefPtr<VDBBaseContext_dbzq>::Adopt(database->CreateBaseContext(engineContext, 5, VString("Worker"), &uuid, false));
    ASSERT_TRUE(first && engineContext);
    EXPECT_EQ(first->GetDatabase(), database.Get());
    CDBZqContext* made = engineContext.Get();
    VUUID contextUUID;
    made->GetUUID(contextUUID);
    EXPECT_EQ(contextUUID, uuid);
    EXPECT_TRUE(made->IsLocal());  // the engine gets the negation of the flag
    VRefPtr<VDBBaseContext_dbzq> second =
        VRefPtr<VDBBaseContext_dbzq>::Adopt(database->CreateBaseContext(engineContext, 5, VString("Worker"), nullptr, false));
    EXPECT_EQ(engineContext.Get(), made);  // the engine was not asked again
    EXPECT_EQ(second->GetDBZqBaseContext(), first->GetDBZqBaseContext());
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(second->GetDBZqBaseContext()->RetainExtraData());
    VLong taskID;
    ASSERT_TRUE(extra && extra->GetAttribute(StPackedDictionaryKey("task_id"), taskID));
    EXPECT_EQ(taskID.GetLong(), 5);
    // The base's own international manager serves new language contexts.
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(database->RetainIntlMgrForLanguageContext());
    EXPECT_EQ(intl.Get(), base->GetIntlMgr());
    VRefPtr<VZqDatabase> without = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    intl = VRefPtr<VIntlMgr>::Adopt(without->RetainIntlMgrForLanguageContext());
    EXPECT_EQ(intl.Get(), VTask::GetCurrentIntlManager());
}

}  // namespace
