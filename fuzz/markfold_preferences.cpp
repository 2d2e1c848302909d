// Preferences files from outside: arbitrary bytes as the parent layer of a store, read through
// typed keys of every kind, a window position replaced, a value written, and the document saved
// and read back with that value.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "SettingsKeys.h"
#include "WindowsPos.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "pixfold/VRect.h"

using namespace nuxo;

namespace {

VRefPtr<VFile> File(const char* name) {
    static const std::string folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                      "/zq-fuzz-prefs-" + std::to_string(getpid()) + "-";
    return VRefPtr<VFile>::Adopt(new VFile(VString((folder + name).c_str()), FPS_POSIX));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VRefPtr<VFile> input = File("in.xml");
    if (input->SetContent(inData, inSize) != VE_OK) return 0;
    VRefPtr<VPreferences> parent = VRefPtr<VPreferences>::Adopt(VPreferences::Create(input.Get(), nullptr));
    VRefPtr<VFile> output = File("out.xml");
    output->Delete();
    VRefPtr<VPreferences> store = VRefPtr<VPreferences>::Adopt(VPreferences::Create(output.Get(), parent.Get()));
    store->GetValue(SettingsCacheDBZq::flush_buffer_delay);
    store->GetValue(SettingsCacheDBZq::adaptative);
    store->GetValue(IUPrefs::ObjectLib::thumb_size);
    store->GetValue(IUPrefs::ScriptAppsParameters::zero);
    store->HasSpecializedAttribute(SettingsServer::publication_port);
    VRect rect;
    bool maximized = false;
    double x = 0, y = 0;
    IUPrefs::WindowsPos::Get(parent.Get(), VString("main"), rect, &maximized, &x, &y);
    IUPrefs::WindowsPos::Set(parent.Get(), VString("main"), rect, maximized, x, y, nullptr);
    int32_t next = int32_t(uint32_t(store->GetValue(SettingsCacheDBZq::size_maximum)) + 1u);
    store->SetValue(SettingsCacheDBZq::size_maximum, next, true);
    FUZZ_CHECK(store->Save(), "the store could not be saved");
    VRefPtr<VPreferences> back = VRefPtr<VPreferences>::Adopt(VPreferences::Create(output.Get(), nullptr));
    FUZZ_CHECK(back->GetValue(SettingsCacheDBZq::size_maximum) == next, "saved %d, read %d", next,
               back->GetValue(SettingsCacheDBZq::size_maximum));
    return 0;
}
