// The database-settings keys, in the order of their table.
#include "SettingsKeys.h"

namespace SettingsGeneral {
const nuxo::VString kDEFAULT_FONT("default_font");
}  // namespace SettingsGeneral

namespace SettingsGeneral {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> font_name("com.zq/general/font", "font_name", SettingsGeneral::kDEFAULT_FONT);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> font_size("com.zq/general/font", "font_size", 12);
}  // namespace SettingsGeneral

namespace SettingsGeneral {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> execute_host_database_event("com.zq/general", "execute_host_database_event", false);
const nuxo::StBagKeyWithDefault<ECompilerLastOpeningMode, nuxo::VLong> last_opening_mode("com.zq/general", "last_opening_mode", ECompilerLastOpeningMode(0));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remote_debugger_auto_attach("com.zq/general", "remote_debugger_auto_attach", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> remote_debugger_mode("com.zq/general", "remote_debugger_mode", 0);
}  // namespace SettingsGeneral

namespace SettingsMover {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> always_display_dialog("com.zq/general/mover", "always_display_dialog", 0);
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> filters("com.zq/general/mover", "filters", ActionType(2));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> forms("com.zq/general/mover", "forms", ActionType(2));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> lists("com.zq/general/mover", "lists", ActionType(2));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> log("com.zq/general/mover", "log", false);
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> menu_bars("com.zq/general/mover", "menu_bars", ActionType(2));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> pictures("com.zq/general/mover", "pictures", ActionType(2));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> style_sheets("com.zq/general/mover", "style_sheets", ActionType(2));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> tables("com.zq/general/mover", "tables", ActionType(1));
const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> tips("com.zq/general/mover", "tips", ActionType(2));
}  // namespace SettingsMover

namespace SettingsAutoComments {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> activated("com.zq/general/auto_comment", "activated", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> use_template("com.zq/general/auto_comment", "use_template", nuxo::VString());
}  // namespace SettingsAutoComments

namespace SettingsDevelopper {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_read_only_structure("com.zq/interface/developper", "allow_read_only_structure", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> design_acces("com.zq/interface/developper", "design_acces", 0);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> disable_formula_editor_filtering("com.zq/interface/developper", "disable_formula_editor_filtering", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_toolbar("com.zq/interface/developper", "display_toolbar", true);
}  // namespace SettingsDevelopper

namespace SettingsUser {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> can_change_password("com.zq/interface/user", "can_change_password", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_user("com.zq/interface/user", "default_user", 0);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_list("com.zq/interface/user", "display_list", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_toolbar("com.zq/interface/user", "display_toolbar", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> flush_window("com.zq/interface/user", "flush_window", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> print_progress("com.zq/interface/user", "print_progress", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> sort_list("com.zq/interface/user", "sort_list", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> splash_screen("com.zq/interface/user", "splash_screen", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> formula_editor_with_full_lists("com.zq/interface/user", "formula_editor_with_full_lists", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> sdi_application("com.zq/interface/user", "sdi_application", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> color_scheme("com.zq/interface/user", "color_scheme", nuxo::VString());
}  // namespace SettingsUser

namespace SettingsShorcuts::AddSubform {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code("com.zq/interface/shortcuts/add_subform", "key_code", 11311);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt("com.zq/interface/shortcuts/add_subform", "alt", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command("com.zq/interface/shortcuts/add_subform", "command", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl("com.zq/interface/shortcuts/add_subform", "ctrl", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift("com.zq/interface/shortcuts/add_subform", "shift", true);
}  // namespace SettingsShorcuts::AddSubform

namespace SettingsShorcuts::AcceptInputform {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code("com.zq/interface/shortcuts/accept_input_form", "key_code", 19459);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt("com.zq/interface/shortcuts/accept_input_form", "alt", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command("com.zq/interface/shortcuts/accept_input_form", "command", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl("com.zq/interface/shortcuts/accept_input_form", "ctrl", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift("com.zq/interface/shortcuts/accept_input_form", "shift", false);
}  // namespace SettingsShorcuts::AcceptInputform

namespace SettingsShorcuts::CancelInputForm {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code("com.zq/interface/shortcuts/cancel_input_form", "key_code", 13595);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt("com.zq/interface/shortcuts/cancel_input_form", "alt", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command("com.zq/interface/shortcuts/cancel_input_form", "command", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl("com.zq/interface/shortcuts/cancel_input_form", "ctrl", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift("com.zq/interface/shortcuts/cancel_input_form", "shift", false);
}  // namespace SettingsShorcuts::CancelInputForm

namespace SettingsInterfaceMisc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fields_enterable_in_dialogs("com.zq/interface/misc", "fields_enterable_in_dialogs", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> radio_buttons_grouped_by_name("com.zq/interface/misc", "radio_buttons_grouped_by_name", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> platform("com.zq/interface/misc", "platform", -1);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mac_auto_platform("com.zq/interface/misc", "mac_auto_platform", -1);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> win_auto_platform("com.zq/interface/misc", "win_auto_platform", -1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> prevent_drop_not_coming_from_zq("com.zq/interface/misc", "prevent_drop_not_coming_from_zq", false);
}  // namespace SettingsInterfaceMisc

namespace SettingsCompiler {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> compilation_path("com.zq/compiler/options", "compilation_path", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_warnings("com.zq/compiler/options", "display_warnings", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> error_file("com.zq/compiler/options", "error_file", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> target("com.zq/compiler/options", "target", nuxo::VString("active"));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> cpp("com.zq/compiler/options", "cpp", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> initialize_local_variables("com.zq/compiler/options", "initialize_local_variables", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> range_checking("com.zq/compiler/options", "range_checking", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> symbol_file("com.zq/compiler/options", "symbol_file", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fat_binary("com.zq/compiler/options", "fat_binary", false);
}  // namespace SettingsCompiler

namespace SettingsCompiler {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_for_button("com.zq/compiler/typage", "default_for_button", 2);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_for_numeric("com.zq/compiler/typage", "default_for_numeric", 2);
}  // namespace SettingsCompiler

namespace SettingsCompiler::MethodSuffix {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> arrays("com.zq/compiler/method_suffix", "arrays", nuxo::VString("Arrays"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> interprocess_arrays("com.zq/compiler/method_suffix", "interprocess_arrays", nuxo::VString("Arrays_Inter"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> interprocess_variables("com.zq/compiler/method_suffix", "interprocess_variables", nuxo::VString("Variables_Inter"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> methods("com.zq/compiler/method_suffix", "methods", nuxo::VString("Methods"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> variables("com.zq/compiler/method_suffix", "variables", nuxo::VString("Variables"));
}  // namespace SettingsCompiler::MethodSuffix

namespace SettingsDataStorage {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_data_read_only("com.zq/database/data_storage", "allow_data_read_only", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_deletion_control("com.zq/database/data_storage", "allow_deletion_control", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_arobase_as_wildcard("com.zq/database/data_storage", "use_arobase_as_wildcard", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> data_path("com.zq/database/data_storage", "data_path", nuxo::VString());
}  // namespace SettingsDataStorage

namespace SettingsCacheDBZq {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_maximum("com.zq/database/cache", "size_maximum", 400);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_minimum("com.zq/database/cache", "size_minimum", 100);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_reserved("com.zq/database/cache", "size_reserved", 512);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> percentage("com.zq/database/cache", "percentage", 50);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_fixed("com.zq/database/cache", "size_fixed", 200);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> adaptative("com.zq/database/cache", "adaptative", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> flush_buffer_delay("com.zq/database/cache", "flush_buffer_delay", nuxo::VString("20s"));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> keep_in_physical_memory("com.zq/database/cache", "keep_in_physical_memory", false);
}  // namespace SettingsCacheDBZq

namespace SettingsCPU {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_mono("com.zq/database/cpu_priority", "for_mono", -2);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_remote("com.zq/database/cpu_priority", "for_remote", -2);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_server("com.zq/database/cpu_priority", "for_server", -2);
}  // namespace SettingsCPU

namespace SettingsIntl {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> object_inversion("com.zq/database/intl", "object_inversion", 0);
}  // namespace SettingsIntl

namespace SettingsDatabaseMisc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reload_form_during_print_selection("com.zq/database/misc", "reload_form_during_print_selection", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_nested_transactions("com.zq/database/misc", "allow_nested_transactions", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> unicode_mode("com.zq/database/misc", "unicode_mode", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> period_and_commas_in_numerics("com.zq/database/misc", "period_and_commas_in_numerics", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> quicktime_support("com.zq/database/misc", "quicktime_support", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> store_unicode_tokens("com.zq/database/misc", "store_unicode_tokens", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> accept_dot_syntax("com.zq/database/misc", "accept_dot_syntax", true);
}  // namespace SettingsDatabaseMisc

namespace SettingsDatabaseMisc {
const nuxo::StBagKeyWithDefault<EStartMode, nuxo::VLong> startup_environnement("com.zq/general", "startup_environnement", EStartMode(0));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_user_settings("com.zq/general", "allow_user_settings", false);
}  // namespace SettingsDatabaseMisc

namespace SettingsDatabaseMisc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_json_dates("com.zq/database/misc", "allow_json_dates", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> standard_xpath("com.zq/database/misc", "standard_xpath", false);
}  // namespace SettingsDatabaseMisc

namespace SettingsServer {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_Zq_remote_connexion("com.zq/server/network/options", "allow_Zq_remote_connexion", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> publication_name("com.zq/server/network/options", "publication_name", nuxo::VString());
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> publication_port("com.zq/server/network/options", "publication_port", 19813);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup("com.zq/server/network/options", "publish_at_startup", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_legacy_network_layer("com.zq/server/network/options", "use_legacy_network_layer", false);
}  // namespace SettingsServer

namespace SettingsServer {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> connections_timeout("com.zq/server/network/client_server", "connections_timeout", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_register_clients("com.zq/server/network/client_server", "auto_register_clients", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> update_resources_folder("com.zq/server/network/client_server", "update_resources_folder", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_encryption("com.zq/server/network/client_server", "use_encryption", true);
}  // namespace SettingsServer

namespace SettingsServer::SettingsSSO {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> authenticate("com.zq/server/network/sso", "authenticate", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> spn("com.zq/server/network/sso", "spn", nuxo::VString());
}  // namespace SettingsServer::SettingsSSO

namespace SettingsServer::IPConfig {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> allow_deny("com.zq/server/ip_config/allow_deny_table", "allow_deny", char(0));
}  // namespace SettingsServer::IPConfig

namespace SettingsServer::IPConfig {
const nuxo::StPackedDictionaryKey address("address");
const nuxo::StPackedDictionaryKey allow("allow");
}  // namespace SettingsServer::IPConfig

namespace SettingsServer::Misc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> query_by_formula_on_server("com.zq/server/misc", "query_by_formula_on_server", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> order_by_formula_on_server("com.zq/server/misc", "order_by_formula_on_server", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> query_by_formula_uses_joins("com.zq/server/misc", "query_by_formula_uses_joins", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> open_admin_window_at_startup("com.zq/server/misc", "open_admin_window_at_startup", true);
}  // namespace SettingsServer::Misc

namespace SettingsSQL {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup("com.zq/sql/publication", "launch_at_startup", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number("com.zq/sql/publication", "port_number", 19812);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address("com.zq/sql/publication", "ip_address", -1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enable_ssl("com.zq/sql/publication", "enable_ssl", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_flash_player_requests("com.zq/sql/publication", "allow_flash_player_requests", false);
}  // namespace SettingsSQL

namespace SettingsSQL::AccessGroups {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> data_read_only("com.zq/sql/access", "data_read_only", 0 /* VSecurityManager::EVERYONE */);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> data_read_write("com.zq/sql/access", "data_read_write", 0 /* VSecurityManager::EVERYONE */);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> full("com.zq/sql/access", "full", 1 /* VSecurityManager::NOBODY */);
}  // namespace SettingsSQL::AccessGroups

namespace SettingsSQL {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_commit_transactions("com.zq/sql/engine", "auto_commit_transactions", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> case_sensitive("com.zq/sql/engine", "case_sensitive", true);
}  // namespace SettingsSQL

namespace SettingsWeb {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup("com.zq/web/standalone_server/configuration", "publish_at_startup", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number("com.zq/web/standalone_server/configuration", "port_number", 80);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address("com.zq/web/standalone_server/configuration", "ip_address", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> listening_address("com.zq/web/standalone_server/configuration", "listening_address", nuxo::VString());
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allowHttp("com.zq/web/standalone_server/configuration", "allowHttp", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_ssl("com.zq/web/standalone_server/configuration", "allow_ssl", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> https_port_number("com.zq/web/standalone_server/configuration", "https_port_number", 443);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reuse_context("com.zq/web/standalone_server/configuration", "reuse_context", true);
}  // namespace SettingsWeb

namespace SettingsWeb {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_zqsync_urls("com.zq/web/standalone_server/options/filters", "allow_zqsync_urls", false);
}  // namespace SettingsWeb

namespace SettingsWeb {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_session_management("com.zq/web/standalone_server/configuration", "automatic_session_management", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> session_mode("com.zq/web/standalone_server/configuration", "session_mode", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_http_on_local("com.zq/web/standalone_server/configuration", "allow_http_on_local", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> certificate_folder("com.zq/web/standalone_server/configuration", "certificate_folder", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> admin_access_key("com.zq/web/standalone_server/configuration", "admin_access_key", nuxo::VString());
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> retry_with_next_ports("com.zq/web/standalone_server/configuration", "retry_with_next_ports", false);
}  // namespace SettingsWeb

namespace SettingsWeb::Hosts {
const nuxo::VString kDEFAULT_HOST_NAME("Default");
const nuxo::VString kDEFAULT_HOST_ROOT("WebFolder");
const nuxo::VString kDEFAULT_HOST_PAGE("index.html");
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Hosts {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> host("com.zq/web/standalone_server/configuration/hosts", "host", char(0));
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Hosts {
const nuxo::StPackedDictionaryKey id("id");
const nuxo::StPackedDictionaryKey name("name");
const nuxo::StPackedDictionaryKey html_root("html_root");
const nuxo::StPackedDictionaryKey home_page("home_page");
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Cache {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_zq_web_cache("com.zq/web/standalone_server/options/cache", "use_zq_web_cache", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cache_max_size("com.zq/web/standalone_server/options/cache", "cache_max_size", 524288);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cached_object_max_size("com.zq/web/standalone_server/options/cache", "cached_object_max_size", 512);
}  // namespace SettingsWeb::Cache

namespace SettingsWeb::Processes {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout_for_inactives("com.zq/web/standalone_server/options/web_processes", "timeout_for_inactives", 480);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_concurrent("com.zq/web/standalone_server/options/web_processes", "max_concurrent", 100);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_min("com.zq/web/standalone_server/options/web_processes", "pool_min", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_max("com.zq/web/standalone_server/options/web_processes", "pool_max", 10);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> preemptive("com.zq/web/standalone_server/options/web_processes", "preemptive", false);
}  // namespace SettingsWeb::Processes

namespace SettingsWeb::Passwords {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> kind("com.zq/web/standalone_server/options/web_passwords", "kind", 0);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_zq_passwords("com.zq/web/standalone_server/options/web_passwords", "with_zq_passwords", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> generic_web_user("com.zq/web/standalone_server/options/web_passwords", "generic_web_user", 0);
}  // namespace SettingsWeb::Passwords

namespace SettingsWeb::CharSet {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> send_extended("com.zq/web/standalone_server/options/text_conversion", "send_extended", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> standard_set("com.zq/web/standalone_server/options/text_conversion", "standard_set", nuxo::VString("UTF-8"));
}  // namespace SettingsWeb::CharSet

namespace SettingsWeb::KeepAlive {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_keep_alive("com.zq/web/standalone_server/options/keep_alive", "with_keep_alive", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> requests_number("com.zq/web/standalone_server/options/keep_alive", "requests_number", 100);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout("com.zq/web/standalone_server/options/keep_alive", "timeout", 15);
}  // namespace SettingsWeb::KeepAlive

namespace SettingsWeb::Log {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> format("com.zq/web/standalone_server/log", "format", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> tokens("com.zq/web/standalone_server/log", "tokens", nuxo::VString());
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> debug_log("com.zq/web/standalone_server/log", "debug_log", 0);
}  // namespace SettingsWeb::Log

namespace SettingsWeb::Log::Backup {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode("com.zq/web/standalone_server/log/backup", "mode", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hourly("com.zq/web/standalone_server/log/backup", "hourly", nuxo::VString("12;0"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> daily("com.zq/web/standalone_server/log/backup", "daily", nuxo::VString("7;0"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> weekly("com.zq/web/standalone_server/log/backup", "weekly", nuxo::VString("1;{0;0}"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> monthly("com.zq/web/standalone_server/log/backup", "monthly", nuxo::VString("1;1;0"));
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size("com.zq/web/standalone_server/log/backup", "size", 1048576);
}  // namespace SettingsWeb::Log::Backup

namespace SettingsWeb::WebServices {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_requests("com.zq/web/standalone_server/webservices/server", "allow_requests", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name("com.zq/web/standalone_server/webservices/server", "name", nuxo::VString("A_WebService"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name_space("com.zq/web/standalone_server/webservices/server", "name_space", nuxo::VString("http://www.zq.com/namespace/default"));
}  // namespace SettingsWeb::WebServices

namespace SettingsWeb::WebServices {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> wizard_method_prefix("com.zq/web/standalone_server/webservices/client", "wizard_method_prefix", nuxo::VString("proxy_"));
}  // namespace SettingsWeb::WebServices

namespace SettingsWeb::Misc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_new_context_ref_mode("com.zq/web/standalone_server/misc", "use_new_context_ref_mode", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remove_slash("com.zq/web/standalone_server/misc", "remove_slash", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_contextual_mode("com.zq/web/standalone_server/misc", "use_contextual_mode", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_js_for_entry_control("com.zq/web/standalone_server/misc", "use_js_for_entry_control", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_variables_management("com.zq/web/standalone_server/misc", "automatic_variables_management", false);
}  // namespace SettingsWeb::Misc

namespace SettingsWeb::REST {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup("com.zq/web/standalone_server/rest", "launch_at_startup", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> rest_prefix("com.zq/web/standalone_server/rest", "rest_prefix", nuxo::VString("rest"));
}  // namespace SettingsWeb::REST

namespace SettingsWeb::REST::AccessGroups {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> read_write("com.zq/web/standalone_server/rest/access", "read_write", 0);
}  // namespace SettingsWeb::REST::AccessGroups

namespace SettingsWeb::CORS {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enabled("com.zq/web/standalone_server/options/cors", "enabled", false);
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> domain("com.zq/web/standalone_server/options/cors", "domain", char(0));
}  // namespace SettingsWeb::CORS

namespace SettingsWeb::CORS::Domain {
const nuxo::StPackedDictionaryKey name("name");
const nuxo::StPackedDictionaryKey methods("methods");
}  // namespace SettingsWeb::CORS::Domain

namespace SettingsWebOnRemote {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup("com.zq/web/remote/configuration", "publish_at_startup", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number("com.zq/web/remote/configuration", "port_number", 80);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address("com.zq/web/remote/configuration", "ip_address", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> listening_address("com.zq/web/remote/configuration", "listening_address", nuxo::VString());
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allowHttp("com.zq/web/standalone_server/configuration", "allowHttp", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_ssl("com.zq/web/remote/configuration", "allow_ssl", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> https_port_number("com.zq/web/remote/configuration", "https_port_number", 443);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reuse_context("com.zq/web/remote/configuration", "reuse_context", true);
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_zqsync_urls("com.zq/web/remote/options/filters", "allow_zqsync_urls", false);
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_session_management("com.zq/web/remote/configuration", "automatic_session_management", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> session_mode("com.zq/web/remote/configuration", "session_mode", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_http_on_local("com.zq/web/remote/configuration", "allow_http_on_local", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> certificate_folder("com.zq/web/remote/configuration", "certificate_folder", nuxo::VString());
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote::Hosts {
const nuxo::VString kDEFAULT_HOST_NAME("Default");
const nuxo::VString kDEFAULT_HOST_ROOT("WebFolder");
const nuxo::VString kDEFAULT_HOST_PAGE("index.html");
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Hosts {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> host("com.zq/web/remote/configuration/hosts", "host", char(0));
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Hosts {
const nuxo::StPackedDictionaryKey id("id");
const nuxo::StPackedDictionaryKey name("name");
const nuxo::StPackedDictionaryKey html_root("html_root");
const nuxo::StPackedDictionaryKey home_page("home_page");
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Cache {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_zq_web_cache("com.zq/web/remote/options/cache", "use_zq_web_cache", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cache_max_size("com.zq/web/remote/options/cache", "cache_max_size", 524288);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cached_object_max_size("com.zq/web/remote/options/cache", "cached_object_max_size", 512);
}  // namespace SettingsWebOnRemote::Cache

namespace SettingsWebOnRemote::Processes {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout_for_inactives("com.zq/web/remote/options/web_processes", "timeout_for_inactives", 480);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_concurrent("com.zq/web/remote/options/web_processes", "max_concurrent", 100);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_min("com.zq/web/remote/options/web_processes", "pool_min", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_max("com.zq/web/remote/options/web_processes", "pool_max", 10);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> preemptive("com.zq/web/remote/options/web_processes", "preemptive", false);
}  // namespace SettingsWebOnRemote::Processes

namespace SettingsWebOnRemote::Passwords {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> kind("com.zq/web/remote/options/web_passwords", "kind", 0);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_zq_passwords("com.zq/web/remote/options/web_passwords", "with_zq_passwords", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> generic_web_user("com.zq/web/remote/options/web_passwords", "generic_web_user", 0);
}  // namespace SettingsWebOnRemote::Passwords

namespace SettingsWebOnRemote::CharSet {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> send_extended("com.zq/web/remote/options/text_conversion", "send_extended", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> standard_set("com.zq/web/remote/options/text_conversion", "standard_set", nuxo::VString("UTF-8"));
}  // namespace SettingsWebOnRemote::CharSet

namespace SettingsWebOnRemote::KeepAlive {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_keep_alive("com.zq/web/remote/options/keep_alive", "with_keep_alive", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> requests_number("com.zq/web/remote/options/keep_alive", "requests_number", 100);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout("com.zq/web/remote/options/keep_alive", "timeout", 15);
}  // namespace SettingsWebOnRemote::KeepAlive

namespace SettingsWebOnRemote::Log {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> format("com.zq/web/remote/log", "format", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> tokens("com.zq/web/remote/log", "tokens", nuxo::VString());
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> debug_log("com.zq/web/remote/log", "debug_log", 0);
}  // namespace SettingsWebOnRemote::Log

namespace SettingsWebOnRemote::Log::Backup {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode("com.zq/web/remote/log/backup", "mode", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hourly("com.zq/web/remote/log/backup", "hourly", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> daily("com.zq/web/remote/log/backup", "daily", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> weekly("com.zq/web/remote/log/backup", "weekly", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> monthly("com.zq/web/remote/log/backup", "monthly", nuxo::VString());
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size("com.zq/web/remote/log/backup", "size", 1048576);
}  // namespace SettingsWebOnRemote::Log::Backup

namespace SettingsWebOnRemote::WebServices {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_requests("com.zq/web/remote/webservices/server", "allow_requests", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name("com.zq/web/remote/webservices/server", "name", nuxo::VString("A_WebService"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name_space("com.zq/web/remote/webservices/server", "name_space", nuxo::VString("http://www.zq.com/namespace/default"));
}  // namespace SettingsWebOnRemote::WebServices

namespace SettingsWebOnRemote::WebServices {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> wizard_method_prefix("com.zq/web/remote/webservices/client", "wizard_method_prefix", nuxo::VString("proxy_"));
}  // namespace SettingsWebOnRemote::WebServices

namespace SettingsWebOnRemote::Misc {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_new_context_ref_mode("com.zq/web/remote/misc", "use_new_context_ref_mode", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remove_slash("com.zq/web/remote/misc", "remove_slash", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_contextual_mode("com.zq/web/remote/misc", "use_contextual_mode", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_js_for_entry_control("com.zq/web/remote/misc", "use_js_for_entry_control", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_variables_management("com.zq/web/remote/misc", "automatic_variables_management", false);
}  // namespace SettingsWebOnRemote::Misc

namespace SettingsWebOnRemote::REST {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup("com.zq/web/remote/rest", "launch_at_startup", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> rest_prefix("com.zq/web/remote/rest", "rest_prefix", nuxo::VString("rest"));
}  // namespace SettingsWebOnRemote::REST

namespace SettingsWebOnRemote::REST::AccessGroups {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> read_write("com.zq/web/remote/rest/access", "read_write", 0);
}  // namespace SettingsWebOnRemote::REST::AccessGroups

namespace SettingsWebOnRemote::CORS {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enabled("com.zq/web/remote/options/cors", "enabled", false);
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> domain("com.zq/web/remote/options/cors", "domain", char(0));
}  // namespace SettingsWebOnRemote::CORS

namespace SettingsWebOnRemote::CORS::Domain {
const nuxo::StPackedDictionaryKey name("name");
const nuxo::StPackedDictionaryKey methods("methods");
}  // namespace SettingsWebOnRemote::CORS::Domain

namespace SettingsPHP {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> ip_address("com.zq/php", "ip_address", nuxo::VString("127.0.0.1"));
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number("com.zq/php", "port_number", 8002);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> children_count("com.zq/php", "children_count", 5);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_requests("com.zq/php", "max_requests", 500);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> dynamic_interpreter("com.zq/php", "dynamic_interpreter", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> external_interpreter("com.zq/php", "external_interpreter", false);
}  // namespace SettingsPHP

namespace SettingsStructure {
const nuxo::VString kOPEN_READ_ONLY("read_only");
const nuxo::VString kOPEN_READ_WRITE("read_write");
}  // namespace SettingsStructure

namespace SettingsStructure {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> remote_open_mode("com.zq/structure", "remote_open_mode", SettingsStructure::kOPEN_READ_ONLY);
}  // namespace SettingsStructure

namespace SettingsDeployment {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> generate_applications_for_read_only_deployment("com.zq/deployment/options", "generate_applications_for_read_only_deployment", false);
}  // namespace SettingsDeployment
