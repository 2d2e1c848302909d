// The stored forms of choice lists come with structures and projects that users exchange: the
// first byte chooses the legacy name table, the name-table bag ('LEZq' 0), a list's archive
// ('List' n, tagged or legacy) or a lists file's JSON; the rest is the data. Every list that
// loads is written back and read again.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "MemoryResContainer.h"
#include "ResourceHandles.h"
#include "VEnumManager.h"
#include "VTree.h"
#include "VTreeCommands.h"
#include "VZqDatabase.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VRefPtr.h"

namespace {

class FuzzDatabase : public VZqDatabase {
public:
    CPseudoResContainer* GetMainResContainer() const override { return fContainer; }
    MemoryResContainer* fContainer = nullptr;
};

void RoundTrip(const VTree& tree) {
    Handle archive = nullptr;
    if (VTreeCommands::CommandZq_StreamListInNewHandle(&tree, &archive) != 0) return;
    VTreeArchiveReader reader{reinterpret_cast<const uint8_t*>(*archive), size_t(GetHandleSize(archive))};
    FUZZ_CHECK(VTreeCommands::LoadArchivingVersion(reader) == 1, "an archive written without its tag");
    nuxo::VRefPtr<VTree> back = nuxo::VRefPtr<VTree>::Adopt(VTreeCommands::LoadVTreeFromBuffer_v11(reader, nullptr));
    FUZZ_CHECK(back != nullptr && back->GetChildrenCount() == tree.GetChildrenCount(), "an archive that does not read back");
    DisposeHandle(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller errors(false, true);
    if (inSize < 1) return 0;
    const uint8_t choice = inData[0] % 4;
    const uint8_t* data = inData + 1;
    const size_t size = inSize - 1;
    switch (choice) {
        case 0: {  // the legacy name table
            Handle table = NewHandle(int32_t(size));
            if (table == nullptr) return 0;
            if (size > 0) std::memcpy(*table, data, size);
            std::unique_ptr<VEnumManager_resource> store(VEnumManager_resource::CreateFromOldData(table));
            DisposeHandle(table);
            FUZZ_CHECK(store != nullptr, "a table in a handle always gives a store");
            FUZZ_CHECK(size_t(store->GetCount()) * 34 <= size, "more lists than records fit in the table");
            return 0;
        }
        case 1:
        case 2: {  // the name table bag, a list's archive
            MemoryResContainer container;
            container.Put(nuxo::MakeOsType(choice == 1 ? "LEZq" : "List"), choice == 1 ? 0 : 1,
                          std::string(reinterpret_cast<const char*>(data), size));
            nuxo::VRefPtr<FuzzDatabase> database = nuxo::VRefPtr<FuzzDatabase>::Adopt(new FuzzDatabase);
            database->fContainer = &container;
            if (!database->_Init_Lists()) return 0;
            nuxo::VRefPtr<VTree> tree = nuxo::VRefPtr<VTree>::Adopt(database->GetEnumManager()->CreateVTreeFromEnum(1));
            if (tree != nullptr) RoundTrip(*tree);
            return 0;
        }
        default: {  // a list's value in the lists file
            nuxo::VJSONValue value;
            nuxo::VString text;
            text.FromBlock(data, size, nuxo::VTC_UTF_8);
            if (nuxo::VJSONImporter::ParseString(text, value) != nuxo::VE_OK) return 0;
            nuxo::VRefPtr<VTree> tree = nuxo::VRefPtr<VTree>::Adopt(new VTree(nullptr));
            tree->LoadFromJSON(value);
            nuxo::VJSONValue saved;
            tree->SaveToJSON(saved);
            nuxo::VRefPtr<VTree> back = nuxo::VRefPtr<VTree>::Adopt(new VTree(nullptr));
            back->LoadFromJSON(saved);
            FUZZ_CHECK(back->GetChildrenCount() == tree->GetChildrenCount(), "a list's JSON that does not read back");
            RoundTrip(*tree);
            return 0;
        }
    }
}
