// Legacy resource files, the manager's numbers and the chain's order and ownership.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "LegacyResourceFileBuilder.h"
#include "ProcessTestSupport.h"
#include "VMacResourceMgr.h"
#include "nuxo/VFile.h"

using nuxo::test::ScratchFolder;
using zq_test::BuildLegacyResourceFile;
using zq_test::WriteLegacyResourceFile;

namespace {

constexpr uint32_t kSTR = nuxo::MakeOsType("STR ");

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::vector<uint8_t>* Find(const VLegacyResourceFile& file, const char (&type)[5], int16_t number) {
    return file.Get(nuxo::MakeOsType(type), number);
}

}  // namespace

TEST(LegacyResourceFile, ReadsEveryResourceByTypeAndNumber) {
    const std::string bytes = BuildLegacyResourceFile(
        {{"STR ", 1, "one"}, {"STR ", -2, "minus two"}, {"PICT", 1, std::string("\0\1", 2)}, {"STR ", 3, ""}});
    auto file = VLegacyResourceFile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Count(), 4u);
    EXPECT_EQ(Text(*Find(*file, "STR ", 1)), "one");
    EXPECT_EQ(Text(*Find(*file, "STR ", -2)), "minus two");
    EXPECT_EQ(Text(*Find(*file, "PICT", 1)), std::string("\0\1", 2));
    EXPECT_TRUE(Find(*file, "STR ", 3)->empty());
    EXPECT_EQ(Find(*file, "STR ", 2), nullptr);
    EXPECT_EQ(Find(*file, "PICT", 2), nullptr);
}

TEST(LegacyResourceFile, RefusesOffsetsOutsideTheFile) {
    const std::string good = BuildLegacyResourceFile({{"STR ", 1, "one"}});
    auto parse = [](const std::string& bytes) {
        return VLegacyResourceFile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != nullptr;
    };
    ASSERT_TRUE(parse(good));
    struct Case {
        const char* what;
        size_t at;       // byte to overwrite
        uint8_t value;
    };
    const size_t map = good.size() - (22 + 2 + 2 + 2 + 2 + 8 + 12);
    const Case kCases[] = {
        {"data offset past the end", 0, 0x7F},
        {"map offset past the end", 4, 0x7F},
        {"data length past the end", 8, 0x7F},
        {"type list offset outside the map", map + 24, 0x7F},
        {"more types than the map holds", map + 28, 0x7F},
        {"reference list outside the map", map + 28 + 2 + 6, 0x7F},
        {"resource data past the data", map + 28 + 10 + 5, 0x7F},
        {"resource length past the data", 256, 0x7F},
    };
    for (const Case& c : kCases) {
        std::string bad = good;
        bad[c.at] = char(c.value);
        EXPECT_FALSE(parse(bad)) << c.what;
    }
    EXPECT_FALSE(parse(good.substr(0, 15)));
    EXPECT_FALSE(parse(std::string()));
}

TEST(LegacyResourceFile, RefusesTypesThatShareAReferenceList) {
    // Two types naming one reference list would copy the same data twice: a small file could
    // expand into many copies of its bytes.
    std::string bytes = BuildLegacyResourceFile({{"STR ", 1, "one"}, {"STR ", 2, "two"}, {"PICT", 1, "x"}});
    auto at = [&](size_t offset, int width) {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | uint8_t(bytes[offset + i]);
        return value;
    };
    const size_t map = at(4, 4), typeList = map + at(map + 24, 2);
    size_t stringEntry = 0, pictureEntry = 0;
    for (size_t t = 0; t <= at(typeList, 2); ++t) {
        const size_t entry = typeList + 2 + t * 8;
        (at(entry, 4) == nuxo::MakeOsType("PICT") ? pictureEntry : stringEntry) = entry;
    }
    ASSERT_NE(VLegacyResourceFile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
    bytes.replace(pictureEntry + 4, 4, bytes.substr(stringEntry + 4, 4));  // count and list of the texts
    EXPECT_EQ(VLegacyResourceFile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
}

class ResourceChainTest : public nuxo_test::ProcessTest {};

TEST_F(ResourceChainTest, OpensFilesUnderNumbersAndSearchesTheLastFileFirst) {
    ScratchFolder folder;
    WriteLegacyResourceFile(folder.Posix("a.rsrc"), {{"STR ", 1, "from a"}, {"STR ", 2, "only a"}});
    WriteLegacyResourceFile(folder.Posix("b.rsrc"), {{"STR ", 1, "from b"}});
    nuxo::test::PutFile(folder.Posix("bad.rsrc"), "not a resource file");
    VMacResourceMgr* manager = VMacResourceMgr::Get();
    int16_t a = -1, b = -1, bad = 0, missing = 0;
    EXPECT_EQ(OpenVFileResourceFork(nuxo::VFile(folder.File("a.rsrc")), 1, a), 0);
    EXPECT_EQ(OpenVFileResourceFork(nuxo::VFile(folder.File("b.rsrc")), 1, b), 0);
    EXPECT_NE(OpenVFileResourceFork(nuxo::VFile(folder.File("bad.rsrc")), 1, bad), 0);
    EXPECT_NE(OpenVFileResourceFork(nuxo::VFile(folder.File("none.rsrc")), 1, missing), 0);
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(missing, -1);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_NE(a, b);
    {
        auto* chain = new VResourceChain;
        chain->AddRef(a, true);
        chain->AddRef(-1, true);
        chain->AddRef(b, false);
        chain->AddRef(a, false);  // already there: nothing changes
        EXPECT_EQ(chain->Count(), 2);
        EXPECT_EQ(chain->GetNth(0), a);
        EXPECT_EQ(chain->GetLast(), b);
        std::vector<uint8_t> data;
        ASSERT_TRUE(chain->GetResource(kSTR, 1, data));
        EXPECT_EQ(Text(data), "from b");
        ASSERT_TRUE(chain->GetResource(kSTR, 2, data));
        EXPECT_EQ(Text(data), "only a");
        EXPECT_FALSE(chain->GetResource(kSTR, 3, data));
        chain->Release();
    }
    // The chain closed the file it owned, and only that one.
    EXPECT_FALSE(manager->IsOpen(a));
    EXPECT_TRUE(manager->IsOpen(b));
    manager->UseResFile(b);
    EXPECT_EQ(manager->CurResFile(), b);
    manager->CloseResFile(b);
    EXPECT_EQ(manager->CurResFile(), -1);
}
