// Blob bytes and indexed characters: positions at and beyond the ends, number kinds stored as bytes,
// blob sizes, and characters in both text modes, with a double-byte default character set for the
// legacy lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CVIndexedAccess.h"
#include "StagedConverters.h"
#include "ValueFixtures.h"

namespace {

class IndexedAccess : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
    void TearDown() override {
        SetDefaultScript(0);
        SetHandleFailureCountdown(0);
    }
};

void MakeBlob(champvar* v, const std::string& bytes) {
    v->kind = typkind_blob;
    Handle h = bytes.empty() ? nullptr : nouvhandle(int32_t(bytes.size()));
    if (h != nullptr) std::memcpy(*h, bytes.data(), bytes.size());
    v->u.blob = blobrecord{int32_t(bytes.size()), h};
}

std::string BlobBytes(const champvar* v) {
    Handle h = v->u.blob.handle;
    return h == nullptr ? std::string() : std::string(*h, size_t(GetHandleSize(h)));
}

std::string Alpha(const champvar* v) { return PascalOf(v->u.alpha); }

}  // namespace

TEST_F(IndexedAccess, BlobBytes) {
    StValue blob, other, out;
    MakeBlob(blob.get(), "\x01\xff\x7f");
    struct Read {
        int32_t position, code, byte;
    };
    for (const Read& r : {Read{0, 0, 1}, Read{1, 0, 255}, Read{2, 0, 127}, Read{3, -7, 0}, Read{-1, -7, 0}}) {
        EXPECT_EQ(GetByteInBlob(blob.get(), r.position, out.get()), r.code) << r.position;
        EXPECT_EQ(out.v.kind, typkind_longint);
        EXPECT_EQ(Copy(out.v.u.longint), r.byte) << r.position;
    }
    other.v.kind = typkind_longint;
    other.v.u.longint = 5;
    EXPECT_EQ(GetByteInBlob(other.get(), 0, out.get()), -2);
    EXPECT_EQ(out.v.kind, typkind_undefined);

    struct Write {
        uint8_t kind;
        double number;
        int32_t position, code;
        std::string after;
    };
    const Write writes[] = {
        {typkind_real, 300.6, 0, 0, "\x2d\xff\x7f"},      // 301 modulo 256
        {typkind_longint, -1, 2, 0, "\x2d\xff\xff"},
        {typkind_int, 256 + 65, 1, 0, "\x2d" "A\xff"},
        {typkind_long8, 0x142, 0, 0, "\x42" "A\xff"},
        {typkind_hour, 66, 3, -7, "\x42" "A\xff"},
        {typkind_bool, 1, 0, -2, "\x42" "A\xff"},
    };
    for (const Write& w : writes) {
        StValue number;
        number.v.kind = w.kind;
        switch (w.kind) {
            case typkind_real: number.v.u.real = w.number; break;
            case typkind_int: number.v.u.integer = int16_t(w.number); break;
            case typkind_long8: number.v.u.long8 = int64_t(w.number); break;
            case typkind_bool: number.v.u.boolean = 1; break;
            default: number.v.u.longint = int32_t(w.number); break;
        }
        EXPECT_EQ(SetByteInBlob(blob.get(), w.position, number.get()), w.code) << int(w.kind);
        EXPECT_EQ(BlobBytes(blob.get()), w.after) << int(w.kind);
    }
    EXPECT_EQ(SetByteInBlob(other.get(), 0, other.get()), -2);
}

TEST_F(IndexedAccess, BlobSizes) {
    StValue blob;
    MakeBlob(blob.get(), "");
    EXPECT_EQ(SetBlobSize(blob.get(), 0, false, 0), 0);
    EXPECT_EQ(Copy(blob.v.u.blob.handle), nullptr);
    EXPECT_EQ(SetBlobSize(blob.get(), 3, true, 'z'), 0);
    EXPECT_EQ(BlobBytes(blob.get()), "zzz");
    EXPECT_EQ(SetBlobSize(blob.get(), 5, true, 'y'), 0);
    EXPECT_EQ(BlobBytes(blob.get()), "zzzyy");
    EXPECT_EQ(Copy(blob.v.u.blob.size), 5);
    EXPECT_EQ(SetBlobSize(blob.get(), 2, false, 0), 0);
    EXPECT_EQ(BlobBytes(blob.get()), "zz");
    EXPECT_EQ(SetBlobSize(blob.get(), -1, false, 0), -5);
    SetHandleFailureCountdown(1);
    EXPECT_EQ(SetBlobSize(blob.get(), 100000, false, 0), -3);
    EXPECT_EQ(Copy(blob.v.u.blob.size), 2) << "a failed resize leaves the size";
    EXPECT_EQ(BlobBytes(blob.get()), "zz");

    StValue empty;
    MakeBlob(empty.get(), "");
    empty.v.u.blob.size = 9;
    SetHandleFailureCountdown(1);
    EXPECT_EQ(SetBlobSize(empty.get(), 4, false, 0), -3);
    EXPECT_EQ(Copy(empty.v.u.blob.size), 0);
    StValue text;
    SetText(text.get(), nuxo::VString(u"x"));
    EXPECT_EQ(SetBlobSize(text.get(), 1, false, 0), -2);
}

