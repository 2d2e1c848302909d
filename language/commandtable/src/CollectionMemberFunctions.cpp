// The member functions of collections, registered by name with their prototype strings (kept
// byte for byte) in the order the dictionary lists them. A member whose function is not built yet
// is not registered: a call of it finds no member function.
#include "CommandRegistrations.h"

#include "VLegacyLanguage.h"

namespace {

constexpr MemberFunctionRow kMemberFunctionRows[] = {
    {"push", "j <== push : 1 : E ; { E }", nullptr, "do_pushInArray"},
    {"unshift", "j <== unshift : 1 : E ; { E }", nullptr, "do_pushFrontInArray"},
    {"pop", "E <== pop : 1", nullptr, "do_popArray"},
    {"shift", "E <== shift : 1", nullptr, "do_popFrontArray"},
    {"join", "S <== join : 1 : a ; L'", nullptr, "do_joinArray"},
    {"map", "j <== map : 1 : { E }", nullptr, "do_mapArray"},
    {"extract", "j <== extract : 1 : E ; { E }", nullptr, "do_extractArray"},
    {"query", "j <== query : 1 : a ; { E }", nullptr, "do_queryArray"},
    {"indices", "j <== indices : 1 : a ; { E }", nullptr, "do_IndicesArray"},
    {"insert", "j <== insert : 1 : L ; E", nullptr, "do_insertArray"},
    {"remove", "j <== remove : 1 : L ; L'", nullptr, "do_removeArray"},
    {"combine", "j <== combine : 1 : j ; L'", nullptr, "do_concatArray"},
    {"concat", "j <== concat : 1 : E ; { E }", nullptr, "do_concatAlaJSArray"},
    {"reverse", "j <== reverse : 1", nullptr, "do_reverseArray"},
    {"orderBy", "j <== orderBy : 1 :  L' | a' | j' ", nullptr, "do_SortCollection"},
    {"orderByMethod", "j <== orderByMethod : 1 :  { E }", nullptr, "do_SortCollectionWithFunction"},
    {"clear", "j <== clear : 1", nullptr, "do_ClearCollection"},
    {"sort", "j <== sort : 1 : { E }", nullptr, "do_SortCollectionInPlace"},
    {"filter", "j <== filter : 1 : a ; { E }", nullptr, "do_FilterCollection"},
    {"some", "B <== some : 1 : ( L ; a ) | a ; { E }", nullptr, "do_AnyInCollection"},
    {"every", "B <== every : 1 : ( L ; a ) | a ; { E }", nullptr, "do_EveryInCollection"},
    {"findIndex", "L <== findIndex : 1 : ( L ; a ) | a ; { E }", nullptr, "do_FindIndexInCollection"},
    {"find", "E <== find : 1 : ( L ; a ) | a ; { E }", nullptr, "do_FindInCollection"},
    {"reduce", "E <== reduce : 1 : a ; L' ; { E }", nullptr, "do_ReduceInCollection"},
    {"lastIndexOf", "L <== lastIndexOf : 1 : E ; L'", nullptr, "do_LastIndexOfCollection"},
    {"indexOf", "L <== indexOf : 1 : E ; L'", nullptr, "do_IndexOfCollection"},
    {"slice", "j <== slice : 1 : L ; L'", nullptr, "do_SliceCollection"},
    {"equal", "B <== equal : 1 : j ; L'", nullptr, "do_EqualCollection"},
    {"distinct", "j <== distinct : 1 : a' ; L'", nullptr, "do_DistinctCollection"},
    {"countValues", "j <== countValues : 1 : E ; a'", nullptr, "do_CountValuesCollection"},
    {"sum", "j <== sum : 1 : a'", nullptr, "do_SumCollection"},
    {"average", "j <== average : 1 : a'", nullptr, "do_AverageCollection"},
    {"count", "j <== count : 1 : a'", nullptr, "do_CountCollection"},
    {"min", "j <== min : 1 : a'", nullptr, "do_MinCollection"},
    {"max", "j <== max : 1 : a'", nullptr, "do_MaxCollection"},
    {"copy", "j <== copy : 1 : L'", nullptr, "do_CopyCollection"},
    {"resize", "j <== resize : 1 : L ; E'", nullptr, "do_InitCollection"},
    {"fill", "j <== fill : 1 : E ; L' ; L'", nullptr, "do_FillCollection"},
};

}  // namespace

std::span<const MemberFunctionRow> GetMemberFunctionRows() { return kMemberFunctionRows; }

void DeclareCoreRuntimeArrayMemberFunctions(VLegacyLanguage* language) {
    for (const MemberFunctionRow& row : kMemberFunctionRows)
        if (row.function != nullptr)
            language->RegisterArrayMemberFunction(row.function, nuxo::VString(row.name), nuxo::VString(row.prototype));
}
