// The registry of text converters: the cached converters of the common sets, new ones for the
// others, the fast paths between strings and bytes, and byte-order marks.
// The cached converters are made once and never destroyed; callers still retain and release them.

#include "nuxo/VTextConverters.h"

#include "XMacTextConverter.h"
#include "nuxo/VString.h"

namespace nuxo {

VTextConverters* VTextConverters::sInstance = nullptr;

VTextConverters* VTextConverters::Get() {
    // Made once even when two threads ask first at the same time.
    static VTextConverters* const sMade = (sInstance = new VTextConverters);
    return sMade;
}

VTextConverters::VTextConverters()
    : fToSystem(XMacToUnicodeConverter::New(VTC_SYSTEM)),
      fFromSystem(XMacFromUnicodeConverter::New(VTC_SYSTEM)),
      fToUTF16(new VToUnicodeConverter_Null),
      fFromUTF16(new VFromUnicodeConverter_Null),
      fToUTF16Swap(new VToUnicodeConverter_Swap),
      fFromUTF16Swap(new VFromUnicodeConverter_Swap),
      fToUTF32Raw(new VToUnicodeConverter_UTF32_Raw(false)),
      fFromUTF32Raw(new VFromUnicodeConverter_UTF32_Raw(false)),
      fToUTF32(new VToUnicodeConverter_UTF32(false)),
      fFromUTF32(new VFromUnicodeConverter_UTF32(false)),
      fToUTF8(new VToUnicodeConverter_UTF8),
      fFromUTF8(new VFromUnicodeConverter_UTF8) {
    // ICU carries the Mac Roman table in its data, so the system set always has a converter;
    // the void ones only keep the registry whole if the data were missing.
    if (fToSystem == nullptr) fToSystem = new VToUnicodeConverter_Void;
    if (fFromSystem == nullptr) fFromSystem = new VFromUnicodeConverter_Void;
}

VTextConverters::~VTextConverters() {
    for (IRefCountable* converter :
         {static_cast<IRefCountable*>(fToSystem), static_cast<IRefCountable*>(fFromSystem),
          static_cast<IRefCountable*>(fToUTF16), static_cast<IRefCountable*>(fFromUTF16),
          static_cast<IRefCountable*>(fToUTF16Swap), static_cast<IRefCountable*>(fFromUTF16Swap),
          static_cast<IRefCountable*>(fToUTF32Raw), static_cast<IRefCountable*>(fFromUTF32Raw),
          static_cast<IRefCountable*>(fToUTF32), static_cast<IRefCountable*>(fFromUTF32),
          static_cast<IRefCountable*>(fToUTF8), static_cast<IRefCountable*>(fFromUTF8)})
        converter->Release();
}

namespace {

template <typename T>
T* Retained(T* inConverter) {
    inConverter->Retain();
    return inConverter;
}

}  // namespace

VToUnicodeConverter* VTextConverters::RetainToUnicodeConverter(CharSet inCharSet) {
    switch (inCharSet) {
        case VTC_SYSTEM: return Retained(fToSystem);
        case VTC_UTF_16_BIGENDIAN: return Retained(fToUTF16Swap);
        case VTC_UTF_16: return Retained(fToUTF16);
        case VTC_UTF_32: return Retained(fToUTF32);
        case VTC_UTF_32_RAW: return Retained(fToUTF32Raw);
        case VTC_UTF_8: return Retained(fToUTF8);
        case VTC_UTF_32_BIGENDIAN: return new VToUnicodeConverter_UTF32(true);
        case VTC_UTF_32_RAW_BIGENDIAN: return new VToUnicodeConverter_UTF32_Raw(true);
        default: {
            VToUnicodeConverter* converter = XMacToUnicodeConverter::New(inCharSet);
            return converter != nullptr ? converter : new VToUnicodeConverter_Void;
        }
    }
}

VFromUnicodeConverter* VTextConverters::RetainFromUnicodeConverter(CharSet inCharSet) {
    switch (inCharSet) {
        case VTC_SYSTEM: return Retained(fFromSystem);
        case VTC_UTF_16_BIGENDIAN: return Retained(fFromUTF16Swap);
        case VTC_UTF_16: return Retained(fFromUTF16);
        case VTC_UTF_32: return Retained(fFromUTF32);
        case VTC_UTF_32_RAW: return Retained(fFromUTF32Raw);
        case VTC_UTF_8: return Retained(fFromUTF8);
        case VTC_UTF_32_BIGENDIAN: return new VFromUnicodeConverter_UTF32(true);
        case VTC_UTF_32_RAW_BIGENDIAN: return new VFromUnicodeConverter_UTF32_Raw(true);
        default: {
            VFromUnicodeConverter* converter = XMacFromUnicodeConverter::New(inCharSet);
            return converter != nullptr ? converter : new VFromUnicodeConverter_Void;
        }
    }
}

bool VTextConverters::ConvertToVString(const void* inSource, VSize inSourceBytes, CharSet inCharSet,
                                       VString& outString) {
    outString.Clear();
    VToUnicodeConverter* cached = nullptr;
    switch (inCharSet) {
        case VTC_UTF_16:
            outString.FromBlock(inSource, inSourceBytes, VTC_UTF_16);
            return inSourceBytes % 2 == 0;
        case VTC_SYSTEM: cached = fToSystem; break;
        case VTC_UTF_16_BIGENDIAN: cached = fToUTF16Swap; break;
        case VTC_UTF_32: cached = fToUTF32; break;
        case VTC_UTF_32_RAW: cached = fToUTF32Raw; break;
        case VTC_UTF_8: cached = fToUTF8; break;
        default: break;
    }
    if (cached != nullptr) return cached->ConvertString(inSource, inSourceBytes, nullptr, outString);
    VToUnicodeConverter* converter = RetainToUnicodeConverter(inCharSet);
    bool ok = converter->ConvertString(inSource, inSourceBytes, nullptr, outString);
    converter->Release();
    return ok;
}

bool VTextConverters::ConvertFromVString(const VString& inString, VIndex& outUnitsConsumed, void* outDest,
                                         VSize inDestBytes, VSize& outBytesProduced, CharSet inCharSet) {
    VFromUnicodeConverter* cached = nullptr;
    switch (inCharSet) {
        case VTC_SYSTEM: cached = fFromSystem; break;
        case VTC_UTF_16_BIGENDIAN: cached = fFromUTF16Swap; break;
        case VTC_UTF_16: cached = fFromUTF16; break;
        case VTC_UTF_32_RAW: cached = fFromUTF32Raw; break;
        case VTC_UTF_8: cached = fFromUTF8; break;
        default: break;
    }
    if (cached != nullptr)
        return cached->Convert(inString.GetCPointer(), inString.GetLength(), outUnitsConsumed, outDest, inDestBytes,
                               outBytesProduced);
    VFromUnicodeConverter* converter = RetainFromUnicodeConverter(inCharSet);
    bool ok = converter->Convert(inString.GetCPointer(), inString.GetLength(), outUnitsConsumed, outDest, inDestBytes,
                                 outBytesProduced);
    converter->Release();
    return ok;
}

bool VTextConverters::ParseBOM(const void* inBytes, VSize inBytesCount, VSize* outBOMSize, CharSet* outCharSet) {
    const uint8_t* b = static_cast<const uint8_t*>(inBytes);
    VSize size = 0;
    CharSet set = VTC_UNKNOWN;
    if (inBytesCount >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        set = VTC_UTF_8;
        size = 3;
    } else if (inBytesCount >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
        set = VTC_UTF_32;
        size = 4;
    } else if (inBytesCount >= 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
        set = VTC_UTF_32_BIGENDIAN;
        size = 4;
    } else if (inBytesCount >= 4 && b[0] == 0x00) {
        // A text starting with a zero byte carries no 16-bit mark.
    } else if (inBytesCount >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        set = VTC_UTF_16;
        size = 2;
    } else if (inBytesCount >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        set = VTC_UTF_16_BIGENDIAN;
        size = 2;
    }
    if (outBOMSize != nullptr) *outBOMSize = size;
    if (outCharSet != nullptr) *outCharSet = set;
    return size != 0;
}

const uint8_t* VTextConverters::GetBOMForCharSet(CharSet inCharSet, VSize& outSize) {
    static const uint8_t kUTF16BE[] = {0xFE, 0xFF};
    static const uint8_t kUTF16[] = {0xFF, 0xFE};
    static const uint8_t kUTF32BE[] = {0x00, 0x00, 0xFE, 0xFF};
    static const uint8_t kUTF32[] = {0xFF, 0xFE, 0x00, 0x00};
    static const uint8_t kUTF8[] = {0xEF, 0xBB, 0xBF};
    switch (inCharSet) {
        case VTC_UTF_16_BIGENDIAN: outSize = 2; return kUTF16BE;
        case VTC_UTF_16: outSize = 2; return kUTF16;
        case VTC_UTF_32_BIGENDIAN: outSize = 4; return kUTF32BE;
        case VTC_UTF_32: outSize = 4; return kUTF32;
        case VTC_UTF_8: outSize = 3; return kUTF8;
        default: outSize = 0; return nullptr;
    }
}

}  // namespace nuxo
