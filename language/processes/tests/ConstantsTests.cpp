// Named constants: value texts, lists read from XLIFF groups, the manager's lookups across lists,
// and the shipped constants file read back and used from method text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MethodTestSupport.h"
#include "VZqConstants.h"
#include "nuxo/VScalars.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

std::string Text(const nuxo::VValueSingle* value) {
    nuxo::VString text;
    if (value != nullptr) value->GetString(text);
    return token_test::ToUTF8(text);
}

// A manager that has read the XLIFF text.
nuxo::VLocalizationManager* ManagerFromText(const std::string& xliff) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("zq-constants-" + std::to_string(::getpid()) + ".xlf");
    std::ofstream(path) << xliff;
    auto* manager = new nuxo::VLocalizationManager(1033);
    nuxo::VFile file(nuxo::VFilePath(nuxo::VString(path.string().c_str()), nuxo::FPS_POSIX));
    manager->LoadFile(&file, true);
    std::filesystem::remove(path);
    return manager;
}

const char* kTestConstants = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns:qz="urn:zq">
<file original="Test" source-language="en" target-language="en" datatype="plaintext">
<body>
  <group restype="x-ZqK#" resname="colours" qz:groupID="3" qz:groupName="Group_colours">
    <trans-unit qz:value="1:L"><target>Red</target></trans-unit>
    <trans-unit qz:value="2:L"><target></target></trans-unit>
    <trans-unit qz:value="3,5:R"><target>Half Green</target></trans-unit>
    <trans-unit qz:value="x:X"><target>Skipped</target></trans-unit>
    <trans-unit qz:value="ab:cd"><target>Address</target></trans-unit>
    <trans-unit qz:valueName="Value_blue"><target>Bleu</target></trans-unit>
  </group>
  <group restype="x-ZqK#" resname="words">
    <trans-unit><target>Words</target></trans-unit>
    <trans-unit qz:value="one:T"><target>First</target></trans-unit>
    <trans-unit qz:value="two:T"><target>FIRST</target></trans-unit>
    <trans-unit qz:value="three:T"><target>Second</target></trans-unit>
  </group>
  <trans-unit resname="Group_colours"><target>Colours</target></trans-unit>
  <trans-unit resname="Value_blue"><target>7:L</target></trans-unit>
</body>
</file>
</xliff>
)";

using Constants = MethodTest;

}  // namespace

