// Legacy 8-bit and double-byte character sets: converters between their bytes and UTF-16, read
// from the ".uni" data files of "Language Support/" in the resources ("UCVT" files, big-endian
// header of table offsets; see the generator in tools/). One converter per script, cached for the
// process; the default converter is the system script's, chosen before any process runs, and
// `scriptmanager` tells that 8-bit text may hold double-byte characters.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "LegacyHandles.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"

namespace nuxo {
class VString;
struct VInlineString;
}  // namespace nuxo

using UniChar = nuxo::UniChar;

// Set when the system dialect's script is not script 0: text is then never cut inside a
// double-byte character.
extern std::atomic<bool> scriptmanager;

// The whole content of one converter data file and the tables inside it.
class VConverterData : public nuxo::IRefCountable {
public:
    // Null when the file is missing, unreadable, not a "UCVT" file, or a table lies outside it.
    static VConverterData* Load(int32_t script, const std::string& posixPath);
    // The same over bytes already in memory (copied).
    static VConverterData* FromBytes(int32_t script, const void* bytes, size_t size);
    ~VConverterData() override;

    int32_t GetScript() const { return fScript; }
    bool IsSingleByte() const { return fWidthKind == 1; }
    const uint8_t* GetTable(int index) const { return fTables[index]; }  // 0 A, 1 B, 2 C, 3 D

private:
    VConverterData() = default;
    int32_t fScript = 0;
    uint8_t* fContent = nullptr;
    size_t fSize = 0;
    const uint8_t* fTables[4] = {};
    uint16_t fWidthKind = 1;
};

// The record handed to plug-ins: version 1, then tables A, B, D and C.
struct OLDBOXData {
    int16_t version;
    const void* macToUni;
    const void* uniToMac;
    const void* uniToAnsi;
    const void* ansiToUni;
};

class VUniToMacConverter : public nuxo::IRefCountable {
public:
    // The script of a dialect, through the international manager; 0 when none.
    static int32_t GetScriptFromDialect(uint32_t dialect);
    // A new converter (one reference) from the script's data file, or null.
    static VUniToMacConverter* CreateWithScript(int32_t script);
    // The file name of a script's data file, or null for a script without one.
    static const char* GetFileNameOfScript(int32_t script);
    // Where the data files are looked for; by default the process's resources folder's
    // "Language Support/". A path ending with '/'.
    static void SetLanguageSupportFolder(const std::string& posixFolder);
    static std::string GetLanguageSupportFolder();

    explicit VUniToMacConverter(VConverterData* data);  // retains the data
    ~VUniToMacConverter() override;

    int32_t GetScript() const { return fData->GetScript(); }
    bool IsSingleByte() const { return fData->IsSingleByte(); }

    // Legacy bytes to UTF-16 (table A); true when every byte was converted. The cursors advance
    // past what was converted.
    bool Mac2Uni(const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd, int32_t length) const;
    // The same with the system code page (table C).
    bool Ansi2Uni(const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd, int32_t length) const;
    // UTF-16 to legacy bytes (table B); false when the destination ran out of room. A character
    // that would not fit whole is left unconsumed.
    bool Uni2Mac(const UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd, int32_t count) const;
    void GetOLDBOXData(OLDBOXData& record) const;

private:
    bool _ToUni(int table, const uint8_t*& source, UniChar*& destination, const UniChar* destinationEnd, int32_t length) const;
    VConverterData* fData;
};

// The process's converter of a script, made on first request (null when its file is missing or
// malformed); the caller does not release it.
VUniToMacConverter* GetUniToMacConverter(int32_t script);
// The default converter: the system script's, or script 0's when that has none. Null only when
// no data file can be read at all.
VUniToMacConverter* GetDefaultUniToMacConverter();
// Chooses the default converter from a dialect and sets `scriptmanager` accordingly.
void SetDefaultScriptFromDialect(uint32_t dialect);
// Chooses the default converter by script (tests; start-up goes through the dialect).
void SetDefaultScript(int32_t script);

bool MacStringToVString(const void* bytes, int32_t length, nuxo::VString& output, const VUniToMacConverter* converter);
bool MacStringToVString(const void* bytes, int32_t length, nuxo::VString& output);

int16_t VStringToZqTextHandle(const nuxo::VString& text, Handle* outHandle);
int16_t VStringToZqTextHandle(const nuxo::VInlineString& text, Handle* outHandle);
int16_t VStringToZqTextHandle(const nuxo::VString& text, Handle existing);
int16_t VStringToZqTextHandleUnbounded(const nuxo::VString& text, Handle existing);

// Converts into the bytes after the length byte, at most size - 1; reports whether the text
// was cut.
void VStringToMacPString(const nuxo::VString& text, uint8_t* buffer, int32_t size, bool* outTruncated = nullptr);
void VStringToMacPString(const nuxo::VInlineString& text, uint8_t* buffer, int32_t size, bool* outTruncated = nullptr);

// 0 equal, 1 when A sorts after B, 2 when A sorts before B.
int16_t CompareStringZq(const void* a, const void* b, int32_t lengthA, int32_t lengthB, bool like);
int32_t firstAsciiDoubleByteValue(const uint8_t* bytes, int32_t length);
// Cuts a Pascal string to at most length bytes without splitting a double-byte character.
void _truncate(uint8_t* pascal, int32_t length);
