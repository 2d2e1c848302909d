// The keyboard mapping of the application's resources ("KeyboardMapping.xml"): which keyboards
// reach the Latin shortcuts, and whether the program switches keyboards.
#pragma once

namespace nuxo {
class IFile;
class VKeyboardManager;
}  // namespace nuxo

// Configures the manager from the file (may be null or missing): its switching setting when the
// file gives one, its mapping when the file gives at least one usable keyboard, otherwise the
// manager's default mapping. Nothing is reported: a bad file only means the default.
void ConfigureKeyboardManager(nuxo::VKeyboardManager& manager, const nuxo::IFile* mappingFile);
