// Localized strings by list and item, legacy colours, copy numbering and the legacy wildcard
// comparison of 8-bit texts.
#include "LegacyServices.h"

#include <mutex>

#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "calculs.h"
#include "nuxo/VLocalizationManager.h"

namespace {

std::mutex sManagerLock;
IZqStringLocalizer* sLocalizer = nullptr;

constexpr uint32_t kOldColours[8] = {0x000000, 0xFFFFFF, 0xDD0806, 0x008011, 0x0000D4, 0x02ABEA, 0xF20884, 0xFCF305};

// The first sixteen entries, then a ramp of the 6 x 6 x 6 colour cube and greys; the last is black.
ZqPalette MakePalette() {
    ZqPalette palette{};
    const uint32_t first[16] = {0xFFFFFF, 0xFFFF00, 0xFF6600, 0xEE0000, 0xFF0099, 0x000099, 0x0000FF, 0x0099FF,
                                0x00BB00, 0x009900, 0x663300, 0x444444, 0xDDDDDD, 0x996600, 0xAAAAAA, 0x000000};
    auto set = [&](int i, uint32_t rgb) {
        palette.entries[i] = RGBColor{uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                                      uint16_t((rgb & 0xFF) * 0x101)};
    };
    for (int i = 0; i < 16; ++i) set(i, first[i]);
    static const uint32_t levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    int i = 16;
    for (int r = 0; r < 6 && i < 232; ++r)
        for (int g = 0; g < 6 && i < 232; ++g)
            for (int b = 0; b < 6 && i < 232; ++b) set(i++, (levels[r] << 16) | (levels[g] << 8) | levels[b]);
    for (int k = 0; i < 255; ++i, ++k) {
        uint32_t grey = uint32_t(0xEE - k * 0xEE / 23);
        set(i, (grey << 16) | (grey << 8) | grey);
    }
    set(255, 0x000000);
    return palette;
}

uint32_t PaletteColour(int32_t entry) {
    const ZqPalette& palette = GetGlobalPalette();
    if (entry < 0 || entry > 255) entry = 255;
    return RGB2Long(palette.entries[entry]);
}

}  // namespace

namespace {

// The base library's manager alone, for hosts without the program's own.
class VBaseManagerLocalizer : public IZqStringLocalizer {
public:
    explicit VBaseManagerLocalizer(nuxo::VLocalizationManager* manager) : fManager(manager) { fManager->Retain(); }
    ~VBaseManagerLocalizer() override { fManager->Release(); }
    bool LocalizeStrSharpCode(int32_t list, int32_t item, nuxo::VString& outText) override {
        return fManager->LocalizeStringWithSTRSharpCodes(nuxo::STRSharpCodes(list, uint32_t(item)), outText);
    }
    bool LocalizeStringWithKey(const nuxo::VString& key, nuxo::VString& outText) override {
        return fManager->LocalizeStringWithKey(key, outText);
    }
    bool GetOrderedStringsOfGroup(const nuxo::VString& group, std::vector<nuxo::VString>& outTexts) override {
        return fManager->GetOrderedStringsOfGroup(group, outTexts);
    }

private:
    nuxo::VLocalizationManager* fManager;
};

}  // namespace

void VZqStringLocalization::SetLocalizer(IZqStringLocalizer* localizer) {
    if (localizer != nullptr) localizer->Retain();
    IZqStringLocalizer* previous;
    {
        std::lock_guard<std::mutex> lock(sManagerLock);
        previous = sLocalizer;
        sLocalizer = localizer;
    }
    if (previous != nullptr) previous->Release();
}

void VZqStringLocalization::SetManager(nuxo::VLocalizationManager* manager) {
    if (manager == nullptr) {
        SetLocalizer(nullptr);
        return;
    }
    auto* localizer = new VBaseManagerLocalizer(manager);
    SetLocalizer(localizer);
    localizer->Release();
}

IZqStringLocalizer* VZqStringLocalization::RetainLocalizer() {
    std::lock_guard<std::mutex> lock(sManagerLock);
    if (sLocalizer != nullptr) sLocalizer->Retain();
    return sLocalizer;
}

bool VZqStringLocalization::LocalizeStrSharpCode(int32_t list, int32_t item, nuxo::VString& outText) {
    outText.Clear();
    IZqStringLocalizer* localizer = RetainLocalizer();
    if (localizer == nullptr) return false;
    const bool found = localizer->LocalizeStrSharpCode(list, item, outText);
    localizer->Release();
    return found;
}

