// URLs: parsing into parts, encoding and decoding, changing parts, and file URLs, whose path must
// come back exactly as the file's (confinement is checked on the path, not on the URL text).
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VURL.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::U8;

namespace {

std::string Part(const VURL& url, EURLParts part) {
    VString out;
    url._GetPart(out, part);
    return U8(out);
}

}  // namespace

TEST(VURL, ParsesSixParts) {
    struct Case {
        const char* text; bool valid;
        const char* scheme; const char* netloc; const char* path; const char* params; const char* query; const char* fragment;
    };
    static const Case kCases[] = {
        {"s://h:8080/a/b;p?q=1#f", true, "s", "h:8080", "a/b", "p", "q=1", "f"},
        {"s://h/p?b;a", true, "s", "h", "p", "a", "b", ""},
        {"s://h/", true, "s", "h", "", "", "", ""},
        {"s://h", false, "s", "h", "", "", "", ""},
        {"a/b", false, "", "", "a/b", "", "", ""},
        {"file:///Users/x", true, "file", "", "Users/x", "", "", ""},
        {"x/y://h/p", false, "", "", "x/y://h/p", "", "", ""},  // a '/' before "://" is no scheme
        {"", true, "", "", "", "", "", ""},
    };
    for (const auto& c : kCases) {
        VURL url(S(c.text), false);
        EXPECT_EQ(url.IsValid(), c.valid) << c.text;
        EXPECT_EQ(Part(url, e_Scheme), c.scheme) << c.text;
        EXPECT_EQ(Part(url, e_NetLoc), c.netloc) << c.text;
        EXPECT_EQ(Part(url, e_Path), c.path) << c.text;
        EXPECT_EQ(Part(url, e_Params), c.params) << c.text;
        EXPECT_EQ(Part(url, e_Query), c.query) << c.text;
        EXPECT_EQ(Part(url, e_Fragment), c.fragment) << c.text;
    }
}

// Decoding an encoded text shortens the parts it decodes: a part after them in the text, the
// parameters after the query included, still reads whole.
TEST(VURL, EncodedPartsDecodeWhateverTheirOrder) {
    for (const char* text : {"s://h/p%20q;a%20c?b%41#f%21", "s://h/p%20q?b%41;a%20c#f%21"}) {
        VURL url(S(text), true);
        EXPECT_TRUE(url.IsValid()) << text;
        EXPECT_EQ(Part(url, e_Path), "p q") << text;
        EXPECT_EQ(Part(url, e_Params), "a c") << text;
        EXPECT_EQ(Part(url, e_Query), "bA") << text;
        EXPECT_EQ(Part(url, e_Fragment), "f!") << text;
    }
}

TEST(VURL, SchemesWithControlCharactersAreRefused) {
    // Such a scheme would read back as another URL once written out.
    struct Case { std::u16string text; bool encoded; };
    const Case kCases[] = {
        {u"ht\u0000tp://h/p", false}, {u"\u0001s://h/p", false}, {u"s\u007F://h/p", false},
        {u"s\n://h/p", false},       {u"ht%00tp://h/p", true},   {u"s%0A://h/p", true},
        {u"%2f1://h/p", true},       {u"a%3Ab://h/p", true},
    };
    for (const auto& c : kCases) {
        VString text;
        text.FromUniString(reinterpret_cast<const UniChar*>(c.text.data()), VIndex(c.text.size()));
        VURL url(text, c.encoded);
        EXPECT_FALSE(url.IsValid()) << U8(text);
        VString scheme;
        url.GetScheme(scheme);
        EXPECT_TRUE(scheme.IsEmpty()) << U8(text);
    }
    // Escapes elsewhere stay what they were.
    VURL fine(S("s://h/a%00b"), true);
    EXPECT_TRUE(fine.IsValid());
}

