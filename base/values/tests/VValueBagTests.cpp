// Value bags: attributes, elements, paths, merging, sorting and the stream forms (the 'VBAG' header
// and the minimal form, in both byte orders, with malformed and hostile forms refused).
#include <gtest/gtest.h>

#include <string>

#include "ValueStreamTestSupport.h"
#include "nuxo/IBaggable.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using namespace nuxo::test;

namespace {

// Bags in tests are owned through this, so that a leak shows in the sanitizer build.
struct BagRef {
    VValueBag* fBag;
    BagRef() : fBag(new VValueBag()) {}
    explicit BagRef(VValueBag* bag) : fBag(bag) {}
    BagRef(const BagRef&) = delete;
    ~BagRef() {
        if (fBag != nullptr) fBag->Release();
    }
    VValueBag* operator->() const { return fBag; }
    VValueBag& operator*() const { return *fBag; }
};

std::string Text(const VValueBag* bag, const char* attribute) {
    VString text("absent");
    bag->GetAttribute(attribute, text);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

std::string ElementNames(const VValueBag* bag) {
    std::string out;
    VString name;
    for (VIndex i = 1; i <= bag->GetElementNamesCount(); ++i) {
        bag->GetNthElementName(i, &name);
        if (!out.empty()) out += ",";
        for (int32_t k = 1; k <= name.GetLength(); ++k) out += char(name.GetUniChar(k));
    }
    return out;
}

VValueBag* AddChild(VValueBag* parent, const char* element, const char* id) {
    VValueBag* child = new VValueBag();
    child->SetAttribute("id", VString(id));
    parent->AddElement(element, child);
    child->Release();
    return child;
}

// A bag with a bit of everything, to compare by its stream form.
void FillSample(VValueBag* bag) {
    bag->SetAttribute("name", VString("sample"));
    bag->SetAttribute("id", VUUID(true));
    bag->AppendToCData(VString("text"));
    VValueBag* item = AddChild(bag, "item", "1");
    AddChild(item, "sub", "1.1");
    AddChild(bag, "item", "2");
    AddChild(bag, "other", "3");
    for (int i = 0; i < 7; ++i) {
        std::string k = "k" + std::to_string(i);
        bag->SetAttribute(StPackedDictionaryKey(k.data(), k.size()), VString(k.c_str()));
    }
}

Bytes Minimal(const VValueBag* bag) {
    return WriteBytes([&](VStream* s) { return bag->WriteToStreamMinimal(s, true); });
}

}  // namespace

TEST(ValueBag, AttributesAndCharacterData) {
    BagRef bag;
    EXPECT_TRUE(bag->IsEmpty());
    EXPECT_EQ(bag->GetRefCount(), 1);
    EXPECT_FALSE(bag->IsNull());
    EXPECT_EQ(bag->GetValueInfo()->GetKind(), VK_BAG);

    bag->SetAttribute("a", VString("1"));
    bag->SetAttribute("b", VString("2"));
    bag->SetAttribute("a", VString("one"));
    EXPECT_EQ(bag->GetAttributesCount(), 2);
    EXPECT_EQ(Text(bag.fBag, "a"), "one");
    VString name;
    const VValueSingle* second = bag->GetNthAttribute(2, &name);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(name.EqualToUSASCIICString("b"));
    EXPECT_EQ(bag->GetNthAttribute(3, &name), nullptr);
    EXPECT_TRUE(name.IsEmpty());
    bag->RemoveAttribute("a");
    EXPECT_FALSE(bag->AttributeExists("a"));

    bag->AppendToCData(VString("abc"));
    bag->AppendToCData(VString("def"));
    EXPECT_EQ(Text(bag.fBag, "<>"), "abcdef");
    bag->SetAttribute(VValueBag::CDataAttributeName(), VUUID(true));
    bag->AppendToCData(VString("!"));  // a value of another kind becomes text first
    EXPECT_EQ(Text(bag.fBag, "<>").size(), 33u);
    BagRef copy(static_cast<VValueBag*>(bag->Clone()));
    EXPECT_EQ(Text(copy.fBag, "<>"), Text(bag.fBag, "<>"));
}

TEST(ValueBag, Elements) {
    BagRef bag;
    VBagArray* empty = new VBagArray();
    bag->SetElements("none", empty);
    empty->Release();
    EXPECT_FALSE(bag->IsEmpty());

    VValueBag* first = AddChild(bag.fBag, "item", "1");
    VValueBag* second = AddChild(bag.fBag, "item", "2");
    EXPECT_EQ(bag->GetElementNamesCount(), 2);
    VBagArray* items = bag->GetElements("item");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCount(), 2);
    EXPECT_EQ(items->GetNth(1), first);
    EXPECT_EQ(items->GetNth(2), second);
    EXPECT_EQ(first->GetRefCount(), 1);

