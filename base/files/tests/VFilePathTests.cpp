// Native path text: the validity rule, parent steps, queries and changes, the conversions to and
// from POSIX, and confinement (exact comparison: case, accents and ".." never leave a root).
#include <gtest/gtest.h>

#include "DialectTestSupport.h"
#include "FileTestSupport.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VURL.h"
#include "nuxo/XMacVolumes.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::StCurrentDialect;
using nuxo::test::U8;

TEST(VFilePath, ValidityRuleAndParentSteps) {
    struct Case { const char* text; bool valid; const char* stored; bool file; bool folder; };
    static const Case kCases[] = {
        {"Disk:", true, "Disk:", false, true},
        {"Disk", true, "Disk", true, false},
        {"Disk:a:b.txt", true, "Disk:a:b.txt", true, false},
        {"Disk:a::", true, "Disk:", false, true},
        {"A:B:C::D::E", true, "A:B:E", true, false},
        {"A:B:C:::D", true, "A:D", true, false},
        {"A::B", true, "B", true, false},
        {"A::", true, "", false, false},       // resolves to nothing: valid, neither kind
        {"A:::B", false, ":B", false, false},  // the steps climb past the volume
        {":Disk:a", false, ":Disk:a", false, false},
        {"", false, "", false, false},
        {"Disk:..:etc", false, "Disk:..:etc", false, false},  // ".." would climb once on disk
        {"Disk:a:.:b", false, "Disk:a:.:b", false, false},
        {"Disk:...:b", true, "Disk:...:b", true, false},  // three dots is a name
        {"Disk:a/b", true, "Disk:a/b", true, false},      // '/' is a character of a native name
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.text));
        EXPECT_EQ(p.IsValid(), c.valid) << c.text;
        EXPECT_EQ(U8(p.GetPath()), c.stored) << c.text;
        EXPECT_EQ(p.IsFile(), c.file) << c.text;
        EXPECT_EQ(p.IsFolder(), c.folder) << c.text;
    }
    VString withZero(u"Disk:a");
    withZero.AppendUniChar(0);
    withZero.AppendUniChar(u'b');
    EXPECT_FALSE(VFilePath(withZero).IsValid());
}

TEST(VFilePath, NamesExtensionsDepthAndParents) {
    struct Case {
        const char* path;
        const char* name;
        const char* fileName;       // without extension
        const char* folderName;     // without extension
        const char* extension;
        int depth;
        bool hasParent;
        const char* parent;         // "" for none
    };
    static const Case kCases[] = {
        {"Disk:", "Disk", "", "Disk:", "", 1, false, ""},
        {"Disk", "Disk", "Disk", "", "", 1, false, ""},
        {"Disk:a:b.txt", "b.txt", "b", "", "txt", 3, true, "Disk:a:"},
        {"Disk:a.tar.gz", "a.tar.gz", "a.tar", "", "gz", 2, true, "Disk:"},
        {"Disk:Pack.app:", "Pack.app", "", "Pack", "app", 2, true, "Disk:"},
        {"Disk:.profile", ".profile", "", "", "profile", 2, true, "Disk:"},
        {"Disk:a.b:c", "c", "c", "", "", 3, true, "Disk:a.b:"},  // a '.' in a folder name is no extension
        {"Disk:a.", "a.", "a.", "", "", 2, true, "Disk:"},
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.path));
        VString out;
        p.GetName(out);
        EXPECT_EQ(U8(out), c.name) << c.path;
        p.GetFileName(out, false);
        EXPECT_EQ(U8(out), c.fileName) << c.path;
        p.GetFolderName(out, false);
        EXPECT_EQ(U8(out), c.folderName) << c.path;
        p.GetExtension(out);
        EXPECT_EQ(U8(out), c.extension) << c.path;
        EXPECT_EQ(p.GetDepth(), c.depth) << c.path;
        EXPECT_EQ(p.HasParent(), c.hasParent) << c.path;
        VFilePath parent;
        EXPECT_EQ(p.GetParent(parent), *c.parent != 0) << c.path;
        EXPECT_EQ(U8(parent.GetPath()), c.parent) << c.path;
    }
    VFilePath bare(S("Disk"));
    bare.ToFolder();
    EXPECT_FALSE(bare.IsValid());
    EXPECT_TRUE(bare.IsEmpty());
    EXPECT_EQ(VFilePath(S(":bad")).GetDepth(), 0);
}

