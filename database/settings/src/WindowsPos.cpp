// Window positions in the user preferences.
#include "WindowsPos.h"

#include "markfold/VPreferences.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"
#include "pixfold/VRect.h"

using namespace nuxo;

namespace IUPrefs::WindowsPos {

namespace {
const VString kWindowsPath("internal_prefs_zq/windows");
}

bool Get(VPreferences* preferences, const VString& windowName, VRect& outRect, bool* outMaximized,
         double* outMaximizedX, double* outMaximizedY) {
    if (preferences == nullptr) return false;
    VRefPtr<VValueBag> windows = VRefPtr<VValueBag>::Adopt(preferences->RetainBag(kWindowsPath, false));
    if (windows == nullptr) return false;
    VRefPtr<VValueBag> element =
        VRefPtr<VValueBag>::Adopt(windows->RetainUniqueElementWithAttribute(window, name, windowName));
    if (element == nullptr) return false;
    bool ok = outRect.LoadFromBag(*element) == VE_OK;
    VBoolean isMaximized;
    bool wasMaximized = element->GetAttribute(maximized, isMaximized) && isMaximized.GetBoolean() != 0;
    if (outMaximized != nullptr) *outMaximized = wasMaximized;
    VReal coordinate;
    if (outMaximizedX != nullptr)
        *outMaximizedX = wasMaximized && element->GetAttribute(maximized_x, coordinate) ? coordinate.GetReal() : 0;
    if (outMaximizedY != nullptr)
        *outMaximizedY = wasMaximized && element->GetAttribute(maximized_y, coordinate) ? coordinate.GetReal() : 0;
    return ok;
}

void Set(VPreferences* preferences, const VString& windowName, const VRect& rect, bool isMaximized, double maximizedX,
         double maximizedY, const VValueBag*) {
    if (preferences == nullptr) return;
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    bag->SetAttribute(name, windowName);
    rect.SaveToBag(*bag);
    if (isMaximized) {
        bag->SetAttribute(maximized, VPreferences::MakeValue<VBoolean>(true));
        bag->SetAttribute(maximized_x, VPreferences::MakeValue<VLong>(int32_t(maximizedX)));
        bag->SetAttribute(maximized_y, VPreferences::MakeValue<VLong>(int32_t(maximizedY)));
    }
    preferences->AddOrReplaceSubElement(kWindowsPath, window, name, windowName, bag.Get(), 0);
}

}  // namespace IUPrefs::WindowsPos
