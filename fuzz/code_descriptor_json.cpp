// Code descriptors from JSON (breakpoint files, the remote debugger): any text, read against a
// small project. A descriptor read is saved and read back as the same kind, and a "methodPath"
// never reaches a file outside the project's named file systems.
#include "FuzzProject.h"
#include "FuzzSupport.h"
#include "VCodeDescriptors.h"
#include "VFileMethodRepository.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static fuzz::CodeProject* shared = new fuzz::CodeProject("code-json");
    StErrorContextInstaller errors(false, true);
    VString text;
    text.FromBlock(inData, VSize(inSize), VTC_UTF_8);
    VJSONValue value;
    if (value.ParseFromString(text) != VE_OK) return 0;
    VRefPtr<VCodeDescriptor> read =
        VRefPtr<VCodeDescriptor>::Adopt(VCodeDescriptor::CreateFromJSON(shared->database, value));
    if (!read) return 0;
    if (VFileMethodRepository* methods = shared->database->GetFileMethodRepository()) {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(methods->RetainMethodFile(read->GetMethodID()));
        if (file) {
            VString path;
            file->GetPlatformPath(path, FPS_POSIX);
            const std::string p = fuzz::Utf8(path);
            FUZZ_CHECK(p.rfind(shared->folder + "/P/", 0) == 0, "a method file outside the project: %s", p.c_str());
        }
    }
    VString label;
    read->GetLabelString(label, true);
    read->Validate();
    VJSONValue saved;
    read->SaveToJSON(saved, false);
    VRefPtr<VCodeDescriptor> again =
        VRefPtr<VCodeDescriptor>::Adopt(VCodeDescriptor::CreateFromJSON(shared->database, saved));
    FUZZ_CHECK(again && again->GetKind() == read->GetKind(), "the saved form reads back");
    return 0;
}
