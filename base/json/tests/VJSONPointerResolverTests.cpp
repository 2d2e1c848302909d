// JSON references: pointers into the same document, references across files beside it or through
// named file systems, merging, cycles, and the error entries a run collects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPointerResolver.h"

using namespace nuxo;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;

namespace {

VJSONValue Parse(const char* text) {
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value), VE_OK) << text;
    return value;
}

std::string Text(const VJSONValue& value) {
    VString text;
    value.Stringify(text, 1);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

std::string Str(const VJSONValue& value) {
    VString text;
    value.GetString(text);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

// The codes of the recorded entries, in order.
std::vector<int> Codes(const VJSONPointerResolver& resolver) {
    std::vector<int> codes;
    if (VJSONArray* errors = resolver.GetErrors())
        for (size_t i = 0; i < errors->GetCount(); ++i)
            codes.push_back(int(errors->GetAt(i).GetProperty(VString("code")).GetNumber()));
    return codes;
}

class JSONReferenceTest : public nuxo_test::ProcessTest {};

}  // namespace

TEST_F(JSONReferenceTest, PointersIntoTheSameDocument) {
    struct Case {
        const char* ref;
        const char* expected;  // the resolved value's text; null when it must fail
        int code;
    };
    static const Case kCases[] = {
        {"#/a/0", "10", 0},
        {"#/a/2", "30", 0},
        {"#/a/3", nullptr, 906},
        {"#/a/01", nullptr, 907},
        {"#/a/", nullptr, 907},
        {"#/a/x", nullptr, 907},
        {"#/a/-", nullptr, 909},
        {"#a", nullptr, 907},
        {"#/a~1b", "\"slash\"", 0},
        {"#/a~01", "\"tilde\"", 0},
        {"#/n/z", nullptr, 910},
        {"#/missing", nullptr, 906},
        {"#/o/in%20side", "1", 0},  // the fragment is URL-decoded
        {"#/", "\"empty name\"", 0},
        {"https://example.com/x.json#/a", nullptr, 909},
        {"file:///etc/passwd", nullptr, 909},
        {"#/a/99999999999999999999999", nullptr, 906},
    };
    for (const Case& c : kCases) {
        VJSONValue root = Parse(R"({"a":[10,20,30],"a/b":"slash","a~1":"tilde","n":5,"o":{"in side":1},"":"empty name"})");
        VJSONPointerResolver resolver(root, nullptr, nullptr);
        VJSONObject* reference = new VJSONObject();
        reference->SetProperty(VJSONPointerResolver::sRefPropertyName, VJSONValue(VString(c.ref)));
        VJSONValue out;
        EXPECT_TRUE(resolver.ResolveOnePointer(reference, true, out)) << c.ref;
        if (c.expected) {
            EXPECT_EQ(Text(out), c.expected) << c.ref;
            EXPECT_EQ(resolver.GetErrors(), nullptr) << c.ref;
        } else {
            EXPECT_TRUE(out.IsUndefined()) << c.ref;
            ASSERT_EQ(Codes(resolver), std::vector<int>{c.code}) << c.ref;
            VJSONValue entry = resolver.GetErrors()->GetAt(0);
            EXPECT_EQ(Str(entry.GetProperty(VString("pointerURI"))), c.ref);
            EXPECT_EQ(Str(entry.GetProperty(VString("component"))), "nuxo");
        }
        reference->Release();
    }
}

TEST_F(JSONReferenceTest, WholeDocumentAndNonReferences) {
    VJSONValue root = Parse(R"({"x":1})");
    for (const char* ref : {"#", ""}) {
        VJSONPointerResolver resolver(root, nullptr, nullptr);
        VJSONObject* reference = new VJSONObject();
        reference->SetProperty(VJSONPointerResolver::sRefPropertyName, VJSONValue(VString(ref)));
        VJSONValue out;
        EXPECT_TRUE(resolver.ResolveOnePointer(reference, true, out));
        EXPECT_EQ(out.GetObject(), root.GetObject()) << "\"" << ref << "\"";
        reference->Release();
    }
    // "$ref" that is no string: not a reference, the object stays.
    VJSONPointerResolver resolver(root, nullptr, nullptr);
    VJSONValue notReference = Parse(R"({"$ref": 3})");
    VJSONValue out;
    EXPECT_FALSE(resolver.ResolveOnePointer(notReference.GetObject(), true, out));
    EXPECT_EQ(out.GetObject(), notReference.GetObject());
    EXPECT_EQ(resolver.GetErrors(), nullptr);
}

TEST_F(JSONReferenceTest, RecursiveWalkKeepsFailedObjectsAndDropsFailedElements) {
    VJSONValue doc = Parse(R"({"base":{"v":1},"p":{"$ref":"#/base"},"bad":{"$ref":"#/nope"},
                               "list":[{"$ref":"#/base/v"},{"$ref":"#/nope"},3],"deep":{"q":{"$ref":"#/list/2"}}})");
    VJSONPointerResolver resolver(doc, nullptr, nullptr);
    resolver.ResolveRecursively(doc, false);
    EXPECT_EQ(doc.GetProperty(VString("p")).GetObject(), doc.GetProperty(VString("base")).GetObject());
    // A failed property keeps its reference object, a failed element becomes undefined.
    EXPECT_EQ(Text(doc.GetProperty(VString("bad"))), R"({"$ref":"#/nope"})");
    VJSONArray* list = doc.GetProperty(VString("list")).GetArray();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Text(list->GetAt(0)), "1");
    EXPECT_TRUE(list->GetAt(1).IsUndefined());
    EXPECT_EQ(Text(doc.GetProperty(VString("deep")).GetProperty(VString("q"))), "3");
    EXPECT_EQ(Codes(resolver), (std::vector<int>{906, 906}));

    // A top-level reference that fails leaves undefined.
    VJSONValue top = Parse(R"({"$ref":"#/none"})");
    VJSONPointerResolver other(top, nullptr, nullptr);
    other.ResolveRecursively(top, false);
    EXPECT_TRUE(top.IsUndefined());
}

TEST_F(JSONReferenceTest, CyclesTerminate) {
    // A reference through itself.
    VJSONValue doc = Parse(R"({"x":{"$ref":"#/x/y"}})");
    VJSONPointerResolver resolver(doc, nullptr, nullptr);
    resolver.ResolveRecursively(doc, false);
    EXPECT_EQ(Codes(resolver), std::vector<int>{908});

    // Two references to each other, and a collection that holds itself.
    VJSONValue pair = Parse(R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/a"},"c":[]})");
    VJSONArray* self = pair.GetProperty(VString("c")).GetArray();
    self->Push(VJSONValue(self));
    VJSONPointerResolver second(pair, nullptr, nullptr);
    second.ResolveRecursively(pair, false);
    EXPECT_EQ(Codes(second), (std::vector<int>{908, 908}));  // each of the two is reported
    // And a pointer that walks through them.
    VJSONValue through = Parse(R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/a"},"c":{"$ref":"#/a/x"}})");
    VJSONPointerResolver third(through, nullptr, nullptr);
    VJSONValue out;
    EXPECT_TRUE(third.ResolveOnePointer(through.GetProperty(VString("c")).GetObject(), true, out));
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_EQ(Codes(third), std::vector<int>{908});
    self->Resize(0);  // let the cycle go
}

TEST_F(JSONReferenceTest, MergeLaysSiblingsOverACopyOfTheTarget) {
    VJSONValue doc = Parse(R"({"base":{"a":1,"b":1},"r":{"$ref":"#/base","b":2,"c":3},"s":{"$ref":"#/base"}})");
    VJSONPointerResolver resolver(doc, nullptr, nullptr);
    resolver.ResolveRecursively(doc, true);
    EXPECT_EQ(Text(doc.GetProperty(VString("r"))), R"({"a":1,"b":2,"c":3})");
    EXPECT_EQ(Text(doc.GetProperty(VString("base"))), R"({"a":1,"b":1})");
    // Only "$ref": the target itself.
    EXPECT_EQ(doc.GetProperty(VString("s")).GetObject(), doc.GetProperty(VString("base")).GetObject());
    EXPECT_EQ(resolver.GetErrors(), nullptr);
}

TEST_F(JSONReferenceTest, ReferencesAcrossFiles) {
    ScratchFolder scratch;
    mkdir(scratch.Posix("sub").c_str(), 0755);
    PutFile(scratch.Posix("other.json"), R"({"x":{"from":"other","next":{"$ref":"sub/third.json#/t"}},"y":2})");
    PutFile(scratch.Posix("sub/third.json"), R"({"t":{"$ref":"../other.json#/y"}})");
    PutFile(scratch.Posix("broken.json"), R"({"x": )");

    VJSONValue doc = Parse(R"({"a":{"$ref":"other.json#/x"},"b":{"$ref":" other.json#/y"},
                               "c":{"$ref":"missing.json#/x"},"d":{"$ref":"broken.json"},"e":{"$ref":"/etc/hostname"}})");
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(scratch.Folder()));
    VJSONPointerResolver resolver(doc, folder.Get(), nullptr);
    std::vector<VRefPtr<IFile>> files;
    resolver.ResolveRecursively(doc, false, &files);

    // Targets are walked with their own document's folder: the chain ends at other.json's y.
    EXPECT_EQ(Text(doc.GetProperty(VString("a"))), R"({"from":"other","next":2})");
    EXPECT_EQ(Text(doc.GetProperty(VString("b"))), "2");
    EXPECT_EQ(Codes(resolver), (std::vector<int>{913, 912, 913}));
    VJSONValue missing = resolver.GetErrors()->GetAt(0);
    EXPECT_EQ(Str(missing.GetProperty(VString("referredPath"))), scratch.Posix("missing.json"));
    EXPECT_EQ(Str(resolver.GetErrors()->GetAt(2).GetProperty(VString("referredPath"))), "/etc/hostname");

    // Each file once, in the order located; other.json parsed once and cached.
    std::vector<std::string> names;
    for (const auto& file : files) {
        VString name;
        file->GetName(name);
        names.push_back(nuxo::test::U8(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"other.json", "missing.json", "broken.json", "third.json"}));
    VJSONValue cached = resolver.GetCache()->GetValue(scratch.File("other.json"));
    ASSERT_TRUE(cached.IsObject());
    // The reference inside the cached document stays resolved for later users of the cache.
    EXPECT_EQ(Text(cached.GetProperty(VString("x")).GetProperty(VString("next"))), "2");
}

TEST_F(JSONReferenceTest, ConfinedDocumentsStayInTheirFolder) {
    ScratchFolder scratch;
    mkdir(scratch.Posix("root").c_str(), 0755);
    mkdir(scratch.Posix("root/forms").c_str(), 0755);
    PutFile(scratch.Posix("root/forms/inner.json"), R"({"v":"inner"})");
    PutFile(scratch.Posix("root/shared.json"), R"({"v":"shared"})");
    PutFile(scratch.Posix("outside.json"), R"({"v":"outside"})");

    VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(new VFolder(scratch.Folder("root")));
    VRefPtr<VFileSystem> fs = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(VString("DOCS"), root.Get(), 0, 0, 0));
    ASSERT_TRUE(fs);
    VRefPtr<VFolder> forms = VRefPtr<VFolder>::Adopt(root->RetainRelativeFolder(VString("forms/"), FPS_POSIX, fs.Get()));
    ASSERT_TRUE(forms);

    // Without a namespace, a confined document reads below its own folder only.
    VJSONValue doc = Parse(R"({"a":{"$ref":"inner.json#/v"},"b":{"$ref":"../shared.json#/v"},"c":{"$ref":"../../outside.json#/v"}})");
    VJSONPointerResolver resolver(doc, forms.Get(), nullptr);
    resolver.ResolveRecursively(doc, false);
    EXPECT_EQ(Text(doc.GetProperty(VString("a"))), "\"inner\"");
    EXPECT_EQ(Codes(resolver), (std::vector<int>{913, 913}));

    // Through a namespace, "/NAME/..." names a document of that file system; leaving it fails.
    VRefPtr<VFileSystemNamespace> ns = VRefPtr<VFileSystemNamespace>::Adopt(new VFileSystemNamespace());
    ns->RegisterFileSystem(fs.Get());
    VJSONValue viaNamespace = Parse(R"({"a":{"$ref":"/DOCS/shared.json#/v"},"b":{"$ref":"/DOCS/../outside.json#/v"}})");
    VJSONPointerResolver named(viaNamespace, nullptr, ns.Get());
    named.ResolveRecursively(viaNamespace, false);
    EXPECT_EQ(Text(viaNamespace.GetProperty(VString("a"))), "\"shared\"");
    EXPECT_EQ(Codes(named), std::vector<int>{913});
}

TEST_F(JSONReferenceTest, FragmentsWithoutURLDecoding) {
    VJSONValue root = Parse(R"({"a%20b":{"x/y":[1,{"k":"found"}]}})");
    VJSONPointerResolver resolver(root, nullptr, nullptr);
    VJSONValue out;
    EXPECT_TRUE(resolver.ResolveFragment(VString("/a%20b/x~1y/1/k"), out));
    EXPECT_EQ(Text(out), "\"found\"");
    EXPECT_FALSE(resolver.ResolveFragment(VString("/a b"), out));
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_EQ(Codes(resolver), std::vector<int>{906});
}