TEST_F(Constants, ValueTexts) {
    struct Case {
        const char* text;
        bool legacy;
        const char* expected;  // null: no constant
    };
    const Case cases[] = {
        {"12:L", false, "12"},       {"3,5:R", false, "3.5"},    {"Hello:T", false, "Hello"},
        {"1:X", false, nullptr},     {"ab:cd", false, "ab:cd"},  {"ab:cd", true, nullptr},
        {"42", true, "42"},          {"12:l", true, "12"},       {"a:b:s", false, "a:b"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<nuxo::VValueSingle> value(VZqConstantList::MakeValue(nuxo::VString(c.text), c.legacy));
        if (c.expected == nullptr) {
            EXPECT_EQ(value, nullptr) << c.text;
        } else {
            ASSERT_NE(value, nullptr) << c.text;
            EXPECT_EQ(Text(value.get()), c.expected) << c.text;
        }
    }
    std::unique_ptr<nuxo::VValueSingle> real(VZqConstantList::MakeValue(nuxo::VString("3,5:R"), false));
    EXPECT_EQ(real->GetValueInfo()->GetKind(), nuxo::VK_REAL);
}

TEST_F(Constants, ListsAndTheManager) {
    nuxo::VLocalizationManager* localization = ManagerFromText(kTestConstants);
    nuxo::VRefPtr<VZqConstantList> list = nuxo::VRefPtr<VZqConstantList>::Adopt(VZqConstantList::Create(localization));
    localization->Release();
    ASSERT_NE(list.Get(), nullptr);
    VZqConstantsManager manager;
    manager.Register(list.Get());
    manager.Register(list.Get());  // asked once

    // A numbered group: identifiers from the group and the index; an empty target uses an index.
    const VZqConstantGroup* colours = manager.GetGroupContents(nuxo::VString("colours"));
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->size(), 4u);
    EXPECT_EQ((*colours)[0]->GetID(), 3 * 65536 + 1);
    EXPECT_EQ((*colours)[1]->GetIndex(), 3);
    EXPECT_EQ(Text((*colours)[1]->GetValue()), "3.5");
    EXPECT_EQ((*colours)[2]->GetIndex(), 5);
    EXPECT_EQ(Text((*colours)[2]->GetValue()), "ab:cd");
    EXPECT_EQ(Text(manager.GetValue(nuxo::VString("bleu"))), "7");
    nuxo::VString name;
    EXPECT_TRUE(manager.GetNameFromValue(3, 7, name));
    EXPECT_EQ(token_test::ToUTF8(name), "Bleu");
    EXPECT_FALSE(manager.GetName(3, 2, name));
    EXPECT_EQ(token_test::ToUTF8(name), "\u2018k3;2\u2018");

    // Tokens: the identifier form for a numbered group, the name form otherwise.
    champoper token{};
    ASSERT_TRUE(manager.BuildTokenFromName(nuxo::VString("HALF GREEN"), &token));
    EXPECT_EQ(token.type, xconstant);
    EXPECT_EQ(token.payload[0], 5);
    EXPECT_EQ(token.payload[1], 2);
    EXPECT_EQ(ReadTokenInt16(token.payload + 2), 3);
    EXPECT_EQ(ReadTokenInt16(token.payload + 4), 3);
    StValue value;
    EXPECT_TRUE(manager.GetValue(&token, value.get()));
    EXPECT_EQ(value->kind, typkind_real);
    EXPECT_EQ(double(value->u.real), 3.5);
    ASSERT_TRUE(manager.BuildTokenFromName(nuxo::VString("first"), &token));
    EXPECT_EQ(token.payload[0], 5);
    manager.GetName(&token, name);
    EXPECT_EQ(token_test::ToUTF8(name), "First");
    EXPECT_FALSE(manager.BuildTokenFromName(nuxo::VString("Skipped"), &token));

    // An unnumbered group: named by its first unit without a value; a second "first" is dropped
    // and identifiers count from 1.
    const VZqConstantGroup* words = manager.GetGroupContents(nuxo::VString("Words"));
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->size(), 2u);
    EXPECT_EQ((*words)[0]->GetID(), 1);
    EXPECT_EQ((*words)[1]->GetID(), 2);
    std::vector<nuxo::VString> names;
    manager.FindBeginsWith(nuxo::VString("f"), names, false);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(token_test::ToUTF8(names[0]), "First");
}

TEST_F(Constants, TheShippedFormEventsFromMethodText) {
    auto* localization = new nuxo::VLocalizationManager(1033);
    nuxo::VFile file(nuxo::VFilePath(nuxo::VString(ZQ_STAGED_RESOURCES "Constants.xlf"), nuxo::FPS_POSIX));
    ASSERT_EQ(localization->LoadFile(&file, true), 0);
    nuxo::VRefPtr<VZqConstantList> list = nuxo::VRefPtr<VZqConstantList>::Adopt(VZqConstantList::Create(localization));
    localization->Release();
    ASSERT_NE(list.Get(), nullptr);
    VZqConstantsManager manager;
    manager.Register(list.Get());
    const VZqConstantGroup* events = manager.GetFirstGroupContentsByResourceID(2);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->size(), 60u);
    std::vector<nuxo::VString> groups;
    manager.GetGroupNames(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(token_test::ToUTF8(groups[0]), "Form Events");

    fDatabase.fConstantsOverride = &manager;
    fContext->SetLanguage(*sEnglish);
    Store("Events", "x:=On Clicked\ry:=On Load+1");
    ASSERT_EQ(Run("Events"), 0);
    EXPECT_EQ(Real("x"), 4);
    EXPECT_EQ(Real("y"), 2);
    fDatabase.fConstantsOverride = nullptr;
}
