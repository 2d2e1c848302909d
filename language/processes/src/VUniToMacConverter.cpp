// Legacy character sets over the ".uni" converter data files. A file is read whole and checked
// (magic, header, every table inside the file) before any table is indexed; the routines then read
// one table entry per character. Tables are big-endian 16-bit entries except the single-byte
// Unicode-to-legacy ones (one byte per unit).
#include "VUniToMacConverter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "nuxo/VCollator.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VMemory.h"
#include "nuxo/VProcess.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"
#include "nuxo/StStringConverter.h"

std::atomic<bool> scriptmanager{false};

namespace {

constexpr int32_t kTagConverter = int32_t(nuxo::MakeOsType("ucvt"));
constexpr size_t kHeaderSize = 28;
constexpr size_t kTableHeader = 12;
constexpr size_t kSingleToUni = kTableHeader + 512;
constexpr size_t kSingleFromUni = kTableHeader + 65536;
constexpr size_t kDoubleToUni = 524 + 131072;
constexpr size_t kDoubleFromUni = kTableHeader + 131072;

uint32_t ReadBE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t ReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

struct FileOfScript {
    int32_t fScript;
    const char* fName;
};
const FileOfScript kFiles[] = {
    {0, "us-european.uni"},     {1, "japanese.uni"}, {2, "chinese traditional.uni"}, {3, "chinese simplified.uni"},
    {4, "korean.uni"},          {5, "arabic.uni"},   {6, "hebrew.uni"},              {7, "greek.uni"},
    {8, "cyrillic.uni"},        {9, "eastern european.uni"}, {10, "croatian.uni"},   {11, "icelandic.uni"},
    {13, "romanian.uni"},       {14, "thai.uni"},    {15, "vietnamese.uni"},         {16, "turkish.uni"},
};

std::mutex sCacheLock;
// Never destroyed: converters live as long as the process, and tasks may still convert while
// static objects go away.
std::map<int32_t, VUniToMacConverter*>& sCache = *new std::map<int32_t, VUniToMacConverter*>;  // null: no file
std::string sFolder;
std::atomic<VUniToMacConverter*> sDefault{nullptr};
std::atomic<int32_t> sDefaultScript{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data files

VConverterData* VConverterData::FromBytes(int32_t script, const void* bytes, size_t size) {
    if (bytes == nullptr || size < kHeaderSize) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(p, "UCVT", 4) != 0) return nullptr;
    uint32_t offsets[4];
    for (int i = 0; i < 4; ++i) offsets[i] = ReadBE32(p + 12 + 4 * i);
    // The width kind lies in table B's header: check that header is inside the file first.
    if (offsets[1] > size || size - offsets[1] < kTableHeader) return nullptr;
    uint16_t widthKind = ReadBE16(p + offsets[1] + 8);
    bool single = widthKind == 1;
    const size_t extents[4] = {single ? kSingleToUni : kDoubleToUni, single ? kSingleFromUni : kDoubleFromUni,
                               single ? kSingleToUni : kDoubleToUni, single ? kSingleFromUni : kDoubleFromUni};
    for (int i = 0; i < 4; ++i)
        if (offsets[i] < kHeaderSize || offsets[i] > size || size - offsets[i] < extents[i]) return nullptr;
    auto* content = static_cast<uint8_t*>(nuxo::VMemory::NewPtr(size, kTagConverter));
    if (content == nullptr) return nullptr;
    std::memcpy(content, p, size);
    auto* data = new VConverterData();
    data->fScript = script;
    data->fContent = content;
    data->fSize = size;
    data->fWidthKind = widthKind;
    for (int i = 0; i < 4; ++i) data->fTables[i] = content + offsets[i];
    return data;
}

VConverterData* VConverterData::Load(int32_t script, const std::string& posixPath) {
    FILE* file = std::fopen(posixPath.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return nullptr;
    return FromBytes(script, bytes.data(), bytes.size());
}

VConverterData::~VConverterData() { nuxo::VMemory::DisposePtr(fContent); }

// ---------------------------------------------------------------------------------------------
// Converters

const char* VUniToMacConverter::GetFileNameOfScript(int32_t script) {
    for (const auto& f : kFiles)
        if (f.fScript == script) return f.fName;
    return nullptr;
}

void VUniToMacConverter::SetLanguageSupportFolder(const std::string& posixFolder) {
    std::lock_guard<std::mutex> lock(sCacheLock);
    sFolder = posixFolder;
    if (!sFolder.empty() && sFolder.back() != '/') sFolder += '/';
}

std::string VUniToMacConverter::GetLanguageSupportFolder() {
    {
        std::lock_guard<std::mutex> lock(sCacheLock);
        if (!sFolder.empty()) return sFolder;
    }
    nuxo::VProcess* process = nuxo::VProcess::Get();
    if (process == nullptr) return std::string();
    nuxo::VFolder* resources = process->RetainFolder(nuxo::MakeOsType("RSRC"));
    if (resources == nullptr) return std::string();
    nuxo::VString path;
    resources->GetPath().GetPosixPath(path);
    resources->Release();
    nuxo::StStringConverter<char> utf8(path, nuxo::VTC_UTF_8);
    std::string folder(static_cast<const char*>(utf8.GetData()), utf8.GetSize());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Language Support/";
}

int32_t VUniToMacConverter::GetScriptFromDialect(uint32_t dialect) {
    uint32_t script = nuxo::VIntlMgr::DialectCodeToScriptCode(nuxo::DialectCode(dialect));
    if (script == 0xFFFFFFFFu) script = nuxo::VIntlMgr::DialectCodeToScriptCode(nuxo::DialectCode((dialect & 0x3FF) | 0x400));
    return script == 0xFFFFFFFFu ? 0 : int32_t(script);
}

VUniToMacConverter* VUniToMacConverter::CreateWithScript(int32_t script) {
    const char* name = GetFileNameOfScript(script);
    if (name == nullptr) return nullptr;
    std::string folder = GetLanguageSupportFolder();
    if (folder.empty()) return nullptr;
    VConverterData* data = VConverterData::Load(script, folder + name);
    if (data == nullptr) return nullptr;
    auto* converter = new VUniToMacConverter(data);
    data->Release();
    return converter;
}

VUniToMacConverter::VUniToMacConverter(VConverterData* data) : fData(data) { fData->Retain(); }

VUniToMacConverter::~VUniToMacConverter() { fData->Release(); }

bool VUniToMacConverter::_ToUni(int table, const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd,
                                int32_t length) const {
    if (length < 1) return true;
    const uint8_t* t = fData->GetTable(table);
    const uint8_t* s = source;
    const uint8_t* end = source + length;
    UniChar* d = destination;
    if (fData->IsSingleByte()) {
        const uint8_t* entries = t + kTableHeader;
        while (s < end && d < destinationEnd) {
            *d++ = UniChar(ReadBE16(entries + 2 * *s++));
        }
    } else {
        const uint8_t* leads = t + kTableHeader;
        const uint8_t* entries = t + 524;
        while (s < end && d < destinationEnd) {
            uint8_t b = *s;
            if (b < 0x80) {
                *d++ = b;
                ++s;
            } else if (leads[b] != 0) {
                if (end - s < 2) break;  // a lead byte without its second byte
                *d++ = UniChar(ReadBE16(entries + 2 * ((uint32_t(b) << 8) | s[1])));
                s += 2;
            } else {
                *d++ = UniChar(ReadBE16(entries + 2 * b));
                ++s;
            }
        }
    }
    source = s;
    destination = d;
    return s == end;
}

bool VUniToMacConverter::Mac2Uni(const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd,
                                 int32_t length) const {
    return _ToUni(0, source, destination, destinationEnd, length);
}

bool VUniToMacConverter::Ansi2Uni(const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd,
                                  int32_t length) const {
    return _ToUni(2, source, destination, destinationEnd, length);
}

bool VUniToMacConverter::Uni2Mac(const UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd,
                                 int32_t count) const {
    if (count <= 0) return true;
    const uint8_t* t = fData->GetTable(1) + kTableHeader;
    const UniChar* s = source;
    const UniChar* end = source + count;
    uint8_t* d = destination;
    bool single = fData->IsSingleByte();
    while (s < end && d < destinationEnd) {
        UniChar u = *s;
        if (u == 0x2028 || u == 0x2029) {
            *d++ = 13;
        } else if (single) {
            uint8_t b = t[u];
            *d++ = (b == 0 && u != 0) ? uint8_t('?') : b;
        } else if (u < 128) {
            *d++ = uint8_t(u);
        } else {
            uint16_t code = ReadBE16(t + 2 * u);
            if (code == 0) {
                *d++ = '?';
            } else if (code < 256) {
                *d++ = uint8_t(code);
            } else {
                if (destinationEnd - d < 2) break;  // a two-byte character is never split
                *d++ = uint8_t(code >> 8);
                *d++ = uint8_t(code);
            }
        }
        ++s;
    }
    source = s;
    destination = d;
    return s == end;
}

void VUniToMacConverter::GetOLDBOXData(OLDBOXData& record) const {
    record.version = 1;
    record.macToUni = fData->GetTable(0);
    record.uniToMac = fData->GetTable(1);
    record.uniToAnsi = fData->GetTable(3);
    record.ansiToUni = fData->GetTable(2);
}

// ---------------------------------------------------------------------------------------------
// The process's converters

VUniToMacConverter* GetUniToMacConverter(int32_t script) {
    {
        std::lock_guard<std::mutex> lock(sCacheLock);
        auto found = sCache.find(script);
        if (found != sCache.end()) return found->second;
    }
    VUniToMacConverter* converter = VUniToMacConverter::CreateWithScript(script);
    std::lock_guard<std::mutex> lock(sCacheLock);
    auto [it, inserted] = sCache.emplace(script, converter);
    if (!inserted && converter != nullptr) {
        // Another task loaded it meanwhile: keep the first one.
        converter->Release();
        return it->second;
    }
    return it->second;
}

VUniToMacConverter* GetDefaultUniToMacConverter() {
    VUniToMacConverter* converter = sDefault.load();
    if (converter != nullptr) return converter;
    converter = GetUniToMacConverter(sDefaultScript.load());
    if (converter == nullptr) converter = GetUniToMacConverter(0);
    sDefault.store(converter);
    return converter;
}

void SetDefaultScript(int32_t script) {
    sDefaultScript.store(script);
    sDefault.store(nullptr);
    scriptmanager.store(script != 0);
}

void SetDefaultScriptFromDialect(uint32_t dialect) { SetDefaultScript(VUniToMacConverter::GetScriptFromDialect(dialect)); }

// ---------------------------------------------------------------------------------------------
// Conversions of strings and handles

bool MacStringToVString(const void* bytes, int32_t length, nuxo::VString& output, const VUniToMacConverter* converter) {
    if (length <= 0) {
        output.Clear();
        return true;
    }
    if (converter == nullptr) {
        output.Clear();
        return false;
    }
    UniChar* buffer = output.GetCPointerForWrite(length);
    if (buffer == nullptr) {
        output.Clear();
        return false;
    }
    const uint8_t* s = static_cast<const uint8_t*>(bytes);
    UniChar* d = buffer;
    bool all = converter->Mac2Uni(s, d, buffer + length, length);
    output.Validate(int32_t(d - buffer));
    return all;
}

bool MacStringToVString(const void* bytes, int32_t length, nuxo::VString& output) {
    return MacStringToVString(bytes, length, output, GetDefaultUniToMacConverter());
}

namespace {

constexpr int32_t kMaxLegacyText = 32000;

int32_t LegacyRoom(int32_t length) {
    int64_t room = 4 * int64_t(length) + 10;
    return room > kMaxLegacyText ? kMaxLegacyText : int32_t(room);
}

// Converts the units into the bytes; the number of bytes written.
int32_t ConvertInto(const UniChar* units, int32_t count, uint8_t* bytes, int32_t room) {
    VUniToMacConverter* converter = GetDefaultUniToMacConverter();
    if (converter == nullptr || room <= 0) return 0;
    const UniChar* s = units;
    uint8_t* d = bytes;
    converter->Uni2Mac(s, d, bytes + room, count);
    return int32_t(d - bytes);
}

}  // namespace

int16_t VStringToZqTextHandle(const nuxo::VString& text, Handle* outHandle) {
    *outHandle = nullptr;
    if (text.IsNull() || text.GetLength() == 0) return 0;
    int32_t room = LegacyRoom(text.GetLength());
    Handle h = nouvhandle(room);
    if (h == nullptr) return -3;
    int32_t written = ConvertInto(text.GetCPointer(), text.GetLength(), reinterpret_cast<uint8_t*>(*h), room);
    sethsize(h, written);
    *outHandle = h;
    return 0;
}

int16_t VStringToZqTextHandle(const nuxo::VInlineString& text, Handle* outHandle) {
    return VStringToZqTextHandle(nuxo::VString(text, true), outHandle);
}

int16_t VStringToZqTextHandle(const nuxo::VString& text, Handle existing) {
    if (existing == nullptr) return -3;
    if (text.IsNull() || text.GetLength() == 0) return sethsize(existing, 0) == 0 ? 0 : -3;
    int32_t room = LegacyRoom(text.GetLength());
    if (sethsize(existing, room) != 0) return -3;
    int32_t written = ConvertInto(text.GetCPointer(), text.GetLength(), reinterpret_cast<uint8_t*>(*existing), room - 1);
    return sethsize(existing, written) == 0 ? 0 : -3;
}

int16_t VStringToZqTextHandleUnbounded(const nuxo::VString& text, Handle existing) {
    return VStringToZqTextHandle(text, existing);
}

void VStringToMacPString(const nuxo::VString& text, uint8_t* buffer, int32_t size, bool* outTruncated) {
    if (outTruncated != nullptr) *outTruncated = false;
    if (buffer == nullptr || size < 1) return;
    buffer[0] = 0;
    if (text.IsNull() || text.GetLength() == 0) return;
    int32_t room = size - 1 > 255 ? 255 : size - 1;
    VUniToMacConverter* converter = GetDefaultUniToMacConverter();
    if (converter == nullptr) return;
    const UniChar* s = text.GetCPointer();
    uint8_t* d = buffer + 1;
    bool all = converter->Uni2Mac(s, d, buffer + 1 + room, text.GetLength());
    buffer[0] = uint8_t(d - (buffer + 1));
    if (outTruncated != nullptr) *outTruncated = !all;
}

void VStringToMacPString(const nuxo::VInlineString& text, uint8_t* buffer, int32_t size, bool* outTruncated) {
    VStringToMacPString(nuxo::VString(text, true), buffer, size, outTruncated);
}

void _truncate(uint8_t* pascal, int32_t length) {
    if (length < 0) length = 0;
    if (length > pascal[0]) length = pascal[0];
    if (!scriptmanager.load()) {
        pascal[0] = uint8_t(length);
        return;
    }
    nuxo::VString text;
    if (!MacStringToVString(pascal + 1, pascal[0], text)) {
        pascal[0] = uint8_t(length);
        return;
    }
    uint8_t scratch[256];
    int32_t written = ConvertInto(text.GetCPointer(), text.GetLength(), scratch, length);
    std::memcpy(pascal + 1, scratch, size_t(written));
    pascal[0] = uint8_t(written);
}

int32_t firstAsciiDoubleByteValue(const uint8_t* bytes, int32_t length) {
    if (length <= 0) return 0;
    if (!scriptmanager.load() || bytes[0] < 0x80) return bytes[0];
    VUniToMacConverter* converter = GetDefaultUniToMacConverter();
    if (converter == nullptr) return 0;
    UniChar units[2];
    const uint8_t* s = bytes;
    UniChar* d = units;
    // One character: at most two bytes, never more than the length.
    converter->Mac2Uni(s, d, units + 1, length < 2 ? length : 2);
    if (d - units != 1) return 0;
    int32_t used = int32_t(s - bytes);
    return used == 2 ? (int32_t(bytes[0]) << 8) | bytes[1] : bytes[0];
}

int16_t CompareStringZq(const void* a, const void* b, int32_t lengthA, int32_t lengthB, bool like) {
    if (lengthA < 0) lengthA = 0;
    if (lengthB < 0) lengthB = 0;
    UniChar scratchA[512];
    UniChar scratchB[512];
    nuxo::VString stringA;
    nuxo::VString stringB;
    const UniChar* unitsA = scratchA;
    const UniChar* unitsB = scratchB;
    int32_t countA = 0;
    int32_t countB = 0;
    VUniToMacConverter* converter = GetDefaultUniToMacConverter();
    if (lengthA <= 512 && lengthB <= 512 && converter != nullptr) {
        // A legacy character is never more than one unit, so the scratch buffers always suffice.
        const uint8_t* s = static_cast<const uint8_t*>(a);
        UniChar* d = scratchA;
        converter->Mac2Uni(s, d, scratchA + 512, lengthA);
        countA = int32_t(d - scratchA);
        s = static_cast<const uint8_t*>(b);
        d = scratchB;
        converter->Mac2Uni(s, d, scratchB + 512, lengthB);
        countB = int32_t(d - scratchB);
    } else {
        MacStringToVString(a, lengthA, stringA);
        MacStringToVString(b, lengthB, stringB);
        unitsA = stringA.GetCPointer();
        unitsB = stringB.GetCPointer();
        countA = stringA.GetLength();
        countB = stringB.GetLength();
    }
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    nuxo::VCollator* collator = intl == nullptr ? nullptr : intl->GetCollator();
    nuxo::CompareResult result;
    if (collator == nullptr) {
        nuxo::VString x(const_cast<UniChar*>(unitsA), countA, nuxo::VSize(-1));
        nuxo::VString y(const_cast<UniChar*>(unitsB), countB, nuxo::VSize(-1));
        result = x.CompareToStringRaw(y);
    } else if (like) {
        result = collator->CompareString_Like(unitsA, countA, unitsB, countB, false);
    } else {
        result = collator->CompareString(unitsA, countA, unitsB, countB, true);
    }
    return result == nuxo::CR_SMALLER ? 2 : result == nuxo::CR_BIGGER ? 1 : 0;
}
