// The type registry read from declarations written by the tests: conformance through declared
// parents, placeholders replaced once their type is declared, tag searches and preferred types.
#include <fstream>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileKind.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VUTIManager.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

std::string Declaration(const char* id, const char* conformsTo, const char* extensions, const char* osType = nullptr) {
    std::string d = std::string("<dict><key>UTTypeIdentifier</key><string>") + id +
                    "</string><key>UTTypeDescription</key><string>Desc " + id + "</string>";
    if (conformsTo) d += std::string("<key>UTTypeConformsTo</key><array><string>") + conformsTo + "</string></array>";
    d += "<key>UTTypeTagSpecification</key><dict>";
    if (extensions) d += std::string("<key>public.filename-extension</key><array>") + extensions + "</array>";
    if (osType) d += std::string("<key>com.apple.ostype</key><string>") + osType + "</string>";
    return d + "</dict></dict>";
}

std::string PList(const std::string& declarations) {
    return "<?xml version='1.0' encoding='UTF-8'?><plist version='1.0'><dict><key>CFBundleName</key><string>x</string>"
           "<key>UTExportedTypeDeclarations</key><array>" +
           declarations + "</array></dict></plist>";
}

std::string Identifier(VUTI* uti) {
    if (uti == nullptr) return "(null)";
    std::string id = U8(uti->GetIdentifier());
    uti->Release();
    return id;
}

TEST(VUTIManager, DeclarationsConformanceAndTags) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("first.plist"))
        << PList(Declaration("com.zq.base", "public.data", "<string>zqb</string>") +
                 Declaration("com.zq.project", "com.zq.base", "<string>zqp</string><string>ZQP2</string>", "ZQPR") +
                 Declaration("com.zq.text", "public.text", "<string>txt</string>") +
                 "<dict><key>UTTypeDescription</key><string>no identifier</string></dict>");
    std::ofstream(scratch.Posix("second.plist"))
        << PList(Declaration("public.text", nullptr, "<string>txt</string>") +
                 Declaration("com.zq.base", nullptr, "<string>other</string>"));
    std::ofstream(scratch.Posix("doc.zqp")) << "x";
    std::ofstream(scratch.Posix("noext")) << "x";

    VUTIManager* manager = new VUTIManager();
    VFile first(scratch.File("first.plist"));
    VFile second(scratch.File("second.plist"));
    VFile missing(scratch.File("missing.plist"));
    EXPECT_FALSE(manager->LoadXMLFile(&missing));
    EXPECT_TRUE(manager->LoadXMLFile(&first));
    EXPECT_EQ(manager->GetUTIsCount(), 3);  // a declaration without identifier is dropped

    VUTI* project = manager->UTTypeCreatePreferredIdentifierForTag(VString("public.filename-extension"),
                                                                   VString("zqp2"), VString());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(U8(project->GetIdentifier()), "com.zq.project");
    EXPECT_EQ(U8(project->GetDescription()), "Desc com.zq.project");
    EXPECT_TRUE(project->ConformsToIdentifier(VString("com.zq.base")));
    EXPECT_TRUE(project->ConformsToExtension(VString("zqb")));  // through its parent
    EXPECT_TRUE(project->ConformsToOSType(VString("ZQPR")));
    std::vector<VString> extensions;
    project->GetAllExtensionsVector(extensions);
    EXPECT_EQ(extensions.size(), 3u);
    EXPECT_EQ(Identifier(project->GetHighestParentThatConformsToExtension(VString("zqb"))), "com.zq.base");
    EXPECT_FALSE(project->ConformsToIdentifier(VString("public.data")));  // never declared

    VUTI* text = manager->UTTypeCreatePreferredIdentifierForTag(VString("public.filename-extension"), VString("txt"),
                                                                VString());
    EXPECT_FALSE(text->ConformsToIdentifier(VString("public.text")));
    text->Release();
    // The second file declares public.text: the placeholder is replaced; a second com.zq.base is dropped.
    EXPECT_TRUE(manager->LoadXMLFile(&second));
    EXPECT_EQ(manager->GetUTIsCount(), 4);
    text = manager->UTTypeCreatePreferredIdentifierForTag(VString("public.filename-extension"), VString("txt"),
                                                         VString());
    EXPECT_EQ(U8(text->GetIdentifier()), "public.text");  // public wins over private for one extension
    text->Release();
    VUTI* zqText = manager->UTTypeCreatePreferredIdentifierForTag(VString("public.filename-extension"), VString("txt"),
                                                                  VString("com.zq.text"));
    EXPECT_EQ(Identifier(zqText), "com.zq.text");
    EXPECT_EQ(manager->UTTypeCreatePreferredIdentifierForTag(VString("public.filename-extension"), VString("other"),
                                                             VString()),
              nullptr);

    std::vector<VUTI*>* all =
        manager->UTTypeCreateAllIdentifiersForTag(VString("public.filename-extension"), VString("txt"), VString());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size(), 2u);
    for (VUTI* uti : *all) uti->Release();
    delete all;
    all = manager->UTTypeCreateAllIdentifiersForTag(VString("other.class"), VString("txt"), VString());
    EXPECT_TRUE(all->empty());
    delete all;
    EXPECT_EQ(manager->UTTypeCreateAllIdentifiersForTag(VString("other.class"), VString(), VString()), nullptr);

    VFile doc(scratch.File("doc.zqp"));
    VFile noExtension(scratch.File("noext"));
    EXPECT_TRUE(manager->UTTypeConformsTo(&doc, VString("com.zq.base")));
    EXPECT_FALSE(manager->UTTypeConformsTo(&doc, VString("com.zq.text")));
    EXPECT_FALSE(manager->UTTypeConformsTo(&noExtension, VString("com.zq.base")));
    project->Release();
    manager->Release();
}

TEST(VUTIManager, RegistersFileKindsWithLocalizedDescriptions) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("types.plist")) << PList(Declaration("com.zq.sheet", "com.zq.base", "<string>zqs</string>"));
    std::ofstream(scratch.Posix("Localizable.strings"), std::ios::binary)
        << "\xEF\xBB\xBF\"Desc com.zq.sheet\" = \"Feuille\";\n";
    bool ownKinds = VFileKindManager::sManager == nullptr;
    if (ownKinds) VFileKindManager::Init();
    VLocalizationManager* localizer = new VLocalizationManager(DC_ENGLISH_US);
    VFile strings(scratch.File("Localizable.strings"));
    localizer->LoadFile(&strings, true);
    VUTIManager* manager = new VUTIManager();
    manager->SetLocalizationManager(localizer);
    VFile types(scratch.File("types.plist"));
    EXPECT_TRUE(manager->LoadXMLFile(&types));
    VFileKind* kind = VFileKindManager::sManager->RetainFileKind(VString("com.zq.sheet"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(U8(kind->GetDescription()), "Feuille");
    kind->Release();
    manager->Release();
    localizer->Release();
    if (ownKinds) VFileKindManager::DeInit();
}

}  // namespace
