// The temporary byte buffer `buffertemp` of the older layers and the buffer format of language
// values. A buffer is written (appended to from empty) or read (consumed from a position), never
// both. Errors are sticky: after the first failure every append and read returns the same code and
// leaves the buffer alone, so a caller may pack a whole message and check once. Codes: 0, -1 data
// that ends early or cannot be decoded, -108 memory full, 59 a value this form cannot hold.
//
// Values read from buffers come from clients, servers and files: every count and size read is
// checked against the bytes left before anything is allocated, and sizes are computed in 64 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "calculs.h"
#include "nuxo/VObject.h"
#include "nuxo/VStream.h"

namespace nuxo {
class VJSONValue;
class VString;
}  // namespace nuxo
class VDBLanguageContext;
struct vardef;

constexpr int16_t kBuffDataError = -1;
constexpr int16_t kBuffMemoryFull = -108;
constexpr int16_t kBuffCannotHold = 59;
constexpr uint32_t kBuffPageSize = 4096;

struct buffertemp {
    Handle handle;
    uint32_t capacity;  // allocated bytes
    int32_t length;     // writing: bytes appended; reading: bytes available
    int32_t position;   // reading: offset of the next byte
    uint8_t swap;       // 1: multi-byte integers and UTF-16 units are byte-reversed in the buffer
    uint8_t handleKind; // 1: nouvhandle/sethsize, 0: nouv2handle/set2hsize
    int16_t error;      // sticky: 0 or the first error
};

// Opening and closing. A write buffer owns its block; a read buffer works over its caller's block,
// which KillBuff frees too (CReadBufferHandle never frees it).
int16_t InitBufTempForWrite(buffertemp* buffer, bool swap, uint8_t handleKind);
void InitBufTempForRead(buffertemp* buffer, bool swap, Handle block);
void InitBufTempForReadFrom(buffertemp* buffer, bool swap, Handle block, int32_t position);
void KillBuff(buffertemp* buffer);
// The block cut to exactly length bytes, still owned by the buffer; null when there is none.
Handle GetBuffHandle(buffertemp* buffer);
// The same, handed over to the caller.
Handle GrabHandle(buffertemp* buffer);
uint8_t* GetBuffPtr(const buffertemp* buffer);
int32_t GetBuffLen(const buffertemp* buffer);
int32_t GetBuffPos(const buffertemp* buffer);
void BuffUnlock(buffertemp* buffer);

// Appending (write mode): nothing for a buffer in error (its error is returned) or without a block.
int16_t AddToBuff(buffertemp* buffer, const void* bytes, int32_t count);
int16_t AddCStrToBuff(buffertemp* buffer, const char* text);
// UTF-8, with neither length nor terminator; always 0, a failure is left in the buffer's error.
int16_t AddVStringToBuff(buffertemp* buffer, const nuxo::VString& text);
// An i32 count of UTF-16 units, then the units, both in buffer order.
int16_t AddVStringToBuff_unicode(buffertemp* buffer, const VInlineStringRecord& text);
int16_t AddShortToBuff(buffertemp* buffer, int16_t value);
int16_t AddLongToBuff(buffertemp* buffer, int32_t value);
int16_t AddLong8ToBuff(buffertemp* buffer, int64_t value);

// Reading (read mode): a shortage of bytes sets the error to -1.
int16_t GetFromBuf(buffertemp* buffer, void* destination, int32_t count);
// A Pascal string into a 256-byte area.
int16_t GetStrFromBuf(buffertemp* buffer, uint8_t* pascalString);
// count bytes, swapped in place by the swap description of the structure kind when the buffer swaps.
int16_t GetStructFromBuf(buffertemp* buffer, void* destination, int32_t count, int16_t structureKind);
int16_t GetShortFromBuf(buffertemp* buffer, int16_t* outStatus);
int32_t GetLongFromBuf(buffertemp* buffer, int16_t* outStatus);
// Replaces the string's content. A negative count, or memory that cannot be had, gives -108 and
// an empty string without setting the buffer's error; missing units give -1.
void GetVStringFromBuff_unicode(buffertemp* buffer, VInlineStringRecord& text, int16_t* outStatus);

