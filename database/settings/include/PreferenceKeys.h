// The user-preference keys: one typed key per preference, naming an attribute of an element
// below the document's root, with the value's type and the default that applies when no layer of
// the preferences defines it. Built at load in this order, immutable, shared by all threads.
// A key of kind char names a repeated element (never read as a value); the plain keys of its
// group name the attributes of each such element.
#pragma once

#include "nuxo/VBagKey.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"

// The values these hold belong to the features that read them; the keys fix only the defaults.
enum EZqStartupMode : int32_t {};
enum EZqTabbingMode : int32_t {};

namespace PrefsInfos {
extern const nuxo::VString kKIND_PREFERENCES;
extern const nuxo::VString kKIND_DB_SETTINGS;
}  // namespace PrefsInfos

namespace PrefsInfos {
// at "com.zq"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prefs_kind;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> prefs_version;
}  // namespace PrefsInfos

namespace PrefsZq {
// at "com.zq/general/automatisms"
extern const nuxo::StBagKeyWithDefault<EZqStartupMode, nuxo::VLong> startup_mode;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_exit_design;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> automatic_form_creation;
}  // namespace PrefsZq

namespace PrefsZq {
// at "com.zq/general"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> color_scheme;
}  // namespace PrefsZq

namespace PrefsZq::Tabbing {
// at "com.zq/general/tabbing"
extern const nuxo::StBagKeyWithDefault<EZqTabbingMode, nuxo::VLong> mode;
}  // namespace PrefsZq::Tabbing

namespace PrefsZq::sdi_floating_window {
// at "com.zq/general/sdi_floating_window"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> mode;
}  // namespace PrefsZq::sdi_floating_window

namespace PrefsZq::NewDatabase {
// at "com.zq/general/new_databases"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> automatic_backup_strategy;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> create_package;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> dialect;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> allow_binary_projects;
}  // namespace PrefsZq::NewDatabase

namespace PrefsZq::Documentation {
// at "com.zq/general/documentation"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> download_missing;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> local_path;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> source;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> url;
}  // namespace PrefsZq::Documentation

namespace PrefsFormEditor {
// at "com.zq/form_editor/move"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_alignment;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> auto_scroll;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> step_using_keyboard;
}  // namespace PrefsFormEditor

namespace PrefsFormEditor {
// at "com.zq/form_editor/display"
// a LayoutObject::ExtraDescriptionShown of the form editor
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_shield;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> inherited_form;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> limits;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> markers;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> page_0;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> paper;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> rulers;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> marker_labels;
}  // namespace PrefsFormEditor

namespace PrefsFormEditor::MarkerColor {
// at "com.zq/form_editor/marker/color"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> alpha;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> red;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> green;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> blue;
}  // namespace PrefsFormEditor::MarkerColor

namespace PrefsMethodEditor {
extern const nuxo::VString kCHOOSE_DEFAULT_FONT;
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
// at "com.zq/method_editor"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> syntax_style;
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
extern const nuxo::StPackedDictionaryKey syntax;
extern const nuxo::StPackedDictionaryKey kind;
extern const nuxo::StPackedDictionaryKey color;
extern const nuxo::StPackedDictionaryKey style;
extern const nuxo::StPackedDictionaryKey bold;
extern const nuxo::StPackedDictionaryKey italic;
extern const nuxo::StPackedDictionaryKey underline;
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
// at "com.zq/method_editor/general"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> font_name;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> font_size;
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
// at "com.zq/method_editor/theme"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> light;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> dark;
}  // namespace PrefsMethodEditor

namespace PrefsMethodEditor {
// at "com.zq/method_editor/options"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> indentation;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_line_numbers;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_lists;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_constants;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_variables;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_tables;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> hilite_execution_line;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tabulation_line;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_blocks_lines;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> autohide_collapse_button;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_blocks_hilite;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_quote;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> auto_insert_tabs;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> insert_spaces_for_tabs;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> character_suggestion_validation;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> matching_parenthesis_style;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> hilite_same_word;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_localized_language;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> add_space_after_semicolon;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> suggest_prototypes;
}  // namespace PrefsMethodEditor

