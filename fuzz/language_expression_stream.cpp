// Language expressions from streams (a client sends them with its queries): any bytes, in either
// byte order. A failed read hands out nothing; an expression read is written again and reads back
// with the same description and the same number of parameters.
#include "FuzzSupport.h"
#include "VDBLanguageExpression.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    fuzz::Input input(inData, inSize);
    const bool swap = (input.Byte() & 1) != 0;
    VConstPtrStream stream(input.Data(), input.Size());
    stream.SetNeedSwap(swap);
    if (stream.OpenReading() != VE_OK) return 0;
    VError error = VE_OK;
    DBZqLanguageExpression* read = VDBLanguageExpression::Creator(&stream, &error);
    stream.CloseReading();
    FUZZ_CHECK(read == nullptr || error == VE_OK, "an expression handed out with an error");
    if (read == nullptr) return 0;
    auto* expression = static_cast<VDBLanguageExpression*>(read);
    VString description;
    expression->GetDescription(description);
    VPtrStream again;
    again.SetNeedSwap(swap);
    again.OpenWriting();
    const VError written = expression->PutInto(again);
    again.CloseWriting();
    if (written == VE_OK) {
        again.OpenReading();
        DBZqLanguageExpression* second = VDBLanguageExpression::Creator(&again, &error);
        again.CloseReading();
        FUZZ_CHECK(second != nullptr, "an expression written reads back");
        auto* secondExpression = static_cast<VDBLanguageExpression*>(second);
        VString secondDescription;
        secondExpression->GetDescription(secondDescription);
        FUZZ_CHECK(secondDescription.EqualToStringRaw(description), "the same description");
        FUZZ_CHECK(secondExpression->CountParameters() == expression->CountParameters(), "the same parameters");
        second->Release();
    }
    read->Release();
    return 0;
}
