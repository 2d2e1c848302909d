// Small services of the older layers: localized strings by list and item, legacy colour numbers,
// the numbering of copies. They answer neutral values (empty text, 0) when they cannot do their
// job, never errors.
#pragma once

#include <cstdint>
#include <vector>

#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VString.h"

namespace nuxo {
class VLocalizationManager;
}


// What the language asks of the program's localization: numbered string lists, keys and named
// groups. The program's localization manager (in the database module, above the language)
// implements it and installs itself at start-up.
class IZqStringLocalizer : public nuxo::IRefCountable {
public:
    virtual bool LocalizeStrSharpCode(int32_t list, int32_t item, nuxo::VString& outText) = 0;
    virtual bool LocalizeStringWithKey(const nuxo::VString& key, nuxo::VString& outText) = 0;
    virtual bool GetOrderedStringsOfGroup(const nuxo::VString& group, std::vector<nuxo::VString>& outTexts) = 0;
};

// The application's localization as the language reaches it: one process-wide localizer.
class VZqStringLocalization {
public:
    // Retains the localizer (null removes it).
    static void SetLocalizer(IZqStringLocalizer* localizer);
    // Installs a localizer over the base library's manager alone (null removes it).
    static void SetManager(nuxo::VLocalizationManager* manager);
    // Retained for the caller, or null.
    static IZqStringLocalizer* RetainLocalizer();

    // Each answers false (and an empty text or list) without a localizer.
    static bool LocalizeStrSharpCode(int32_t list, int32_t item, nuxo::VString& outText);
    static bool LocalizeStringWithKey(const nuxo::VString& key, nuxo::VString& outText);
    static bool GetOrderedStringsOfGroup(const nuxo::VString& group, std::vector<nuxo::VString>& outTexts);
};

void gs(nuxo::VString& output, int32_t list, int32_t item);
nuxo::VString gs(int32_t list, int32_t item);
nuxo::VString gs(const nuxo::VString& key, const char* fallback);
// At most 255 bytes in the legacy character set; empty without a localization manager.
void gs(uint8_t* pascalOutput, int32_t list, int32_t item);

struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// The legacy palette: 256 entries of three 16-bit components.
struct ZqPalette {
    RGBColor entries[256];
};

uint32_t RGB2Long(const RGBColor& color);
// -1 and -2 stand for the automatic foreground and background.
void OldCol2New(int32_t foreground, int32_t background, int32_t* outForeground, int32_t* outBackground);
const ZqPalette& GetGlobalPalette();

// 'Form3' gives 3 with the prefix 'Form' and 1 digit; a text without trailing digits of non-zero
// value gives 0 and the whole text.
int32_t ExtractLastNumericValueFromString(const nuxo::VString& text, nuxo::VString& outPrefix, int32_t* outDigits);

// The wildcard comparison of two legacy text (2), alpha (0) or fixed string (24) values: 0 equal, 1 greater,
// 2 smaller; any other kind gives 2.
int16_t relquelq(const champvar* a, const champvar* b);