    // The same single bag again: nothing changes.
    BagRef single;
    VValueBag* only = AddChild(single.fBag, "x", "only");
    EXPECT_FALSE(single->ReplaceElement("x", only));
    EXPECT_EQ(single->GetElements("x")->GetNth(1), only);
    VString name;
    EXPECT_EQ(single->GetUniqueElementAnyKind(name), only);
    EXPECT_TRUE(name.EqualToUSASCIICString("x"));
    EXPECT_EQ(bag->GetUniqueElementAnyKind(name), nullptr);
    EXPECT_TRUE(name.IsEmpty());

    EXPECT_TRUE(bag->ReplaceElement("item", first));  // the first alone remains
    EXPECT_EQ(bag->GetElements("item")->GetCount(), 1);
    EXPECT_EQ(bag->GetElements("item")->GetNth(1), first);
    EXPECT_FALSE(bag->ReplaceElement("item", nullptr));
    EXPECT_EQ(bag->GetElements("item"), nullptr);
    EXPECT_EQ(ElementNames(bag.fBag), "none");

    // An element name left without an array is accepted everywhere.
    bag->SetElements("hole", nullptr);
    EXPECT_EQ(bag->GetElementNamesCount(), 2);
    AddChild(bag.fBag, "hole", "filled");
    EXPECT_EQ(bag->GetElements("hole")->GetCount(), 1);
    EXPECT_EQ(bag->GetElementNamesCount(), 2);
    bag->SetElements("gap", nullptr);
    BagRef back;
    ASSERT_EQ(ReadValue(WriteValue(*bag), *back), VE_OK);
    EXPECT_EQ(ElementNames(back.fBag), "none,hole,gap");
    bag->Destroy();
    EXPECT_TRUE(bag->IsEmpty());
}

TEST(ValueBag, BagArrays) {
    VBagArray* array = new VBagArray();
    BagRef a, b, c;
    EXPECT_FALSE(array->AddTail(nullptr));
    array->AddTail(a.fBag);
    array->AddNth(b.fBag, 0);   // clamped to 1
    array->AddNth(c.fBag, 99);  // clamped to the end
    EXPECT_EQ(array->Find(b.fBag), 1);
    EXPECT_EQ(array->Find(c.fBag), 3);
    EXPECT_EQ(a->GetRefCount(), 2);
    array->SetNth(c.fBag, 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 3);
    array->Delete(c.fBag);  // the array's reference passes to the caller
    EXPECT_EQ(c->GetRefCount(), 3);
    c->Release();
    array->DeleteNth(5);
    EXPECT_EQ(array->GetCount(), 2);
    VValueBag* fresh = array->RetainNth(0);
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsEmpty());
    EXPECT_EQ(fresh->GetRefCount(), 1);
    fresh->Release();
    VValueBag* held = array->RetainNth(1);
    EXPECT_EQ(held, a.fBag);
    held->Release();
    // Copies are deep.
    a->SetAttribute("v", VString("original"));
    VBagArray* copy = new VBagArray(*array);
    a->SetAttribute("v", VString("changed"));
    EXPECT_EQ(Text(copy->GetNth(1), "v"), "original");
    copy->Release();
    array->Release();
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(ValueBag, RetainUniqueElementWithAttribute) {
    BagRef bag;
    AddChild(bag.fBag, "item", "1");
    VValueBag* two = AddChild(bag.fBag, "item", "2");
    AddChild(bag.fBag, "item", "2b");
    VValueBag* found = bag->RetainUniqueElementWithAttribute("item", "id", VString("2"));
    EXPECT_EQ(found, two);
    if (found != nullptr) found->Release();
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("item", "id", VString("9")), nullptr);
    AddChild(bag.fBag, "item", "2");
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("item", "id", VString("2")), nullptr);
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("none", "id", VString("2")), nullptr);
    // A missing attribute compares as the cleared value.
    VValueBag* bare = new VValueBag();
    bag->AddElement("item", bare);
    bare->Release();
    found = bag->RetainUniqueElementWithAttribute("item", "id", VString(""));
    EXPECT_EQ(found, bare);
    if (found != nullptr) found->Release();
}

