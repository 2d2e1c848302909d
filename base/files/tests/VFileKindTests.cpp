// File kinds: public kinds built from the system's declarations and resolved from extensions and
// four-character types, private kinds that replace them, conformance through parents, the dialog
// texts, and whether a file is of a kind.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileKind.h"

using namespace nuxo;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class VFileKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VFileKindManager::Init());
        fManager = VFileKindManager::sManager;
    }
    void TearDown() override { VFileKindManager::DeInit(); }

    std::string IdentifierOf(VFileKind* kind) {
        if (kind == nullptr) return std::string();
        std::string id = U8(kind->GetIdentifier());
        kind->Release();
        return id;
    }

    VFileKindManager* fManager = nullptr;
};

std::vector<VString> List(std::initializer_list<const char*> items) {
    std::vector<VString> list;
    for (const char* item : items) list.emplace_back(item);
    return list;
}

}  // namespace

TEST_F(VFileKindTest, PublicKindsFromTheSystemsDeclarations) {
    EXPECT_EQ(fManager->RetainFileKind(S("org.example.undeclared")), nullptr);
    EXPECT_EQ(fManager->RetainFileKind(S("org.example.undeclared")), nullptr);

    VFileKind* jpeg = fManager->RetainFileKind(S("public.jpeg"));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->IsPublic());
    EXPECT_EQ(U8(jpeg->GetDescription()), "JPEG image");
    VString text;
    EXPECT_TRUE(jpeg->GetPreferredExtension(text));
    EXPECT_EQ(U8(text), "jpeg");
    EXPECT_TRUE(jpeg->MatchExtension(S("JPG")));
    EXPECT_FALSE(jpeg->GetPreferredOsKind(text));
    EXPECT_TRUE(text.IsEmpty());
    std::vector<VString> parents;
    EXPECT_TRUE(jpeg->GetParentIDs(parents));
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(U8(parents[0]), "public.image");
    VFileKind* again = fManager->RetainFileKind(S("PUBLIC.JPEG"));  // identifiers ignore case
    EXPECT_EQ(again, jpeg);
    again->Release();
    jpeg->Release();
}

TEST_F(VFileKindTest, KindsResolvedFromExtensionsAndTypes) {
    struct Case { const char* extension; const char* identifier; };
    static const Case kExtensions[] = {
        {"jpg", "public.jpeg"},     {"JPEG", "public.jpeg"}, {"png", "public.png"},   {"txt", "public.plain-text"},
        {"json", "public.json"},    {"html", "public.html"}, {"htm", "public.html"},  {"pdf", "com.adobe.pdf"},
        {"zip", "public.zip-archive"}, {"svg", "public.svg-image"}, {"xlsx", "org.openxmlformats.spreadsheetml.sheet"},
        {"zzz", ""},                {"", ""},
    };
    for (const Case& c : kExtensions)
        EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithExtension(S(c.extension))), c.identifier)
            << c.extension;
    static const Case kOsKinds[] = {{"TEXT", "public.plain-text"}, {"JPEG", "public.jpeg"}, {"PDF ", "com.adobe.pdf"},
                                    {"text", ""}, {"ABCD", ""}};
    for (const Case& c : kOsKinds)
        EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithOsKind(S(c.extension))), c.identifier)
            << c.extension;

    // Registered kinds come first, in identifier order, extensions ignoring case; types exactly.
    fManager->RegisterPrivateFileKind(S("com.zq.project"), List({"ZqPj"}), S("Zq project"), List({"zqproject"}),
                                      List({"public.json"}));
    fManager->RegisterPrivateFileKind(S("com.zq.alsojpeg"), S("pictures"), List({"jpg"}), List({}));
    EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithExtension(S("ZQPROJECT"))), "com.zq.project");
    EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithExtension(S("JPG"))), "com.zq.alsojpeg");
    EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithOsKind(S("ZqPj"))), "com.zq.project");
    EXPECT_EQ(IdentifierOf(fManager->RetainFirstFileKindMatchingWithOsKind(S("zqpj"))), "");
}

