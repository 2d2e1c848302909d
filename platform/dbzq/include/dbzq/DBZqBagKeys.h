// The catalogue vocabulary: the element and attribute names of the structure definition and of
// the extra properties of tables, fields and relations, with the type and default of each typed
// attribute and the order of child elements a written definition follows; beside them the keys of
// a journal file's description and the names of the JSON data model. One set for the engine and
// every layer above it. The key objects are constants built at compile time, so they are usable
// from any static initialiser and from any task without locking.
#pragma once

#include "nuxo/VBagKey.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

namespace DBZqBagKeys {

using BoolKey = nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean>;
using LongKey = nuxo::StBagKeyWithDefault<int32_t, nuxo::VLong>;
using ULongKey = nuxo::StBagKeyWithDefault<uint32_t, nuxo::VLong8>;
using Long8Key = nuxo::StBagKeyWithDefault<int64_t, nuxo::VLong8>;
using StringKey = nuxo::StBagKeyWithDefault<nuxo::VString, nuxo::VString>;
// A null default is the null UUID.
using UUIDKey = nuxo::StBagKeyWithDefault<nuxo::VUUID, nuxo::VUUID>;

// The lists below declare the keys here, define them in the engine, and let a test count them.
// Plain keys: X(name). Typed keys: X(name, key type, default).
#define DBZQ_BAG_PLAIN_KEYS(X) \
    X(missing_datatable) X(matching_datatable) X(datatable_num) X(table_num) X(value) X(record) X(datatable) \
    X(records_count) X(table_name) X(kind) X(type) X(state) X(base) X(base_extra) X(editor_base_info) \
    X(relation) X(relation_extra) X(editor_relation_info) X(schema) X(table) X(table_extra) \
    X(editor_table_info) X(field) X(field_extra) X(editor_field_info) X(journal_file) X(journal_file_enabled) \
    X(tip) X(comment) X(format) X(related_field) X(index) X(field_ref) X(table_ref) X(index_ref) \
    X(primary_key) X(field_name) X(field_uuid) X(coordinates) X(color) X(qt_spatial_settings) X(wedd) \
    X(data_file_path) X(collation_locale) X(temp_folder)

#define DBZQ_BAG_TYPED_KEYS(X) \
    X(enterable, BoolKey, true) X(modifiable, BoolKey, true) X(visible, BoolKey, true) \
    X(keep_record_stamps, BoolKey, true) X(source_code_available, BoolKey, true) \
    X(enumeration_id, LongKey, -1) X(sql_schema_id, LongKey, 1) X(picture_format, LongKey, 1) \
    X(font_size, LongKey, 10) X(integrity, StringKey, "none") X(multi_line, StringKey, "default") \
    X(sql_schema_name, StringKey, "DEFAULT_SCHEMA") X(font_name, StringKey, "Arial") \
    X(folder_selector, StringKey, "data") X(uuid, UUIDKey, nullptr) X(client_uid, UUIDKey, nullptr) \
    X(entry_autofill, BoolKey, false) X(entry_wildchar, BoolKey, false) X(entry_create, BoolKey, false) \
    X(auto_load_Nto1, BoolKey, false) X(auto_load_1toN, BoolKey, false) X(foreign_key, BoolKey, false) \
    X(prevent_journaling, BoolKey, false) X(hide_in_REST, BoolKey, false) X(encryptable, BoolKey, false) \
    X(styled_text, BoolKey, false) X(outside_blob, BoolKey, false) X(mandatory, BoolKey, false) \
    X(trashed, BoolKey, false) X(never_null, BoolKey, false) X(not_null, BoolKey, false) \
    X(unique, BoolKey, false) X(unique_keys, BoolKey, false) X(autosequence, BoolKey, false) \
    X(autogenerate, BoolKey, false) X(store_as_utf8, BoolKey, false) X(store_as_UUID, BoolKey, false) \
    X(compressed, BoolKey, false) X(trigger_load, BoolKey, false) X(trigger_delete, BoolKey, false) \
    X(trigger_update, BoolKey, false) X(trigger_insert, BoolKey, false) X(leave_tag_on_delete, BoolKey, false) \
    X(keep_record_sync_info, BoolKey, false) X(structure_opener, BoolKey, false) X(collapsed, BoolKey, false) \
    X(collator_ignores_middle_wildchar, BoolKey, false) \
    X(consider_only_dead_chars_for_keywords, BoolKey, false) X(is_remote_context, BoolKey, false) \
    X(remote_debugger_auto_attach, BoolKey, false) X(id, LongKey, 0) X(choice_field, LongKey, 0) \
    X(limiting_length, LongKey, 0) X(text_switch_size, LongKey, 0) X(blob_switch_size, LongKey, 0) \
    X(reused_count, LongKey, 0) X(position, LongKey, 0) X(fields_ordering, LongKey, 0) \
    X(resman_stamp, LongKey, 0) X(last_opening_mode, LongKey, 0) X(displayable_fields_count, LongKey, 0) \
    X(open_data_one_version_more_recent_mode, LongKey, 0) X(task_id, LongKey, 0) X(userzq_id, LongKey, 0) \
    X(client_version, LongKey, 0) X(source_code_stamp, ULongKey, 0) X(intel_code_stamp, ULongKey, 0) \
    X(intel64_code_stamp, ULongKey, 0) X(resman_marker, Long8Key, 0) X(name, StringKey, "") \
    X(name_Nto1, StringKey, "") X(name_1toN, StringKey, "") X(input_form, StringKey, "") \
    X(output_form, StringKey, "") X(package_name, StringKey, "") X(structure_file_name, StringKey, "") \
    X(picture_name, StringKey, "") X(path, StringKey, "") X(user_name, StringKey, "") \
    X(userzq_alias, StringKey, "") X(host_name, StringKey, "") X(task_name, StringKey, "")

#define DBZQ_DECLARE_PLAIN_KEY(name) extern const nuxo::StPackedDictionaryKey name;
#define DBZQ_DECLARE_TYPED_KEY(name, type, defaultValue) extern const type name;
DBZQ_BAG_PLAIN_KEYS(DBZQ_DECLARE_PLAIN_KEY)
DBZQ_BAG_TYPED_KEYS(DBZQ_DECLARE_TYPED_KEY)

// The order of child elements in a written definition: a definition bag sorted with this table
// from its root "base" (nuxo::VValueBag::SortElements) lists them in this order. The table ends
// with a row whose element is null.
extern const nuxo::VValueBag::StBagElementsOrdering ordering[];

}  // namespace DBZqBagKeys