TEST(ValueBag, Paths) {
    struct Case { const char* path; std::vector<std::string> keys; };
    const Case kCases[] = {
        {"a/b", {"a", "b"}}, {"a//b", {"a", "", "b"}}, {"/a", {"", "a"}}, {"a/", {"a"}}, {"", {}}, {"x", {"x"}},
    };
    for (const auto& c : kCases) {
        VValueBag::StKeyPath keys, raw;
        VValueBag::GetKeysFromPath(VString(c.path), keys);
        VValueBag::GetKeysFromUTF8PathNoCopy(c.path, raw);
        ASSERT_EQ(keys.size(), c.keys.size()) << c.path;
        ASSERT_EQ(raw.size(), c.keys.size()) << c.path;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(keys[i].Equals(c.keys[i].data(), c.keys[i].size())) << c.path;
            EXPECT_TRUE(raw[i].Equals(c.keys[i].data(), c.keys[i].size())) << c.path;
        }
    }
    // A segment too long is cut, not emptied.
    VValueBag::StKeyPath cut;
    VValueBag::GetKeysFromPath(VString(std::string(300, 'z').c_str()), cut);
    EXPECT_EQ(cut[0].GetKeyLength(), 255u);

    BagRef bag;
    VValueBag* a = AddChild(bag.fBag, "a", "a1");
    AddChild(bag.fBag, "a", "a2");
    VValueBag* b = AddChild(a, "b", "b1");
    EXPECT_EQ(bag->GetUniqueElementByPath(VString("a/b")), b);
    EXPECT_EQ(bag->GetUniqueElementByPath(VString("a//b")), nullptr);
    EXPECT_EQ(bag->GetUniqueElementByPath(VString("")), bag.fBag);

    VValueBag::StKeyPath path;
    VValueBag::GetKeysFromUTF8PathNoCopy("x/y/z", path);
    VValueBag* z = bag->GetElementByPathAndCreateIfDontExists(path);
    EXPECT_EQ(bag->GetUniqueElementByPath(path), z);
    BagRef replacement;
    replacement->SetAttribute("id", VString("new z"));
    EXPECT_TRUE(bag->ReplaceElementByPath(path, replacement.fBag));
    EXPECT_EQ(Text(bag->GetUniqueElementByPath(path), "id"), "new z");
    EXPECT_TRUE(bag->ReplaceElementByPath(path, nullptr));
    EXPECT_EQ(bag->GetUniqueElementByPath(path), nullptr);
    VValueBag::StKeyPath missing;
    VValueBag::GetKeysFromUTF8PathNoCopy("no/such", missing);
    EXPECT_TRUE(bag->ReplaceElementByPath(missing, nullptr));
    EXPECT_EQ(bag->GetUniqueElementByPath(VString("no")), nullptr);  // nothing made
    EXPECT_FALSE(bag->ReplaceElementByPath(VValueBag::StKeyPath(), replacement.fBag));
}

TEST(ValueBag, Merging) {
    BagRef mine, theirs;
    mine->SetAttribute("a", VString("mine"));
    AddChild(mine.fBag, "settings", "s")->SetAttribute("x", VString("1"));
    theirs->SetAttribute("a", VString("theirs"));
    theirs->SetAttribute("b", VString("new"));
    AddChild(theirs.fBag, "settings", "s")->SetAttribute("y", VString("2"));
    AddChild(theirs.fBag, "list", "l1");

    BagRef overridden(static_cast<VValueBag*>(mine->Clone()));
    EXPECT_TRUE(overridden->Override(theirs.fBag));
    EXPECT_EQ(Text(overridden.fBag, "a"), "theirs");
    EXPECT_EQ(Text(overridden.fBag, "b"), "new");
    ASSERT_EQ(overridden->GetElements("settings")->GetCount(), 1);
    VValueBag* settings = overridden->GetElements("settings")->GetNth(1);
    EXPECT_EQ(Text(settings, "x"), "1");
    EXPECT_EQ(Text(settings, "y"), "2");
    EXPECT_EQ(ElementNames(overridden.fBag), "settings,list");

    // Two bags on one side: clones are appended instead.
    AddChild(theirs.fBag, "settings", "s2");
    BagRef appended(static_cast<VValueBag*>(mine->Clone()));
    EXPECT_TRUE(appended->Override(theirs.fBag));
    EXPECT_EQ(appended->GetElements("settings")->GetCount(), 3);

    BagRef united(static_cast<VValueBag*>(mine->Clone()));
    EXPECT_TRUE(united->UnionClone(theirs.fBag));
    EXPECT_EQ(united->GetElements("settings")->GetCount(), 3);
    EXPECT_NE(united->GetElements("list")->GetNth(1), theirs->GetElements("list")->GetNth(1));
    EXPECT_TRUE(united->UnionClone(nullptr));
    EXPECT_TRUE(united->Override(nullptr));
}

