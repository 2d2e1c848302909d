// What the structure store's tests share: a process, a scratch folder with one structure file,
// stores opened on it, direct engine access to its "Resources" records, and a stand-in for the
// byte-order conversion that reverses the bytes of the data.
#pragma once

#include <algorithm>
#include <string>

#include "CPseudoResDBZq.h"
#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "ResourceRecords.h"
#include "VResourceInfo.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

namespace store_test {

inline bool ReverseBytes(bool, uint32_t, int32_t size, void* data) {
    std::reverse(static_cast<char*>(data), static_cast<char*>(data) + size);
    return true;
}

inline std::string Read(Handle data) {
    return data == nullptr ? "<null>" : std::string(*data, size_t(GetHandleSize(data)));
}

class StoreTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fFolder = new nuxo::test::ScratchFolder;
        fFile = new nuxo::VFile(fFolder->File("Structure.ZqS"));
        SetResourceSwapProc(ReverseBytes);
    }
    void TearDown() override {
        SetResourceSwapProc(nullptr);
        fFile->Release();
        delete fFolder;
        ProcessTest::TearDown();
    }

    // A new structure file, closed cleanly.
    void CreateFile() {
        auto* store = new CPseudoResDBZq(fFile, false, nullptr, nullptr, false);
        ASSERT_TRUE(store->Create(0, 0, true, false));
        store->Close(true);
    }
    // Opens the file (made when missing); null when it does not open.
    CPseudoResDBZq* Open(bool readOnly = false, bool clientCache = false, CPseudoResManager* manager = nullptr) {
        if (!fFile->Exists()) CreateFile();
        auto* store = new CPseudoResDBZq(fFile, readOnly, manager, nullptr, clientCache);
        if (store->Init(manager != nullptr, true, false) != kResOK) {
            delete store;
            return nullptr;
        }
        return store;
    }

    // Writes a record behind the store's back, as another program or an older version would.
    static void PutRecord(CPseudoResDBZq* store, uint32_t type, int32_t number, const std::string* data,
                          bool littleEndian, uint32_t stamp) {
        using namespace resfields;
        nuxo::VRefPtr<CDBZqRecord> record =
            nuxo::VRefPtr<CDBZqRecord>::Adopt(store->GetTable()->NewRecord(store->GetBaseContext()));
        ASSERT_TRUE(record);
        SetLong(record.Get(), kType, int32_t(type));
        SetLong(record.Get(), kNumber, number);
        if (data != nullptr) resfields::SetData(record.Get(), data->data(), data->size());
        SetBool(record.Get(), kLittleEndian, littleEndian);
        SetLong(record.Get(), kStamp, int32_t(stamp));
        ASSERT_EQ(record->Save(), nuxo::VE_OK);
    }
    // Sets or removes the saved stamp in the file's extra properties.
    void SetSavedStamp(CPseudoResDBZq* store, const int32_t* stamp) {
        nuxo::VRefPtr<nuxo::VValueBag> extra =
            nuxo::VRefPtr<nuxo::VValueBag>::Adopt(store->GetBase()->RetainExtraProperties());
        nuxo::VValueBag bag;
        if (extra) bag.UnionClone(extra.Get());
        if (stamp != nullptr)
            bag.SetAttribute(DBZqBagKeys::resman_stamp, nuxo::VLong(stamp, false));
        else
            bag.RemoveAttribute(DBZqBagKeys::resman_stamp);
        store->GetBase()->SetExtraProperties(&bag);
    }
    bool HasSavedStamp(CPseudoResDBZq* store) {
        nuxo::VRefPtr<nuxo::VValueBag> extra =
            nuxo::VRefPtr<nuxo::VValueBag>::Adopt(store->GetBase()->RetainExtraProperties());
        nuxo::VLong stamp;
        return extra && extra->GetAttribute(DBZqBagKeys::resman_stamp, stamp);
    }

    nuxo::test::ScratchFolder* fFolder = nullptr;
    nuxo::VFile* fFile = nullptr;
};

}  // namespace store_test
