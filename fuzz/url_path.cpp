// URLs and paths from outside. A URL that parses has no control character in its scheme, and its
// written form parses again. The written form need not read back alike: the rebuild writes the
// scheme unescaped and the query before the parameters, and a parse takes the first '?' or ';'
// after the path even inside a later part, as this URL format does. A path read in the confined mode (always below a base
// folder, as for file systems) is refused or stays inside the base, whatever its spelling.
#include <string>

#include "FuzzSupport.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VURL.h"

using namespace nuxo;

namespace {

void CheckURL(const VString& inText, bool inEncoded) {
    VURL url(inText, inEncoded);
    if (!url.IsValid())
        return;
    VString scheme;
    url.GetScheme(scheme);
    for (VIndex i = 1; i <= scheme.GetLength(); ++i)
        FUZZ_CHECK(scheme.GetUniChar(i) >= 0x20 && scheme.GetUniChar(i) != 0x7F, "scheme %s",
                   fuzz::Utf8(scheme).c_str());
    // An escape in the scheme, written unescaped, is decoded on the second read ("s%14" becomes a
    // control character there, which is refused).
    if (scheme.FindUniChar(u'%') > 0)
        return;
    VString first;
    url.GetAbsoluteURL(first, true);
    VURL again(first, true);
    FUZZ_CHECK(again.IsValid(), "written: %s", fuzz::Utf8(first).c_str());
    VString second;  // written again, under the sanitizers' eyes
    again.GetAbsoluteURL(second, true);
}

void CheckConfined(const VString& inText) {
    static const VFilePath base(VString("/zq-fuzz/base/"), FPS_POSIX);
    FUZZ_CHECK(base.IsFolder(), "the base is not a folder path");
    VFilePath path(base, inText, FPS_POSIX, true);
    if (!path.IsValid())
        return;
    FUZZ_CHECK(path.IsSameOrChildOf(base), "%s left the base as %s", fuzz::Utf8(inText).c_str(),
               fuzz::Utf8(path.GetPath()).c_str());
    // What reaches the system stays below the base too.
    VString posix;
    path.GetPosixPath(posix);
    FUZZ_CHECK(posix.BeginsWithRawString(VString("/zq-fuzz/base/")), "%s reaches the system as %s",
               fuzz::Utf8(inText).c_str(), fuzz::Utf8(posix).c_str());
    // Compared unit for unit: a collating search would skip control characters ("/\x02./").
    const std::string units = fuzz::Utf8(posix);
    for (const char* step : {"/../", "/./"})
        FUZZ_CHECK(units.find(step) == std::string::npos, "%s reaches the system as %s",
                   fuzz::Utf8(inText).c_str(), units.c_str());
    FUZZ_CHECK(units.size() < 3 || units.compare(units.size() - 3, 3, "/..") != 0, "%s reaches the system as %s",
               fuzz::Utf8(inText).c_str(), units.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    uint8_t mode = input.Byte() % 3;
    VString text(input.Data(), input.Size(), VTC_UTF_8);
    StErrorContextInstaller errors(false, true);
    if (mode == 2)
        CheckConfined(text);
    else
        CheckURL(text, mode == 1);
    return 0;
}
