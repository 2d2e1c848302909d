// Window positions kept in the user preferences, one "window" element per window name under
// "internal_prefs_zq/windows", replaced on every save.
#pragma once

#include "PreferenceKeys.h"

namespace nuxo {
class VPreferences;
class VRect;
class VValueBag;
}  // namespace nuxo

namespace IUPrefs::WindowsPos {

// False when there is no store, no saved position of that name, or a position without its
// coordinates; the outputs are then untouched. The maximized coordinates read 0 unless the
// window was saved maximized.
bool Get(nuxo::VPreferences* preferences, const nuxo::VString& windowName, nuxo::VRect& outRect,
         bool* outMaximized = nullptr, double* outMaximizedX = nullptr, double* outMaximizedY = nullptr);
// The maximized coordinates are stored as whole numbers, cut toward zero.
void Set(nuxo::VPreferences* preferences, const nuxo::VString& windowName, const nuxo::VRect& rect, bool maximized,
         double maximizedX, double maximizedY, const nuxo::VValueBag* extra);

}  // namespace IUPrefs::WindowsPos