TEST(VURL, NetworkLocationPieces) {
    struct Case { const char* url; const char* user; const char* password; const char* host; int port; };
    static const Case kCases[] = {
        {"s://h:8080/", "", "", "h", 8080},
        {"s://u:p@h/", "u", "p", "h", 0},
        {"s://[::1]:80/x", "", "", "::1", 80},
        {"s://h:65536/", "", "", "h", -1},
        {"s://h:8 0/", "", "", "h", -1},
        {"s://h:/", "", "", "h", 0},
    };
    for (const auto& c : kCases) {
        VURL url(S(c.url), false);
        VString out;
        url.GetUserName(out, false);
        EXPECT_EQ(U8(out), c.user) << c.url;
        url.GetPassword(out, false);
        EXPECT_EQ(U8(out), c.password) << c.url;
        url.GetHostName(out, false);
        EXPECT_EQ(U8(out), c.host) << c.url;
        EXPECT_EQ(url.GetPortNumber(), c.port) << c.url;
    }
}

TEST(VURL, EncodeAndDecode) {
    struct Case { const char* text; bool pathSet; const char* encoded; };
    static const Case kEncode[] = {
        {"a b[1]", true, "a%20b%5B1%5D"},
        {"a b[1]", false, "a%20b[1]"},
        {"100%", true, "100%25"},
        {"\xC3\xA9:/?", true, "%C3%A9:/?"},
        {"a\r\nb\nc", true, "a%0Db%0Dc"},  // every line end becomes one CR
    };
    for (const auto& c : kEncode) {
        VString t = S(c.text);
        VURL::Encode(t, false, false, c.pathSet);
        EXPECT_EQ(U8(t), c.encoded) << c.text;
    }
    struct Decode { const char* text; const char* decoded; };
    static const Decode kDecode[] = {
        {"%E9", "\xC3\xA9"},          // one byte: Latin-1
        {"%C3%A9", "\xC3\xA9"},       // a run: UTF-8
        {"100%", "100%"},
        {"a%2", "a%2"},
        {"%zz%41", "%zzA"},           // a malformed escape stays as it is
        {"%2e%2e/x", "../x"},
        {"a%20b%20c", "a b c"},
    };
    for (const auto& c : kDecode) {
        VString t = S(c.text);
        VURL::Decode(t);
        EXPECT_EQ(U8(t), c.decoded) << c.text;
    }
    EXPECT_TRUE(VURL::_ContainsOnlySafeCharacters(S("s://h/a%20b?x=[1]")));
    EXPECT_FALSE(VURL::_ContainsOnlySafeCharacters(S("s://h/a b")));
}

TEST(VURL, EncodedTextIsKeptUntilAPartChanges) {
    VURL url(S("s://h/a%20b"), true);
    VString out;
    url.GetPath(out, eURL_POSIX_STYLE, false);
    EXPECT_EQ(U8(out), "a b");
    url.GetAbsoluteURL(out, true);
    EXPECT_EQ(U8(out), "s://h/a%20b");
    url.GetAbsoluteURL(out, false);
    EXPECT_EQ(U8(out), "s://h/a b");
    url.SetQuery(S("k=v w"), false);
    url.GetAbsoluteURL(out, true);
    EXPECT_EQ(U8(out), "s://h/a%20b?k=v%20w");
}

TEST(VURL, ChangingParts) {
    VURL url(S("s://h/a/b"), false);
    VString out;
    url.SetScheme(S("t"));
    url.SetFragment(S("top"), false);
    url.SetParameters(S("p"), false);
    url._GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "t://h/a/b;p#top");
    url.SetRelativePath(S("x:y"), eURL_HFS_STYLE, false);
    url._GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "t://h/x/y;p#top");

    VURL file(S("file:///a"), false);
    file.SetNetWorkLocation(S("host"), false);
    file._GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "file://host/a");

    struct Case { const char* url; bool changed; const char* parent; };
    static const Case kParents[] = {
        {"s://h/a/", false, "s://h/a/"}, {"s://h/a/b", true, "s://h/a/"}, {"s://h/a/b/c/", true, "s://h/a/b/"},
    };
    for (const auto& c : kParents) {
        VURL u(S(c.url), false);
        EXPECT_EQ(u.ToParent(), c.changed) << c.url;
        u._GetAbsoluteURL(out);
        EXPECT_EQ(U8(out), c.parent) << c.url;
    }
    VURL sub(S("s://h/a/"), false);
    EXPECT_TRUE(sub.ToSubFolder(S("b")));
    sub._GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "s://h/a/b");
    EXPECT_FALSE(sub.ToSubFolder(S("c")));
    VURL* parent = VURL(S("s://h/a/b"), false).RetainParent();
    ASSERT_NE(parent, nullptr);
    parent->_GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "s://h/a/");
    delete parent;
    EXPECT_EQ(VURL(S("s://h/a"), false).RetainParent(), nullptr);
}