// The description of a journal file.
namespace LogFileBagKey {
#define DBZQ_LOG_FILE_KEYS(X) \
    X(journal_file) X(datalink) X(filepath) X(next_filepath) X(sequence_number)

DBZQ_LOG_FILE_KEYS(DBZQ_DECLARE_PLAIN_KEY)
}  // namespace LogFileBagKey

// The names of the JSON data model: as text (qzj) and as keys (qz, the same names less the
// query-only ones, plus "inverseName" and "fieldType"). A name that C++ reserves or uses as a
// keyword is spelt with a trailing underscore ("__KEY" is KEY_, "delete" is delete_).
#define DBZQ_JSON_NAMES(X) \
    X(name, "name") X(type, "type") X(kind, "kind") X(dbInfo, "dbInfo") X(relationship, "relationship") \
    X(relationPath, "relationPath") X(sourceTable, "sourceTable") X(sourceColumn, "sourceColumn") \
    X(destinationTable, "destinationTable") X(destinationColumn, "destinationColumn") \
    X(columnName, "columnName") X(fieldPos, "fieldPos") X(readOnly, "readOnly") X(script, "script") \
    X(scriptKind, "scriptKind") X(path, "path") X(reversePath, "reversePath") X(foreignKey, "foreignKey") \
    X(primKey, "primKey") X(indexKind, "indexKind") X(indexed, "indexed") X(keywordIndexed, "keywordIndexed") \
    X(identifying, "identifying") X(multiLine, "multiLine") X(simpleDate, "simpleDate") X(onGet, "onGet") \
    X(onSet, "onSet") X(onQuery, "onQuery") X(onSort, "onSort") X(dataClasses, "dataClasses") \
    X(dataSource, "dataSource") X(extends, "extends") X(attributes, "attributes") \
    X(defaultTopSize, "defaultTopSize") X(identifyingAttribute, "identifyingAttribute") X(key, "key") \
    X(optionnal, "optionnal") X(uuid, "uuid") X(tablePos, "tablePos") X(tableNumber, "tableNumber") \
    X(singleEntityName, "singleEntityName") X(className, "className") X(collectionName, "collectionName") \
    X(matchTable, "matchTable") X(matchColumn, "matchColumn") X(noEdit, "noEdit") X(noSave, "noSave") \
    X(allow, "allow") X(publishAsJSGlobal, "publishAsJSGlobal") X(allowOverrideStamp, "allowOverrideStamp") \
    X(queryStatement, "queryStatement") X(applyToModel, "applyToModel") \
    X(restrictingQuery, "restrictingQuery") X(top, "top") X(orderBy, "orderBy") X(methods, "methods") \
    X(source, "source") X(from, "from") X(applyTo, "applyTo") X(parameter, "parameter") \
    X(returnType, "returnType") X(scope, "scope") X(serverOnly, "serverOnly") X(userDefined, "userDefined") \
    X(allowedOnHTTPGET, "allowedOnHTTPGET") X(enumeration, "enumeration") X(item, "item") X(value, "value") \
    X(minValue, "minValue") X(maxValue, "maxValue") X(defaultValue, "defaultValue") X(pattern, "pattern") \
    X(fixedLength, "fixedLength") X(minLength, "minLength") X(maxLength, "maxLength") \
    X(autoComplete, "autoComplete") X(cacheDuration, "cacheDuration") X(textAsBlob, "textAsBlob") \
    X(defaultFormat, "defaultFormat") X(locale, "locale") X(format, "format") X(presentation, "presentation") \
    X(sliderMin, "sliderMin") X(sliderMax, "sliderMax") X(sliderInc, "sliderInc") X(And, "And") X(Or, "Or") \
    X(Not, "Not") X(subquery, "subquery") X(KEY_, "__KEY") X(ENTITIES_, "__ENTITIES") X(RECID_, "__RECID") \
    X(STAMP_, "__STAMP") X(ERROR_, "__ERROR") X(AUTOMERGE_, "__AUTOMERGE") X(deferred_, "__deferred") \
    X(image, "image") X(uri, "uri") X(dataURI, "dataURI") X(mediatype, "mediatype") X(height, "height") \
    X(width, "width") X(ID, "ID") X(permissions, "permissions") X(action, "action") X(group, "group") \
    X(groupID, "groupID") X(resource, "resource") X(temporaryForcePermissions, "temporaryForcePermissions") \
    X(entityModelPerm, "entityModelPerm") X(read, "read") X(update, "update") X(delete_, "delete") \
    X(create, "create") X(execute, "execute") X(write, "write") X(extraProperties, "extraProperties") \
    X(properties, "properties") X(supportJSONEntityKey, "supportJSONEntityKey") X(events, "events") \
    X(customCatalogs, "customCatalogs") X(outsideCatalogs, "outsideCatalogs") \
    X(outsideStores, "outsideStores") X(user, "user") X(password, "password") X(parameters, "parameters") \
    X(queryPlan, "queryPlan") X(queryPath, "queryPath") X(allowFormulas, "allowFormulas") X(args, "args") \
    X(notPrimKey, "notPrimKey") X(containsFormula, "containsFormula")

