// The settings resource of binary databases and the compatibility list.
#include "VDBSettingsDelegate.h"

#include "CPseudoResContainer.h"
#include "SettingsKeys.h"
#include "VZqDatabase.h"
#include "nuxo/Kernel.h"
#include "nuxo/VPtrStream.h"

namespace {

constexpr uint32_t kSettingsType = nuxo::MakeOsType("DBSt");
constexpr int32_t kSettingsNumber = 0;
// Below this compatibility version XPath follows the old rules unless the settings say otherwise.
constexpr uint16_t kStandardXPathVersion = 0x1830;

}  // namespace

bool VDBSettingsDelegate::WritePreferences(CPseudoResContainer* container, const nuxo::VValueBag& bag) {
    if (container == nullptr) return false;
    nuxo::VPtrStream stream;
    if (stream.OpenWriting() != nuxo::VE_OK) return false;
    const nuxo::VError written = bag.WriteToStream(&stream);
    const nuxo::VError closed = stream.CloseWriting();
    if (written != nuxo::VE_OK || closed != nuxo::VE_OK) return false;
    if (stream.GetDataSize() > size_t(INT32_MAX)) return false;
    return container->AddResData(stream.GetDataPtr(), int32_t(stream.GetDataSize()), kSettingsType, kSettingsNumber,
                                 nullptr, nullptr, true) == kResOK;
}

bool VDBSettingsDelegate::ReadPreferences(CPseudoResContainer* container, nuxo::VValueBag& ioBag) {
    if (container == nullptr) return false;
    nuxo::VBlobWithPtr blob;
    const int16_t result = container->GetResBlob(kSettingsType, kSettingsNumber, false, blob, nullptr);
    // A missing resource, or one without data, is a database without stored settings.
    if (result != kResOK && result != kResNotFound && result != kResNullData) return false;
    if (result != kResOK || blob.GetSize() == 0) {
        ioBag.Destroy();
        return true;
    }
    nuxo::VConstPtrStream stream(blob.GetDataPtr(), blob.GetSize());
    if (stream.OpenReading() != nuxo::VE_OK) return false;
    const nuxo::VError read = ioBag.ReadFromStream(&stream);
    stream.CloseReading();
    return read == nuxo::VE_OK;
}

bool VDBSettingsDelegate::DoWritePreferences(const nuxo::VValueBag& bag) { return WritePreferences(fContainer, bag); }

nuxo::VValueBag* VDBSettingsDelegate::DoReadPreferences() {
    if (fContainer == nullptr) return nullptr;
    auto* bag = new nuxo::VValueBag;
    if (ReadPreferences(fContainer, *bag)) return bag;
    bag->Release();
    return nullptr;
}

nuxo::VValueBag* VDBSettingsDelegate::DoReadPreferencesIfNecessary() { return DoReadPreferences(); }

// ---- the compatibility list

namespace {

class CompatibilityList {
public:
    CompatibilityList(const nuxo::VPreferences& settings, std::vector<nuxo::VString>& paths,
                      std::vector<nuxo::VString>& attributes, std::vector<int32_t>& kinds)
        : fSettings(settings), fPaths(paths), fAttributes(attributes), fKinds(kinds) {}

    // Listed when the condition holds, or else when the value in force is not the default.
    template <class T, class V>
    void Consider(const nuxo::StBagKeyWithDefault<T, V>& key, bool condition) {
        if (!condition && nuxo::VPreferences::SameValue(fSettings.GetValue(key), key.GetDefault())) return;
        nuxo::VString path("/");
        path.AppendCString(nuxo::VPreferences::kRootElementName);
        for (const nuxo::StPackedDictionaryKey& element : key.GetPath()) {
            nuxo::VString name;
            element.GetString(name);
            path.AppendCString("/").AppendString(name);
        }
        nuxo::VString attribute;
        key.GetString(attribute);
        fPaths.push_back(path);
        fAttributes.push_back(attribute);
        fKinds.push_back(std::is_same_v<T, bool> ? VSettingsAndCompatibilities::kBoolean
                                                 : VSettingsAndCompatibilities::kLongInteger);
    }

private:
    const nuxo::VPreferences& fSettings;
    std::vector<nuxo::VString>& fPaths;
    std::vector<nuxo::VString>& fAttributes;
    std::vector<int32_t>& fKinds;
};

}  // namespace

void VSettingsAndCompatibilities::GetSettingsCompatibilities(const VZqDatabase* database,
                                                             std::vector<nuxo::VString>& outPaths,
                                                             std::vector<nuxo::VString>& outAttributes,
                                                             std::vector<int32_t>& outKinds) {
    outPaths.clear();
    outAttributes.clear();
    outKinds.clear();
    if (database == nullptr || !database->HasParameterRecord() || database->GetStructureVersion() == 0) return;
    const nuxo::VPreferences* settings = database->GetSettings();
    if (settings == nullptr) return;
    const int32_t v = database->GetStructureVersion();
    const bool remote = database->IsRemote();
    CompatibilityList list(*settings, outPaths, outAttributes, outKinds);

    list.Consider(SettingsInterfaceMisc::fields_enterable_in_dialogs, v < 15);
    list.Consider(SettingsInterfaceMisc::radio_buttons_grouped_by_name, v < 15);
    list.Consider(SettingsInterfaceMisc::platform, v < 15);
    list.Consider(SettingsInterfaceMisc::mac_auto_platform, v < 15);
    list.Consider(SettingsInterfaceMisc::win_auto_platform, v < 15);
    list.Consider(SettingsDatabaseMisc::reload_form_during_print_selection, v < 15);

    list.Consider(remote ? SettingsWebOnRemote::Misc::use_new_context_ref_mode : SettingsWeb::Misc::use_new_context_ref_mode,
                  v < 17);
    list.Consider(remote ? SettingsWebOnRemote::Misc::remove_slash : SettingsWeb::Misc::remove_slash, v < 17);
    list.Consider(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq, v < 17);
    list.Consider(SettingsServer::Misc::query_by_formula_on_server, v < 17);
    list.Consider(SettingsServer::Misc::order_by_formula_on_server, v < 17);
    list.Consider(SettingsServer::Misc::query_by_formula_uses_joins, v < 17);
    list.Consider(SettingsDatabaseMisc::allow_nested_transactions, v < 17);
    list.Consider(SettingsDatabaseMisc::unicode_mode, v < 17);
    list.Consider(SettingsDatabaseMisc::period_and_commas_in_numerics, v < 17);

    list.Consider(remote ? SettingsWebOnRemote::Misc::automatic_variables_management
                         : SettingsWeb::Misc::automatic_variables_management,
                  v < 20);
    list.Consider(SettingsServer::use_legacy_network_layer, true);
    list.Consider(SettingsDatabaseMisc::store_unicode_tokens, v < 21);
    list.Consider(SettingsDatabaseMisc::accept_dot_syntax, v < 24);
    if (!database->IsProject()) list.Consider(SettingsDeployment::generate_applications_for_read_only_deployment, true);
    list.Consider(SettingsDatabaseMisc::allow_json_dates, v < 24);
    if (database->GetCompatibilityVersion() < kStandardXPathVersion ||
        settings->HasSpecializedAttribute(SettingsDatabaseMisc::standard_xpath))
        list.Consider(SettingsDatabaseMisc::standard_xpath, true);
}