TEST(ValueBag, SortingElements) {
    static const StPackedDictionaryKey kRoot("root"), kA("a"), kB("b"), kC("c");
    static const VValueBag::StBagElementsOrdering kOrderings[] = {
        {&kRoot, {&kA, &kB, &kC, nullptr}},
        {&kA, {&kC, &kB, nullptr}},
        {nullptr, {nullptr}},
    };
    struct Case { std::vector<const char*> names; const char* sorted; };
    const Case kCases[] = {
        {{"c", "a", "x"}, "x,a,c"},
        {{"c", "x", "a"}, "c,x,a"},  // each listed name is only compared with the one before it
        {{"b", "a"}, "a,b"},
        {{"a", "b", "c"}, "a,b,c"},
        {{"c"}, "c"},
    };
    for (const auto& c : kCases) {
        BagRef bag;
        for (const char* name : c.names) AddChild(bag.fBag, name, name);
        bag->SortElements(kRoot, kOrderings);
        EXPECT_EQ(ElementNames(bag.fBag), c.sorted);
    }
    // The orderings go down the tree.
    BagRef bag;
    VValueBag* a = AddChild(bag.fBag, "a", "a");
    AddChild(a, "b", "b");
    AddChild(a, "c", "c");
    bag->SortElements(kRoot, kOrderings);
    EXPECT_EQ(ElementNames(a), "c,b");
    bag->SortElements(kRoot, nullptr);
    bag->SortElements(StPackedDictionaryKey("unknown"), kOrderings);
}

TEST(ValueBag, StreamFormsRoundTrip) {
    BagRef bag;
    FillSample(bag.fBag);
    Bytes minimal = Minimal(bag.fBag);
    for (bool bigEndian : {false, true}) {
        Bytes form = WriteValue(*bag, bigEndian);
        EXPECT_EQ(form[0], bigEndian ? 'V' : 'G');
        EXPECT_EQ(form[bigEndian ? 5 : 4], 1);
        BagRef back;
        back->SetAttribute("stale", VString("gone after reading"));
        ASSERT_EQ(ReadValue(form, *back, bigEndian), VE_OK);
        EXPECT_EQ(Minimal(back.fBag), minimal);
        EXPECT_FALSE(back->AttributeExists("stale"));
        EXPECT_EQ(Text(back->GetUniqueElementByPath(VString("item/sub")), "id"), "1.1");
    }
    // The minimal form alone, and an empty bag.
    BagRef back;
    ASSERT_EQ(ReadBytes(minimal, [&](VStream* s) { return back->ReadFromStreamMinimal(s); }), VE_OK);
    EXPECT_EQ(Minimal(back.fBag), minimal);
    BagRef empty, emptyBack;
    Bytes emptyForm = WriteValue(*empty);
    EXPECT_EQ(emptyForm, (Bytes{'G', 'A', 'B', 'V', 1, 0, 0, 0, 0}));
    EXPECT_EQ(ReadValue(emptyForm, *emptyBack), VE_OK);
    EXPECT_TRUE(emptyBack->IsEmpty());
    // Through the kind registry, as a stream of values carries it.
    Bytes tagged = WriteBytes([&](VStream* s) { return s->PutValue(*bag); });
    VConstPtrStream stream(tagged.data(), tagged.size());
    stream.OpenReading();
    VValue* value = stream.GetValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Minimal(static_cast<VValueBag*>(value)), minimal);
    static_cast<VValueBag*>(value)->Release();
}

TEST(ValueBag, MalformedStreamsAreRefused) {
    BagRef sample;
    FillSample(sample.fBag);
    Bytes form = WriteValue(*sample);
    // Cut anywhere, the form fails and the bag is left empty.
    for (size_t cut = 0; cut < form.size(); ++cut) {
        BagRef bag;
        bag->SetAttribute("stale", VString("x"));
        EXPECT_NE(ReadValue(Bytes(form.begin(), form.begin() + long(cut)), *bag), VE_OK) << cut;
        EXPECT_TRUE(bag->IsEmpty()) << cut;
    }

    auto header = [](uint32_t signature, uint16_t version) {
        Bytes b;
        Put32(b, signature);
        Put16(b, version);
        Put16(b, 0);
        return b;
    };
    Bytes badFlags = header(VValueBag::kSignature, 1);
    badFlags.push_back(0x84);
    Bytes hugeArray = header(VValueBag::kSignature, 1);
    hugeArray.push_back(2);  // elements only
    Put32(hugeArray, 1);     // one name
    Put32(hugeArray, 2);     // of one byte
    hugeArray.push_back(1);
    hugeArray.push_back('e');
    hugeArray.push_back(0);           // no index
    Put32(hugeArray, 0x7FFFFFFF);     // bags in its array
    Bytes negativeArray(hugeArray.begin(), hugeArray.end() - 4);
    Put32(negativeArray, uint32_t(-5));

    struct Case { const char* what; Bytes form; VError error; };
    const Case kCases[] = {
        {"wrong signature", header(0x56424148, 1), VE_STREAM_BAD_SIGNATURE},
        {"version 2", header(VValueBag::kSignature, 2), VE_STREAM_BAD_VERSION},
        {"unknown flags", badFlags, VE_STREAM_BAD_SIGNATURE},
        {"huge bag count", hugeArray, VE_STREAM_EOF},
        {"negative bag count", negativeArray, VE_STREAM_BAD_SIGNATURE},
    };
    for (const auto& c : kCases) {
        BagRef bag;
        bag->SetAttribute("stale", VString("x"));
        EXPECT_EQ(ReadValue(c.form, *bag), c.error) << c.what;
        EXPECT_TRUE(bag->IsEmpty()) << c.what;
    }
}

