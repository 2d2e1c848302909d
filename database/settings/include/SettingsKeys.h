// The database-settings keys (document kind "database settings"), of the same form as the
// user-preference keys and built right after them. The remote web server's groups mirror the
// stand-alone server's under "remote", except that both servers share one "allowHttp" attribute.
#pragma once

#include "PreferenceKeys.h"

// The values these hold belong to the features that read them; the keys fix only the defaults.
enum ECompilerLastOpeningMode : int32_t {};
enum ActionType : int32_t {};
enum EStartMode : int32_t {};

namespace SettingsGeneral {
extern const nuxo::VString kDEFAULT_FONT;
}  // namespace SettingsGeneral

namespace SettingsGeneral {
// at "com.zq/general/font"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> font_name;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> font_size;
}  // namespace SettingsGeneral

namespace SettingsGeneral {
// at "com.zq/general"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> execute_host_database_event;
extern const nuxo::StBagKeyWithDefault<ECompilerLastOpeningMode, nuxo::VLong> last_opening_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remote_debugger_auto_attach;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> remote_debugger_mode;
}  // namespace SettingsGeneral

namespace SettingsMover {
// at "com.zq/general/mover"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> always_display_dialog;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> filters;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> forms;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> lists;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> log;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> menu_bars;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> pictures;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> style_sheets;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> tables;
extern const nuxo::StBagKeyWithDefault<ActionType, nuxo::VLong> tips;
}  // namespace SettingsMover

namespace SettingsAutoComments {
// at "com.zq/general/auto_comment"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> activated;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> use_template;
}  // namespace SettingsAutoComments

namespace SettingsDevelopper {
// at "com.zq/interface/developper"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_read_only_structure;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> design_acces;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> disable_formula_editor_filtering;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_toolbar;
}  // namespace SettingsDevelopper

namespace SettingsUser {
// at "com.zq/interface/user"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> can_change_password;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_user;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_list;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_toolbar;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> flush_window;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> print_progress;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> sort_list;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> splash_screen;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> formula_editor_with_full_lists;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> sdi_application;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> color_scheme;
}  // namespace SettingsUser

namespace SettingsShorcuts::AddSubform {
// at "com.zq/interface/shortcuts/add_subform"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift;
}  // namespace SettingsShorcuts::AddSubform

namespace SettingsShorcuts::AcceptInputform {
// at "com.zq/interface/shortcuts/accept_input_form"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift;
}  // namespace SettingsShorcuts::AcceptInputform

namespace SettingsShorcuts::CancelInputForm {
// at "com.zq/interface/shortcuts/cancel_input_form"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> key_code;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> alt;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> command;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> ctrl;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> shift;
}  // namespace SettingsShorcuts::CancelInputForm

namespace SettingsInterfaceMisc {
// at "com.zq/interface/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fields_enterable_in_dialogs;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> radio_buttons_grouped_by_name;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> platform;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mac_auto_platform;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> win_auto_platform;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> prevent_drop_not_coming_from_zq;
}  // namespace SettingsInterfaceMisc

namespace SettingsCompiler {
// at "com.zq/compiler/options"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> compilation_path;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> display_warnings;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> error_file;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> target;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> cpp;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> initialize_local_variables;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> range_checking;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> symbol_file;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fat_binary;
}  // namespace SettingsCompiler

namespace SettingsCompiler {
// at "com.zq/compiler/typage"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_for_button;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_for_numeric;
}  // namespace SettingsCompiler

namespace SettingsCompiler::MethodSuffix {
// at "com.zq/compiler/method_suffix"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> arrays;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> interprocess_arrays;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> interprocess_variables;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> methods;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> variables;
}  // namespace SettingsCompiler::MethodSuffix

namespace SettingsDataStorage {
// at "com.zq/database/data_storage"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_data_read_only;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_deletion_control;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_arobase_as_wildcard;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> data_path;
}  // namespace SettingsDataStorage

