// The deletions and markers records of a structure file come from disk and from older versions:
// a structure file whose "Resources" records hold arbitrary blobs in either byte order opens,
// and what the store keeps stays within its bounds. The first byte chooses the byte orders and
// where the bytes split between the two blobs.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CPseudoResDBZq.h"
#include "FuzzSupport.h"
#include "ResourceRecords.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqTable.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

namespace {

nuxo::VFile* StructureFile() {
    static nuxo::VFile* file = [] {
        const std::string folder = nuxo::fuzz::RunFolder("store");
        auto* made = new nuxo::VFile(nuxo::VString((folder + "/Structure.ZqS").c_str()),
                                     nuxo::FPS_POSIX);
        auto* store = new CPseudoResDBZq(made, false, nullptr, nullptr, false);
        if (!store->Create(0, 0, true, false)) std::abort();
        store->Close(true);
        return made;
    }();
    return file;
}

void PutBlob(CDBZqTable* table, CDBZqBaseContext* context, int32_t which, const uint8_t* data, size_t size,
             bool littleEndian) {
    using namespace resfields;
    auto record = nuxo::VRefPtr<CDBZqRecord>::Adopt(table->NewRecord(context));
    if (!record) return;
    SetLong(record.Get(), kType, which);
    SetLong(record.Get(), kNumber, which);
    SetData(record.Get(), data, size);
    SetBool(record.Get(), kLittleEndian, littleEndian);
    SetLong(record.Get(), kStamp, 3);
    record->Save();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller quiet(false, true);
    if (inSize == 0) return 0;
    const uint8_t flags = inData[0];
    const uint8_t* rest = inData + 1;
    const size_t size = inSize - 1;
    const size_t split = size == 0 ? 0 : (size_t(flags >> 2) * size) / 63;

    // The readers alone.
    std::deque<DeleteResourceSpec> deletions;
    uint32_t dropped = 0;
    if (ReadResourceDeletions(rest, split, (flags & 1) != 0, deletions, dropped))
        FUZZ_CHECK(deletions.size() <= kMaxResourceDeletions && deletions.size() <= split / 12, "too many deletions");
    std::vector<uint64_t> markers;
    if (ReadResourceMarkers(rest + split, size - split, (flags & 2) != 0, markers))
        FUZZ_CHECK(markers.size() <= kMaxResourceMarkers, "too many markers");

    // A file that holds them.
    nuxo::VFile* file = StructureFile();
    auto* store = new CPseudoResDBZq(file, false, nullptr, nullptr, false);
    FUZZ_CHECK(store->Init(false, false, false) == kResOK, "the structure file does not open");
    store->RemoveAll();
    PutBlob(store->GetTable(), store->GetBaseContext(), 0, rest, split, (flags & 1) != 0);
    PutBlob(store->GetTable(), store->GetBaseContext(), 1, rest + split, size - split, (flags & 2) != 0);
    // As a clean close leaves it, so that the next open reads the deletions record.
    auto extra = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::VLong stamp;
    stamp.FromLong(flags);
    extra->SetAttribute(DBZqBagKeys::resman_stamp, stamp);
    store->GetBase()->SetExtraProperties(extra.Get());
    store->Close(false);

    store = new CPseudoResDBZq(file, false, nullptr, nullptr, false);
    FUZZ_CHECK(store->Init(false, false, false) == kResOK, "the structure file does not open again");
    FUZZ_CHECK(store->GetDeletions().size() <= kMaxResourceDeletions, "the store holds too many deletions");
    FUZZ_CHECK(store->GetMarkers().size() <= kMaxResourceMarkers, "the store holds too many markers");
    FUZZ_CHECK(!store->FindID(0, 0), "the deletions record outlived the writable open");
    store->Close(true);
    return 0;
}
