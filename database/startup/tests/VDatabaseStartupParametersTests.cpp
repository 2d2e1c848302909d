// The start-up record: which keys a record writes, what a shortcut reads back, restart clones,
// database names, shortcut files on disk (refused roots, literal file URLs, owner-only mode).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>

#include "StartupTestSupport.h"
#include "VDatabaseStartupParameters.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using namespace startup_test;
namespace Keys = StartupParametersBagKeys;

namespace {

std::set<std::string> AttributeNames(const VValueBag& bag) {
    std::set<std::string> names;
    for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
        VString name;
        bag.GetNthAttribute(i, &name);
        names.insert(U8(name));
    }
    return names;
}

std::string Text(const VValueBag& bag, const StPackedDictionaryKey& key) {
    VString text;
    return bag.GetAttribute(key, text) ? U8(text) : std::string("<absent>");
}

VRefPtr<VValueBag> NewBag() { return VRefPtr<VValueBag>::Adopt(new VValueBag); }

// A record loaded from attributes given as text, as a parsed shortcut holds them.
VRefPtr<VDatabaseStartupParameters> Loaded(std::initializer_list<std::pair<const char*, const char*>> attributes) {
    VRefPtr<VValueBag> bag = NewBag();
    for (const auto& [name, value] : attributes) bag->SetAttribute(StPackedDictionaryKey(name), VString(value));
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->LoadFromBag(*bag);
    return parameters;
}

std::string PathOf(const VFile* file) {
    if (file == nullptr) return "<none>";
    VString path;
    file->GetPathRef().GetPosixPath(path);
    return U8(path);
}

}  // namespace

TEST(VDatabaseStartupParameters, VocabularyHasThirtyOneNames) {
    const StPackedDictionaryKey* keys[] = {
        &Keys::database_shortcut, &Keys::is_remote, &Keys::user_name, &Keys::password, &Keys::md5_password,
        &Keys::structure_opening_mode, &Keys::reopen_design_windows, &Keys::user_param,
        &Keys::server_database_name, &Keys::server_path, &Keys::open_login_dialog, &Keys::clear_cache_folder,
        &Keys::cache_folder_name, &Keys::data_opening_mode, &Keys::create_structure_file, &Keys::open_tools,
        &Keys::structure_file, &Keys::create_data_file, &Keys::data_file, &Keys::skip_onstartup_method,
        &Keys::structure_conversion_mode, &Keys::data_conversion_mode, &Keys::definition_import_file,
        &Keys::resources_import_file, &Keys::allowed_to_open_one_version_more_recent_data,
        &Keys::open_primary_key_assistant, &Keys::explorer_groups_file, &Keys::dataless, &Keys::use_journal_file,
        &Keys::open_in_custom_mode, &Keys::pre_dbzq_structure};
    std::set<std::string> names;
    for (const StPackedDictionaryKey* key : keys) names.insert(std::string(key->GetKey(), key->GetKeyLength()));
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(names.count("project_file"), 0u);
}

TEST(VDatabaseStartupParameters, SaveToBagWritesOnlyWhatDiffersFromDefaults) {
    auto local = [](const char* digest) {
        VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
        parameters->SetStructureFile(FileAt("/x/Base.zqbase/S.ZqB").Get());
        parameters->SetDataFile(FileAt("/x/Data/D.ZqD").Get());
        parameters->SetLoginUser(VString("u"), VString("p"), VString(digest));
        return parameters;
    };
    VRefPtr<VDatabaseStartupParameters> remote = NewParameters();
    remote->SetServerToConnect(VString("Sales"), VString("10.0.0.2:19813"), nullptr);
    remote->SetUserParam(VString("param"));
    remote->SetDataOpeningMode(4);  // a local key: never written without a structure file
    VRefPtr<VDatabaseStartupParameters> anonymous = local("d");
    anonymous->SetLoginUser(VString(), VString("p"), VString("d"));

    struct Case {
        const char* what;
        VRefPtr<VDatabaseStartupParameters> record;
        std::set<std::string> written;
    };
    const Case kCases[] = {
        {"local with digest", local("d"), {"user_name", "md5_password", "structure_file", "data_file"}},
        {"local, empty digest", local(""), {"user_name", "structure_file", "data_file"}},
        {"local, no user", anonymous, {"structure_file", "data_file"}},
        {"remote", remote, {"is_remote", "server_database_name", "server_path"}},
    };
    for (const Case& c : kCases) {
        VRefPtr<VValueBag> bag = NewBag();
        c.record->SaveToBag(*bag);
        EXPECT_EQ(AttributeNames(*bag), c.written) << c.what;
    }
    VRefPtr<VValueBag> bag = NewBag();
    local("d")->SaveToBag(*bag);
    EXPECT_EQ(Text(*bag, Keys::structure_file), "file:///x/Base.zqbase/S.ZqB");
    bag = NewBag();
    remote->SaveToBag(*bag);
    EXPECT_EQ(Text(*bag, Keys::is_remote), "true");
}