namespace SettingsCacheDBZq {
// at "com.zq/database/cache"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_maximum;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_minimum;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_reserved;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> percentage;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size_fixed;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> adaptative;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> flush_buffer_delay;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> keep_in_physical_memory;
}  // namespace SettingsCacheDBZq

namespace SettingsCPU {
// at "com.zq/database/cpu_priority"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_mono;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_remote;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> for_server;
}  // namespace SettingsCPU

namespace SettingsIntl {
// at "com.zq/database/intl"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> object_inversion;
}  // namespace SettingsIntl

namespace SettingsDatabaseMisc {
// at "com.zq/database/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reload_form_during_print_selection;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_nested_transactions;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> unicode_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> period_and_commas_in_numerics;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> quicktime_support;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> store_unicode_tokens;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> accept_dot_syntax;
}  // namespace SettingsDatabaseMisc

namespace SettingsDatabaseMisc {
// at "com.zq/general"
extern const nuxo::StBagKeyWithDefault<EStartMode, nuxo::VLong> startup_environnement;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_user_settings;
}  // namespace SettingsDatabaseMisc

namespace SettingsDatabaseMisc {
// at "com.zq/database/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_json_dates;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> standard_xpath;
}  // namespace SettingsDatabaseMisc

namespace SettingsServer {
// at "com.zq/server/network/options"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_Zq_remote_connexion;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> publication_name;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> publication_port;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_legacy_network_layer;
}  // namespace SettingsServer

namespace SettingsServer {
// at "com.zq/server/network/client_server"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> connections_timeout;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_register_clients;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> update_resources_folder;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_encryption;
}  // namespace SettingsServer

namespace SettingsServer::SettingsSSO {
// at "com.zq/server/network/sso"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> authenticate;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> spn;
}  // namespace SettingsServer::SettingsSSO

namespace SettingsServer::IPConfig {
// at "com.zq/server/ip_config/allow_deny_table"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> allow_deny;
}  // namespace SettingsServer::IPConfig

namespace SettingsServer::IPConfig {
extern const nuxo::StPackedDictionaryKey address;
extern const nuxo::StPackedDictionaryKey allow;
}  // namespace SettingsServer::IPConfig

namespace SettingsServer::Misc {
// at "com.zq/server/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> query_by_formula_on_server;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> order_by_formula_on_server;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> query_by_formula_uses_joins;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> open_admin_window_at_startup;
}  // namespace SettingsServer::Misc

namespace SettingsSQL {
// at "com.zq/sql/publication"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enable_ssl;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_flash_player_requests;
}  // namespace SettingsSQL

namespace SettingsSQL::AccessGroups {
// at "com.zq/sql/access"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> data_read_only;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> data_read_write;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> full;
}  // namespace SettingsSQL::AccessGroups

namespace SettingsSQL {
// at "com.zq/sql/engine"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_commit_transactions;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> case_sensitive;
}  // namespace SettingsSQL

namespace SettingsWeb {
// at "com.zq/web/standalone_server/configuration"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> listening_address;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allowHttp;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_ssl;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> https_port_number;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reuse_context;
}  // namespace SettingsWeb

namespace SettingsWeb {
// at "com.zq/web/standalone_server/options/filters"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_zqsync_urls;
}  // namespace SettingsWeb

namespace SettingsWeb {
// at "com.zq/web/standalone_server/configuration"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_session_management;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> session_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_http_on_local;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> certificate_folder;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> admin_access_key;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> retry_with_next_ports;
}  // namespace SettingsWeb

