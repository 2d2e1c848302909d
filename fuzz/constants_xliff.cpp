// Named constants read from outside XLIFF (a database's or a plug-in's): whatever the groups hold,
// a constant whose name builds a token is found again by that token, with a value and a name.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "VZqConstants.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"

using namespace nuxo;

namespace {

struct Check {
    const VZqConstantsManager* manager;
};

bool FoundAgain(void* user, const VZqConstant& constant) {
    const VZqConstantsManager* manager = static_cast<Check*>(user)->manager;
    champoper token{};
    // A name too long for a token string builds none.
    if (!manager->BuildTokenFromName(constant.GetName(), &token)) return true;
    FUZZ_CHECK(manager->GetValue(&token) != nullptr, "name: %s", fuzz::Utf8(constant.GetName()).c_str());
    VString name;
    FUZZ_CHECK(manager->GetNameOf(&token, name), "name: %s", fuzz::Utf8(constant.GetName()).c_str());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    bool legacy = input.Byte() & 1;
    StErrorContextInstaller errors(false, true);

    // A value text alone, by either source's rules.
    VString text(input.Data(), input.Size() > 64 ? 64 : input.Size(), VTC_UTF_8);
    delete VZqConstantList::MakeValue(text, legacy);

    // The whole input as an XLIFF file.
    static const std::string path = "/tmp/zq-fuzz-constants-" + std::to_string(::getpid()) + ".xlf";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(input.Data(), 1, input.Size(), file);
        std::fclose(file);
    } else {
        return 0;
    }
    VRefPtr<VLocalizationManager> localization(new VLocalizationManager(1033), false);
    VFile file(VFilePath(VString(path.c_str()), FPS_POSIX));
    localization->LoadFile(&file, true);
    std::remove(path.c_str());
    VRefPtr<VZqConstantList> list = VRefPtr<VZqConstantList>::Adopt(VZqConstantList::Create(localization.Get()));
    if (list.Get() == nullptr) return 0;
    VZqConstantsManager manager;
    manager.Register(list.Get());
    Check check{&manager};
    manager.Enumerate(&FoundAgain, &check);
    std::vector<VString> names;
    manager.GetGroupNames(names);
    for (const VString& name : names) FUZZ_CHECK(manager.GetGroupContents(name) != nullptr, "group: %s", fuzz::Utf8(name).c_str());
    return 0;
}
