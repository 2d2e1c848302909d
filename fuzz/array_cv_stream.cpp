// Arrays of values from streams (a client sends them with its queries): any bytes, in either byte
// order. A failed read hands out nothing; an array read has a count of 0 or more, answers searches
// without failing, is written again and reads back with the same count.
#include "FuzzSupport.h"
#include "VDBZqDataSourceArray.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    fuzz::Input input(inData, inSize);
    const bool swap = (input.Byte() & 1) != 0;
    VConstPtrStream stream(input.Data(), input.Size());
    stream.SetNeedSwap(swap);
    if (stream.OpenReading() != VE_OK) return 0;
    VError error = VE_OK;
    DBZqArrayOfValues* read = VDBZqDataSourceArray_cv::Creator(DBZqArrayOfValues::kRawSignature, &stream, &error);
    stream.CloseReading();
    FUZZ_CHECK(read == nullptr || error == VE_OK, "an array handed out with an error");
    if (read == nullptr) return 0;
    FUZZ_CHECK(read->Count() >= 0, "a negative count");
    const DBZqCompareOptions options;
    VLong number;
    number.FromLong(3);
    read->Find(number, options);
    read->Find(VString("abc"), options);
    const int64_t raw = 3;
    read->FindWithDataPtr(&raw, options);
    read->CanBeUsedWithIndex(nullptr);
    VPtrStream again;
    again.SetNeedSwap(swap);
    again.OpenWriting();
    const VError written = read->PutInto(again);
    again.CloseWriting();
    if (written == VE_OK) {
        again.OpenReading();
        DBZqArrayOfValues* second = VDBZqDataSourceArray_cv::Creator(read->GetSignature(), &again, &error);
        again.CloseReading();
        FUZZ_CHECK(second != nullptr, "an array written reads back");
        FUZZ_CHECK(second->Count() == read->Count(), "count %d, then %d", int(read->Count()), int(second->Count()));
        second->Release();
    }
    read->Release();
    return 0;
}