TEST(VFilePath, ExtensionsMatchAsTheLanguageComparesText) {
    StCurrentDialect english(DC_ENGLISH_US);
    struct Case { const char* path; const char* extension; bool diacritical; bool matches; };
    static const Case kCases[] = {
        {"Disk:a:Notes.TXT", "txt", false, true},
        {"Disk:a:Notes.TXT", "txt", true, false},            // with diacritical, case counts too
        {"Disk:a:r\xC3\xA9sum\xC3\xA9.\xC3\x89T\xC3\x89", "ete", false, true},  // beyond A to Z: accents and case
        {"Disk:a:r\xC3\xA9sum\xC3\xA9.\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true, false},
        {"Disk:a:note.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true, true},
        {"Disk:a:\xCE\xA3.\xCE\x91\xCE\x92", "\xCE\xB1\xCE\xB2", false, true},  // Greek capitals
        {"Disk:Pack.app:", "app", false, true},             // a folder's extension comes before the ':'
        {"Disk:Pack.app:", "app:", false, false},
        {"Disk:a:notes.txt", "xt", false, false},            // the whole extension after the '.'
        {"Disk:a:notes.tar.gz", "gz", false, true},
        {"Disk:a:notes", "", false, false},
        {"Disk:a:notes.", "", false, true},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VFilePath(S(c.path)).MatchExtension(S(c.extension), c.diacritical), c.matches)
            << c.path << " " << c.extension;
    }
}

TEST(VFilePath, NameAndExtensionChanges) {
    struct Case { const char* path; const char* op; const char* arg; const char* result; };
    static const Case kCases[] = {
        {"Disk:a.txt", "SetFileName", "new", "Disk:new.txt"},
        {"Disk:a.txt", "SetFileNameWithExt", "new", "Disk:new"},
        {"Disk:d:", "SetFileName", "f.txt", "Disk:d:f.txt"},
        {"Disk:a.tar.gz", "SetFileExtension", "", "Disk:a.tar"},
        {"Disk:a.", "SetFileExtension", "x", "Disk:a.x"},
        {"Disk:b", "SetFileExtension", "x", "Disk:b.x"},
        {"Disk:dir.v:y", "SetFileExtension", "x", "Disk:dir.v:y.x"},
        {"Disk:Pack.old:", "SetFolderExtension", "new", "Disk:Pack.new:"},
        {"Disk:Pack.old:", "SetFolderExtension", "", "Disk:Pack:"},
        {"Disk:Pack.old:", "SetExtension", "x", "Disk:Pack.x:"},
        {"Disk:a:b.c", "SetName", "z", "Disk:a:z"},
        {"Disk:a:b:", "SetName", "z", "Disk:a:z:"},
        {"Disk:a:b.c:", "SetFolderName", "z", "Disk:a:z.c:"},
        {"Disk:a:", "ToSubFolder", "b", "Disk:a:b:"},
        {"Disk:a:", "ToSubFile", "f", "Disk:a:f"},
        {"Disk:a:f", "ToSubFile", "g", "Disk:a:f"},  // a file path takes no sub-file
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.path));
        std::string op = c.op;
        VString arg = S(c.arg);
        if (op == "SetFileName") p.SetFileName(arg, false);
        if (op == "SetFileNameWithExt") p.SetFileName(arg, true);
        if (op == "SetFileExtension") p.SetFileExtension(arg);
        if (op == "SetFolderExtension") p.SetFolderExtension(arg);
        if (op == "SetExtension") p.SetExtension(arg);
        if (op == "SetName") p.SetName(arg);
        if (op == "SetFolderName") p.SetFolderName(arg, false);
        if (op == "ToSubFolder") p.ToSubFolder(arg);
        if (op == "ToSubFile") p.ToSubFile(arg);
        EXPECT_EQ(U8(p.GetPath()), c.result) << c.op << " " << c.path;
        EXPECT_TRUE(p.IsValid()) << c.op << " " << c.path;
    }
    // A name holding the separator is refused and the path is left as it was.
    VFilePath p(S("Disk:a.txt"));
    EXPECT_FALSE(p.SetName(S("x:y")));
    EXPECT_FALSE(p.SetFileName(S("x:y")));
    EXPECT_EQ(U8(p.GetPath()), "Disk:a.txt");
    // Nor an extension or a folder name: ':' or '/' would step out once the path reaches the system.
    struct Refused { const char* path; const char* op; const char* arg; };
    static const Refused kRefused[] = {
        {"Disk:d:f.txt", "SetFileExtension", "txt:::::etc:passwd"},
        {"Disk:d:f.txt", "SetFileExtension", "txt/../../etc/passwd"},
        {"Disk:d:f.txt", "SetExtension", "x:y"},
        {"Disk:d:Pack.old:", "SetFolderExtension", "new:::"},
        {"Disk:d:Pack.old:", "SetExtension", "a/b"},
        {"Disk:d:e:", "SetFolderName", "e:::etc"},
        {"Disk:d:f.txt", "SetName", "../../etc/passwd"},
        {"Disk:d:f.txt", "SetFileName", "x/y"},
    };
    for (const auto& c : kRefused) {
        VFilePath p(S(c.path));
        std::string op = c.op;
        VString arg = S(c.arg);
        bool result = false;  // the extension setters return nothing
        if (op == "SetFileExtension") p.SetFileExtension(arg);
        if (op == "SetFolderExtension") p.SetFolderExtension(arg);
        if (op == "SetExtension") p.SetExtension(arg);
        if (op == "SetFolderName") result = p.SetFolderName(arg, true);
        if (op == "SetName") result = p.SetName(arg);
        if (op == "SetFileName") result = p.SetFileName(arg, true);
        EXPECT_FALSE(result) << c.op << " " << c.arg;
        EXPECT_EQ(U8(p.GetPath()), c.path) << c.op << " " << c.arg;
        EXPECT_TRUE(p.IsValid()) << c.op << " " << c.arg;
    }
    // A sub-name ".." must not turn into a step out of the folder.
    VFilePath folder(S("Disk:a:"));
    folder.ToSubFolder(S(".."));
    EXPECT_FALSE(folder.IsValid());
}

