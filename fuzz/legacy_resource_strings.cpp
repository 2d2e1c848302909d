// The program's own resource files (".zxr", a value bag stream) and the "STR#" string lists they
// and the classic files hold come with localization folders users may change: the first byte
// chooses the file form or the string list; files that parse are written back and read again.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "VMacResourceMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller errors(false, true);
    if (inSize < 1) return 0;
    const uint8_t* data = inData + 1;
    const size_t size = inSize - 1;
    if (inData[0] % 2 == 0) {
        std::vector<std::string> strings;
        VResourceChain::ParseStringList(data, size, strings);
        size_t total = 0;
        for (const std::string& s : strings) total += 1 + s.size();
        FUZZ_CHECK(total <= size, "strings larger than the list");
        return 0;
    }
    auto file = VLegacyResourceFile::ParseBag(data, size);
    if (file == nullptr) return 0;
    std::vector<VLegacyResource> resources;
    for (int32_t t = 1; t <= file->CountTypes(); ++t) {
        const uint32_t type = file->GetIndType(t);
        for (int32_t i = 1; i <= file->CountResources(type); ++i) resources.push_back(*file->GetIndResource(type, i));
    }
    FUZZ_CHECK(resources.size() == file->Count(), "resources not reached through their types");
    std::vector<uint8_t> bytes;
    FUZZ_CHECK(VLegacyResourceFile::WriteBag(resources, bytes), "a file that read does not write");
    auto back = VLegacyResourceFile::ParseBag(bytes.data(), bytes.size());
    FUZZ_CHECK(back != nullptr && back->Count() == file->Count(), "a written file that does not read back");
    return 0;
}