TEST(VDatabaseStartupParameters, LoadThenSave) {
    // Each case: the attributes of a shortcut, what the record holds, and the keys saved back.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        int32_t dataOpeningMode;
        int32_t journal;
        bool reopen;
        const char* structure;
        bool remote;
        std::set<std::string> saved;
    };
    const Case kCases[] = {
        {"no data_opening_mode", {{"structure_file", "file:///a/S.ZqB"}}, 0, 2, true, "/a/S.ZqB", false,
         {"structure_file", "data_opening_mode"}},
        {"journal false", {{"structure_file", "file:///a/S.ZqB"}, {"data_opening_mode", "1"}, {"use_journal_file", "false"}},
         1, 0, true, "/a/S.ZqB", false, {"structure_file", "use_journal_file"}},
        {"journal true", {{"structure_file", "file:///a/S.ZqB"}, {"data_opening_mode", "1"}, {"use_journal_file", "true"}},
         1, 1, true, "/a/S.ZqB", false, {"structure_file"}},
        {"reopen false",
         {{"structure_file", "file:///a/S.ZqB"}, {"data_opening_mode", "1"}, {"reopen_design_windows", "false"}},
         1, 2, false, "/a/S.ZqB", false, {"structure_file", "reopen_design_windows"}},
        {"project_file alone", {{"project_file", "file:///p/Shop.ZqProject"}, {"data_opening_mode", "1"}}, 1, 2, true,
         "/p/Shop.ZqProject", false, {"structure_file"}},
        {"remote with structure_file",
         {{"is_remote", "true"}, {"structure_file", "file:///a/S.ZqB"}, {"server_database_name", "Sales"}}, 1, 2, true,
         "<none>", true, {"is_remote", "server_database_name"}},
        {"server name without is_remote", {{"server_database_name", "Sales"}}, 0, 2, true, "<none>", false, {}},
        {"password in the file", {{"structure_file", "file:///a/S.ZqB"}, {"data_opening_mode", "1"}, {"password", "secret"}},
         1, 2, true, "/a/S.ZqB", false, {"structure_file"}},
    };
    for (const Case& c : kCases) {
        VRefPtr<VDatabaseStartupParameters> parameters = Loaded(c.attributes);
        EXPECT_EQ(parameters->GetDataOpeningMode(), c.dataOpeningMode) << c.what;
        EXPECT_EQ(parameters->GetUseJournalFile(), c.journal) << c.what;
        EXPECT_EQ(parameters->GetReopenDesignWindows(), c.reopen) << c.what;
        EXPECT_EQ(PathOf(parameters->GetStructureFile()), c.structure) << c.what;
        EXPECT_EQ(parameters->IsRemote(), c.remote) << c.what;
        VRefPtr<VValueBag> bag = NewBag();
        parameters->SaveToBag(*bag);
        EXPECT_EQ(AttributeNames(*bag), c.saved) << c.what;
    }
    VString user, password, digest;
    Loaded({{"password", "secret"}})->GetLoginUser(user, password, digest);
    EXPECT_TRUE(password.EqualToUSASCIICString("secret"));
    EXPECT_TRUE(Loaded({})->GetUserParam().IsNull());
}

