// XML from outside through the SAX parser into a tree of handlers that hears every element,
// attribute and text; the parse must end (bounded in size and depth) without a crash or a leak.
#include "FuzzSupport.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

namespace {

// Hears everything, so that every callback of the bridge runs; keeps only a count.
class Listener : public VObject, public IXMLHandler {
public:
    IXMLHandler* StartElement(const VString&) override {
        Retain();
        return this;
    }
    void SetAttribute(const VString& inName, const VString& inValue) override {
        fUnits += inName.GetLength() + inValue.GetLength();
    }
    void SetText(const VString& inText) override { fUnits += inText.GetLength(); }
    int64_t fUnits = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    // Never kXMLParseTrusted nor an external DTD: outside text must not reach files or the network.
    static const uint32_t kOptions[] = {0, kXMLParseValidate, kXMLParseNeverValidate, kXMLParseNamespaces,
                                        kXMLParseNamespaces | kXMLParseReportDefaultedAttributes};
    uint32_t options = kOptions[input.Byte() % 5];
    bool asText = input.Byte() & 1;
    StErrorContextInstaller errors(false, true);
    VRefPtr<Listener> listener(new Listener, false);
    VXMLParser parser;
    if (asText) {
        VString text(input.Data(), input.Size(), VTC_UTF_8);
        parser.Parse(text, listener.Get(), options);
    } else {
        parser.Parse(input.Data(), input.Size(), listener.Get(), options);
    }
    // The expansion of entities is bounded by the size of the input.
    FUZZ_CHECK(listener->fUnits <= int64_t(10 * (inSize + 2) + (1 << 20)), "%lld units from %zu bytes",
               (long long)listener->fUnits, inSize);
    return 0;
}
