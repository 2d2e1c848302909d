// The keyboard mapping file: usable entries in file order with their modes, doubled elements
// read as absent, and the default mapping for every file that gives nothing usable.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "KeyboardMapping.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLParser.h"
#include "panelor/VKeyboardManager.h"

using namespace nuxo;

namespace {

std::string Keyboard(const char* dialect, const char* mode, const char* id = "17") {
    std::string text = "<Keyboard>";
    if (dialect != nullptr) text += std::string("<DialectCode>") + dialect + "</DialectCode>";
    text += std::string("<DialectName>Name</DialectName><MappingMode>") + mode +
            "</MappingMode><InputSourceID>com.x</InputSourceID><KeyboardID>" + id +
            "</KeyboardID><KeyboardName>K</KeyboardName></Keyboard>";
    return text;
}

class KeyboardMappingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }

    ~KeyboardMappingTest() override { ::unlink(fPath.c_str()); }

    VKeyboardManager Configure(const std::string& content) {
        std::ofstream(fPath, std::ios::binary | std::ios::trunc) << content;
        VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString(fPath.c_str()), FPS_POSIX));
        VKeyboardManager manager;
        manager.MAC_SetSwitchingEnabled(true);
        ConfigureKeyboardManager(manager, file.Get());
        return manager;
    }

    std::string fPath = "/tmp/zq-keyboard-mapping-" + std::to_string(getpid()) + ".xml";
};

}  // namespace

TEST_F(KeyboardMappingTest, EntriesInFileOrder) {
    VKeyboardManager manager = Configure("<KeyboardMapping><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching>"
                                         "<Mapping>" + Keyboard("1036", "By ID", "-5") + Keyboard(nullptr, "By ID") +
                                         Keyboard("1031", "by name") + Keyboard("1049", "Somehow") +
                                         "</Mapping></KeyboardMapping>");
    EXPECT_FALSE(manager.MAC_IsSwitchingEnabled());
    ASSERT_FALSE(manager.IsDefaultMapping());
    const auto& mapping = manager.MAC_GetKeyboardMapping();
    ASSERT_EQ(mapping.size(), 3u);  // the entry without a dialect code is skipped
    EXPECT_EQ(mapping[0].fDialectCode, 1036u);
    EXPECT_EQ(mapping[0].fMappingMode, 2);
    EXPECT_EQ(mapping[0].fKeyboardID, -5);
    EXPECT_TRUE(mapping[0].fInputSourceID.EqualToUSASCIICString("com.x"));
    EXPECT_EQ(mapping[1].fMappingMode, 1);
    EXPECT_EQ(mapping[2].fMappingMode, 0);  // an unknown mode is still used
}

TEST_F(KeyboardMappingTest, FilesThatGiveTheDefaultMapping) {
    struct Case {
        const char* what;
        std::string content;
        bool switching;  // the manager starts with switching on
    };
    const Case kCases[] = {
        {"two Mapping elements",
         "<KeyboardMapping><Mapping>" + Keyboard("1036", "By ID") + "</Mapping><Mapping>" + Keyboard("1036", "By ID") +
             "</Mapping></KeyboardMapping>",
         true},
        {"switching off, no Mapping", "<KeyboardMapping><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching>"
                                      "</KeyboardMapping>",
         false},
        {"doubled switching", "<KeyboardMapping><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching>"
                              "<Enable_Keyboard_Switching>0</Enable_Keyboard_Switching></KeyboardMapping>",
         true},
        {"doubled dialect code",
         "<KeyboardMapping><Mapping><Keyboard><DialectCode>1</DialectCode><DialectCode>2</DialectCode></Keyboard>"
         "</Mapping></KeyboardMapping>",
         true},
        {"other root", "<Mapping>" + Keyboard("1036", "By ID") + "</Mapping>", true},
        {"not XML", "KeyboardMapping", true},
        {"empty", "", true},
    };
    for (const Case& c : kCases) {
        VKeyboardManager manager = Configure(c.content);
        EXPECT_TRUE(manager.IsDefaultMapping()) << c.what;
        EXPECT_EQ(manager.MAC_GetKeyboardMapping().size(), 1u) << c.what;
        EXPECT_EQ(manager.MAC_IsSwitchingEnabled(), c.switching) << c.what;
    }
    VKeyboardManager manager;
    ConfigureKeyboardManager(manager, nullptr);
    EXPECT_TRUE(manager.IsDefaultMapping());
}
