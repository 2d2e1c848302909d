// Bases: structure files and their stamps, numbers, extra properties, data files and the rules
// for opening files held by others.
#include <fcntl.h>
#include <sys/file.h>

#include <fstream>

#include "DBZqTestSupport.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

using BaseTest = EngineTest;

TEST_F(BaseTest, StructureStampMovesExactlyWithTheStructure) {
    VRefPtr<CDBZqBase> base = NewBase();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetTableCount(), 2);
    int32_t stamp = base->GetStructureStamp();
    // Reading, saving records and the base's own properties are no structure changes.
    VRefPtr<CDBZqTable> things = Adopt(base->RetainTable(2));
    VRefPtr<CDBZqContext> context = Adopt(fManager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(base.Get()));
    VRefPtr<CDBZqRecord> record = Adopt(things->NewRecord(baseContext.Get()));
    ASSERT_EQ(record->Save(), VE_OK);
    VRefPtr<VValueBag> structure = Adopt(base->RetainStructureBag());
    EXPECT_EQ(base->GetStructureStamp(), stamp);
    // Every change of tables, fields, indexes or their extra properties moves it.
    VValueBag extra;
    extra.SetAttribute(StPackedDictionaryKey("visible"), VString("false"));
    ASSERT_EQ(things->SetExtraProperties(&extra), VE_OK);
    EXPECT_GT(base->GetStructureStamp(), stamp);
    stamp = base->GetStructureStamp();
    VRefPtr<CDBZqIndex> index = Adopt(things->CreateIndex({1}, 1, false, VString("label"), baseContext.Get(), nullptr));
    ASSERT_TRUE(index);
    EXPECT_GT(base->GetStructureStamp(), stamp);
    stamp = base->GetStructureStamp();
    ASSERT_EQ(base->DeleteTable(1, baseContext.Get()), VE_OK);
    EXPECT_GT(base->GetStructureStamp(), stamp);
    // A deleted table: null, numbers unchanged, stamp 0.
    EXPECT_EQ(base->RetainTable(1), nullptr);
    EXPECT_EQ(base->GetTableCount(), 2);
    VRefPtr<CDBZqTable> still = Adopt(base->RetainTable(2));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->GetNumber(), 2);
    std::vector<int32_t> stamps;
    base->GetTableStamps(stamps);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0], 0);
    EXPECT_NE(stamps[1], 0);
    // A table made later takes a new number; the deleted one's number is never given again.
    VValueBag more;
    auto* table = new VValueBag;
    table->SetAttribute(StPackedDictionaryKey("name"), VString("Later"));
    more.AddElement(StPackedDictionaryKey("table"), table);
    table->Release();
    ASSERT_EQ(base->CreateElementsFromBag(more, nullptr), VE_OK);
    EXPECT_EQ(base->GetTableCount(), 3);
    // The structure survives reopening, with its stamp and numbers.
    stamp = base->GetStructureStamp();
    record = nullptr;
    baseContext = nullptr;
    base->Close();
    base = Reopen();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetStructureStamp(), stamp);
    EXPECT_EQ(base->RetainTable(1), nullptr);
    VRefPtr<CDBZqTable> later = Adopt(base->RetainTable(3));
    ASSERT_TRUE(later);
    VString name;
    later->GetName(name);
    EXPECT_TRUE(name.EqualToUSASCIICString("Later"));
}