class CBufferTemp : public nuxo::VObject {
public:
    CBufferTemp(bool swap, uint8_t handleKind) { InitBufTempForWrite(&fBuffer, swap, handleKind); }
    ~CBufferTemp() override { KillBuff(&fBuffer); }
    CBufferTemp(const CBufferTemp&) = delete;
    CBufferTemp& operator=(const CBufferTemp&) = delete;

    buffertemp* Get() { return &fBuffer; }
    Handle GrabHandle() { return ::GrabHandle(&fBuffer); }

private:
    buffertemp fBuffer;
};

// Reads a caller's block, which it never frees.
class CReadBufferHandle : public nuxo::VObject {
public:
    CReadBufferHandle(Handle block, bool swap) { InitBufTempForRead(&fBuffer, swap, block); }
    ~CReadBufferHandle() override = default;
    CReadBufferHandle(const CReadBufferHandle&) = delete;
    CReadBufferHandle& operator=(const CReadBufferHandle&) = delete;

    buffertemp* Get() { return &fBuffer; }
    // 0 when the reader is in error or the data is short (the error then -1).
    int16_t ReadShort();
    int32_t ReadLong();
    // count, or 0 on error or short data; count unchanged when count <= 0.
    int32_t Read(void* destination, int32_t count);
    void Swap(bool swap) { fBuffer.swap = swap ? 1 : 0; }

private:
    buffertemp fBuffer;
};

// A write-only stream whose bytes go to the end of a buffer it does not own; open at once.
class BufferTempOutputStream : public nuxo::VStream {
public:
    explicit BufferTempOutputStream(buffertemp* buffer);
    ~BufferTempOutputStream() override;

protected:
    // 'nuxo' 216 when the buffer is in error or cannot grow.
    nuxo::VError DoPutData(const void* data, nuxo::VSize length) override;
    nuxo::VError DoGetData(void*, nuxo::VSize*) override { return nuxo::VE_OK; }
    nuxo::VError DoUngetData(const void*, nuxo::VSize) override { return nuxo::VE_OK; }
    int64_t DoGetSize() override { return INT64_MAX; }
    nuxo::VError DoSetSize(int64_t) override { return nuxo::VE_OK; }
    nuxo::VError DoFlush() override { return nuxo::VE_OK; }

private:
    buffertemp* fBuffer;
};

// ---------------------------------------------------------------------------------------------
// Values: one kind byte and the payload of that kind; no header, no version. The byte after the
// kind in the value record is neither written nor read.

// The context is needed only to flatten the names of variable pointers.
int16_t AddChampVarToBuff(buffertemp* buffer, const champvar* value, VDBLanguageContext* context);
// Reads into a record that holds nothing the caller still owns. On any error the value is erased.
int16_t GetChampVarFromBuff(buffertemp* buffer, champvar* value, VDBLanguageContext* context);
int16_t AddJSONValueToBuff(buffertemp* buffer, const nuxo::VJSONValue& value);
int16_t GetJSONValueFromBuff(buffertemp* buffer, nuxo::VJSONValue& value);

// Parameters of a method run elsewhere: a pointer to a variable travels as a numbered pointer
// ("p" and the position of the first parameter that carried it) followed by the variable's value
// (or the byte 5 when an earlier parameter carried it). The list gains one entry per parameter:
// the pointer (one reference) when first met, else null; release it with ReleasePointerList.
int16_t AddChampVarToBuff_WithResolvedPointer(buffertemp* buffer, const champvar* value, VDBLanguageContext* context,
                                               std::vector<VZqPointer*>& pointers);
void ReleasePointerList(std::vector<VZqPointer*>& pointers);

// A variable reference (flattened name, flag byte, two indices), then the value record when given.
int16_t AddVarToBuff(buffertemp* buffer, const vardef* reference, const champvar* value, VDBLanguageContext* context);
int16_t GetVarFromBuff(buffertemp* buffer, vardef* reference, champvar* value, VDBLanguageContext* context);
