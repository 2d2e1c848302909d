// The compiled class definitions of a project ("classes.json"): any text loaded into a fresh
// class store. Every class made is a member of the definitions, and a cycle of inheritance ends.
#include "FuzzProject.h"
#include "FuzzSupport.h"
#include "VZqRepository_file.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    static fuzz::CodeProject* shared = new fuzz::CodeProject("classes");
    StErrorContextInstaller errors(false, true);
    VString text;
    text.FromBlock(inData, VSize(inSize), VTC_UTF_8);
    VJSONValue value;
    if (value.ParseFromString(text) != VE_OK) return 0;
    auto* repository = static_cast<VZqRepository_file*>(shared->database->GetRepository());
    FUZZ_CHECK(repository != nullptr, "the project has a repository");
    VRefPtr<VJSONClassStore> store = VRefPtr<VJSONClassStore>::Adopt(new VJSONClassStore(VString("fuzz")));
    repository->LoadClassDefinitionsFromJSON(store.Get(), value.GetObject());
    VJSONClassMap classes;
    store->GetClasses(classes);
    const VJSONObject* definitions = value.GetObject();
    for (const auto& entry : classes)
        FUZZ_CHECK(definitions != nullptr && definitions->GetProperty(entry.first).IsObject(), "class %s",
                   fuzz::Utf8(entry.first).c_str());
    return 0;
}
