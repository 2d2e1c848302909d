// Comments of tables and fields, default forms in a project and in a binary database, and the
// table's design lock held by a context on another thread.
#include <atomic>
#include <thread>

#include "StructureTestSupport.h"
#include "TableComments.h"
#include "VFormList.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;
using namespace structure_test;

namespace {

namespace k = DBZqBagKeys;

class CommentsTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        Open({{"Customers", {{"Name", DBZQ_STRING, 40}}}});
        fTable = Adopt(Table(1)->RetainDBZqTable());
    }
    void TearDown() override {
        fTable = nullptr;
        ApplicationTest::TearDown();
    }
    VRefPtr<VValueBag> Extra() const { return Adopt(fTable->RetainExtraProperties()); }
    // The texts of the "comment" elements, as "format:text".
    static std::vector<std::string> Comments(const VValueBag* inBag) {
        std::vector<std::string> out;
        VBagArray* comments = inBag != nullptr ? inBag->GetElements(k::comment) : nullptr;
        for (VIndex i = 1; comments != nullptr && i <= comments->GetCount(); ++i) {
            VString format, text;
            comments->GetNth(i)->GetAttribute(k::format, format);
            comments->GetNth(i)->GetAttribute(VValueBag::CDataAttributeName(), text);
            out.push_back(UTF8(format) + ":" + UTF8(text));
        }
        return out;
    }

    VRefPtr<CDBZqTable> fTable;
};

// Counts the alerts shown and answers at once.
class CountingAlerts : public IUserAlertProvider {
public:
    CountingAlerts() { fPrevious = XMacSystem::SetAlertProvider(this); }
    ~CountingAlerts() override { XMacSystem::SetAlertProvider(fPrevious); }
    bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) override {
        ++fCount;
        fLast = UTF8(inAlert->GetHeader());
        outResponse = inAlert->GetDefaultResponse();
        return true;
    }
    bool PostAlert(VUserAlert*) override { return false; }
    void CancelAlert(VUserAlert*) override {}

    std::atomic<int> fCount{0};
    std::string fLast;

private:
    IUserAlertProvider* fPrevious;
};

VRefPtr<CDBZqBaseContext> NewContext(CDBZqBase* inBase, const char* inUser) {
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> context = Adopt(manager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(inBase));
    auto extra = Adopt(new VValueBag);
    extra->SetAttribute(k::user_name, VString(inUser));
    baseContext->SetExtraData(extra.Get());
    return baseContext;
}

}  // namespace

TEST_F(CommentsTest, BothFormsAreStoredBesideTheOtherProperties) {
    auto extra = Adopt(new VValueBag);
    extra->SetAttribute(k::visible, VString("false"));
    fTable->SetExtraProperties(extra.Get());
    VString comment("stale");
    EXPECT_FALSE(GetTableComment(Table(1), comment));
    EXPECT_TRUE(comment.IsEmpty());

    SetTableComment(Table(1), VString("{\\rtf1 Our customers}"), VString("Our customers"), nullptr);
    VRefPtr<VValueBag> stored = Extra();
    EXPECT_EQ(Comments(stored.Get()), (std::vector<std::string>{"rtf:{\\rtf1 Our customers}", "text:Our customers"}));
    EXPECT_FALSE(k::visible.Get(stored.Get()));
    EXPECT_TRUE(GetTableComment(Table(1), comment));
    EXPECT_EQ(UTF8(comment), "{\\rtf1 Our customers}");

    // A second comment replaces the first in place.
    SetTableComment(Table(1), VString("{\\rtf1 All}"), VString("All"), nullptr);
    EXPECT_EQ(Comments(Extra().Get()), (std::vector<std::string>{"rtf:{\\rtf1 All}", "text:All"}));

    // A field's comment lives in the field's properties; a bad number writes nothing.
    SetFieldComment(Table(1), 1, VString("{\\rtf1 Full name}"), VString("Full name"), nullptr);
    SetFieldComment(Table(1), 2, VString("x"), VString("x"), nullptr);
    EXPECT_TRUE(GetFieldComment(Table(1), 1, comment));
    EXPECT_EQ(UTF8(comment), "{\\rtf1 Full name}");
    EXPECT_FALSE(GetFieldComment(Table(1), 2, comment));
    SetTableComment(nullptr, VString("x"), VString("x"), nullptr);
    EXPECT_FALSE(GetTableComment(nullptr, comment));
}

