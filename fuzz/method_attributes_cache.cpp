// Method attribute caches from outside ("methodAttributes.json" of a project's derived data): any
// bytes as the cache of a small project, loaded by an interpreted opening (the cache checked
// against the method files, then written again) and by a compiled one (the cache alone). The
// catalogue's entries have distinct numbers, each found again by number; a rewritten cache is a
// JSON object with its "methods".
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "FuzzProject.h"
#include "FuzzSupport.h"
#include "VMethodInfo.h"
#include "VMethodList_json.h"
#include "VZqDatabase.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static fuzz::CodeProject* shared = new fuzz::CodeProject("methodcache");
    FUZZ_CHECK(shared->project != nullptr, "the project opens");
    StErrorContextInstaller errors(false, true);
    const std::string cachePath = shared->folder + "/P/Project/DerivedData/methodAttributes.json";
    std::filesystem::create_directories(shared->folder + "/P/Project/DerivedData");
    for (const bool compiled : {false, true}) {
        std::ofstream(cachePath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(inData),
                                                                            std::streamsize(inSize));
        shared->database->SetCompiled(compiled);
        std::unique_ptr<VMethodList_json> list(VMethodList_json::Create(shared->database, compiled));
        std::set<int32_t> numbers;
        for (int32_t position = 1; position <= list->GetCount(); ++position) {
            VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainNthMethodInfo(position));
            if (!info) continue;
            FUZZ_CHECK(info->GetID() != 0, "an entry has a number");
            FUZZ_CHECK(numbers.insert(info->GetID()).second, "number %d listed twice", info->GetID());
            VRefPtr<VMethodInfo> again = VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfo(info->GetID()));
            FUZZ_CHECK(again, "an entry is found by its number");
            info->GetThreadSafety();
            info->GetRESTMode();
            info->GetIconID();
        }
        // The folders hold one method: an interpreted opening lists exactly it.
        if (!compiled) FUZZ_CHECK(list->GetCount() == 1, "one method file, %d entries", list->GetCount());
        if (!compiled) {
            VJSONValue written;
            VFile file(VString(cachePath.c_str()), FPS_POSIX);
            FUZZ_CHECK(file.GetContentAsJSON(written) == VE_OK && written.IsObject(), "the cache is written again");
            FUZZ_CHECK(written.GetProperty(VMethodList_json::kMethods).IsObject(), "with its methods");
        }
    }
    shared->database->SetCompiled(false);
    return 0;
}
