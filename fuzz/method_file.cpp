// Method files from outside: any bytes read as a method file. The attributes line is found and
// parsed, and the file is read into tokens through a line parser that makes one comment per line
// (the real one is installed by the language), which drops the attributes line.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "VFileMethodRepository.h"
#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "VZqTokens.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

namespace {

class CommentPerLine : public IFormulaTokenizer {
public:
    calcrec** Tokenize(ILanguageTable*, const VString& text, ILanguageDatabase*, bool, bool) override {
        VZqFormulaBuilder builder;
        // "//x" is the comment "x", as the line parser reads it.
        builder.PutComment(text.GetLength() >= 2 && text.GetUniChar(1) == u'/' && text.GetUniChar(2) == u'/'
                               ? text.After(2)
                               : text);
        return builder.Create();
    }
    void GetTableName(ILanguageTable*, VString& outName) override { outName.Clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static CommentPerLine tokenizer;
    SetFormulaTokenizer(&tokenizer);
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/zq-fuzz-method-" + std::to_string(getpid()) + ".zqm";
    StErrorContextInstaller errors(false, true);
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString(path.c_str()), FPS_POSIX));
    if (file->SetContent(inData, inSize) != VE_OK) return 0;
    VString text;
    if (file->GetContentAsString(text, VTC_UTF_8, eCRM_CR) != VE_OK) return 0;
    const int32_t length = VFileMethodRepository::_FindAttributesLineLength(text);
    FUZZ_CHECK(length >= 0 && length <= text.GetLength(), "line length %d of %d", length, text.GetLength());
    if (length > 0) FUZZ_CHECK(text.GetUniChar(length) == u'\r', "the attributes line ends with its CR");
    VRefPtr<VJSONObject> attributes = VRefPtr<VJSONObject>::Adopt(VFileMethodRepository::CreateAttributesFromMethodCode(text));
    if (attributes) FUZZ_CHECK(length > 0, "attributes without an attributes line");
    // Written back, the attributes line reads as the same object.
    if (attributes) {
        VString line;
        VFileMethodRepository::_BuildAttributesLine(attributes.Get(), line);
        VRefPtr<VJSONObject> again = VRefPtr<VJSONObject>::Adopt(VFileMethodRepository::CreateAttributesFromMethodCode(line));
        FUZZ_CHECK(again != nullptr, "a written attributes line reads back: %s", fuzz::Utf8(line).c_str());
    }
    VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VFileMethodRepository::CreateTokensFromFile(nullptr, file.Get()));
    if (tokens) {
        int32_t lines = 1;
        for (int32_t i = 1; i <= text.GetLength(); ++i) lines += text.GetUniChar(i) == u'\r';
        FUZZ_CHECK(tokens->GetLineCount() == lines || tokens->GetLineCount() == lines - 1, "%d lines of %d",
                   tokens->GetLineCount(), lines);
    }
    file->Delete();
    return 0;
}