namespace SettingsWeb::Hosts {
extern const nuxo::VString kDEFAULT_HOST_NAME;
extern const nuxo::VString kDEFAULT_HOST_ROOT;
extern const nuxo::VString kDEFAULT_HOST_PAGE;
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Hosts {
// at "com.zq/web/standalone_server/configuration/hosts"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> host;
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Hosts {
extern const nuxo::StPackedDictionaryKey id;
extern const nuxo::StPackedDictionaryKey name;
extern const nuxo::StPackedDictionaryKey html_root;
extern const nuxo::StPackedDictionaryKey home_page;
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Cache {
// at "com.zq/web/standalone_server/options/cache"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_zq_web_cache;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cache_max_size;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cached_object_max_size;
}  // namespace SettingsWeb::Cache

namespace SettingsWeb::Processes {
// at "com.zq/web/standalone_server/options/web_processes"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout_for_inactives;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_concurrent;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_min;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_max;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> preemptive;
}  // namespace SettingsWeb::Processes

namespace SettingsWeb::Passwords {
// at "com.zq/web/standalone_server/options/web_passwords"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> kind;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_zq_passwords;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> generic_web_user;
}  // namespace SettingsWeb::Passwords

namespace SettingsWeb::CharSet {
// at "com.zq/web/standalone_server/options/text_conversion"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> send_extended;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> standard_set;
}  // namespace SettingsWeb::CharSet

namespace SettingsWeb::KeepAlive {
// at "com.zq/web/standalone_server/options/keep_alive"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_keep_alive;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> requests_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout;
}  // namespace SettingsWeb::KeepAlive

namespace SettingsWeb::Log {
// at "com.zq/web/standalone_server/log"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> format;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> tokens;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> debug_log;
}  // namespace SettingsWeb::Log

namespace SettingsWeb::Log::Backup {
// at "com.zq/web/standalone_server/log/backup"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hourly;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> daily;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> weekly;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> monthly;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size;
}  // namespace SettingsWeb::Log::Backup

namespace SettingsWeb::WebServices {
// at "com.zq/web/standalone_server/webservices/server"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_requests;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name_space;
}  // namespace SettingsWeb::WebServices

namespace SettingsWeb::WebServices {
// at "com.zq/web/standalone_server/webservices/client"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> wizard_method_prefix;
}  // namespace SettingsWeb::WebServices

namespace SettingsWeb::Misc {
// at "com.zq/web/standalone_server/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_new_context_ref_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remove_slash;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_contextual_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_js_for_entry_control;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_variables_management;
}  // namespace SettingsWeb::Misc

namespace SettingsWeb::REST {
// at "com.zq/web/standalone_server/rest"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> rest_prefix;
}  // namespace SettingsWeb::REST

namespace SettingsWeb::REST::AccessGroups {
// at "com.zq/web/standalone_server/rest/access"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> read_write;
}  // namespace SettingsWeb::REST::AccessGroups

namespace SettingsWeb::CORS {
// at "com.zq/web/standalone_server/options/cors"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enabled;
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> domain;
}  // namespace SettingsWeb::CORS

namespace SettingsWeb::CORS::Domain {
extern const nuxo::StPackedDictionaryKey name;
extern const nuxo::StPackedDictionaryKey methods;
}  // namespace SettingsWeb::CORS::Domain

namespace SettingsWebOnRemote {
// at "com.zq/web/remote/configuration"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> publish_at_startup;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> ip_address;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> listening_address;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allowHttp;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_ssl;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> https_port_number;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> reuse_context;
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote {
// at "com.zq/web/remote/options/filters"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_zqsync_urls;
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote {
// at "com.zq/web/remote/configuration"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_session_management;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> session_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_http_on_local;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> certificate_folder;
}  // namespace SettingsWebOnRemote

namespace SettingsWebOnRemote::Hosts {
extern const nuxo::VString kDEFAULT_HOST_NAME;
extern const nuxo::VString kDEFAULT_HOST_ROOT;
extern const nuxo::VString kDEFAULT_HOST_PAGE;
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Hosts {
// at "com.zq/web/remote/configuration/hosts"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> host;
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Hosts {
extern const nuxo::StPackedDictionaryKey id;
extern const nuxo::StPackedDictionaryKey name;
extern const nuxo::StPackedDictionaryKey html_root;
extern const nuxo::StPackedDictionaryKey home_page;
}  // namespace SettingsWebOnRemote::Hosts

namespace SettingsWebOnRemote::Cache {
// at "com.zq/web/remote/options/cache"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_zq_web_cache;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cache_max_size;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> cached_object_max_size;
}  // namespace SettingsWebOnRemote::Cache

namespace SettingsWebOnRemote::Processes {
// at "com.zq/web/remote/options/web_processes"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout_for_inactives;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_concurrent;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_min;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pool_max;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> preemptive;
}  // namespace SettingsWebOnRemote::Processes

namespace SettingsWebOnRemote::Passwords {
// at "com.zq/web/remote/options/web_passwords"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> kind;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_zq_passwords;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> generic_web_user;
}  // namespace SettingsWebOnRemote::Passwords

namespace SettingsWebOnRemote::CharSet {
// at "com.zq/web/remote/options/text_conversion"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> send_extended;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> standard_set;
}  // namespace SettingsWebOnRemote::CharSet

namespace SettingsWebOnRemote::KeepAlive {
// at "com.zq/web/remote/options/keep_alive"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> with_keep_alive;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> requests_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> timeout;
}  // namespace SettingsWebOnRemote::KeepAlive

namespace SettingsWebOnRemote::Log {
// at "com.zq/web/remote/log"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> format;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> tokens;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> debug_log;
}  // namespace SettingsWebOnRemote::Log

namespace SettingsWebOnRemote::Log::Backup {
// at "com.zq/web/remote/log/backup"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hourly;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> daily;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> weekly;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> monthly;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> size;
}  // namespace SettingsWebOnRemote::Log::Backup

namespace SettingsWebOnRemote::WebServices {
// at "com.zq/web/remote/webservices/server"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_requests;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> name_space;
}  // namespace SettingsWebOnRemote::WebServices

namespace SettingsWebOnRemote::WebServices {
// at "com.zq/web/remote/webservices/client"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> wizard_method_prefix;
}  // namespace SettingsWebOnRemote::WebServices

namespace SettingsWebOnRemote::Misc {
// at "com.zq/web/remote/misc"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_new_context_ref_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> remove_slash;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_contextual_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_js_for_entry_control;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_variables_management;
}  // namespace SettingsWebOnRemote::Misc

namespace SettingsWebOnRemote::REST {
// at "com.zq/web/remote/rest"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> launch_at_startup;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> rest_prefix;
}  // namespace SettingsWebOnRemote::REST

namespace SettingsWebOnRemote::REST::AccessGroups {
// at "com.zq/web/remote/rest/access"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> read_write;
}  // namespace SettingsWebOnRemote::REST::AccessGroups

namespace SettingsWebOnRemote::CORS {
// at "com.zq/web/remote/options/cors"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> enabled;
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> domain;
}  // namespace SettingsWebOnRemote::CORS

namespace SettingsWebOnRemote::CORS::Domain {
extern const nuxo::StPackedDictionaryKey name;
extern const nuxo::StPackedDictionaryKey methods;
}  // namespace SettingsWebOnRemote::CORS::Domain

namespace SettingsPHP {
// at "com.zq/php"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> ip_address;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> port_number;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> children_count;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> max_requests;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> dynamic_interpreter;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> external_interpreter;
}  // namespace SettingsPHP

namespace SettingsStructure {
extern const nuxo::VString kOPEN_READ_ONLY;
extern const nuxo::VString kOPEN_READ_WRITE;
}  // namespace SettingsStructure

namespace SettingsStructure {
// at "com.zq/structure"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> remote_open_mode;
}  // namespace SettingsStructure

namespace SettingsDeployment {
// at "com.zq/deployment/options"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> generate_applications_for_read_only_deployment;
}  // namespace SettingsDeployment