#define DBZQ_JSON_PLAIN_KEYS(X) \
    X(name, "name") X(type, "type") X(kind, "kind") X(dbInfo, "dbInfo") X(relationship, "relationship") \
    X(relationPath, "relationPath") X(sourceTable, "sourceTable") X(sourceColumn, "sourceColumn") \
    X(destinationTable, "destinationTable") X(destinationColumn, "destinationColumn") \
    X(columnName, "columnName") X(inverseName, "inverseName") X(fieldPos, "fieldPos") \
    X(fieldType, "fieldType") X(readOnly, "readOnly") X(script, "script") X(scriptKind, "scriptKind") \
    X(path, "path") X(reversePath, "reversePath") X(foreignKey, "foreignKey") X(primKey, "primKey") \
    X(indexKind, "indexKind") X(indexed, "indexed") X(keywordIndexed, "keywordIndexed") \
    X(identifying, "identifying") X(multiLine, "multiLine") X(simpleDate, "simpleDate") X(onGet, "onGet") \
    X(onSet, "onSet") X(onQuery, "onQuery") X(onSort, "onSort") X(dataClasses, "dataClasses") \
    X(dataSource, "dataSource") X(extends, "extends") X(attributes, "attributes") \
    X(defaultTopSize, "defaultTopSize") X(identifyingAttribute, "identifyingAttribute") X(key, "key") \
    X(optionnal, "optionnal") X(uuid, "uuid") X(tablePos, "tablePos") X(tableNumber, "tableNumber") \
    X(singleEntityName, "singleEntityName") X(className, "className") X(collectionName, "collectionName") \
    X(matchTable, "matchTable") X(matchColumn, "matchColumn") X(noEdit, "noEdit") X(noSave, "noSave") \
    X(allow, "allow") X(publishAsJSGlobal, "publishAsJSGlobal") X(allowOverrideStamp, "allowOverrideStamp") \
    X(queryStatement, "queryStatement") X(applyToModel, "applyToModel") \
    X(restrictingQuery, "restrictingQuery") X(top, "top") X(orderBy, "orderBy") X(methods, "methods") \
    X(source, "source") X(from, "from") X(applyTo, "applyTo") X(parameter, "parameter") \
    X(returnType, "returnType") X(scope, "scope") X(serverOnly, "serverOnly") X(userDefined, "userDefined") \
    X(allowedOnHTTPGET, "allowedOnHTTPGET") X(enumeration, "enumeration") X(item, "item") X(value, "value") \
    X(minValue, "minValue") X(maxValue, "maxValue") X(defaultValue, "defaultValue") X(pattern, "pattern") \
    X(fixedLength, "fixedLength") X(minLength, "minLength") X(maxLength, "maxLength") \
    X(autoComplete, "autoComplete") X(cacheDuration, "cacheDuration") X(defaultFormat, "defaultFormat") \
    X(locale, "locale") X(format, "format") X(presentation, "presentation") X(sliderMin, "sliderMin") \
    X(sliderMax, "sliderMax") X(sliderInc, "sliderInc") X(And, "And") X(Or, "Or") X(Not, "Not") \
    X(subquery, "subquery") X(KEY_, "__KEY") X(ENTITIES_, "__ENTITIES") X(RECID_, "__RECID") \
    X(STAMP_, "__STAMP") X(ERROR_, "__ERROR") X(AUTOMERGE_, "__AUTOMERGE") X(deferred_, "__deferred") \
    X(image, "image") X(uri, "uri") X(dataURI, "dataURI") X(mediatype, "mediatype") X(height, "height") \
    X(width, "width") X(ID, "ID") X(permissions, "permissions") X(action, "action") X(group, "group") \
    X(groupID, "groupID") X(resource, "resource") X(temporaryForcePermissions, "temporaryForcePermissions") \
    X(entityModelPerm, "entityModelPerm") X(read, "read") X(update, "update") X(delete_, "delete") \
    X(create, "create") X(execute, "execute") X(write, "write") X(extraProperties, "extraProperties") \
    X(properties, "properties") X(supportJSONEntityKey, "supportJSONEntityKey") X(events, "events") \
    X(customCatalogs, "customCatalogs") X(outsideCatalogs, "outsideCatalogs") \
    X(outsideStores, "outsideStores") X(user, "user") X(password, "password") X(notPrimKey, "notPrimKey")

namespace qzj {
#define DBZQ_DECLARE_JSON_NAME(name, text) inline constexpr char name[] = text;
DBZQ_JSON_NAMES(DBZQ_DECLARE_JSON_NAME)
#undef DBZQ_DECLARE_JSON_NAME
}  // namespace qzj

namespace qz {
#define DBZQ_DECLARE_JSON_KEY(name, text) extern const nuxo::StPackedDictionaryKey name;
DBZQ_JSON_PLAIN_KEYS(DBZQ_DECLARE_JSON_KEY)
#undef DBZQ_DECLARE_JSON_KEY
extern const DBZqBagKeys::BoolKey textAsBlob;
}  // namespace qz

#undef DBZQ_DECLARE_PLAIN_KEY
#undef DBZQ_DECLARE_TYPED_KEY