TEST(VFilePath, FullPathsConvertExactlyBothWays) {
    struct Case { const char* posix; const char* native; };
    static const Case kCases[] = {
        {"/", "Root:"},
        {"/home/me/notes.txt", "Root:home:me:notes.txt"},
        {"/home/me/", "Root:home:me:"},
        {"/a:b/c/d", "Root:a/b:c:d"},                  // ':' in a POSIX name is '/' in a native one
        {"/\xC3\xA9t\xC3\xA9/\xC3\xBC.txt", "Root:\xC3\xA9t\xC3\xA9:\xC3\xBC.txt"},
        {"/e\xCC\x81", "Root:e\xCC\x81"},             // decomposed stays decomposed
        {"/caf\xE9/x", "Root:caf\xE9:x"},             // a byte that is not UTF-8 travels unchanged
        {"/with space/.hidden", "Root:with space:.hidden"},
        {"/Root/x", "Root:Root:x"},
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.posix), FPS_POSIX);
        ASSERT_TRUE(p.IsValid()) << c.posix;
        EXPECT_EQ(U8(p.GetPath()), c.native) << c.posix;
        VString back;
        p.GetPosixPath(back);
        EXPECT_EQ(U8(back), c.posix) << c.posix;
        EXPECT_EQ(XMacFile::AllocatePosixPathFromFilePath(VFilePath(S(c.native))), c.posix) << c.native;
    }
    // Steps and doubled slashes resolve on the text; ".." stops at "/".
    struct OneWay { const char* posix; const char* native; };
    static const OneWay kSteps[] = {
        {"//a//b", "Root:a:b"}, {"/a/./b", "Root:a:b"}, {"/a/../b", "Root:b"},
        {"/../etc", "Root:etc"}, {"/a/b/..", "Root:a:"}, {"/a/.", "Root:a:"},
    };
    for (const auto& c : kSteps) EXPECT_EQ(U8(VFilePath(S(c.posix), FPS_POSIX).GetPath()), c.native) << c.posix;
}