namespace PrefsStructEditor {
extern const nuxo::VString kGRAPHIC_QUALITY_HIGH;
extern const nuxo::VString kGRAPHIC_QUALITY_STANDARD;
extern const nuxo::VString kFOLDER_DIMMED;
extern const nuxo::VString kFOLDER_INVISIBLE;
extern const nuxo::VString kPRIMARY_KEY_NAME;
inline constexpr int32_t kPRIMARY_KEY_TYPE_INT32 = 4;
}  // namespace PrefsStructEditor

namespace PrefsStructEditor {
// at "com.zq/structure"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> graphic_quality;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> dimmed_folder;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> pk_defaultName;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> pk_defaultType;
}  // namespace PrefsStructEditor

namespace IUPrefs {
// at "internal_prefs_zq/private_use"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> offscreen_type;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> offscreen_server_type;
}  // namespace IUPrefs

namespace IUPrefs::WindowsPos {
// at "internal_prefs_zq/windows"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> window;
}  // namespace IUPrefs::WindowsPos

namespace IUPrefs::WindowsPos {
extern const nuxo::StPackedDictionaryKey name;
extern const nuxo::StPackedDictionaryKey left;
extern const nuxo::StPackedDictionaryKey top;
extern const nuxo::StPackedDictionaryKey right;
extern const nuxo::StPackedDictionaryKey bottom;
extern const nuxo::StPackedDictionaryKey maximized;
extern const nuxo::StPackedDictionaryKey maximized_x;
extern const nuxo::StPackedDictionaryKey maximized_y;
}  // namespace IUPrefs::WindowsPos

namespace IUPrefs::ObjectLib {
// at "internal_prefs_zq/object_lib"
extern const nuxo::StBagKeyWithDefault<int64_t, nuxo::VLong8> thumb_size;
}  // namespace IUPrefs::ObjectLib

namespace IUPrefs::MethodEditorDial {
// at "internal_prefs_zq/method_editor_dial"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> template_version;
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> list_height;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> user_lists;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> selected_submenus;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> sizes_of_lists;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> selected_plugins;
}  // namespace IUPrefs::MethodEditorDial

namespace IUPrefs::LayoutEditor {
extern const nuxo::VString kLayoutEditorPath;
}  // namespace IUPrefs::LayoutEditor

namespace IUPrefs::LayoutEditor {
// at "internal_prefs_zq/layout_editor"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_props;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tools;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_list;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_themes;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_more;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fold_tools;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prop_list_themes_shown;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> objects_template;
}  // namespace IUPrefs::LayoutEditor

namespace IUPrefs::LayoutEditor_JSONForm {
extern const nuxo::VString kLayoutEditorPath;
}  // namespace IUPrefs::LayoutEditor_JSONForm

namespace IUPrefs::LayoutEditor_JSONForm {
// at "internal_prefs_zq/layout_editor_json"
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_props;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_tools;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_list;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> use_themes;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_more;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> fold_tools;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> prop_list_themes_shown;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> objects_template;
}  // namespace IUPrefs::LayoutEditor_JSONForm

namespace IUPrefs::ScriptAppsParameters {
// at "internal_prefs_zq/AsciiZeroSuivant"
extern const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> zero;
extern const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> suivant;
extern const nuxo::StBagKeyWithDefault<int16_t, nuxo::VWord> not_use_long_date;
}  // namespace IUPrefs::ScriptAppsParameters

namespace IUPrefs::Backup {
// at "internal_prefs_zq/backup"
extern const nuxo::StBagKeyWithDefault<char, nuxo::VByte> completion;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> backup_path;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> data_path;
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> structure_path;
}  // namespace IUPrefs::Backup

namespace IUPrefs::Explorer {
// at "internal_prefs_zq/explorer"
extern const nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong> default_page;
extern const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> show_all_dataclasses;
}  // namespace IUPrefs::Explorer

namespace IUPrefs::Project {
// at "internal_prefs_zq/project"
extern const nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString> structure_export_path;
}  // namespace IUPrefs::Project