TEST_F(IndexedAccess, ReadingCharacters) {
    StValue alpha, legacy, fixed, text, number;
    SetAlpha(alpha.get(), "abc");
    SetLegacyText(legacy.get(), "caf\x8e");
    SetFixed(fixed.get(), 10, std::string("a\0b", 3));
    SetText(text.get(), nuxo::VString(u"d\u00e9j\U0001F600"));  // a surrogate pair counts two
    number.v.kind = typkind_longint;
    number.v.u.longint = 1;

    struct Length {
        champvar* value;
        bool unicode;
        int32_t code, length;
    };
    for (const Length& l : {Length{alpha.get(), false, 0, 3}, Length{legacy.get(), true, 0, 4}, Length{legacy.get(), false, 0, 4},
                            Length{text.get(), true, 0, 5}, Length{number.get(), true, -2, 0}}) {
        int32_t length = -1;
        EXPECT_EQ(GetCVCharLength(l.value, &length, l.unicode), l.code);
        EXPECT_EQ(length, l.length);
    }

    StValue out;
    EXPECT_EQ(GetCVIndexedChar(legacy.get(), 4, out.get(), true), 0);
    EXPECT_TRUE(TextOf(out.get()).EqualToStringRaw(nuxo::VString(u"\u00e9")));
    effcv(out.get());
    EXPECT_EQ(GetCVIndexedChar(legacy.get(), 4, out.get(), false), 0);
    EXPECT_EQ(Alpha(out.get()), "\x8e");
    for (int32_t position : {0, 5}) {
        EXPECT_EQ(GetCVIndexedChar(legacy.get(), position, out.get(), false), -7) << position;
        EXPECT_EQ(out.v.kind, typkind_alpha);
        EXPECT_EQ(Alpha(out.get()), "");
        EXPECT_EQ(GetCVIndexedChar(legacy.get(), position, out.get(), true), -7) << position;
        EXPECT_EQ(out.v.kind, typkind_undefined);
    }
    EXPECT_EQ(GetCVIndexedChar(fixed.get(), 2, out.get(), false), -7) << "a zero byte is no character";
    EXPECT_EQ(Alpha(out.get()), "");
    EXPECT_EQ(GetCVIndexedChar(text.get(), 4, out.get(), true), 0);
    EXPECT_EQ(Copy(out.v.u.unitext.length), 1);
    EXPECT_EQ(TextOf(out.get()).GetCPointer()[0], 0xD83D);
    effcv(out.get());
    EXPECT_EQ(GetCVIndexedChar(text.get(), 2, out.get(), false), 0);
    EXPECT_EQ(Alpha(out.get()), "\x8e");
    EXPECT_EQ(GetCVIndexedChar(number.get(), 1, out.get(), false), -2);
    EXPECT_EQ(out.v.kind, typkind_undefined);
}

TEST_F(IndexedAccess, LegacyLengthsCountDoubleByteCharacters) {
    SetDefaultScript(1);  // Japanese: each of these characters takes two bytes
    StValue text, out;
    SetText(text.get(), nuxo::VString(u"\u65e5\u672c\u8a9e"));
    int32_t length = 0;
    EXPECT_EQ(GetCVCharLength(text.get(), &length, false), 0);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(GetCVCharLength(text.get(), &length, true), 0);
    EXPECT_EQ(length, 3);
}

TEST_F(IndexedAccess, WritingCharacters) {
    StValue fixed, legacy, text, shared, character, empty, number;
    SetFixed(fixed.get(), 5, "abc");
    SetLegacyText(legacy.get(), "abc");
    SetText(text.get(), nuxo::VString(u"abc"));
    copycv(text.get(), shared.get());  // shares the buffer
    SetText(character.get(), nuxo::VString(u"\u00e9t\u00e9"));
    SetText(empty.get(), nuxo::VString());
    number.v.kind = typkind_longint;
    number.v.u.longint = 7;

    EXPECT_EQ(SetCVIndexedChar(fixed.get(), 2, empty.get(), true), -8);
    EXPECT_EQ(PascalOf(fixed.v.u.string.text), "abc");
    EXPECT_EQ(SetCVIndexedChar(fixed.get(), 4, character.get(), true), -7);
    EXPECT_EQ(SetCVIndexedChar(fixed.get(), 2, character.get(), true), 0);
    EXPECT_EQ(fixed.v.kind, typkind_string);
    EXPECT_EQ(PascalOf(fixed.v.u.string.text), "a\x8e" "c");
    EXPECT_EQ(SetCVIndexedChar(legacy.get(), 3, character.get(), false), 0);
    EXPECT_EQ(std::string(*legacy.v.u.text.handle, 3), "ab\x8e");
    EXPECT_EQ(SetCVIndexedChar(legacy.get(), 1, number.get(), false), -8);
    EXPECT_EQ(SetCVIndexedChar(legacy.get(), 0, character.get(), false), -7);

    UniChar* before = shared.v.u.unitext.buffer;
    EXPECT_EQ(SetCVIndexedChar(text.get(), 1, character.get(), true), 0);
    EXPECT_TRUE(TextOf(text.get()).EqualToStringRaw(nuxo::VString(u"\u00e9bc")));
    EXPECT_TRUE(TextOf(shared.get()).EqualToStringRaw(nuxo::VString(u"abc"))) << "the shared buffer is never written";
    EXPECT_EQ(Copy(shared.v.u.unitext.buffer), before);
    EXPECT_EQ(GetInlineStringRefCount(Copy(shared.v.u.unitext)), 1);
    EXPECT_EQ(GetInlineStringRefCount(Copy(text.v.u.unitext)), 1);
    EXPECT_EQ(SetCVIndexedChar(text.get(), 3, character.get(), false), 0);
    EXPECT_TRUE(TextOf(text.get()).EqualToStringRaw(nuxo::VString(u"\u00e9b\u00e9")));
    EXPECT_EQ(SetCVIndexedChar(text.get(), 4, character.get(), true), -7);
    EXPECT_EQ(SetCVIndexedChar(text.get(), 1, number.get(), true), -8);
    EXPECT_EQ(SetCVIndexedChar(number.get(), 1, character.get(), true), -2);
}
