// The stored forms the engine decodes itself: property bags, structure definitions kept in
// structure files (built into a base), floats as packed decimals and sub-table id lists.
#include <cstdlib>
#include <vector>

#include "DBZqValues.h"
#include "VDBZqObjects.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProcess.h"
#include "nuxo/VUUID.h"

using namespace nuxo;

namespace {
CDBZqManager* sManager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto* process = new VProcess;
    process->Init(0);
    sManager = CDBZqManager::RetainManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    StErrorContextInstaller quiet(false, true);
    switch (data[0] % 3) {
        case 0: {
            double value = 0;
            if (DBZqDecodeFloat(rest, restSize, value)) {
                std::vector<uint8_t> again;
                DBZqEncodeFloat(value, again);
                double back = 0;
                if (!DBZqDecodeFloat(again.data(), again.size(), back)) std::abort();
            }
            break;
        }
        case 1: {
            std::vector<int32_t> ids;
            if (DBZqDecodeIDList(rest, restSize, ids) && ids.size() != (restSize - 4) / 4) std::abort();
            break;
        }
        default: {
            VValueBag* bag = DBZqBagFromBytes(std::vector<uint8_t>(rest, rest + restSize));
            if (bag != nullptr) {
                VRefPtr<CDBZqBase> base =
                    VRefPtr<CDBZqBase>::Adopt(sManager->CreateMemoryBase(nullptr, VUUID(true), VString("fuzz")));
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