TEST(VFilePath, PathsLongerThanAnyFixedBuffer) {
    std::string posix;
    std::string native = "Root";
    for (int i = 0; i < 400; ++i) {
        posix += "/comp" + std::to_string(i);
        native += ":comp" + std::to_string(i);
    }
    ASSERT_GT(posix.size(), 2048u);
    VFilePath p(S(posix), FPS_POSIX);
    EXPECT_EQ(U8(p.GetPath()), native);
    VString back;
    p.GetPosixPath(back);
    EXPECT_EQ(U8(back), posix);
    EXPECT_EQ(p.GetDepth(), 401);
}

TEST(VFilePath, RelativeConversionTables) {
    struct Case { const char* hfs; const char* posix; };
    static const Case kToPosix[] = {
        {"a:b", "a/b"}, {"a::b", "a/../b"}, {":a", "a"}, {"a:", "a/"}, {":", ""}, {"::a", "/../a"},
        {"a/b:c", "a:b/c"},
    };
    for (const auto& c : kToPosix) {
        VString t = S(c.hfs);
        VURL::HFS_to_POSIX(t, true);
        EXPECT_EQ(U8(t), c.posix) << c.hfs;
    }
    static const Case kToHFS[] = {
        {"a:b", "a/b"}, {"a:b:", "a/b/"}, {":a", "../a"}, {"a::b", "a/../b"}, {"a", "./a"},
        {"a:", "a/."}, {"a::", "a/.."}, {"b/c", "b:c"},  // a final "." or ".." is a step, not a name
    };
    for (const auto& c : kToHFS) {
        VString t = S(c.posix);
        VURL::POSIX_to_HFS(t);
        EXPECT_EQ(U8(t), c.hfs) << c.posix;
    }
    VString win = S("a\\b\\c");
    VURL::Convert(win, eURL_WIN_STYLE, eURL_POSIX_STYLE, false);
    EXPECT_EQ(U8(win), "a/b/c");
    VURL::Convert(win, eURL_POSIX_STYLE, eURL_WIN_STYLE, false);
    EXPECT_EQ(U8(win), "a\\b\\c");
    VURL::Convert(win, eURL_HFS_STYLE, eURL_WIN_STYLE, false);  // not a known pair: unchanged
    EXPECT_EQ(U8(win), "a\\b\\c");
}

TEST(VFilePath, ResolveRelativePosix) {
    struct Case { const char* text; bool ok; const char* result; };
    static const Case kCases[] = {
        {"../x", true, "../x"}, {"a/./b", true, "a/b"}, {"a/b/../../c", true, "c"},
        {"../../x", true, "../../x"}, {"a//b", false, "a//b"}, {"", true, ""}, {"./a", true, "./a"},
    };
    for (const auto& c : kCases) {
        VString t = S(c.text);
        EXPECT_EQ(VFilePath::ResolveRelativePosix(t), c.ok) << c.text;
        EXPECT_EQ(U8(t), c.result) << c.text;
    }
}

