#include "FormulaStreams.h"

#include <vector>

#include "SwapTokens.h"
#include "nuxo/VStream.h"
#include "vzqtokens.h"

using namespace nuxo;

namespace {

// The header's 16-bit words in the other byte order (the signature bytes stay).
void SwapHeader(calcrec* ioRecord) {
    auto swap = [](int16_t& ioWord) { ioWord = int16_t(uint16_t((uint16_t(ioWord) << 8) | (uint16_t(ioWord) >> 8))); };
    swap(ioRecord->reserved);
    swap(ioRecord->length);
    swap(ioRecord->version);
}

int32_t TokenBytes(const calcrec* inRecord, int32_t inSize) {
    const int32_t length = inRecord->length;
    if (length <= 0) return 0;
    return length < inSize - kFormulaHeaderSize ? length : inSize - kFormulaHeaderSize;
}

}  // namespace

VError wWriteCalcToStream(VStream& ioStream, calcrec** inFormula) {
    const int32_t size = inFormula != nullptr && *inFormula != nullptr ? GetFormulaSize(inFormula) : 0;
    if (size <= 0) return ioStream.Put(int32_t(0));
    VError err = ioStream.Put(size);
    if (err != VE_OK) return err;
    if (!ioStream.NeedSwap()) return ioStream.PutData(*inFormula, VSize(size));
    // The formula is the caller's: the other byte order is written from a copy.
    std::vector<uint8_t> copy(reinterpret_cast<const uint8_t*>(*inFormula),
                              reinterpret_cast<const uint8_t*>(*inFormula) + size);
    auto* record = reinterpret_cast<calcrec*>(copy.data());
    SwapLine(kSwapFromNative, TokenBytes(record, size), copy.data() + kFormulaHeaderSize);
    SwapHeader(record);
    return ioStream.PutData(copy.data(), VSize(size));
}

VError wReadCalcFromStream(VStream& ioStream, calcrec*** outFormula) {
    *outFormula = nullptr;
    int32_t size = 0;
    VError err = ioStream.Get(&size);
    if (err != VE_OK || size < 1) return err != VE_OK ? err : ioStream.GetLastError();
    if (size < kFormulaHeaderSize || size > ioStream.GetBytesLeft()) return ioStream.SetError(VE_STREAM_EOF);
    calcrec** formula = AllocateFormula(size);
    if (formula == nullptr) return VE_MEMORY_FULL;
    err = ioStream.GetData(*formula, VSize(size));
    if (err != VE_OK) {
        DisposeFormula(formula);
        return err;
    }
    if (ioStream.NeedSwap()) {
        SwapHeader(*formula);
        SwapLine(kSwapToNative, TokenBytes(*formula, size), reinterpret_cast<uint8_t*>(*formula) + kFormulaHeaderSize);
    }
    *outFormula = formula;
    return VE_OK;
}