TEST_F(CommentsTest, DefaultFormsOfAProjectLiveInTheTableProperties) {
    fDatabase->SetProject(true, 0);
    EXPECT_TRUE(GetTableDefaultFormName(Table(1), true).IsEmpty());
    const VString input("Entry"), output("List"), none;
    ASSERT_TRUE(SetTableDefaultFormNames(Table(1), &output, &input));
    EXPECT_EQ(UTF8(GetTableDefaultFormName(Table(1), true)), "Entry");
    EXPECT_EQ(UTF8(GetTableDefaultFormName(Table(1), false)), "List");

    // An empty name removes its key; a name not given is kept.
    ASSERT_TRUE(SetTableDefaultFormNames(Table(1), &none, nullptr));
    VRefPtr<VValueBag> stored = Extra();
    EXPECT_FALSE(stored->AttributeExists(k::output_form));
    EXPECT_EQ(UTF8(k::input_form.Get(stored.Get())), "Entry");
    EXPECT_FALSE(SetTableDefaultFormNames(nullptr, &none, &none));
}

TEST_F(CommentsTest, DefaultFormsOfABinaryDatabaseLiveInTheFormList) {
    auto* list = new VFormList_resource;
    Table(1)->SetFormList(list);
    list->AddForm(Adopt(new VFormInfo(Table(1), 1, VString("Entry"))).Get());
    list->AddForm(Adopt(new VFormInfo(Table(1), 2, VString("List"))).Get());
    EXPECT_TRUE(GetTableDefaultFormName(Table(1), true).IsEmpty());

    const VString input("entry"), output("List");
    ASSERT_TRUE(SetTableDefaultFormNames(Table(1), &output, &input));
    EXPECT_EQ(list->GetDefaultInputFormID(), 1);
    EXPECT_EQ(list->GetDefaultOutputFormID(), 2);
    EXPECT_EQ(UTF8(GetTableDefaultFormName(Table(1), true)), "Entry");
    EXPECT_EQ(UTF8(GetTableDefaultFormName(Table(1), false)), "List");
    EXPECT_FALSE(Extra());  // nothing written into the table's properties

    Table(1)->SetFormList(new VFormList);  // not a binary database's list
    EXPECT_FALSE(SetTableDefaultFormNames(Table(1), &output, &input));
    EXPECT_TRUE(GetTableDefaultFormName(Table(1), true).IsEmpty());
}

TEST_F(CommentsTest, ATableLockedOnAnotherThreadRefusesOrWaitsByStyle) {
    fDatabase->SetProject(true, 0);
    CountingAlerts alerts;
    std::atomic<bool> locked{false}, release{false};
    std::thread holder([&] {
        VRefPtr<CDBZqBaseContext> context = NewContext(fBase.Get(), "Ann");
        ASSERT_TRUE(context->LockTableDefinition(fTable.Get(), false, nullptr));
        locked = true;
        while (!release.load()) std::this_thread::yield();
        context->UnlockTableDefinition(fTable.Get());
    });
    while (!locked.load()) std::this_thread::yield();

    VRefPtr<CDBZqBaseContext> mine = NewContext(fBase.Get(), "Bob");
    EXPECT_EQ(AcquireTable(mine.Get(), Table(1), 0, 0, nullptr), nullptr);
    EXPECT_EQ(alerts.fCount.load(), 0);
    EXPECT_EQ(AcquireTable(mine.Get(), Table(1), 0, kTableLockTryAndTell, nullptr), nullptr);
    EXPECT_EQ(alerts.fCount.load(), 1);
    EXPECT_NE(alerts.fLast.find("[Customers]"), std::string::npos) << alerts.fLast;
    const VString name("Entry");
    EXPECT_FALSE(SetTableDefaultFormNames(Table(1), nullptr, &name));
    EXPECT_EQ(alerts.fCount.load(), 2);
    EXPECT_FALSE(Extra());

    // Waiting: granted only once the holder lets go.
    std::atomic<bool> started{false}, done{false};
    VRefPtr<CDBZqTable> granted;
    std::thread waiter([&] {
        VRefPtr<CDBZqBaseContext> context = NewContext(fBase.Get(), "Cy");
        started = true;
        granted = Adopt(AcquireTable(context.Get(), Table(1), 0, kTableLockWait, nullptr));
        done = true;
        if (granted) context->UnlockTableDefinition(granted.Get());
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 1000 && !done.load(); ++i) std::this_thread::yield();
    EXPECT_FALSE(done.load());
    release = true;
    holder.join();
    waiter.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(alerts.fCount.load(), 2);

    // Free again: the lock is had at once, and released through the same context.
    VRefPtr<CDBZqTable> mineLocked = Adopt(AcquireTable(mine.Get(), Table(1), 0, kTableLockTryAndTell, nullptr));
    ASSERT_TRUE(mineLocked);
    mine->UnlockTableDefinition(mineLocked.Get());
    EXPECT_TRUE(SetTableDefaultFormNames(Table(1), nullptr, &name));
    EXPECT_EQ(AcquireTable(nullptr, Table(1), 0, 0, nullptr), nullptr);
}