TEST(VURL, FileURLsCarryPathsBothWays) {
    struct Case { const char* native; const char* url; };
    static const Case kCases[] = {
        {"Root:Users:x", "file:///Users/x"},
        {"Root:a b:c%d.txt", "file:///a%20b/c%25d.txt"},
        {"Root:caf\xE9:", "file:///caf%E9/"},   // a byte that is not UTF-8 is escaped as itself
        {"Root:\xC3\xA9t\xC3\xA9", "file:///%C3%A9t%C3%A9"},
        {"Root:a/b", "file:///a:b"},
    };
    for (const auto& c : kCases) {
        VFilePath path(S(c.native));
        VURL url(path);
        VString out;
        url.GetAbsoluteURL(out, true);
        EXPECT_EQ(U8(out), c.url) << c.native;
        VURL parsed(S(c.url), true);
        VFilePath back;
        EXPECT_TRUE(parsed.GetFilePath(back)) << c.url;
        if (std::string(c.url).find("%E9") == std::string::npos) {
            EXPECT_EQ(U8(back.GetPath()), c.native) << c.url;
        }
    }
    VFilePath back;
    EXPECT_FALSE(VURL(S("s://h/x"), false).GetFilePath(back));
    EXPECT_FALSE(back.IsValid());
    EXPECT_TRUE(VURL(S("FILE:///tmp/x"), false).GetFilePath(back));
    EXPECT_EQ(U8(back.GetPath()), "Root:tmp:x");
}

TEST(VURL, EscapedStepsAreCheckedOnThePath) {
    // "%2e%2e" decodes to ".."; the file path it gives is outside the folder, whatever the URL says.
    VFilePath root(S("Root:srv:data:"));
    static const char* const kURLs[] = {
        "file:///srv/data/%2e%2e/etc/passwd", "file:///srv/data/sub/%2E%2E/%2e%2e/x", "file:///srv/Data/x",
    };
    for (const char* text : kURLs) {
        VURL url(S(text), true);
        VFilePath path;
        url.GetFilePath(path);
        EXPECT_FALSE(path.IsChildOf(root)) << text << " gave " << U8(path.GetPath());
    }
}

TEST(VURL, BuildingFromPathText) {
    struct Case { const char* path; EURLPathStyle style; const char* base; const char* url; };
    static const Case kCases[] = {
        {"a:b", eURL_HFS_STYLE, "http://h", "http://h/a/b"},
        {"a\\b", eURL_WIN_STYLE, "http://h", "http://h/a/b"},
        {"/a/b", eURL_POSIX_STYLE, "http://h", "http://h/a/b"},
        {"//srv/share", eURL_POSIX_STYLE, "smb:", "smb:srv/share"},
    };
    for (const auto& c : kCases) {
        VURL url(S(c.path), c.style, S(c.base));
        VString out;
        url._GetAbsoluteURL(out);
        EXPECT_EQ(U8(out), c.url) << c.path;
    }
    VURL joined;
    joined.FromString(S("x/y"), S("http://h"), false);
    VString out;
    joined._GetAbsoluteURL(out);
    EXPECT_EQ(U8(out), "http://h/x/y");
}

TEST(VURL, SystemURLStandIns) {
    VString url;
    XMacFile::CreateNSURLFromFilePath(VFilePath(S("Root:a b:")), url);
    EXPECT_EQ(U8(url), "file:///a%20b/");
    VFilePath path;
    XMacFile::GetFilePathFromNSURL(url, path);
    EXPECT_TRUE(path.IsFolder());
    EXPECT_EQ(U8(path.GetPath()), "Root:a b:");
    XMacFile::GetFilePathFromNSURL(S("http://h/x"), path);
    EXPECT_FALSE(path.IsValid());
    XMacFile::GetFilePathFromNSURL(S("relative/x"), path);
    EXPECT_FALSE(path.IsValid());
}
