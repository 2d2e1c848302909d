// The user-preference keys, in the order of their table: defaults that name a group constant
// need that constant built first.
#include "PreferenceKeys.h"

namespace PrefsInfos {
const nuxo::VString kKIND_PREFERENCES("preferences");
const nuxo::VString kKIND_DB_SETTINGS("database settings");
}  // namespace PrefsInfos

namespace PrefsInfos {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prefs_kind("com.zq", "prefs_kind", nuxo::VString());
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> prefs_version("com.zq", "prefs_version", 0);
}  // namespace PrefsInfos

namespace PrefsZq {
const nuxo::StBagKeyWithDefault<EZqStartupMode, nuxo::VLong> startup_mode("com.zq/general/automatisms", "startup_mode", EZqStartupMode(4));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_exit_design("com.zq/general/automatisms", "automatic_exit_design", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> automatic_form_creation("com.zq/general/automatisms", "automatic_form_creation", 2);
}  // namespace PrefsZq

namespace PrefsZq {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> color_scheme("com.zq/general", "color_scheme", nuxo::VString());
}  // namespace PrefsZq

namespace PrefsZq::Tabbing {
const nuxo::StBagKeyWithDefault<EZqTabbingMode, nuxo::VLong> mode("com.zq/general/tabbing", "mode", EZqTabbingMode(0));
}  // namespace PrefsZq::Tabbing

namespace PrefsZq::sdi_floating_window {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode("com.zq/general/sdi_floating_window", "mode", 0);
}  // namespace PrefsZq::sdi_floating_window

namespace PrefsZq::NewDatabase {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_backup_strategy("com.zq/general/new_databases", "automatic_backup_strategy", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> create_package("com.zq/general/new_databases", "create_package", true);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> dialect("com.zq/general/new_databases", "dialect", 0);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_binary_projects("com.zq/general/new_databases", "allow_binary_projects", false);
}  // namespace PrefsZq::NewDatabase

namespace PrefsZq::Documentation {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> download_missing("com.zq/general/documentation", "download_missing", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> local_path("com.zq/general/documentation", "local_path", nuxo::VString(":xliff:AppCommonLocalDoc"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> source("com.zq/general/documentation", "source", nuxo::VString("url"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> url("com.zq/general/documentation", "url", nuxo::VString(":xliff:GeneralDocUrl"));
}  // namespace PrefsZq::Documentation

namespace PrefsFormEditor {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_alignment("com.zq/form_editor/move", "auto_alignment", false);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> auto_scroll("com.zq/form_editor/move", "auto_scroll", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> step_using_keyboard("com.zq/form_editor/move", "step_using_keyboard", 20);
}  // namespace PrefsFormEditor

namespace PrefsFormEditor {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_shield("com.zq/form_editor/display", "default_shield", 1);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> inherited_form("com.zq/form_editor/display", "inherited_form", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> limits("com.zq/form_editor/display", "limits", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> markers("com.zq/form_editor/display", "markers", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> page_0("com.zq/form_editor/display", "page_0", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> paper("com.zq/form_editor/display", "paper", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> rulers("com.zq/form_editor/display", "rulers", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> marker_labels("com.zq/form_editor/display", "marker_labels", true);
}  // namespace PrefsFormEditor

namespace PrefsFormEditor::MarkerColor {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> alpha("com.zq/form_editor/marker/color", "alpha", 255);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> red("com.zq/form_editor/marker/color", "red", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> green("com.zq/form_editor/marker/color", "green", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> blue("com.zq/form_editor/marker/color", "blue", 0);
}  // namespace PrefsFormEditor::MarkerColor

namespace PrefsMethodEditor {
const nuxo::VString kCHOOSE_DEFAULT_FONT("default_font");
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> syntax_style("com.zq/method_editor", "syntax_style", char(0));
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
const nuxo::StPackedDictionaryKey syntax("syntax");
const nuxo::StPackedDictionaryKey kind("kind");
const nuxo::StPackedDictionaryKey color("color");
const nuxo::StPackedDictionaryKey style("style");
const nuxo::StPackedDictionaryKey bold("bold");
const nuxo::StPackedDictionaryKey italic("italic");
const nuxo::StPackedDictionaryKey underline("underline");
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> font_name("com.zq/method_editor/general", "font_name", PrefsMethodEditor::kCHOOSE_DEFAULT_FONT);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> font_size("com.zq/method_editor/general", "font_size", 12);
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> light("com.zq/method_editor/theme", "light", nuxo::VString("defaultTheme"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> dark("com.zq/method_editor/theme", "dark", nuxo::VString("defaultDarkTheme"));
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> indentation("com.zq/method_editor/options", "indentation", 10);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_line_numbers("com.zq/method_editor/options", "show_line_numbers", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_lists("com.zq/method_editor/options", "show_lists", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_constants("com.zq/method_editor/options", "suggest_constants", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_variables("com.zq/method_editor/options", "suggest_variables", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_tables("com.zq/method_editor/options", "suggest_tables", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> hilite_execution_line("com.zq/method_editor/options", "hilite_execution_line", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tabulation_line("com.zq/method_editor/options", "show_tabulation_line", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_blocks_lines("com.zq/method_editor/options", "show_blocks_lines", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> autohide_collapse_button("com.zq/method_editor/options", "autohide_collapse_button", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_blocks_hilite("com.zq/method_editor/options", "show_blocks_hilite", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_quote("com.zq/method_editor/options", "auto_quote", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_insert_tabs("com.zq/method_editor/options", "auto_insert_tabs", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> insert_spaces_for_tabs("com.zq/method_editor/options", "insert_spaces_for_tabs", false);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> character_suggestion_validation("com.zq/method_editor/options", "character_suggestion_validation", nuxo::VString("tabOnly"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> matching_parenthesis_style("com.zq/method_editor/options", "matching_parenthesis_style", nuxo::VString("noHilite"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hilite_same_word("com.zq/method_editor/options", "hilite_same_word", nuxo::VString("box"));
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_localized_language("com.zq/method_editor/options", "use_localized_language", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> add_space_after_semicolon("com.zq/method_editor/options", "add_space_after_semicolon", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_prototypes("com.zq/method_editor/options", "suggest_prototypes", true);
}  // namespace PrefsMethodEditor

namespace PrefsStructEditor {
const nuxo::VString kGRAPHIC_QUALITY_HIGH("high");
const nuxo::VString kGRAPHIC_QUALITY_STANDARD("standard");
const nuxo::VString kFOLDER_DIMMED("dimmmed");
const nuxo::VString kFOLDER_INVISIBLE("invisible");
const nuxo::VString kPRIMARY_KEY_NAME("ID");
}  // namespace PrefsStructEditor

namespace PrefsStructEditor {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> graphic_quality("com.zq/structure", "graphic_quality", PrefsStructEditor::kGRAPHIC_QUALITY_HIGH);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> dimmed_folder("com.zq/structure", "dimmed_folder", PrefsStructEditor::kFOLDER_DIMMED);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> pk_defaultName("com.zq/structure", "pk_defaultName", PrefsStructEditor::kPRIMARY_KEY_NAME);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pk_defaultType("com.zq/structure", "pk_defaultType", PrefsStructEditor::kPRIMARY_KEY_TYPE_INT32);
}  // namespace PrefsStructEditor

namespace IUPrefs {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> offscreen_type("internal_prefs_zq/private_use", "offscreen_type", -3);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> offscreen_server_type("internal_prefs_zq/private_use", "offscreen_server_type", -3);
}  // namespace IUPrefs

namespace IUPrefs::WindowsPos {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> window("internal_prefs_zq/windows", "window", char(0));
}  // namespace IUPrefs::WindowsPos

namespace IUPrefs::WindowsPos {
const nuxo::StPackedDictionaryKey name("name");
const nuxo::StPackedDictionaryKey left("left");
const nuxo::StPackedDictionaryKey top("top");
const nuxo::StPackedDictionaryKey right("right");
const nuxo::StPackedDictionaryKey bottom("bottom");
const nuxo::StPackedDictionaryKey maximized("maximized");
const nuxo::StPackedDictionaryKey maximized_x("maximized_x");
const nuxo::StPackedDictionaryKey maximized_y("maximized_y");
}  // namespace IUPrefs::WindowsPos

namespace IUPrefs::ObjectLib {
const nuxo::StBagKeyWithDefault<int64_t, nuxo::VLong8> thumb_size("internal_prefs_zq/object_lib", "thumb_size", 0);
}  // namespace IUPrefs::ObjectLib

namespace IUPrefs::MethodEditorDial {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> template_version("internal_prefs_zq/method_editor_dial", "template_version", 0);
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> list_height("internal_prefs_zq/method_editor_dial", "list_height", 0);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> user_lists("internal_prefs_zq/method_editor_dial", "user_lists", nuxo::VString("0/0/0/0/0/0/0/0"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> selected_submenus("internal_prefs_zq/method_editor_dial", "selected_submenus", nuxo::VString("0/0/0/0/0/0/0/0"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> sizes_of_lists("internal_prefs_zq/method_editor_dial", "sizes_of_lists", nuxo::VString("0/0/0/0/0/0/0/0"));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> selected_plugins("internal_prefs_zq/method_editor_dial", "selected_plugins", nuxo::VString("///////"));
}  // namespace IUPrefs::MethodEditorDial

namespace IUPrefs::LayoutEditor {
const nuxo::VString kLayoutEditorPath("internal_prefs_zq/layout_editor");
}  // namespace IUPrefs::LayoutEditor

namespace IUPrefs::LayoutEditor {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_props("internal_prefs_zq/layout_editor", "show_props", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tools("internal_prefs_zq/layout_editor", "show_tools", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_list("internal_prefs_zq/layout_editor", "use_list", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_themes("internal_prefs_zq/layout_editor", "use_themes", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_more("internal_prefs_zq/layout_editor", "show_more", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fold_tools("internal_prefs_zq/layout_editor", "fold_tools", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prop_list_themes_shown("internal_prefs_zq/layout_editor", "prop_list_themes_shown", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> objects_template("internal_prefs_zq/layout_editor", "objects_template", nuxo::VString());
}  // namespace IUPrefs::LayoutEditor

namespace IUPrefs::LayoutEditor_JSONForm {
const nuxo::VString kLayoutEditorPath("internal_prefs_zq/layout_editor_json");
}  // namespace IUPrefs::LayoutEditor_JSONForm

namespace IUPrefs::LayoutEditor_JSONForm {
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_props("internal_prefs_zq/layout_editor_json", "show_props", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tools("internal_prefs_zq/layout_editor_json", "show_tools", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_list("internal_prefs_zq/layout_editor_json", "use_list", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_themes("internal_prefs_zq/layout_editor_json", "use_themes", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_more("internal_prefs_zq/layout_editor_json", "show_more", true);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fold_tools("internal_prefs_zq/layout_editor_json", "fold_tools", true);
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prop_list_themes_shown("internal_prefs_zq/layout_editor_json", "prop_list_themes_shown", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> objects_template("internal_prefs_zq/layout_editor_json", "objects_template", nuxo::VString());
}  // namespace IUPrefs::LayoutEditor_JSONForm

namespace IUPrefs::ScriptAppsParameters {
const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> zero("internal_prefs_zq/AsciiZeroSuivant", "zero", int16_t(48));
const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> suivant("internal_prefs_zq/AsciiZeroSuivant", "suivant", int16_t(0));
const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> not_use_long_date("internal_prefs_zq/AsciiZeroSuivant", "not_use_long_date", int16_t(0));
}  // namespace IUPrefs::ScriptAppsParameters

namespace IUPrefs::Backup {
const nuxo::StBagKeyWithDefault<char, nuxo::VByte> completion("internal_prefs_zq/backup", "completion", char(0));
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> backup_path("internal_prefs_zq/backup", "backup_path", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> data_path("internal_prefs_zq/backup", "data_path", nuxo::VString());
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> structure_path("internal_prefs_zq/backup", "structure_path", nuxo::VString());
}  // namespace IUPrefs::Backup

namespace IUPrefs::Explorer {
const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_page("internal_prefs_zq/explorer", "default_page", 2);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_all_dataclasses("internal_prefs_zq/explorer", "show_all_dataclasses", false);
}  // namespace IUPrefs::Explorer

namespace IUPrefs::Project {
const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> structure_export_path("internal_prefs_zq/project", "structure_export_path", nuxo::VString());
}  // namespace IUPrefs::Project
