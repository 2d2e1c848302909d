// Method path texts from outside (the language's method commands take them): parsed, built back
// and their parts escaped and unescaped; and names turned into the project's file names.
#include <string>

#include "FuzzSupport.h"
#include "VMethodPath.h"
#include "VZqProject.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VString text;
    text.FromBlock(inData, VSize(inSize), VTC_UTF_8);
    VMethodPath path(text);
    const int32_t kind = path.GetKind();
    FUZZ_CHECK(kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 16 || kind == 32 || kind == 64,
               "kind %d", kind);
    VString built;
    path.GetPath(built);
    if (kind == 0) FUZZ_CHECK(built.EqualToStringRaw(text), "a path of no kind builds its own text");
    VMethodPath copy(path);
    VString again;
    copy.GetPath(again);
    FUZZ_CHECK(again.EqualToStringRaw(built), "a copy builds the same text");

    // Escaping is undone by unescaping, and leaves no separator in the part.
    VString part(text);
    VMethodPath::EncodePartOfMethodPath(part);
    FUZZ_CHECK(part.FindUniChar(u'/') == 0 && part.FindUniChar(u':') == 0, "escaped: %s", fuzz::Utf8(part).c_str());
    VMethodPath::DecodePartOfMethodPath(part);
    FUZZ_CHECK(part.EqualToStringRaw(text), "unescaped: %s", fuzz::Utf8(part).c_str());
    VString decoded(text);
    VMethodPath::DecodePartOfMethodPath(decoded);
    FUZZ_CHECK(decoded.GetLength() <= text.GetLength(), "unescaping never lengthens");

    // A file name never leaves its folder.
    VString fileName;
    if (VZqProject::EncodeFileName(text, fileName)) {
        FUZZ_CHECK(fileName.FindUniChar(u'/') == 0, "a file name holds no separator");
        FUZZ_CHECK(fileName.GetUniChar(1) != u'.', "a file name never begins with a dot");
    }
    int16_t index = 0;
    if (VMethodPath::GetDatabaseMethodIndexFromPathName(text, index))
        FUZZ_CHECK(index >= 1 && index <= 18, "index %d", index);
    return 0;
}