TEST(VFilePath, RelativePathsJoinTheBase) {
    VFilePath base(S("Disk:F:"));
    struct Case { const char* relative; FilePathStyle style; bool flag; bool valid; const char* result; };
    static const Case kCases[] = {
        {"sub:file.txt", FPS_SYSTEM, false, true, "Disk:F:sub:file.txt"},
        {":a", FPS_SYSTEM, false, true, "Disk:a"},
        {"sub/../x", FPS_POSIX, false, true, "Disk:F:x"},
        {"../a", FPS_POSIX, false, true, "Disk:a"},
        {"sub/..", FPS_POSIX, false, true, "Disk:F:"},
        {"/etc/x", FPS_POSIX, false, true, "Root:etc:x"},   // absolute unless the flag says relative
        {"/etc/x", FPS_POSIX, true, true, "Disk:F:etc:x"},
        {"x", FPS_POSIX, true, true, "Disk:F:x"},
    };
    for (const auto& c : kCases) {
        VFilePath p(base, S(c.relative), c.style, c.flag);
        EXPECT_EQ(p.IsValid(), c.valid) << c.relative;
        EXPECT_EQ(U8(p.GetPath()), c.result) << c.relative;
    }
    // With the flag, the base must be a valid folder path.
    VFilePath onFile(VFilePath(S("Disk:f")), S("x"), FPS_POSIX, true);
    EXPECT_FALSE(onFile.IsValid());
}

TEST(VFilePath, ConfinementComparesExactly) {
    VFilePath root(S("Root:srv:data:"));
    struct Case { const char* path; bool child; bool sameOrChild; };
    static const Case kCases[] = {
        {"Root:srv:data:a.txt", true, true},
        {"Root:srv:data:sub:b:c", true, true},
        {"Root:srv:data:", false, true},
        {"Root:srv:Data:a.txt", false, false},       // a sibling differing in case is outside
        {"Root:srv:DATA:", false, false},
        {"Root:srv:d\xC3\xA1ta:a", false, false},     // nor in accents
        {"Root:srv:data2:a", false, false},
        {"Root:srv:data:sub:::x", false, false},      // resolves outside
        {"Root:srv:data:..:etc", false, false},       // ".." is no name
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.path));
        EXPECT_EQ(p.IsChildOf(root), c.child) << c.path;
        EXPECT_EQ(p.IsChildOfRawPath(root), c.child) << c.path;
        EXPECT_EQ(p.IsSameOrChildOf(root), c.sameOrChild) << c.path;
    }
    EXPECT_FALSE(VFilePath(S("Root:srv:data:a")).IsChildOf(VFilePath(S("Root:srv:data"))));  // base is a file

    // Relative texts that climb out of the root, written every way a caller may write them.
    struct Climb { const char* text; FilePathStyle style; bool flag; };
    static const Climb kClimbs[] = {
        {"../etc/passwd", FPS_POSIX, false}, {"sub/../../etc", FPS_POSIX, false}, {"..", FPS_POSIX, false},
        {"sub/../..", FPS_POSIX, true}, {"../../../x", FPS_POSIX, true}, {"::etc", FPS_SYSTEM, false},
        {"sub:::x", FPS_SYSTEM, false}, {"..:x", FPS_SYSTEM, false}, {"/etc/passwd", FPS_POSIX, false},
    };
    for (const auto& c : kClimbs) {
        VFilePath p(root, S(c.text), c.style, c.flag);
        EXPECT_FALSE(p.IsSameOrChildOf(root)) << c.text << " gave " << U8(p.GetPath());
    }

    VString rest;
    EXPECT_TRUE(VFilePath(S("Root:srv:data:a:b.txt")).GetRelativePosixPath(root, rest));
    EXPECT_EQ(U8(rest), "a/b.txt");
    EXPECT_FALSE(VFilePath(S("Root:srv:Data:a")).GetRelativePath(root, rest));
    EXPECT_EQ(U8(rest), "Root:srv:Data:a");
    EXPECT_FALSE(VFilePath(S("Root:srv:Data:a")).GetRelativePosixPath(root, rest));
    EXPECT_EQ(U8(rest), "/srv/Data/a");
}

