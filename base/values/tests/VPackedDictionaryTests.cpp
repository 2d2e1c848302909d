// Packed dictionaries: keys and their hash, the lazy hash index, packed runs against value objects,
// removal, and the stream form (round trips in both byte orders, malformed forms refused).
#include <gtest/gtest.h>

#include <string>

#include "ValueStreamTestSupport.h"
#include "nuxo/VBlob.h"
#include "nuxo/VPackedDictionary.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace nuxo::test;

namespace {

std::string Key(int i) { return "key" + std::to_string(i); }

void Fill(VBagAttributes& dict, int count) {
    for (int i = 0; i < count; ++i) {
        std::string k = Key(i);
        dict.Append(StPackedDictionaryKey(k.data(), k.size()), VString(k.c_str()));
    }
}

std::string ValueOf(const VBagAttributes& dict, const char* key) {
    VString text("absent");
    dict.GetValue(StPackedDictionaryKey(key), text);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

Bytes Written(const VBagAttributes& dict, bool withIndex, bool bigEndian = false) {
    return WriteBytes([&](VStream* s) { return dict.WriteToStream(s, withIndex); }, bigEndian);
}

VError Read(VBagAttributes& dict, const Bytes& bytes, bool bigEndian = false, int64_t* outPos = nullptr) {
    return ReadBytes(bytes, [&](VStream* s) { return dict.ReadFromStream(s); }, bigEndian, outPos);
}

// Offset of the flag byte that says whether a hash index follows the key bytes.
size_t IndexFlagOffset(const Bytes& form) {
    uint32_t keyBytes;
    memcpy(&keyBytes, form.data() + 4, 4);
    return 8 + keyBytes;
}

}  // namespace

TEST(PackedDictionaryKey, HashAndIdentity) {
    EXPECT_EQ(StPackedDictionaryKey("abc").GetHashCode(), 57355817u);
    EXPECT_EQ(StPackedDictionaryKey("<>").GetHashCode(), 147580u);
    EXPECT_EQ(StPackedDictionaryKey("").GetHashCode(), 0u);
    // Past 16 bytes only the first and last 8 count.
    EXPECT_EQ(StPackedDictionaryKey("abcdefgh-middle-1-stuvwxyz").GetHashCode(),
              StPackedDictionaryKey("abcdefgh-MIDDLE-2-stuvwxyz").GetHashCode());
    // The same text hashes alike whatever the key was made from.
    EXPECT_EQ(StPackedDictionaryKey(VString("caf\xC3\xA9")).GetHashCode(), StPackedDictionaryKey("caf\xC3\xA9").GetHashCode());
    EXPECT_EQ(StPackedDictionaryKey(L"caf\u00E9").GetHashCode(), StPackedDictionaryKey("caf\xC3\xA9").GetHashCode());

    VBagAttributes dict;
    dict.Append("Name", VString("upper"));
    dict.Append("name", VString("lower"));
    EXPECT_EQ(dict.GetCount(), 2);
    EXPECT_EQ(ValueOf(dict, "Name"), "upper");
    EXPECT_EQ(ValueOf(dict, "name"), "lower");
}

TEST(PackedDictionaryKey, LongAndUnconvertibleTextsGiveTheEmptyKey) {
    struct Case { std::u16string text; VSize length; };
    const Case kCases[] = {
        {std::u16string(255, u'x'), 255},
        {std::u16string(256, u'x'), 0},
        {std::u16string(300, u'x'), 0},
        {std::u16string(127, u'\u00E9') + u"x", 255},  // two bytes each: 254 + 1
        {std::u16string(128, u'\u00E9'), 0},            // 256 bytes
    };
    for (const auto& c : kCases) {
        VString text(c.text.c_str());
        StPackedDictionaryKey key(text);
        EXPECT_EQ(key.GetKeyLength(), c.length) << c.text.size();
        if (c.length == 0) {
            EXPECT_EQ(key.GetHashCode(), 0u);
        }
    }
    const wchar_t bad[] = {L'a', wchar_t(0xD800), 0};
    EXPECT_TRUE(StPackedDictionaryKey(bad).IsEmpty());
    // A key copied from an owned one owns its own copy.
    StPackedDictionaryKey* owned = new StPackedDictionaryKey("abc", 3);
    StPackedDictionaryKey copy(*owned);
    delete owned;
    EXPECT_TRUE(copy.Equals("abc", 3));
}

TEST(PackedDictionaryKeyDeathTest, OverLongKeyIsNeverStored) {
    std::string longName(256, 'k');
    VBagAttributes dict;
    EXPECT_DEBUG_DEATH(dict.Append(StPackedDictionaryKey(longName.c_str()), VString("x")), "");
#ifdef NDEBUG
    EXPECT_EQ(dict.GetCount(), 0);
#endif
}

TEST(PackedDictionary, HashIndexIsBuiltLazilyAndGrows) {
    VBagAttributes five;
    Fill(five, 5);
    EXPECT_FALSE(five.Exists("nothing"));
    EXPECT_FALSE(five.HasHashIndex());
    Bytes form = Written(five, true);
    EXPECT_EQ(form[IndexFlagOffset(form)], 0);

    VBagAttributes dict;
    Fill(dict, 6);
    form = Written(dict, true);
    ASSERT_EQ(form[IndexFlagOffset(form)], 1);
    uint32_t cells;
    memcpy(&cells, form.data() + IndexFlagOffset(form) + 1, 4);
    EXPECT_EQ(cells, 11u);
    EXPECT_EQ(Written(dict, false)[IndexFlagOffset(form)], 0);

    for (int i = 6; i < 11; ++i) {
        std::string k = Key(i);
        dict.Append(StPackedDictionaryKey(k.data(), k.size()), VString("v"));
        EXPECT_EQ(dict.GetHashCellCount(), 11u);
    }
    dict.Append("key11", VString("v"));  // no free cell left
    EXPECT_EQ(dict.GetHashCellCount(), 23u);
    for (int i = 0; i < 12; ++i) {
        std::string k = Key(i);
        EXPECT_EQ(dict.FindIndex(StPackedDictionaryKey(k.data(), k.size())), i);
    }
    // A key whose cell is occupied but which is absent is found absent after the scan.
    EXPECT_FALSE(dict.Exists("key0x"));
    EXPECT_EQ(_VHashKeyMap::_ComputeHashVectorSize(1568397608), 4106118251u);
    EXPECT_EQ(_VHashKeyMap::_ComputeHashVectorSize(17), 23u);
}

TEST(PackedDictionary, CollidingKeysAreBothFound) {
    // Two keys of the same hash: equal length, the same first and last 8 bytes.
    const char* a = "aaaaaaaa-1-zzzzzzzz";
    const char* b = "aaaaaaaa-2-zzzzzzzz";
    ASSERT_EQ(StPackedDictionaryKey(a).GetHashCode(), StPackedDictionaryKey(b).GetHashCode());
    VBagAttributes dict;
    Fill(dict, 6);
    dict.Append(a, VString("A"));
    dict.Append(b, VString("B"));
    EXPECT_EQ(ValueOf(dict, a), "A");
    EXPECT_EQ(ValueOf(dict, b), "B");
    EXPECT_TRUE(dict.HasHashIndex());
}

TEST(PackedDictionary, WritesInPlaceWhenTheSizeFits) {
    VBagAttributes dict;
    dict.Append("id", VUUID(true));
    dict.Append("name", VString("abc"));
    VSize units = dict.GetBackstoreUnits();

    VUUID other(true);
    EXPECT_TRUE(dict.SetExistingValue("id", other));
    EXPECT_TRUE(dict.SetExistingValue("name", VString("xyz")));
    EXPECT_FALSE(dict.IsPendingPack());
    EXPECT_EQ(dict.GetBackstoreUnits(), units);
    VUUID read;
    dict.GetValue("id", read);
    EXPECT_TRUE(read == other);
    EXPECT_EQ(ValueOf(dict, "name"), "xyz");

    EXPECT_FALSE(dict.SetExistingValue("absent", VString("x")));
    EXPECT_TRUE(dict.SetExistingValue("name", VString("longer text")));
    EXPECT_TRUE(dict.IsPendingPack());
    EXPECT_EQ(ValueOf(dict, "name"), "longer text");

    // Writing packs: the stream holds the new text.
    Bytes form = Written(dict, false);
    EXPECT_FALSE(dict.IsPendingPack());
    VBagAttributes back;
    ASSERT_EQ(Read(back, form), VE_OK);
    EXPECT_EQ(ValueOf(back, "name"), "longer text");
    back.GetValue("id", read);
    EXPECT_TRUE(read == other);
}

TEST(PackedDictionary, ReadingAnotherKindCachesAValueObject) {
    VBagAttributes dict;
    VUUID id(true);
    dict.Append("id", id);
    Bytes before = Written(dict, false);
    VString text;
    ASSERT_TRUE(dict.GetValue("id", text));
    VString expected;
    id.GetString(expected);
    EXPECT_TRUE(text.EqualToStringRaw(expected));
    EXPECT_NE(dict.GetNthValue(0), nullptr);
    EXPECT_FALSE(dict.IsPendingPack());
    EXPECT_EQ(Written(dict, false), before);
}

TEST(PackedDictionary, RemovingShiftsTheOthers) {
    VBagAttributes dict;
    dict.Append("a", VString("first"));
    dict.Append("b", VBlobWithPtr("\x01\x02\x03", 3));
    dict.Append("c", VString("third"));
    Fill(dict, 4);  // seven entries: an index is built by lookups
    EXPECT_TRUE(dict.Exists("c"));
    EXPECT_TRUE(dict.HasHashIndex());
    dict.Clear("a");
    EXPECT_FALSE(dict.HasHashIndex());
    EXPECT_EQ(dict.GetCount(), 6);
    for (VIndex i : {0, 1}) {
        VSize length = 0;
        const char* bytes = dict.GetKeyBytes(i, &length);
        EXPECT_EQ(std::string(bytes, length), i == 0 ? "b" : "c");
    }
    VBlobWithPtr blob;
    dict.GetValue("b", blob);
    EXPECT_EQ(blob.GetSize(), 3u);
    EXPECT_EQ(ValueOf(dict, "c"), "third");
    EXPECT_EQ(ValueOf(dict, "key3"), "key3");
    dict.Clear("key3");  // the last one
    dict.Clear("nothing");
    EXPECT_EQ(dict.GetCount(), 5);
    VBagAttributes back;
    ASSERT_EQ(Read(back, Written(dict, true)), VE_OK);
    EXPECT_EQ(ValueOf(back, "key2"), "key2");
    EXPECT_FALSE(back.Exists("key3"));
}

TEST(PackedDictionary, SetValueTakesTheObjectAndCopiesReadPackedRuns) {
    VBagAttributes dict;
    dict.Append("x", VString("packed"));
    dict.SetValue("y", new VString("given"));
    dict.SetValue("x", new VString("replaced, longer"));
    EXPECT_TRUE(dict.IsPendingPack());
    VBagAttributes copy(dict);
    EXPECT_FALSE(dict.IsPendingPack());
    EXPECT_EQ(ValueOf(copy, "x"), "replaced, longer");
    EXPECT_EQ(ValueOf(copy, "y"), "given");
    EXPECT_EQ(copy.GetNthValue(1)->GetValueInfo()->GetKind(), VK_STRING);
}

TEST(PackedDictionary, NullValuesStayNull) {
    VBagAttributes dict;
    dict.Append("n", VString(true));
    VBagAttributes copy;
    copy = dict;
    for (const VBagAttributes* d : {&dict, &copy}) {
        VString out("x");
        d->GetValue("n", out);
        EXPECT_TRUE(out.IsNull());
        EXPECT_TRUE(d->GetNthValue(0)->IsNull());
    }
}

TEST(PackedDictionary, RoundTripsInBothByteOrders) {
    VBagAttributes dict;
    Fill(dict, 7);
    dict.Append("blob", VBlobWithPtr("bytes", 5));
    dict.Append("id", VUUID(true));
    dict.Append("empty", VString());
    for (bool withIndex : {false, true}) {
        for (bool bigEndian : {false, true}) {
            Bytes before = Written(dict, withIndex, false);
            Bytes form = Written(dict, withIndex, bigEndian);
            EXPECT_EQ(Written(dict, withIndex, false), before);  // unchanged in memory
            VBagAttributes back;
            int64_t pos = 0;
            ASSERT_EQ(Read(back, form, bigEndian, &pos), VE_OK);
            EXPECT_EQ(pos, int64_t(form.size()));
            EXPECT_EQ(back.GetCount(), dict.GetCount());
            EXPECT_EQ(Written(back, withIndex, false), before);
        }
    }
    // A big-endian form really is big-endian: the entry count comes first.
    Bytes big = Written(dict, false, true);
    EXPECT_EQ(big[3], 10);
    EXPECT_EQ(big[0], 0);
}

TEST(PackedDictionary, EveryCutFormFailsAndLeavesTheDictionaryEmpty) {
    VBagAttributes dict;
    Fill(dict, 6);
    dict.Append("blob", VBlobWithPtr("bytes", 5));
    Bytes form = Written(dict, true);
    for (size_t cut = 0; cut < form.size(); ++cut) {
        Bytes part(form.begin(), form.begin() + long(cut));
        VBagAttributes back;
        Fill(back, 2);
        EXPECT_NE(Read(back, part), VE_OK) << cut;
        EXPECT_EQ(back.GetCount(), 0) << cut;
    }
}

TEST(PackedDictionary, MalformedFormsAreRefused) {
    // A well-formed dictionary {"ab": "x"}: 1 entry, 3 key bytes, no index, then 4 units.
    auto build = [](int32_t count, int32_t keyBytes, uint8_t keyLength, uint8_t flag, int32_t units, uint16_t kind,
                    int32_t textLength) {
        Bytes b;
        Put32(b, uint32_t(count));
        Put32(b, uint32_t(keyBytes));
        b.push_back(keyLength);
        PutText(b, "ab");
        b.push_back(flag);
        if (flag == 1) {
            Put32(b, 2);
            Put32(b, 0);
            Put32(b, 7);  // a cell naming slot 7 of 1
        }
        Put32(b, uint32_t(units));
        Put16(b, kind);
        Put32(b, uint32_t(textLength));
        Put16(b, 'x');
        return b;
    };
    ASSERT_EQ([&] {
        VBagAttributes d;
        VError e = Read(d, build(1, 3, 2, 0, 4, VK_STRING, 1));
        EXPECT_EQ(ValueOf(d, "ab"), "x");
        return e;
    }(), VE_OK);

    struct Case { const char* what; Bytes form; VError error; };
    const Case kCases[] = {
        {"negative entry count", build(-1, 3, 2, 0, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"huge entry count", build(0x7FFFFFFF, 3, 2, 0, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"negative key bytes", build(1, -3, 2, 0, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"huge key bytes", build(1, 0x7FFFFFFF, 2, 0, 4, VK_STRING, 1), VE_STREAM_EOF},
        {"key runs past its bytes", build(1, 3, 9, 0, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"key bytes left over", build(1, 3, 1, 0, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"bad index flag", build(1, 3, 2, 2, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"cell beyond the slots", build(1, 3, 2, 1, 4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"negative unit count", build(1, 3, 2, 0, -4, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
        {"huge unit count", build(1, 3, 2, 0, 0x7FFFFFFF, VK_STRING, 1), VE_STREAM_EOF},
        {"string run past the units", build(1, 3, 2, 0, 4, VK_STRING, 0x40000000), VE_STREAM_BAD_SIGNATURE},
        {"negative string length", build(1, 3, 2, 0, 4, VK_STRING, uint32_t(-2)), VE_STREAM_BAD_SIGNATURE},
        {"units left over", build(1, 3, 2, 0, 4, VK_UUID + 1000, 1), VE_STREAM_BAD_SIGNATURE},
        {"run longer than the units", build(1, 3, 2, 0, 4, VK_UUID, 1), VE_STREAM_BAD_SIGNATURE},
        {"no run for the entry", build(1, 3, 2, 0, 0, VK_STRING, 1), VE_STREAM_BAD_SIGNATURE},
    };
    for (const auto& c : kCases) {
        VBagAttributes d;
        d.Append("old", VString("kept?"));
        EXPECT_EQ(Read(d, c.form), c.error) << c.what;
        EXPECT_EQ(d.GetCount(), 0) << c.what;
        EXPECT_EQ(d.GetBackstoreUnits(), 0u) << c.what;
    }
}

TEST(PackedDictionary, IndexesReadFromStreamsAreUsedAsTheyAre) {
    VBagAttributes dict;
    Fill(dict, 40);
    Bytes form = Written(dict, true);
    size_t flag = IndexFlagOffset(form);
    ASSERT_EQ(form[flag], 1);
    uint32_t cells;
    memcpy(&cells, form.data() + flag + 1, 4);
    EXPECT_EQ(cells, 67u);
    // Every occupied cell names slot 0: lookups start there and scan, and still find every key.
    Bytes skewed = form;
    for (uint32_t c = 0; c < cells; ++c) {
        uint8_t* cell = skewed.data() + flag + 5 + 4 * c;
        if (memcmp(cell, "\xFF\xFF\xFF\xFF", 4) != 0) memset(cell, 0, 4);
    }
    for (const Bytes* f : {&form, &skewed}) {
        VBagAttributes back;
        ASSERT_EQ(Read(back, *f), VE_OK);
        for (int i = 0; i < 40; ++i) {
            std::string k = Key(i);
            EXPECT_EQ(back.FindIndex(StPackedDictionaryKey(k.data(), k.size())), i);
        }
        EXPECT_FALSE(back.Exists("absent"));
        EXPECT_EQ(Written(back, true), *f);  // written back as it was read
    }
}

TEST(PackedDictionary, LargeDictionariesFindEveryKey) {
    VBagAttributes dict;
    Fill(dict, 3000);
    for (int i = 0; i < 3000; i += 7) {
        std::string k = Key(i);
        EXPECT_EQ(dict.FindIndex(StPackedDictionaryKey(k.data(), k.size())), i);
    }
    for (int i = 3000; i < 3100; ++i) {
        std::string k = Key(i);
        EXPECT_FALSE(dict.Exists(StPackedDictionaryKey(k.data(), k.size())));
    }
    dict.Clear("key1500");
    EXPECT_EQ(dict.FindIndex("key1501"), 1500);
    EXPECT_FALSE(dict.Exists("key1500"));
}