TEST_F(BaseTest, BadElementsAreSkippedAndTheRestBuilt) {
    VRefPtr<CDBZqBase> base = Adopt(fManager->CreateMemoryBase(nullptr, VUUID(true), VString("project")));
    VValueBag definition;
    const char* names[] = {"Good", "", "Bad:Name", "Other"};
    for (const char* name : names) {
        auto* table = new VValueBag;
        table->SetAttribute(StPackedDictionaryKey("name"), VString(name));
        auto* field = new VValueBag;
        field->SetAttribute(StPackedDictionaryKey("name"), VString("f"));
        int32_t type = std::string(name) == "Other" ? 99 : 4;  // 99 is no type: the field goes
        field->SetAttribute(StPackedDictionaryKey("type"), VLong(&type, false));
        table->AddElement(StPackedDictionaryKey("field"), field);
        field->Release();
        definition.AddElement(StPackedDictionaryKey("table"), table);
        table->Release();
    }
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(base->CreateElementsFromBag(definition, nullptr), VE_DBZQ_ELEMENT_SKIPPED);
    EXPECT_EQ(base->GetTableCount(), 2);
    VRefPtr<CDBZqTable> other = Adopt(base->RetainTableByName(VString("other")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetFieldCount(), 0);
    // A project has no engine "Resources" and no structure base.
    EXPECT_EQ(base->RetainTableByName(VString("Resources")), nullptr);
    EXPECT_EQ(base->RetainStructureBase(), nullptr);
    // Its data needs a data file.
    VRefPtr<CDBZqContext> context = Adopt(fManager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(base.Get()));
    EXPECT_EQ(other->NewRecord(baseContext.Get()), nullptr);
    EXPECT_EQ(LastError(), VE_DBZQ_NO_DATA_FILE);
}

TEST_F(BaseTest, StructureFilesHoldResourcesAndBothBagsSurviveReopening) {
    VRefPtr<CDBZqBase> base = NewBase();
    ASSERT_TRUE(base);
    VRefPtr<CDBZqTable> resources = Adopt(base->RetainTableByName(VString("Resources")));
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->GetNumber(), 0);
    EXPECT_EQ(resources->GetFieldCount(), 9);
    VRefPtr<VValueBag> structure = Adopt(base->RetainStructureBag());
    VBagArray* tables = structure->GetElements(StPackedDictionaryKey("table"));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->GetCount(), 2);  // "Resources" is no table of the structure
    // A resource record by (type, number) through the composite index.
    VRefPtr<CDBZqContext> context = Adopt(fManager->NewContext(nullptr, nullptr, true));
    VRefPtr<CDBZqBaseContext> baseContext = Adopt(context->RetainBaseContext(base.Get()));
    VRefPtr<CDBZqRecord> resource = Adopt(resources->NewRecord(baseContext.Get()));
    resource->GetFieldValue(1)->FromLong(MakeOsType("PRZq"));
    resource->GetFieldValue(2)->FromLong(0);
    ASSERT_EQ(resource->Save(), VE_OK);
    VRefPtr<CDBZqIndex> typeAndID = Adopt(resources->RetainIndexByName(VString("TYPE and ID")));
    ASSERT_TRUE(typeAndID);
    VLong type, number, other;
    type.FromLong(int32_t(MakeOsType("PRZq")));
    number.FromLong(0);
    other.FromLong(1);
    EXPECT_EQ(typeAndID->FindKey({&type, &number}, baseContext.Get()), resource->GetID());
    EXPECT_EQ(typeAndID->FindKey({&type, &other}, baseContext.Get()), kDBZqNoRecordID);

    VValueBag extra, dataExtra;
    extra.SetAttribute(StPackedDictionaryKey("data_file_path"), VString(":Data:x.ZqD"));
    dataExtra.SetAttribute(StPackedDictionaryKey("note"), VString("data side"));
    ASSERT_EQ(base->SetExtraProperties(&extra), VE_OK);
    ASSERT_EQ(base->SetDataFileExtraProperties(&dataExtra), VE_OK);
    VUUID uuid, dataUUID;
    base->GetUUID(uuid);
    base->GetDataUUID(dataUUID);
    resource = nullptr;
    baseContext = nullptr;
    base->Close();
    base = Reopen();
    ASSERT_TRUE(base);
    VRefPtr<VValueBag> back = Adopt(base->RetainExtraProperties());
    VRefPtr<VValueBag> dataBack = Adopt(base->RetainDataFileExtraProperties());
    ASSERT_TRUE(back && dataBack);
    VString text;
    back->GetAttribute(StPackedDictionaryKey("data_file_path"), text);
    EXPECT_TRUE(text.EqualToUSASCIICString(":Data:x.ZqD"));
    dataBack->GetAttribute(StPackedDictionaryKey("note"), text);
    EXPECT_TRUE(text.EqualToUSASCIICString("data side"));
    VUUID uuidBack;
    base->GetUUID(uuidBack);
    EXPECT_EQ(uuidBack, uuid);
    base->Close();
    // Stored properties read without opening: the structure's extra properties, and for the
    // data file one "journal_file" with "datalink".
    VError err = 0;
    VUUID read;
    VRefPtr<VValueBag> stored = Adopt(fManager->ReadStoredProperties(FileAt(Path("base.ZqS")), &read, nullptr, &err));
    ASSERT_TRUE(stored);
    EXPECT_EQ(read, uuid);
    EXPECT_TRUE(stored->AttributeExists(StPackedDictionaryKey("data_file_path")));
    stored = Adopt(fManager->ReadStoredProperties(FileAt(Path("base.ZqD")), &read, nullptr, &err));
    ASSERT_TRUE(stored);
    VBagArray* journal = stored->GetElements(StPackedDictionaryKey("journal_file"));
    ASSERT_TRUE(journal != nullptr && journal->GetCount() == 1);
    VUUID link;
    journal->GetNth(1)->GetAttribute(StPackedDictionaryKey("datalink"), link);
    EXPECT_EQ(link, dataUUID);
}