TEST(VFilePath, ConfinedRelativePathsStayInsideTheBaseOrAreRefused) {
    // The confined mode (POSIX text, flag true) is the fence of file systems: every spelling that
    // climbs is refused, every other one lands inside the base, and so does its POSIX form.
    VFilePath base(S("Root:srv:data:"));
    struct Case { const char* text; const char* inside; };  // null: refused
    static const Case kCases[] = {
        {"a/////etc/passwd", nullptr},      // each empty component is a parent step
        {"a//b", "Root:srv:data:b"},        // one step, still inside
        {"a/b//", "Root:srv:data:a:"},
        {"////etc/passwd", "Root:srv:data:etc:passwd"},  // leading slashes only mean "below"
        {"../etc/passwd", nullptr},
        {"a/../../etc", nullptr},
        {"a/./../..", nullptr},
        {"..", nullptr},
        {"./..", nullptr},
        {"a/..", "Root:srv:data:"},
        {"./a/./b", "Root:srv:data:a:b"},
        {".../x", "Root:srv:data:...:x"},   // three dots is a name
        {"a:b/c", "Root:srv:data:a/b:c"},   // ':' is a character of a POSIX name
        {"::::etc", "Root:srv:data:////etc"},
        {"%2e%2e/%2e%2e/etc", "Root:srv:data:%2e%2e:%2e%2e:etc"},  // escapes are not decoded here
        {"a/\\../../x", "Root:srv:data:a:x"},  // a backslash is a character of a POSIX name
        {"", "Root:srv:data:"},
    };
    for (const auto& c : kCases) {
        VFilePath p(base, S(c.text), FPS_POSIX, true);
        if (c.inside == nullptr) {
            EXPECT_FALSE(p.IsValid()) << c.text << " gave " << U8(p.GetPath());
            EXPECT_TRUE(p.GetPath().IsEmpty()) << c.text;
            continue;
        }
        EXPECT_TRUE(p.IsValid()) << c.text;
        EXPECT_EQ(U8(p.GetPath()), c.inside) << c.text;
        EXPECT_TRUE(p.IsSameOrChildOf(base)) << c.text;
        VString posix;
        p.GetPosixPath(posix);
        EXPECT_EQ(U8(posix).rfind("/srv/data/", 0), 0u) << c.text << " reaches " << U8(posix);
        EXPECT_EQ(U8(posix).find("/../"), std::string::npos) << c.text << " reaches " << U8(posix);
    }
}

TEST(VFilePath, RemoveBlanks) {
    struct Case { const char* text; const char* result; };
    static const Case kCases[] = {
        {"  Disk : a b : c  ", "Disk:a b:c"}, {"Disk:\xC2\xA0 x", "Disk:x"},
        {"Disk:\tx", "Disk:\tx"}, {"Disk:a:", "Disk:a:"},
    };
    for (const auto& c : kCases) {
        VFilePath p(S(c.text));
        p.RemoveBlanks();
        EXPECT_EQ(U8(p.GetPath()), c.result) << c.text;
    }
}

TEST(XMacVolumes, OneVolumeNamesTheRoot) {
    VString name;
    EXPECT_TRUE(XMacVolumes::Get().GetVolumeNameFromMountPath("/", name));
    EXPECT_TRUE(name.EqualToStringRaw(VString(kRootVolumeName)));
    VString mount;
    EXPECT_TRUE(XMacVolumes::Get().GetMountPathFromVolumeName(VString(kRootVolumeName), mount));
    EXPECT_EQ(U8(mount), "/");
    EXPECT_FALSE(XMacVolumes::Get().GetVolumeNameFromMountPath("/no/such/mount", name));

    // A native path on another volume name converts to a folder of that name, and says so.
    struct Case { const char* native; bool known; const char* posix; };
    static const Case kCases[] = {
        {"Root:a:b", true, "/a/b"}, {"Root", true, "/"}, {"Other:a", false, "/Other/a"}, {"Other", false, "/Other/"},
    };
    for (const auto& c : kCases) {
        VString posix;
        EXPECT_EQ(XMacFile::HFSFullPathToPosix(S(c.native), posix), c.known) << c.native;
        EXPECT_EQ(U8(posix), c.posix) << c.native;
    }
    VString native;
    EXPECT_FALSE(XMacFile::PosixFullPathToHFS("relative/path", false, native));
    EXPECT_FALSE(XMacFile::PosixFullPathToHFS(nullptr, false, native));
}
