// The stored forms the engine decodes itself: property bags, structure definitions kept in
// structure files (built into a base), floats as packed decimals and sub-table id lists.
#include <vector>

#include "DBZqValues.h"
#include "FuzzSupport.h"
#include "VDBZqObjects.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VUUID.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureProcess();
    static CDBZqManager* manager = CDBZqManager::RetainManager();
    fuzz::Input input(data, size);
    uint8_t kind = input.Byte();
    const uint8_t* rest = input.Data();
    size_t restSize = input.Size();
    StErrorContextInstaller errors(false, true);
    switch (kind % 3) {
        case 0: {
            double value = 0;
            if (DBZqDecodeFloat(rest, restSize, value)) {
                std::vector<uint8_t> again;
                DBZqEncodeFloat(value, again);
                double back = 0;
                FUZZ_CHECK(DBZqDecodeFloat(again.data(), again.size(), back), "a float's own form did not read back");
            }
            break;
        }
        case 1: {
            std::vector<int32_t> ids;
            bool read = DBZqDecodeIDList(rest, restSize, ids);
            FUZZ_CHECK(!read || ids.size() == (restSize - 4) / 4, "%zu ids from %zu bytes", ids.size(), restSize);
            break;
        }
        default: {
            VValueBag* bag = DBZqBagFromBytes(std::vector<uint8_t>(rest, rest + restSize));
            if (bag != nullptr) {
                VRefPtr<CDBZqBase> base =
                    VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("fuzz")));
                base->CreateElementsFromBag(*bag, nullptr);
                VRefPtr<VValueBag> back = VRefPtr<VValueBag>::Adopt(base->RetainStructureBag());
                base->Close();
                bag->Release();
            }
            break;
        }
    }
    return 0;
}
