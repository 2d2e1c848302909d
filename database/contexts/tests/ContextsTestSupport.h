// What the contexts tests share: an application database over an engine base with a data file
// (table 1 "Items": name, number (unique), price, data (blob), small (16-bit), stamp (date);
// tables 2 to 9 one long field each), whose triggers a test may define, and a process database
// context over the engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "StructureTestSupport.h"
#include "VDBBaseContext.h"
#include "VDBRecord.h"
#include "VDBTableContext.h"
#include "VDBTableContext_dbzq.h"
#include "calculs.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"

namespace contexts_test {

using nuxo::VRefPtr;
using nuxo::VString;
using structure_test::Adopt;

// An application database whose trigger answers and trigger method a test gives.
class TriggerDatabase : public VZqDatabase_application {
public:
    bool IsTriggerDefined(const VDBZqTableProxy*, int32_t) const override { return fDefined; }
    bool AreAllTriggersEnabled() const override { return fAllEnabled; }
    int16_t ExecuteTrigger(VDBLanguageContext*, VDBZqTableProxy* inTable, int32_t inAction, int32_t,
                           champvar** inParams) override {
        ++fCalls;
        return fTrigger ? fTrigger(inTable, inAction, inParams) : 0;
    }
    bool fDefined = true;
    bool fAllEnabled = true;
    int fCalls = 0;
    std::function<int16_t(VDBZqTableProxy*, int32_t, champvar**)> fTrigger;
};

class ContextsTest : public nuxo_test::ProcessTest {
protected:
    enum : int16_t { kItems = 1 };
    enum : int16_t { kName = 1, kNumber = 2, kPrice = 3, kData = 4, kSmall = 5, kStamp = 6 };

    void SetUp() override {
        ProcessTest::SetUp();
        std::vector<structure_test::TableSpec> tables = {{"Items",
                                                          {{"name", DBZQ_STRING, 20},
                                                           {"number", DBZQ_LONG, 0, "unique"},
                                                           {"price", DBZQ_REAL},
                                                           {"data", DBZQ_BLOB},
                                                           {"small", DBZQ_WORD},
                                                           {"stamp", DBZQ_DATE}}}};
        static const char* const kNames[] = {"T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
        for (const char* name : kNames) tables.push_back({name, {{"n", DBZQ_LONG}}});
        AddTables(tables);
        fBase = structure_test::NewMemoryBase(tables);
        ASSERT_EQ(fBase->CreateDataFile(nuxo::VFile(fScratch.File("contexts.ZqD")), 2, nullptr), nuxo::VE_OK);
        fDatabase = Adopt(new TriggerDatabase);
        fDatabase->SetDBZqBase(fBase.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
        VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
        fEngineContext = Adopt(manager->NewContext(nullptr, nullptr, true));
        fProcess = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), fEngineContext.Get()));
        ASSERT_NE(fProcess->GetDBZqBaseContext(), nullptr);
    }
    void TearDown() override {
        fProcess = nullptr;
        fEngineContext = nullptr;
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fBase = nullptr;
        ProcessTest::TearDown();
    }

    // Tables a test adds after the nine (numbers 10 and up).
    virtual void AddTables(std::vector<structure_test::TableSpec>&) {}

    VDBTableContext_dbzq_Table* Table(int16_t inTable, VDBBaseContext* inProcess = nullptr) {
        VDBBaseContext* process = inProcess != nullptr ? inProcess : fProcess.Get();
        return dynamic_cast<VDBTableContext_dbzq_Table*>(process->GetTableContext(inTable, true));
    }
    // Saved records of the table with the numbers given in their first long field (the name of
    // Items follows); their record numbers.
    std::vector<int32_t> AddRecords(int16_t inTable, int inCount, int inFirstNumber = 1) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(inTable));
        std::vector<int32_t> ids;
        for (int i = 0; i < inCount; ++i) {
            VRefPtr<CDBZqRecord> record = Adopt(table->NewRecord(fProcess->GetDBZqBaseContext()));
            const int16_t field = inTable == kItems ? kNumber : 1;
            record->GetFieldValue(field)->FromLong(inFirstNumber + i);
            record->Touch(field);
            if (inTable == kItems) {
                record->GetFieldValue(kName)->FromString(VString(("item " + std::to_string(inFirstNumber + i)).c_str()));
                record->Touch(kName);
            }
            EXPECT_EQ(record->Save(), nuxo::VE_OK);
            ids.push_back(int32_t(record->GetID()));
        }
        return ids;
    }
    VRefPtr<CDBZqSelection> Selection(int16_t inTable, const std::vector<int32_t>& inIDs) {
        return structure_test::EngineSelection(fBase.Get(), inTable, inIDs);
    }
    // Whether the errors seen hold that code.
    static bool Holds(const nuxo::StErrorContextInstaller& inErrors, nuxo::VError inCode) {
        return inErrors.GetContext() != nullptr && inErrors.GetContext()->Find(inCode) != nullptr;
    }

    nuxo::test::ScratchFolder fScratch;
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<TriggerDatabase> fDatabase;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<VDBBaseContext_dbzq> fProcess;
};

}  // namespace contexts_test