bool VZqStringLocalization::LocalizeStringWithKey(const nuxo::VString& key, nuxo::VString& outText) {
    outText.Clear();
    IZqStringLocalizer* localizer = RetainLocalizer();
    if (localizer == nullptr) return false;
    const bool found = localizer->LocalizeStringWithKey(key, outText);
    localizer->Release();
    return found;
}

bool VZqStringLocalization::GetOrderedStringsOfGroup(const nuxo::VString& group, std::vector<nuxo::VString>& outTexts) {
    outTexts.clear();
    IZqStringLocalizer* localizer = RetainLocalizer();
    if (localizer == nullptr) return false;
    const bool found = localizer->GetOrderedStringsOfGroup(group, outTexts);
    localizer->Release();
    return found;
}

void gs(nuxo::VString& output, int32_t list, int32_t item) { VZqStringLocalization::LocalizeStrSharpCode(list, item, output); }

nuxo::VString gs(int32_t list, int32_t item) {
    nuxo::VString text;
    gs(text, list, item);
    return text;
}

nuxo::VString gs(const nuxo::VString& key, const char* fallback) {
    nuxo::VString text;
    if (!VZqStringLocalization::LocalizeStringWithKey(key, text) && fallback != nullptr) text = nuxo::VString(fallback);
    return text;
}

void gs(uint8_t* pascalOutput, int32_t list, int32_t item) {
    pascalOutput[0] = 0;
    nuxo::VString text;
    if (VZqStringLocalization::LocalizeStrSharpCode(list, item, text)) VStringToMacPString(text, pascalOutput, 256);
}

uint32_t RGB2Long(const RGBColor& color) {
    return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
}

const ZqPalette& GetGlobalPalette() {
    static const ZqPalette palette = MakePalette();
    return palette;
}

void OldCol2New(int32_t foreground, int32_t background, int32_t* outForeground, int32_t* outBackground) {
    if (outForeground != nullptr) {
        if (foreground >= 0 && foreground <= 7) *outForeground = int32_t(kOldColours[foreground]);
        else if (foreground == 1000) *outForeground = -1;
        else *outForeground = int32_t(PaletteColour(foreground - 256));
    }
    if (outBackground != nullptr) {
        // 0 and 1 are swapped for backgrounds: 0 is white, 1 black.
        if (background >= 2 && background <= 7) *outBackground = int32_t(kOldColours[background]);
        else if (background == 0) *outBackground = 0xFFFFFF;
        else if (background == 1) *outBackground = 0x000000;
        else if (background == 1001) *outBackground = -2;
        else *outBackground = int32_t(PaletteColour(background - 256));
    }
}

int32_t ExtractLastNumericValueFromString(const nuxo::VString& text, nuxo::VString& outPrefix, int32_t* outDigits) {
    outPrefix = text;
    if (outDigits != nullptr) *outDigits = 0;
    const UniChar* units = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t start = length;
    while (start > 0 && units[start - 1] >= '0' && units[start - 1] <= '9') --start;
    if (start == length) return 0;
    int64_t value = 0;
    for (int32_t i = start; i < length; ++i) {
        value = value * 10 + (units[i] - '0');
        if (value > INT32_MAX) return 0;  // a run that no 32-bit number holds is not a copy number
    }
    if (value == 0) return 0;
    outPrefix.Truncate(start);
    if (outDigits != nullptr) *outDigits = length - start;
    return int32_t(value);
}

namespace {

bool OnlyWildcards(const uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] != '@') return false;
    return true;
}

}  // namespace

int16_t relquelq(const champvar* a, const champvar* b) {
    const uint8_t* bytesA = nullptr;
    const uint8_t* bytesB = nullptr;
    int32_t lengthA = 0;
    int32_t lengthB = 0;
    if (!LegacyBytes(a, bytesA, lengthA) || !LegacyBytes(b, bytesB, lengthB)) return 2;
    if (lengthA == 0) return (lengthB == 0 || OnlyWildcards(bytesB, lengthB)) ? 0 : 2;
    if (lengthB == 0) return OnlyWildcards(bytesA, lengthA) ? 0 : 1;
    return CompareStringZq(bytesA, bytesB, lengthA, lengthB, true);
}
