// The token file "projectToken.json" of a server project's local copy, from outside: any bytes as
// its text. A token is given only with a full POSIX path, and the path read is a valid one.
#include "FuzzSupport.h"
#include "ZqStartupDatabase.h"
#include "nuxo/VFilePath.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VString text;
    text.FromBlock(inData, VSize(inSize), VTC_UTF_8);
    VString token;
    VFilePath path;
    if (ParseProjectToken(text, token, path)) {
        VString posix;
        path.GetPosixPath(posix);
        FUZZ_CHECK(path.IsValid() && posix.GetUniChar(1) == u'/', "path \"%s\"", fuzz::Utf8(posix).c_str());
    } else {
        FUZZ_CHECK(path.IsEmpty(), "a refused file left a path");
    }
    return 0;
}
