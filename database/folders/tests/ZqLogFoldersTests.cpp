// Log folders, log names and the newest log of a kind.
#include <unistd.h>

#include <cstdio>

#include "FoldersTestSupport.h"
#include "ZqFolders.h"
#include "ZqLogFolders.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using namespace folders_test;

namespace {

class ZqLogFoldersTest : public FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        fDatabase.SetStructure(fScratch.Posix("base") + "/Invoices.ZqB");
        MakeFolder(fScratch.Posix("base"));
        fSystemLogs = fHome + "/data/Zq/Invoices/Logs";
    }
    std::string LogFolder(EZqLogKind inKind, const VZqDatabase* inDatabase) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqLogFolder(inKind, true, inDatabase));
        return PathOf(folder.Get());
    }
    static std::string NameOf(const VFile* inFile) {
        if (inFile == nullptr) return "<none>";
        VString name;
        inFile->GetPath().GetFileName(name, true);
        return U8(name);
    }

    TestDatabase fDatabase;
    std::string fSystemLogs;
};

TEST_F(ZqLogFoldersTest, NamesOfTheKinds) {
    const struct {
        int32_t kind;
        const char* base;
        const char* extension;
    } cases[] = {
        {eZqLog_Verify, "Invoices_Verify_Log", ".xml"},   {eZqLog_Compact, "Invoices_Compact_Log", ".xml"},
        {eZqLog_Repair, "Invoices_Repair_Log", ".xml"},   {eZqLog_DataConversion, "DataConversion_Log", ".log"},
        {eZqLog_Encrypt, "Invoices_Encrypt_Log", ".xml"}, {eZqLog_Decrypt, "Invoices_Decrypt_Log", ".xml"},
        {0, "", ".xml"},                                  {7, "", ".xml"},
    };
    for (const auto& c : cases) {
        VString base, extension;
        GetZqLogFileName(EZqLogKind(c.kind), VString("Invoices"), false, base, extension);
        EXPECT_EQ(U8(base), c.base) << c.kind;
        EXPECT_EQ(U8(extension), c.extension) << c.kind;
    }
}

TEST_F(ZqLogFoldersTest, TimeStampReadsBack) {
    VTime before;
    VTime::Now(before);
    VString base, extension;
    GetZqLogFileName(eZqLog_Compact, VString("Invoices"), true, base, extension);
    std::string text = U8(base);
    ASSERT_EQ(text.rfind("Invoices_Compact_Log_", 0), 0u) << text;
    std::string stamp = text.substr(std::string("Invoices_Compact_Log").size());
    ASSERT_EQ(stamp.size(), std::string("_YYYY-MM-DD hh-mm-ss").size()) << stamp;
    int year, month, day, hour, minute, second;
    ASSERT_EQ(std::sscanf(stamp.c_str(), LOG_TIMESTAMP_FORMAT, &year, &month, &day, &hour, &minute, &second), 6);
    VTime read;
    read.FromLocalTime(int16_t(year), int16_t(month), int16_t(day), int16_t(hour), int16_t(minute), int16_t(second), 0);
    before.SetLocalMillisecond(0);
    EXPECT_LE(before.CompareTo(read), 0);
    EXPECT_LE(std::abs(read.GetLocalUnixTime() - before.GetLocalUnixTime()), 2);
}