TEST_F(BaseTest, HeldFilesAndForeignFiles) {
    VRefPtr<CDBZqBase> base = NewBase();
    ASSERT_TRUE(base);
    base->Close();
    base = nullptr;
    // Another program holds the file: a read-write open is refused with 1011, 1014 or 1024 only,
    // and a read-only open succeeds.
    int fd = ::open(Path("base.ZqS").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        StErrorContextInstaller errors(false, true);
        VError err = 0;
        EXPECT_EQ(fManager->OpenBase(FileAt(Path("base.ZqS")), 0, &err), nullptr);
        EXPECT_TRUE(err == VE_DBZQ_CANNOT_OPEN || err == VE_DBZQ_HELD_BY_ANOTHER_PROGRAM || err == VE_DBZQ_READ_ONLY_FILE);
        VRefPtr<CDBZqBase> readOnly = Adopt(fManager->OpenBase(FileAt(Path("base.ZqS")), DBZQ_OPEN_READ_ONLY, &err));
        ASSERT_TRUE(readOnly);
        EXPECT_TRUE(readOnly->IsReadOnly());
        EXPECT_EQ(readOnly->GetTableCount(), 2);
    }
    ::close(fd);
    // Not our file, a data file of another structure, a missing file.
    {
        std::ofstream(Path("junk.ZqD")) << "not a database at all, but longer than a header might be";
        StErrorContextInstaller errors(false, true);
        VError err = 0;
        EXPECT_EQ(fManager->OpenBase(FileAt(Path("junk.ZqD")), 0, &err), nullptr);
        EXPECT_EQ(err, VE_DBZQ_DATA_FILE_UNUSABLE);
        EXPECT_EQ(fManager->OpenBase(FileAt(Path("missing.ZqS")), 0, &err), nullptr);
        EXPECT_EQ(err, VE_DBZQ_CANNOT_OPEN);
        VRefPtr<CDBZqBase> other = NewBase("other");
        ASSERT_TRUE(other);
        other->Close();
        VRefPtr<CDBZqBase> again = Adopt(fManager->OpenBase(FileAt(Path("base.ZqS")), 0, &err));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->OpenDataFile(FileAt(Path("other.ZqD")), 18), VE_DBZQ_DATA_FILE_REFUSED);
        EXPECT_EQ(again->OpenDataFile(FileAt(Path("junk.ZqD")), 18), VE_DBZQ_DATA_FILE_UNUSABLE);
        // A file opens once in a program.
        VRefPtr<CDBZqBase> twice = Adopt(fManager->OpenBase(FileAt(Path("base.ZqS")), 0, &err));
        EXPECT_FALSE(twice);
        EXPECT_EQ(err, VE_DBZQ_HELD_BY_ANOTHER_PROGRAM);
    }
}

TEST_F(BaseTest, ManagerSettingsAndNames) {
    EXPECT_EQ(fManager->SetCacheSize(3 * 1024 * 1024), 3 * 1024 * 1024);  // granted as asked
    EXPECT_EQ(fManager->GetCacheSize(), 3 * 1024 * 1024);
    fManager->SetFlushDelay(0);
    EXPECT_EQ(fManager->GetFlushDelay(), 0);
    fManager->SetIntOption(2, 7);
    EXPECT_EQ(fManager->GetIntOption(2), 7);
    StErrorContextInstaller errors(false, true);
    struct Case {
        const char* fName;
        VError fResult;
    } cases[] = {{"Customers", VE_OK}, {"", VE_DBZQ_INVALID_NAME}, {"1st", VE_DBZQ_INVALID_NAME},
                 {"a:b", VE_DBZQ_INVALID_NAME}, {"things", VE_DBZQ_NAME_ALREADY_USED}};
    VRefPtr<CDBZqBase> base = NewBase();
    for (const Case& c : cases) EXPECT_EQ(fManager->CheckName(VString(c.fName), 1, base.Get()), c.fResult) << c.fName;
}

}  // namespace
