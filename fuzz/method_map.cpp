// Method maps from outside (the compiled-code map of a project): any JSON text restored into a
// fresh repository of a small project, then written again. What is restored lies inside the
// project folder or one of its roots, and every identifier handed out after it is new.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FuzzProject.h"
#include "FuzzSupport.h"
#include "VFileMethodRepository.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static fuzz::CodeProject* shared = new fuzz::CodeProject("map", false);
    FUZZ_CHECK(shared->project != nullptr, "the project opens");
    StErrorContextInstaller errors(false, true);
    VString text;
    text.FromBlock(inData, VSize(inSize), VTC_UTF_8);
    VJSONValue map;
    if (map.ParseFromString(text) != VE_OK) return 0;
    VRefPtr<VFileMethodRepository> repository = VRefPtr<VFileMethodRepository>::Adopt(new VFileMethodRepository(shared->database));
    repository->SetMap(map);
    VJSONValue written;
    repository->GetMap(written);
    FUZZ_CHECK(written.IsArray(), "the map is an array");
    std::set<int32_t> ids;
    const VJSONArray* array = written.GetArray();
    int32_t lowest = INT32_MAX;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        const VJSONValue element = array->GetAt(i);
        VString path;
        element.GetProperty(VFileMethodRepository::MapKeys::path).GetString(path);
        const std::string p = fuzz::Utf8(path);
        FUZZ_CHECK(p.rfind("../", 0) != 0 && p.find("/../") == std::string::npos, "path %s", p.c_str());
        FUZZ_CHECK(!p.empty() && (p[0] != '/' || p.rfind("/PACKAGE/", 0) == 0 || p.rfind("/SOURCES/", 0) == 0 ||
                                  p.rfind("/TRASH/", 0) == 0 || p.rfind("/RESOURCES/", 0) == 0 ||
                                  p.rfind("/DATA/", 0) == 0 || p.rfind("/LOGS/", 0) == 0),
                   "path %s", p.c_str());
        const int32_t id = int32_t(element.GetProperty(VFileMethodRepository::MapKeys::id).GetNumber());
        FUZZ_CHECK(id != 0, "no restored identifier is 0");
        ids.insert(id);
        if (id < lowest) lowest = id;
    }
    // A new identifier is none of the restored ones.
    VRefPtr<VFile> fresh = VRefPtr<VFile>::Adopt(
        new VFile(VString((shared->folder + "/P/Project/Sources/Methods/fresh.zqm").c_str()), FPS_POSIX));
    const int32_t id = repository->_GetMethodID(fresh.Get(), true, nullptr, false);
    FUZZ_CHECK(id != 0 && ids.count(id) == 0, "identifier %d handed out twice", id);
    return 0;
}