TEST_F(ZqLogFoldersTest, WhereTheLogsGo) {
    // A stand-alone database without data file: the system folder below the structure's name.
    EXPECT_EQ(LogFolder(eZqLog_Encrypt, &fDatabase), fSystemLogs);
    // With a writable data folder the logs go beside the data; maintenance logs never do.
    fDatabase.SetData(fScratch.Posix("data") + "/Invoices.ZqD");
    MakeFolder(fScratch.Posix("data"));
    EXPECT_EQ(GetLogFolderOptionsForDatabase(&fDatabase, true), kZqLogStandAlone | kZqLogBesideDataAllowed);
    VRefPtr<VFolder> beside = VRefPtr<VFolder>::Adopt(RetainZqLogFolder(fDatabase.GetStructureFile(),
        fDatabase.GetDataFile(), kZqLogStandAlone | kZqLogBesideDataAllowed, true, false));
    EXPECT_EQ(PathOf(beside.Get()), fScratch.Posix("data") + "/Logs");
    for (EZqLogKind kind : {eZqLog_Verify, eZqLog_Compact, eZqLog_Repair}) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqLogFolder(kind, fDatabase.GetStructureFile(),
            fDatabase.GetDataFile(), kZqLogStandAlone | kZqLogBesideDataAllowed, true));
        EXPECT_EQ(PathOf(folder.Get()), fSystemLogs) << kind;
    }
    // Without leave to write beside the data: the system folder.
    VRefPtr<VFolder> refused = VRefPtr<VFolder>::Adopt(
        RetainZqLogFolder(fDatabase.GetStructureFile(), fDatabase.GetDataFile(), kZqLogStandAlone, true, false));
    EXPECT_EQ(PathOf(refused.Get()), fSystemLogs);
    // No structure file, no log folder.
    EXPECT_EQ(RetainZqLogFolder(nullptr, fDatabase.GetDataFile(), kZqLogBesideDataAllowed, true, false), nullptr);
}

TEST_F(ZqLogFoldersTest, AClientLogsBesideItsStructure) {
    VFilePath path;
    GetLogFolder(fDatabase.GetStructureFile(), nullptr, 0, path);
    VString posix;
    path.GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("base") + "/Logs/");
    GetLogFolder(fDatabase.GetStructureFile(), nullptr, kZqLogRemoteProjectCopy, path);
    path.GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("base") + "/Logs/Remote/");
    // Nothing at all to go by: the path stays as it was.
    VFilePath untouched(S("/kept/"), FPS_POSIX);
    GetLogFolder(nullptr, nullptr, 0, untouched);
    untouched.GetPosixPath(posix);
    EXPECT_EQ(U8(posix), "/kept/");
}

TEST_F(ZqLogFoldersTest, AnUnwritableDataFolderSendsTheLogsToTheSystemFolder) {
    // A folder below a plain file cannot be made or written, whoever runs the test.
    PutFile(fScratch.Posix("plain"), "x");
    const std::string dataFolder = fScratch.Posix("plain/data");
    fDatabase.SetData(dataFolder + "/Invoices.ZqD");
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqLogFolder(fDatabase.GetStructureFile(),
        fDatabase.GetDataFile(), kZqLogStandAlone | kZqLogBesideDataAllowed, true, false));
    EXPECT_EQ(PathOf(folder.Get()), fSystemLogs);
    EXPECT_FALSE(Exists(dataFolder + "/_ZqTestWritableZq_"));
    // A writable one is probed and the probe removed.
    fDatabase.SetData(fScratch.Posix("data") + "/Invoices.ZqD");
    MakeFolder(fScratch.Posix("data"));
    VFilePath path;
    GetLogFolder(fDatabase.GetStructureFile(), fDatabase.GetDataFile(), kZqLogStandAlone | kZqLogBesideDataAllowed,
                 path);
    VString posix;
    path.GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("data") + "/Logs/");
    EXPECT_FALSE(Exists(fScratch.Posix("data") + "/_ZqTestWritableZq_"));
    EXPECT_EQ(nuxo::test::NamesIn(fScratch.Posix("data")).size(), 0u);
}

