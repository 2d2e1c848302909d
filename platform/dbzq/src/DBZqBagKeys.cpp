// The catalogue keys, defined once for the whole program. constinit keeps them out of dynamic
// initialisation: a key that could not be built at compile time fails the build here.
#include "dbzq/DBZqBagKeys.h"

using nuxo::StPackedDictionaryKey;

namespace DBZqBagKeys {

#define DBZQ_DEFINE_PLAIN_KEY(name) constinit const StPackedDictionaryKey name(#name);
#define DBZQ_DEFINE_TYPED_KEY(name, type, defaultValue) constinit const type name(#name, defaultValue);
DBZQ_BAG_PLAIN_KEYS(DBZQ_DEFINE_PLAIN_KEY)
DBZQ_BAG_TYPED_KEYS(DBZQ_DEFINE_TYPED_KEY)

constinit const nuxo::VValueBag::StBagElementsOrdering ordering[] = {
    {&base, {&table, &relation, &index, &base_extra}},
    {&base_extra, {&temp_folder, &journal_file, &editor_base_info}},
    {&editor_base_info, {&color}},
    {&schema, {}},
    {&table, {&field, &table_extra}},
    {&table_extra, {&comment, &editor_table_info}},
    {&editor_table_info, {&color, &coordinates}},
    {&field, {&index_ref, &field_extra}},
    {&field_extra, {&qt_spatial_settings, &tip, &comment, &editor_field_info}},
    {&editor_field_info, {&color}},
    {&relation, {&related_field, &relation_extra}},
    {&related_field, {&field_ref}},
    {nullptr, {}},
};

}  // namespace DBZqBagKeys

namespace LogFileBagKey {
DBZQ_LOG_FILE_KEYS(DBZQ_DEFINE_PLAIN_KEY)
}  // namespace LogFileBagKey

namespace qz {
#define DBZQ_DEFINE_JSON_KEY(name, text) constinit const StPackedDictionaryKey name(text);
DBZQ_JSON_PLAIN_KEYS(DBZQ_DEFINE_JSON_KEY)
constinit const DBZqBagKeys::BoolKey textAsBlob("textAsBlob", false);
}  // namespace qz