TEST_F(VFileKindTest, PrivateKindsReplacePublicOnes) {
    VFileKind* built = fManager->RetainFileKind(S("public.png"));
    ASSERT_NE(built, nullptr);
    fManager->RegisterPrivateFileKind(S("public.png"), S("our pictures"), List({"ourpng"}), List({}));
    VFileKind* registered = fManager->RetainFileKind(S("public.png"));
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, built);
    EXPECT_FALSE(registered->IsPublic());
    EXPECT_EQ(U8(registered->GetDescription()), "our pictures");
    // The system's kind for "png" has a registered identifier: it is handed out, not registered.
    VFileKind* byExtension = fManager->RetainFirstFileKindMatchingWithExtension(S("png"));
    ASSERT_NE(byExtension, nullptr);
    EXPECT_TRUE(byExtension->IsPublic());
    VFileKind* still = fManager->RetainFileKind(S("public.png"));
    EXPECT_EQ(still, registered);
    for (VFileKind* k : {built, registered, byExtension, still}) k->Release();
}

TEST_F(VFileKindTest, ConformanceThroughParents) {
    fManager->RegisterPrivateFileKind(S("com.zq.project"), S("Zq project"), List({"zqproject"}), List({"public.json"}));
    VRefPtr<VFileKind> project = VRefPtr<VFileKind>::Adopt(fManager->RetainFileKind(S("com.zq.project")));
    VRefPtr<VFileKind> jpeg = VRefPtr<VFileKind>::Adopt(fManager->RetainFileKind(S("public.jpeg")));
    struct Case { VFileKind* kind; const char* other; bool conforms; };
    const Case kCases[] = {
        {jpeg.Get(), "public.jpeg", true}, {jpeg.Get(), "public.image", true}, {jpeg.Get(), "public.data", true},
        {jpeg.Get(), "public.item", true}, {jpeg.Get(), "public.text", false}, {jpeg.Get(), "nothing.known", false},
        {project.Get(), "public.text", true}, {project.Get(), "public.content", true},
        {project.Get(), "public.image", false},
    };
    for (const Case& c : kCases) EXPECT_EQ(c.kind->ConformsTo(S(c.other)), c.conforms) << c.other;
}

TEST_F(VFileKindTest, DialogTexts) {
    VString text = S("untouched");
    fManager->GetLocalizedString(2, text);
    EXPECT_EQ(U8(text), "untouched");
    fManager->RegisterLocalizedString(1, S(""));
    fManager->GetLocalizedString(1, text);
    EXPECT_EQ(U8(text), "All readable documents");
    fManager->RegisterLocalizedString(0, S("Tous"));
    fManager->GetLocalizedString(0, text);
    EXPECT_EQ(U8(text), "Tous");
}

TEST_F(VFileKindTest, FilesOfAKind) {
    ScratchFolder dir;
    PutFile(dir.Posix("photo.JPG"), "x");
    PutFile(dir.Posix("notes.txt"), "x");
    PutFile(dir.Posix("App.zqproject"), "{}");
    PutFile(dir.Posix("noextension"), "x");
    fManager->RegisterPrivateFileKind(S("com.zq.project"), S("Zq project"), List({"zqproject"}), List({"public.json"}));
    struct Case { const char* name; const char* kind; bool conforms; };
    static const Case kCases[] = {
        {"photo.JPG", "public.jpeg", true},     {"photo.JPG", "public.image", true},
        {"photo.JPG", "public.text", false},    {"notes.txt", "public.text", true},
        {"notes.txt", "public.plain-text", true}, {"App.zqproject", "com.zq.project", true},
        {"noextension", "public.data", true},   {"noextension", "public.text", false},
        {"missing.jpg", "public.jpeg", false},  {"photo.JPG", "no.such.kind", false},
    };
    for (const Case& c : kCases) {
        VFile file(dir.File(c.name));
        EXPECT_EQ(file.ConformsTo(S(c.kind)), c.conforms) << c.name << " " << c.kind;
    }
    VString identifier;
    EXPECT_EQ(VFile(dir.File("App.zqproject")).GetImpl().GetUTIString(identifier), VE_OK);
    EXPECT_EQ(U8(identifier), "public.data");  // the system does not know the program's own types
}