TEST_F(ZqLogFoldersTest, NewestLogOfAKind) {
    EXPECT_EQ(RetainLatestReadableZqLogFile(eZqLog_Verify, &fDatabase), nullptr);
    const std::string folder = LogFolder(eZqLog_Verify, &fDatabase);
    ASSERT_EQ(folder, fSystemLogs);
    PutFile(folder + "/Invoices_Verify_Log_2024-03-01 10-00-00.xml", "old");
    PutFile(folder + "/Invoices_Verify_Log_2025-01-02 09-30-15.xml", "new");
    PutFile(folder + "/Invoices_Verify_Log_garbage.xml", "skipped");
    PutFile(folder + "/Invoices_Compact_Log_2026-01-01 00-00-00.xml", "other kind");
    VRefPtr<VFile> newest = VRefPtr<VFile>::Adopt(RetainLatestReadableZqLogFile(eZqLog_Verify, &fDatabase));
    EXPECT_EQ(NameOf(newest.Get()), "Invoices_Verify_Log_2025-01-02 09-30-15.xml");
    // An unstamped log written after the newest stamp wins; one written before does not.
    const std::string plain = folder + "/Invoices_Verify_Log.xml";
    PutFile(plain, "plain");
    VRefPtr<VFile> plainFile = VRefPtr<VFile>::Adopt(new VFile(S(plain), FPS_POSIX));
    VTime early;
    early.FromLocalTime(2024, 6, 1, 0, 0, 0, 0);
    ASSERT_EQ(plainFile->SetTimeAttributes(&early, nullptr, nullptr), VE_OK);
    newest = VRefPtr<VFile>::Adopt(RetainLatestReadableZqLogFile(eZqLog_Verify, &fDatabase));
    EXPECT_EQ(NameOf(newest.Get()), "Invoices_Verify_Log_2025-01-02 09-30-15.xml");
    VTime late;
    late.FromLocalTime(2025, 6, 1, 0, 0, 0, 0);
    ASSERT_EQ(plainFile->SetTimeAttributes(&late, nullptr, nullptr), VE_OK);
    newest = VRefPtr<VFile>::Adopt(RetainLatestReadableZqLogFile(eZqLog_Verify, &fDatabase));
    EXPECT_EQ(NameOf(newest.Get()), "Invoices_Verify_Log.xml");
    // Only the unstamped one: it is the answer.
    newest = VRefPtr<VFile>::Adopt(RetainLatestReadableZqLogFile(eZqLog_Repair, &fDatabase));
    EXPECT_EQ(newest, nullptr);
    PutFile(folder + "/Invoices_Repair_Log.xml", "plain");
    newest = VRefPtr<VFile>::Adopt(RetainLatestReadableZqLogFile(eZqLog_Repair, &fDatabase));
    EXPECT_EQ(NameOf(newest.Get()), "Invoices_Repair_Log.xml");
}

TEST_F(ZqLogFoldersTest, NextFileToWrite) {
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(RetainNextZqLogFileForWrite(eZqLog_DataConversion, &fDatabase, false));
    ASSERT_TRUE(file);
    EXPECT_EQ(NameOf(file.Get()), "DataConversion_Log.log");
    EXPECT_FALSE(file->Exists());
    EXPECT_TRUE(Exists(fSystemLogs));
    // The dialogs database writes where its host does, named after the host.
    TestDatabase dialogs;
    dialogs.fDialZq = true;
    dialogs.fHost = &fDatabase;
    file = VRefPtr<VFile>::Adopt(RetainNextZqLogFileForWrite(eZqLog_Verify, &dialogs, false));
    ASSERT_TRUE(file);
    EXPECT_EQ(NameOf(file.Get()), "Invoices_Verify_Log.xml");
    VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(file->RetainParentFolder(false));
    EXPECT_EQ(PathOf(parent.Get()), fSystemLogs);
    // From files: named after the structure file.
    file = VRefPtr<VFile>::Adopt(
        RetainNextZqLogFileForWrite(eZqLog_Encrypt, fDatabase.GetStructureFile(), nullptr, kZqLogStandAlone, false));
    EXPECT_EQ(NameOf(file.Get()), "Invoices_Encrypt_Log.xml");
    EXPECT_EQ(RetainNextZqLogFileForWrite(eZqLog_Encrypt, nullptr, nullptr, kZqLogStandAlone, false), nullptr);
}

}  // namespace