TEST(ValueBag, DeepNestingIsRefused) {
    // Each level: flags 2, one name "e" without index, an array of one bag.
    auto nested = [](int levels) {
        Bytes b;
        Put32(b, VValueBag::kSignature);
        Put16(b, 1);
        Put16(b, 0);
        for (int i = 0; i < levels; ++i) {
            b.push_back(2);
            Put32(b, 1);
            Put32(b, 2);
            b.push_back(1);
            b.push_back('e');
            b.push_back(0);
            Put32(b, 1);
        }
        b.push_back(0);
        return b;
    };
    BagRef ok, deep;
    EXPECT_EQ(ReadValue(nested(VValueBag::kMaxStreamDepth), *ok), VE_OK);
    EXPECT_EQ(ReadValue(nested(VValueBag::kMaxStreamDepth + 1), *deep), VE_STREAM_BAD_SIGNATURE);
    EXPECT_TRUE(deep->IsEmpty());
}

namespace {

class Sample : public IBaggable {
public:
    VError fResult = VE_OK;
    VError SaveToBag(VValueBag& ioBag, VString& outKind) const override {
        ioBag.SetAttribute("saved", VString("yes"));
        outKind = VString("sample");
        return fResult;
    }
};

}  // namespace

TEST(ValueBag, AddsBaggableObjects) {
    BagRef bag;
    Sample sample;
    EXPECT_EQ(bag->AddElement(static_cast<const IBaggable*>(nullptr)), VE_OK);
    EXPECT_EQ(bag->AddElement(&sample), VE_OK);
    EXPECT_EQ(Text(bag->GetUniqueElementByPath(VString("sample")), "saved"), "yes");
    sample.fResult = VE_UNKNOWN_ERROR;
    EXPECT_EQ(bag->AddElement(&sample), VE_UNKNOWN_ERROR);
    EXPECT_EQ(bag->GetElements("sample")->GetCount(), 1);
}

TEST(ValueBag, ReadsTheOlderForm) {
    // Attribute names, the values with their kinds, element names, then their arrays.
    auto older = [](int32_t valueCount, int32_t arrayCount) {
        Bytes b;
        Put32(b, 1);
        Put32(b, 2);
        Put32(b, 0xFFFFFFFF);  // "a"
        Put16(b, 'a');
        Put32(b, uint32_t(valueCount));
        Put32(b, VK_STRING);
        Put32(b, 0xFFFFFFFE);  // "hi"
        Put16(b, 'h');
        Put16(b, 'i');
        Put32(b, 1);
        Put32(b, 2);
        Put32(b, 0xFFFFFFFF);  // "e"
        Put16(b, 'e');
        Put32(b, uint32_t(arrayCount));
        Put32(b, 1);  // one bag, empty
        b.push_back(0);
        return b;
    };
    BagRef bag;
    ASSERT_EQ(ReadBytes(older(1, 1), [&](VStream* s) { return bag->_ReadFromStream_v1(s); }), VE_OK);
    EXPECT_EQ(Text(bag.fBag, "a"), "hi");
    ASSERT_NE(bag->GetElements("e"), nullptr);
    EXPECT_EQ(bag->GetElements("e")->GetCount(), 1);
    for (const Bytes& bad : {older(2, 1), older(-1, 1), older(1, 3)}) {
        BagRef refused;
        EXPECT_EQ(ReadBytes(bad, [&](VStream* s) { return refused->_ReadFromStream_v1(s); }), VE_STREAM_BAD_SIGNATURE);
        EXPECT_TRUE(refused->IsEmpty());
    }
}
