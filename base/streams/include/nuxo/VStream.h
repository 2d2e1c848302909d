// The abstract byte stream: open/close state, position, byte order, a sticky error and the typed
// reads and writes; a concrete stream only supplies the Do... hooks that move bytes.
// Once the stream's error is not 0, every transfer and position operation returns it at once and
// does nothing: only opening, Flush and an unget after an end of data replace it.
#pragma once

#include <cstdarg>
#include <cstring>
#include <type_traits>
#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VProgressIndicator;
class VValue;
class VString;
class VArrayString;
class VToUnicodeConverter;
class VFromUnicodeConverter;

// True when the bytes are well-formed UTF-8 ending on a character boundary (true when empty).
bool DetectUTF8(const void* inBytes, int64_t inLength);

class VStream : public VObject {
public:
    VStream();
    ~VStream() override;
    VStream(const VStream&) = delete;
    VStream& operator=(const VStream&) = delete;

    // Opening and closing. State errors (already open, wrong direction) are pushed and returned
    // but not kept, so that they do not poison the stream.
    VError OpenReading();
    // Opens for reading and checks a leading 32-bit signature; a signature found in the other byte
    // order switches swapping on. A wrong signature returns VE_STREAM_BAD_SIGNATURE, rewinds and
    // leaves the stream open.
    VError OpenReading(uint32_t inSignature);
    VError OpenWriting();
    VError CloseReading();
    // With inSetSize the medium is cut or grown to the stream's size.
    VError CloseWriting(bool inSetSize = true);

    VError SetReadOnly(bool inReadOnly = true) { fReadOnly = inReadOnly; return VE_OK; }
    VError SetWriteOnly(bool inWriteOnly = true) { fWriteOnly = inWriteOnly; return VE_OK; }
    bool IsReadOnly() const { return fReadOnly; }
    bool IsWriteOnly() const { return fWriteOnly; }
    bool IsReading() const { return fIsReading; }
    bool IsWriting() const { return fIsWriting; }
    VError GetLastError() const { return fLastError; }
    // For readers of a value's stream form that find it malformed (a count larger than what is
    // left, a negative length): pushes the error and keeps it, so that every later transfer stops.
    // An error already kept stays. Returns the stream's error.
    VError SetError(VError inError);
    // The bytes between the position and the end of the medium (0 when past it): what a reader may
    // still expect before it allocates room for a count it has read.
    int64_t GetBytesLeft();

    // The indicator told of every transfer, held by one reference until replaced or the stream is
    // destroyed; a session runs on it while the stream is open. Set it while the stream is closed.
    void SetProgressIndicator(VProgressIndicator* inIndicator);
    VProgressIndicator* GetProgressIndicator() const { return fProgress; }

    // Positions and sizes, in bytes from the start.
    int64_t GetPos() const { return fPosition; }
    VError SetPos(int64_t inPosition);
    VError SetPosByOffset(int64_t inOffset);
    int64_t GetSize() { return DoGetSize(); }
    VError SetSize(int64_t inSize);
    VError Flush();

    // Byte transfers. A short read delivers what is there, stores VE_STREAM_EOF and reports the
    // count through outCount.
    VError GetData(void* outData, VSize inLength, VSize* outCount = nullptr);
    VError PutData(const void* inData, VSize inLength);
    // Makes the bytes just read readable again; clears a stored end of data.
    VError UngetData(const void* inData, VSize inLength);
    // Copies this whole stream into inDestination, which must already be open for writing.
    VError PutContentInto(VStream* inDestination);
    // Writes each byte as two upper-case hexadecimal digits.
    VError PutHexBytes(const void* inData, VSize inLength);

    // Byte order. The host is little-endian: swapping means the stream is big-endian.
    void SetNeedSwap(bool inSwap) { fNeedSwap = inSwap; }
    bool NeedSwap() const { return fNeedSwap; }
    void SetBigEndian() { fNeedSwap = true; }
    void SetLittleEndian() { fNeedSwap = false; }