TEST(VDatabaseStartupParameters, LoadKeepsWhatABagDoesNotReset) {
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->SetCacheFolderName(VString("cache"));
    parameters->SetServerUsesTLS(true);
    parameters->SetReconnectingAfterRestart(true);
    parameters->SetKeepRunningWithoutDatabase(true);
    parameters->SetDataless(true);
    parameters->SetUseJournalFile(1);
    parameters->SetResolvedAddress(new VResolvedServerAddress{VString("10.0.0.2"), 19813});
    parameters->GetExtraBag();
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetAttribute(Keys::structure_file, VString("file:///a/S.ZqB"));
    parameters->LoadFromBag(*bag);  // a local bag: the cache folder name is no key of it
    EXPECT_TRUE(parameters->GetCacheFolderName().EqualToUSASCIICString("cache"));
    EXPECT_TRUE(parameters->GetServerUsesTLS() && parameters->IsReconnectingAfterRestart() &&
                parameters->GetKeepRunningWithoutDatabase());
    EXPECT_EQ(parameters->GetResolvedAddress(), nullptr);

    parameters->SetDataless(true);
    parameters->SetUseJournalFile(1);
    bag = NewBag();
    bag->SetAttribute(Keys::is_remote, VString("true"));
    bag->SetAttribute(Keys::server_database_name, VString("Sales"));
    parameters->LoadFromBag(*bag);  // a remote bag reads no local key
    EXPECT_TRUE(parameters->GetDataless());
    EXPECT_EQ(parameters->GetUseJournalFile(), 1);
    EXPECT_TRUE(parameters->GetCacheFolderName().IsEmpty());
    EXPECT_EQ(parameters->GetStructureFile(), nullptr);
}

TEST(VDatabaseStartupParameters, SaveKeepsKeysItDoesNotWrite) {
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetAttribute(Keys::data_file, VString("file:///old/D.ZqD"));
    bag->SetAttribute(Keys::structure_file, VString("file:///old/S.ZqB"));
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->SetStructureFile(FileAt("/new/S.ZqB").Get());
    parameters->SaveToBag(*bag);
    EXPECT_EQ(Text(*bag, Keys::structure_file), "file:///new/S.ZqB");
    EXPECT_EQ(Text(*bag, Keys::data_file), "file:///old/D.ZqD");
    EXPECT_EQ(bag->GetAttributesCount(), 2);
}

TEST(VDatabaseStartupParameters, CloneForRestart) {
    EXPECT_EQ(NewParameters()->CloneForRestart(), nullptr);

    VRefPtr<VDatabaseStartupParameters> remote = NewParameters();
    VResolvedServerAddress* address = new VResolvedServerAddress{VString("10.0.0.2"), 19813};
    remote->SetServerToConnect(VString("Sales"), VString("10.0.0.2:19813"), address);
    remote->SetCacheFolderName(VString("cache"));
    remote->SetLoginUser(VString("u"), VString("p"), VString("d"));
    remote->SetOpenLoginDialog(true);
    remote->SetUserParam(VString("param"));
    VRefPtr<VDatabaseStartupParameters> clone = VRefPtr<VDatabaseStartupParameters>::Adopt(remote->CloneForRestart());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsReconnectingAfterRestart());
    ASSERT_NE(clone->GetResolvedAddress(), nullptr);
    EXPECT_NE(clone->GetResolvedAddress(), address);
    EXPECT_EQ(clone->GetResolvedAddress()->fPort, 19813);
    EXPECT_TRUE(clone->GetCacheFolderName().EqualToUSASCIICString("cache"));
    EXPECT_FALSE(clone->GetOpenLoginDialog());
    EXPECT_TRUE(clone->GetUserParam().IsEmpty());
    VString user, password, digest;
    clone->GetLoginUser(user, password, digest);
    EXPECT_TRUE(user.EqualToUSASCIICString("u") && password.EqualToUSASCIICString("p") &&
                digest.EqualToUSASCIICString("d"));
    VDatabaseStartupParameters copy(*clone);
    EXPECT_FALSE(copy.IsReconnectingAfterRestart());
    EXPECT_NE(copy.GetResolvedAddress(), clone->GetResolvedAddress());

    VRefPtr<VDatabaseStartupParameters> local = NewParameters();
    local->SetStructureFile(FileAt("/x/S.ZqB").Get());
    local->SetCreateStructureFile(true);
    local->SetCreateDataFile(true);
    local->SetStructureOpeningMode(2);
    local->SetDataOpeningMode(4);
    clone = VRefPtr<VDatabaseStartupParameters>::Adopt(local->CloneForRestart());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetStructureFile(), local->GetStructureFile());
    EXPECT_EQ(clone->GetDataFile(), nullptr);
    EXPECT_FALSE(clone->GetCreateStructureFile() || clone->GetCreateDataFile());
    EXPECT_EQ(clone->GetStructureOpeningMode(), 2);
    EXPECT_EQ(clone->GetDataOpeningMode(), 1);
    EXPECT_FALSE(clone->IsReconnectingAfterRestart());
}