    // One value of 1, 2, 4 or 8 bytes, swapped when the stream swaps.
    template <class T>
    VError Put(T inValue) {
        static_assert(std::is_trivially_copyable_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        if (fNeedSwap) SwapBytesInPlace(&inValue, sizeof(T));
        return PutData(&inValue, sizeof(T));
    }
    template <class T>
    VError Get(T* outValue) {
        static_assert(std::is_trivially_copyable_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        VError err = GetData(outValue, sizeof(T));
        if (fNeedSwap) SwapBytesInPlace(outValue, sizeof(T));
        return err;
    }
    template <class T>
    VError Get(T& outValue) { return Get(&outValue); }

    // Arrays of values: ioCount gives the elements asked and receives the whole elements read
    // (a trailing partial element is consumed but not counted).
    VError GetWords(int16_t* outData, int32_t* ioCount) { return GetArray(outData, ioCount, 2); }
    VError GetLongs(int32_t* outData, int32_t* ioCount) { return GetArray(outData, ioCount, 4); }
    VError GetLong8s(int64_t* outData, int32_t* ioCount) { return GetArray(outData, ioCount, 8); }
    VError GetReals(double* outData, int32_t* ioCount) { return GetArray(outData, ioCount, 8); }
    // The caller's data is never swapped in place: swapping writes go through a copy.
    VError PutWords(const int16_t* inData, int32_t inCount) { return PutArray(inData, inCount, 2); }
    VError PutLongs(const int32_t* inData, int32_t inCount) { return PutArray(inData, inCount, 4); }
    VError PutLong8s(const int64_t* inData, int32_t inCount) { return PutArray(inData, inCount, 8); }
    VError PutReals(const double* inData, int32_t inCount) { return PutArray(inData, inCount, 8); }

    // ---- values
    // Writes the value's stream form, preceded by its 16-bit kind when inWithKind is true.
    VError PutValue(const VValue& inValue, bool inWithKind = true);
    // Reads a kind and a value of that kind, owned by the caller; null on error or unknown kind.
    VValue* GetValue();

    // ---- text
    CharSet GetCharSet() const { return fCharSet; }
    // Changes the character set of text; an open stream makes its converter at once and keeps
    // VE_STREAM_NO_TEXT_CONVERTER when the set has none.
    VError SetCharSet(CharSet inCharSet);
    // Chooses the character set from the first bytes (a byte-order mark, UTF-16 patterns and,
    // with inDetectUTF8, well-formed UTF-8), consuming a mark and putting back every other byte.
    VError GuessCharSetFromLeadingBytes(CharSet inDefault, bool inDetectUTF8, bool* outFoundBOM = nullptr);
    // Writes the byte-order mark of the stream's character set (nothing for sets without one).
    VError WriteBOM();
    // Writes the text in the stream's character set, its line ends converted to the stream's
    // carriage-return mode (unless that is eCRM_NONE). No byte-order mark is written.
    VError PutText(const VString& inText);
    VError PutPrintf(const char* inFormat, ...);
    VError PutVPrintf(const char* inFormat, va_list inArgs);
    // Appends the decoded rest of the stream to ioText (which is not cleared first).
    VError GetText(VString& ioText);
    // Appends at most inCount characters; with inAllowMore, a last conversion that made more than
    // asked keeps them. The stream is left right after the last character taken.
    VError GetText(VString& ioText, VIndex inCount, bool inAllowMore);
    // Reads one line into outLine (cleared first). A line ends at LF, CR or CR LF, or, when
    // inEndChar is given, at that character (and at LF in UTF-16). With inKeepEnd the line ends with
    // one CR (or the end character itself). VE_STREAM_EOF only when nothing was left to read.
    VError GetTextLine(VString& outLine, bool inKeepEnd, const UniChar* inEndChar = nullptr);
    // Reads one line and splits it at every TAB into outFields (cleared first); an empty line gives
    // one empty field.
    VError GetTTRLine(VArrayString& outFields);

    ECarriageReturnMode GetCarriageReturnMode() const { return fCarriageReturnMode; }
    void SetCarriageReturnMode(ECarriageReturnMode inMode) { fCarriageReturnMode = inMode; }

    // Reverses the bytes of one value of inWidth bytes.
    static void SwapBytesInPlace(void* ioData, VSize inWidth);

protected:
    virtual VError DoOpenReading() { return VE_OK; }
    virtual VError DoOpenWriting() { return VE_OK; }
    virtual VError DoCloseReading() { return VE_OK; }
    virtual VError DoCloseWriting(bool /*inSetSize*/) { return VE_OK; }
    // Writes at GetPos().
    virtual VError DoPutData(const void* inData, VSize inLength) = 0;
    // Reads up to *ioLength bytes at GetPos(), sets *ioLength to what was read and answers
    // VE_STREAM_EOF when that is less than asked.
    virtual VError DoGetData(void* outData, VSize* ioLength) = 0;
    // The base moves the position back, which is enough for any medium read at the position.
    virtual VError DoUngetData(const void* /*inData*/, VSize /*inLength*/) { return VE_OK; }
    virtual int64_t DoGetSize() = 0;
    virtual VError DoSetSize(int64_t inSize) = 0;
    // Accepts (or refuses) a new position; the base stores it.
    virtual VError DoSetPos(int64_t /*inPosition*/) { return VE_OK; }
    virtual VError DoFlush() { return VE_OK; }

    // Pushes inError on the task's error stack and returns it.
    static VError Throw(VError inError);
    // The same, and keeps it as the stream's error.
    VError ThrowAndStore(VError inError);

private:
    VError GetArray(void* outData, int32_t* ioCount, VSize inWidth);
    VError PutArray(const void* inData, int32_t inCount, VSize inWidth);

    // The converters of the character set, made on demand; false when the set has none.
    bool EnsureToUnicode();
    bool EnsureFromUnicode();
    void ReleaseConverters();

    // Gathers the bytes of one line (its end excluded) into fLineBytes and puts back what follows
    // the end. outEnd receives the end unit met (0 when the data ended first); outReadAny tells
    // whether this call read at least one byte.
    VError ReadLineBytes(const UniChar* inEndChar, UniChar* outEnd, bool* outReadAny);

    // Progress reporting; false from ReportProgress means the user asked to stop.
    void BeginProgress(int64_t inMaximum, const char* inTitle);
    bool ReportProgress(int64_t inAmount);
    void EndProgress();

    VProgressIndicator* fProgress = nullptr;
    int64_t fPosition = 0;
    bool fIsReading = false;
    bool fIsWriting = false;
    bool fReadOnly = false;
    bool fWriteOnly = false;
    bool fNeedSwap = false;
    VError fLastError = VE_OK;
    CharSet fCharSet = VTC_SYSTEM;
    ECarriageReturnMode fCarriageReturnMode = eCRM_CR;  // text is written with CR line ends unless told otherwise
    VToUnicodeConverter* fToUnicode = nullptr;
    VFromUnicodeConverter* fFromUnicode = nullptr;
    std::vector<uint8_t> fLineBytes;  // kept between lines so that reading lines does not allocate
};

}  // namespace nuxo