TEST(VDatabaseStartupParameters, CopyIsDeepWhereItOwns) {
    VRefPtr<VDatabaseStartupParameters> original = NewParameters();
    original->GetExtraBag()->SetAttribute(StPackedDictionaryKey("next"), VString("swap"));
    original->SetReconnectingAfterRestart(true);
    VRefPtr<VFolder> cache = VRefPtr<VFolder>::Adopt(new VFolder(S("/tmp/"), FPS_POSIX));
    original->SetClientCacheFolder(cache.Get());
    original->SetStructureFile(FileAt("/x/S.ZqB").Get());
    VDatabaseStartupParameters copy(*original);
    EXPECT_NE(copy.GetExtraBag(), original->GetExtraBag());
    EXPECT_EQ(Text(*copy.GetExtraBag(), StPackedDictionaryKey("next")), "swap");
    EXPECT_FALSE(copy.IsReconnectingAfterRestart());
    EXPECT_EQ(copy.RetainClientCacheFolder(), nullptr);
    EXPECT_EQ(copy.GetStructureFile(), original->GetStructureFile());
    EXPECT_EQ(original->GetStructureFile()->GetRefCount(), 2);  // the record and its copy
}

TEST(VDatabaseStartupParameters, GetDatabaseName) {
    struct Case {
        const char* structure;
        const char* server;
        const char* name;
    };
    static const Case kCases[] = {
        {"/x/Base.zqbase/S.ZqB", nullptr, "Base"},
        {"/x/Shop.ZqProject", nullptr, "Shop"},
        {"/x/Folder/Accounts.ZqB", nullptr, "Accounts"},
        {"/x/Base.zqbase/S.ZqB", "Sales", "Sales"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : kCases) {
        VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
        if (c.structure != nullptr) parameters->SetStructureFile(FileAt(c.structure).Get());
        if (c.server != nullptr) parameters->SetServerToConnect(VString(c.server), VString("h"), nullptr);
        VString name("junk");
        parameters->GetDatabaseName(name);
        EXPECT_EQ(U8(name), c.name) << (c.structure ? c.structure : "-");
    }
}

TEST(VDatabaseStartupParameters, SetLoginUserFromBag) {
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->SetLoginUser(VString("old"), VString("old"), VString("old"));
    EXPECT_FALSE(parameters->SetLoginUser(nullptr));
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetAttribute(Keys::password, VString("p"));
    EXPECT_FALSE(parameters->SetLoginUser(bag.Get()));
    VString user, password, digest;
    parameters->GetLoginUser(user, password, digest);
    EXPECT_TRUE(user.EqualToUSASCIICString("old") && password.EqualToUSASCIICString("old"));
    bag->SetAttribute(Keys::md5_password, VString("d"));
    EXPECT_TRUE(parameters->SetLoginUser(bag.Get()));
    parameters->GetLoginUser(user, password, digest);
    EXPECT_TRUE(user.IsEmpty() && password.EqualToUSASCIICString("p") && digest.EqualToUSASCIICString("d"));
}

TEST(VDatabaseStartupParameters, ShortcutFileRoundTripKeepsLiteralPathsAndWritesNoPassword) {
    ScratchFolder dir;
    const std::string structure = dir.Posix("My #1 ?100% Base.ZqB");
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->SetStructureFile(FileAt(structure).Get());
    parameters->SetDataFile(FileAt(dir.Posix("d%20x.ZqD")).Get());
    parameters->SetLoginUser(VString("u"), VString("plain-secret"), VString("digest"));
    parameters->SetUserParam(VString("a \"quoted\" <param>"));
    const std::string shortcut = dir.Posix("s.ZqLink");
    ASSERT_EQ(parameters->SaveToFile(*FileAt(shortcut)), VE_OK);
    EXPECT_EQ(FileText(shortcut).find("plain-secret"), std::string::npos);

    VRefPtr<VDatabaseStartupParameters> back =
        VRefPtr<VDatabaseStartupParameters>::Adopt(VDatabaseStartupParameters::CreateFromFile(*FileAt(shortcut)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PathOf(back->GetStructureFile()), structure);
    EXPECT_EQ(PathOf(back->GetDataFile()), dir.Posix("d%20x.ZqD"));
    EXPECT_EQ(U8(back->GetUserParam()), "a \"quoted\" <param>");
    VString user, password, digest;
    back->GetLoginUser(user, password, digest);
    EXPECT_TRUE(user.EqualToUSASCIICString("u") && password.IsEmpty() && digest.EqualToUSASCIICString("digest"));
}

TEST(VDatabaseStartupParameters, ShortcutFilesAreTheOwnersOnly) {
    ScratchFolder dir;
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    parameters->SetServerToConnect(VString("Sales"), VString("h"), nullptr);
    PutFile(dir.Posix("old.ZqLink"), "<database_shortcut/>");
    ASSERT_EQ(::chmod(dir.Posix("old.ZqLink").c_str(), 0644), 0);
    for (const char* name : {"new.ZqLink", "old.ZqLink"}) {
        ASSERT_EQ(parameters->SaveToFile(*FileAt(dir.Posix(name))), VE_OK) << name;
        struct stat info {};
        ASSERT_EQ(::stat(dir.Posix(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        EXPECT_NE(FileText(dir.Posix(name)).find("server_database_name=\"Sales\""), std::string::npos) << name;
    }
}

TEST(VDatabaseStartupParameters, FilesThatAreNoShortcut) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        const char* content;  // null: no file
    };
    static const Case kCases[] = {
        {"missing", nullptr},
        {"wrong root", "<?xml version=\"1.0\"?><preferences user_name=\"x\"/>"},
        {"not XML", "user_name=x"},
        {"empty", ""},
        {"cut short", "<database_shortcut user_name=\"x\""},
    };
    for (const Case& c : kCases) {
        const std::string path = dir.Posix(std::string(c.what) + ".ZqLink");
        if (c.content != nullptr) PutFile(path, c.content);
        VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
        parameters->SetLoginUser(VString("kept"), VString(), VString());
        EXPECT_FALSE(parameters->LoadFromFile(FileAt(path).Get())) << c.what;
        VString user, password, digest;
        parameters->GetLoginUser(user, password, digest);
        EXPECT_TRUE(user.EqualToUSASCIICString("kept")) << c.what;
        VRefPtr<VDatabaseStartupParameters> created =
            VRefPtr<VDatabaseStartupParameters>::Adopt(VDatabaseStartupParameters::CreateFromFile(*FileAt(path)));
        if (c.content == nullptr) {
            EXPECT_EQ(created, nullptr);
        } else {
            ASSERT_NE(created, nullptr) << c.what;
            created->GetLoginUser(user, password, digest);
            EXPECT_TRUE(user.IsEmpty()) << c.what;
            EXPECT_EQ(created->GetDataOpeningMode(), 1) << c.what;
        }
    }
    EXPECT_FALSE(NewParameters()->LoadFromFile(nullptr));
}

TEST(VDatabaseStartupParameters, FileKeysThatNameNoFile) {
    static const char* const kTexts[] = {"", "/plain/path.ZqB", "http://host/S.ZqB", "file://", "file://relative/S.ZqB",
                                         "file:///folder/"};
    for (const char* text : kTexts) {
        VRefPtr<VDatabaseStartupParameters> parameters = Loaded({{"structure_file", text}, {"data_file", text}});
        EXPECT_EQ(parameters->GetStructureFile(), nullptr) << text;
        EXPECT_EQ(parameters->GetDataFile(), nullptr) << text;
    }
    // A present but useless "structure_file" does not fall back to "project_file".
    EXPECT_EQ(Loaded({{"structure_file", ""}, {"project_file", "file:///p/P.ZqProject"}})->GetStructureFile(), nullptr);
    EXPECT_EQ(PathOf(Loaded({{"structure_file", "FILE:///a/S.ZqB"}})->GetStructureFile()), "/a/S.ZqB");
}
