// Table and field helpers over the table proxies. Each reads the engine through a retained object
// and the catalogue keys with their defaults, and locks the database only to read a sub-table link.
#include "TableHelpers.h"

#include <algorithm>

#include "LegacyServices.h"
#include "VZqDatabase.h"
#include "VZqDatabase_application.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRelation.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

namespace {

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

const VZqDatabase* OrApplication(const VZqDatabase* inDatabase) {
    return inDatabase != nullptr ? inDatabase : gDatabase_application;
}

// The field's extra properties, or null (no proxy, bad number, empty entry, no properties).
VRefPtr<VValueBag> FieldExtra(const VDBZqTableProxy* inProxy, int16_t inField) {
    if (inProxy == nullptr) return {};
    VRefPtr<CDBZqField> field = Adopt(inProxy->RetainDBZqField(inField));
    return field ? Adopt(field->RetainExtraProperties()) : VRefPtr<VValueBag>();
}

// The proxy of a table of the application database and a field number in it, when that field
// exists; otherwise none and 0.
bool ValidTableField(int32_t inTable, int32_t inField, VDBZqTableProxy** outTable, int16_t* outField) {
    VDBZqTableProxy* proxy = nullptr;
    int16_t field = 0;
    if (gDatabase_application != nullptr && inTable >= 1 && inTable <= 32767 && inField >= 1 && inField <= 32767) {
        proxy = gDatabase_application->GetCritHandle(int16_t(inTable));
        if (proxy != nullptr && inField <= proxy->GetFieldCount()) {
            VRefPtr<CDBZqField> engineField = Adopt(proxy->RetainDBZqField(int16_t(inField)));
            if (engineField) field = int16_t(inField);
        }
        if (field == 0) proxy = nullptr;
    }
    if (outTable != nullptr) *outTable = proxy;
    if (outField != nullptr) *outField = field;
    return proxy != nullptr;
}

// The table number and position of a field of the engine.
void FieldPlace(CDBZqField* inField, int32_t& outTable, int32_t& outField) {
    outTable = 0;
    outField = 0;
    if (inField == nullptr) return;
    VRefPtr<CDBZqTable> owner(inField->GetOwner());
    if (owner) outTable = owner->GetNumber();
    outField = inField->GetNumber();
}

bool Is(const VString& inValue, const char* inText) { return inValue.EqualToString(VString(inText), false); }

// A standard alert over no window, waited for.
void Attention(const VString& inMessage) {
    int32_t response = 0;
    XMacSystem::DisplayNotification(VString("Zq"), inMessage, 0, &response);
}

}  // namespace

// ---- numbering and iteration

int16_t GetFirstTableNo() { return GetNextTableNo(nullptr, 0); }

int16_t GetLastTableNo() { return GetLastTableNo(nullptr); }

int16_t GetLastTableNo(const VZqDatabase* inDatabase) {
    const VZqDatabase* database = OrApplication(inDatabase);
    return database != nullptr ? database->GetLastTableNo() : 0;
}

int16_t GetNextTableNo(int16_t inNumber) { return GetNextTableNo(nullptr, inNumber); }

int16_t GetNextTableNo(const VZqDatabase* inDatabase, int16_t inNumber) {
    const VZqDatabase* database = OrApplication(inDatabase);
    return database != nullptr ? database->GetNextTableNo(inNumber) : 0;
}

VDBZqTableProxy* GetCritHandle(int16_t inNumber) { return GetCritHandle(static_cast<const VZqDatabase*>(nullptr), inNumber); }

VDBZqTableProxy* GetCritHandle(const VZqDatabase* inDatabase, int16_t inNumber) {
    const VZqDatabase* database = OrApplication(inDatabase);
    return database != nullptr ? database->GetCritHandle(inNumber) : nullptr;
}

int16_t GetTableNo(const VDBZqTableProxy* inProxy) { return inProxy != nullptr ? inProxy->GetTableNumber() : 0; }

int16_t GetMasterTable(const VDBZqTableProxy* inProxy) { return inProxy != nullptr ? inProxy->GetTableNo() : 0; }

VZqDatabase_application* GetTableDatabase(const VDBZqTableProxy* inProxy) {
    return inProxy != nullptr ? gDatabase_application : nullptr;
}

VTableIterator::VTableIterator(const VZqDatabase* inDatabase)
    : fDatabase(OrApplication(inDatabase)), fNumber(fDatabase != nullptr ? fDatabase->GetNextTableNo(0) : 0) {}

VDBZqTableProxy* VTableIterator::GetTable() const {
    return fDatabase != nullptr ? fDatabase->GetCritHandle(fNumber) : nullptr;
}

int16_t VTableIterator::Next() {
    if (fDatabase != nullptr && fNumber != 0) fNumber = fDatabase->GetNextTableNo(fNumber);
    return fNumber;
}

// ---- legacy sub-tables

VDBZqTableProxy* GetCritHandle(const VDBZqTableProxy* inProxy, int16_t inField) {
    if (inProxy == nullptr) return nullptr;
    if (inField == 0) return const_cast<VDBZqTableProxy*>(inProxy);
    if (!VDBZqTableProxy::IsFieldSubTable(inProxy, inField)) return nullptr;
    return inProxy->GetSubTableProxy(inField);
}

VDBZqTableProxy* GetMasterCritHandle(const VDBZqTableProxy* inProxy, int16_t* outField) {
    VDBZqTableProxy* master = inProxy != nullptr ? inProxy->GetMaster() : nullptr;
    if (outField != nullptr) *outField = master != nullptr ? master->FindSubTable(inProxy) : 0;
    return master;
}

bool GetCritHandle(const VFieldTokenReference& inToken, VDBZqTableProxy* inDefaultTable, VDBZqTableProxy** outTable,
                   int16_t* outField) {
    auto answer = [&](bool inFound, VDBZqTableProxy* inTable, int16_t inNumber) {
        if (outTable != nullptr) *outTable = inTable;
        if (outField != nullptr) *outField = inNumber;
        return inFound;
    };
    if (inToken.fLevel > 1) return answer(false, nullptr, 0);
    VDBZqTableProxy* table = inDefaultTable;
    if (inToken.fTable != 0) {
        if (gDatabase_application == nullptr) return answer(false, nullptr, 0);
        table = gDatabase_application->GetCritHandle(inToken.fTable);
    }
    if (table == nullptr) return answer(false, nullptr, 0);
    if (inToken.fField == 0 || inToken.fLevel == 0) return answer(true, table, inToken.fField);
    if (inToken.fField > table->GetFieldCount() || !VDBZqTableProxy::IsFieldSubTable(table, inToken.fField))
        return answer(false, table, inToken.fField);
    VDBZqTableProxy* sub = table->GetSubTableProxy(inToken.fField);
    const int16_t number = inToken.fSubTableField;
    return answer(sub != nullptr && number >= 1 && number <= sub->GetFieldCount(), sub, number);
}

// ---- names

int16_t FindTableNoByName(const VString& inName) {
    if (gDatabase_application == nullptr) return 0;
    VString name;
    for (int16_t n = gDatabase_application->GetNextTableNo(0); n != 0; n = gDatabase_application->GetNextTableNo(n)) {
        VDBZqTableProxy::GetName(gDatabase_application->GetCritHandle(n), name);
        if (name.EqualToSameKind_Like(&inName, false)) return n;
    }
    return 0;
}

int16_t FindFieldNoByName(const VDBZqTableProxy* inProxy, const VString& inName) {
    if (inProxy == nullptr) return 0;
    VString name;
    for (int16_t n = inProxy->GetFieldCount(); n >= 1; --n) {
        VDBZqTableProxy::GetFieldName(inProxy, n, name);
        if (name.EqualToSameKind_Like(&inName, false)) return n;
    }
    return 0;
}

void GetDecoratedTableName(const VDBZqTableProxy* inProxy, VString& outName) {
    const VDBZqTableProxy* master = inProxy != nullptr ? inProxy->GetMaster() : nullptr;
    VDBZqTableProxy::GetName(master != nullptr ? master : inProxy, outName);
    outName.Insert(u'[', 1);
    outName.AppendUniChar(u']');
    if (master != nullptr) {
        const int16_t field = master->FindSubTable(inProxy);
        VString fieldName;
        if (field != 0) VDBZqTableProxy::GetFieldName(master, field, fieldName);
        outName.AppendString(fieldName);
    }
}

void GetDecoratedFieldName(const VDBZqTableProxy* inProxy, int16_t inField, VString& outName) {
    GetDecoratedTableName(inProxy, outName);
    if (inField == 0) return;
    if (inProxy != nullptr && inProxy->IsSubTableProxy()) outName.AppendUniChar(u'\'');
    VString fieldName;
    VDBZqTableProxy::GetFieldName(inProxy, inField, fieldName);
    outName.AppendString(fieldName);
}

void GetFieldKindName(int32_t inKind, VString& outName) {
    int index = -1;
    switch (inKind) {
        case 0: case 24: index = 0; break;
        case 2: case 33: index = 1; break;
        case 1: index = 2; break;
        case 8: index = 3; break;
        case 9: index = 4; break;
        case 4: index = 5; break;
        case 11: index = 6; break;
        case 6: index = 7; break;
        case 3: case 10: index = 8; break;
        case 7: index = 9; break;
        case 30: index = 10; break;
        case 35: index = 11; break;
        case 25: index = 12; break;
        case 38: index = 13; break;
        default: return;
    }
    std::vector<VString> names;
    if (!VZqStringLocalization::GetOrderedStringsOfGroup(VString("FieldType"), names)) return;
    if (size_t(index) < names.size()) outName = names[size_t(index)];
}

bool IsGoodTableName(const VString& inName, bool inShowAlert, const VDBZqTableProxy* inProxy) {
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    if (!manager) return true;
    VRefPtr<CDBZqTable> table = inProxy != nullptr ? Adopt(inProxy->RetainDBZqTable()) : VRefPtr<CDBZqTable>();
    const CDBZqBase* base = gDatabase_application != nullptr ? gDatabase_application->GetDBZqBase() : nullptr;
    const VError err = manager->CheckName(inName, 1, base, table.Get());
    if (inShowAlert && (err == VE_DBZQ_NAME_ALREADY_USED || err == VE_DBZQ_INVALID_NAME))
        Attention(gs(550, err == VE_DBZQ_NAME_ALREADY_USED ? 3 : 4));
    return err == VE_OK;
}

VError SetTableName(const VDBZqTableProxy* inProxy, const VString& inName, VZqDatabase*, CDBZqBaseContext*) {
    // The engine renames outside any context: neither the database nor the context is needed.
    VRefPtr<CDBZqTable> table = inProxy != nullptr ? Adopt(inProxy->RetainDBZqTable()) : VRefPtr<CDBZqTable>();
    if (!table) return VE_UNKNOWN_ERROR;
    return table->Rename(inName);
}

// ---- field attributes

bool IsFieldEnterable(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::enterable.Get(FieldExtra(inProxy, inField).Get());
}

bool IsFieldModifiable(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::modifiable.Get(FieldExtra(inProxy, inField).Get());
}

bool IsFieldMandatory(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::mandatory.Get(FieldExtra(inProxy, inField).Get());
}

bool IsFieldVisible(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::visible.Get(FieldExtra(inProxy, inField).Get());
}

bool IsFieldEnumerated(const VDBZqTableProxy* inProxy, int16_t inField, int32_t* outList) {
    const int32_t list = DBZqBagKeys::enumeration_id.Get(FieldExtra(inProxy, inField).Get());
    if (outList != nullptr) *outList = list;
    return list != DBZqBagKeys::enumeration_id.GetDefault();
}

bool IsFieldMultiLine(const VDBZqTableProxy* inProxy, int16_t inField) {
    const VString value = DBZqBagKeys::multi_line.Get(FieldExtra(inProxy, inField).Get());
    if (Is(value, "default")) return VDBZqTableProxy::GetFieldKind(inProxy, inField) == typkind_legacyText;
    return Is(value, "true");
}

bool IsFieldStyledText(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = inProxy != nullptr ? Adopt(inProxy->RetainDBZqField(inField)) : VRefPtr<CDBZqField>();
    return field && field->IsStyledText();
}

uint16_t GetFieldLegacyAttributes(const VDBZqTableProxy* inProxy, int16_t inField) {
    namespace k = DBZqBagKeys;
    bool visible = k::visible.GetDefault(), enterable = k::enterable.GetDefault();
    bool modifiable = k::modifiable.GetDefault(), mandatory = k::mandatory.GetDefault();
    bool autofill = k::entry_autofill.GetDefault(), unique = false, indexed = false;
    int32_t list = k::enumeration_id.GetDefault();
    VRefPtr<CDBZqField> field = inProxy != nullptr ? Adopt(inProxy->RetainDBZqField(inField)) : VRefPtr<CDBZqField>();
    if (field) {
        unique = field->IsUnique();
        indexed = field->IsIndexed();
        if (VRefPtr<VValueBag> extra = Adopt(field->RetainExtraProperties())) {
            visible = k::visible.Get(extra.Get());
            enterable = k::enterable.Get(extra.Get());
            modifiable = k::modifiable.Get(extra.Get());
            mandatory = k::mandatory.Get(extra.Get());
            autofill = k::entry_autofill.Get(extra.Get());
            list = k::enumeration_id.Get(extra.Get());
        }
    }
    uint16_t word = 0;
    if (autofill) word |= 0x0001;
    if (!visible) word |= 0x0100;
    if (enterable) word |= 0x0400;
    if (modifiable) word |= 0x0800;
    if (list != k::enumeration_id.GetDefault()) word |= 0x1000;
    if (mandatory) word |= 0x2000;
    if (unique) word |= 0x4000;
    if (indexed) word |= 0x8000;
    return word;
}

bool GetFieldTipText(const VDBZqTableProxy* inProxy, int16_t inField, VString& outText) {
    outText.Clear();
    VRefPtr<VValueBag> extra = FieldExtra(inProxy, inField);
    VBagArray* tips = extra ? extra->GetElements(DBZqBagKeys::tip) : nullptr;
    if (tips == nullptr || tips->GetCount() != 1) return false;
    return tips->GetNth(1)->GetAttribute(VValueBag::CDataAttributeName(), outText);
}

// ---- relations

CDBZqRelation* RetainManyToOneDBZqRelation(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = inProxy != nullptr ? Adopt(inProxy->RetainDBZqField(inField)) : VRefPtr<CDBZqField>();
    return field ? field->RetainManyToOneRelation() : nullptr;
}

VRefPtr<VValueBag> GetFieldLinkExtraProperties(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqRelation> relation = Adopt(RetainManyToOneDBZqRelation(inProxy, inField));
    return relation ? Adopt(relation->RetainExtraProperties()) : VRefPtr<VValueBag>();
}

bool IsFieldLinkAutoFill(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::entry_autofill.Get(GetFieldLinkExtraProperties(inProxy, inField).Get());
}

bool IsFieldLinkAutoWildChar(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::entry_wildchar.Get(GetFieldLinkExtraProperties(inProxy, inField).Get());
}

bool IsFieldLinkAutoCreate(const VDBZqTableProxy* inProxy, int16_t inField) {
    return DBZqBagKeys::entry_create.Get(GetFieldLinkExtraProperties(inProxy, inField).Get());
}

bool GetFieldLinkDestination(const VDBZqTableProxy* inProxy, int16_t inField, VDBZqTableProxy** outTable,
                             int16_t* outField) {
    VRefPtr<CDBZqRelation> relation = Adopt(RetainManyToOneDBZqRelation(inProxy, inField));
    VRefPtr<CDBZqField> destination = relation ? Adopt(relation->RetainDestination()) : VRefPtr<CDBZqField>();
    int32_t table, field;
    FieldPlace(destination.Get(), table, field);
    return ValidTableField(table, field, outTable, outField);
}

bool GetFieldLinkChoiceField(const CDBZqRelation* inRelation, VDBZqTableProxy** outTable, int16_t* outField) {
    int32_t choice = 0, table = 0, position = 0;
    if (inRelation != nullptr) {
        VRefPtr<VValueBag> extra = Adopt(inRelation->RetainExtraProperties());
        choice = DBZqBagKeys::choice_field.Get(extra.Get());
        if (choice != 0) {
            VRefPtr<CDBZqField> destination = Adopt(inRelation->RetainDestination());
            FieldPlace(destination.Get(), table, position);
        }
    }
    return ValidTableField(choice != 0 ? table : 0, choice, outTable, outField);
}

bool GetFieldLinkChoiceField(const VDBZqTableProxy* inProxy, int16_t inField, VDBZqTableProxy** outTable,
                             int16_t* outField) {
    VRefPtr<CDBZqRelation> relation = Adopt(RetainManyToOneDBZqRelation(inProxy, inField));
    return GetFieldLinkChoiceField(relation.Get(), outTable, outField);
}

// ---- table states

bool IsTableVisibleToUser(const VDBZqTableProxy* inProxy, bool inNeedVisibleField) {
    if (inProxy == nullptr || !inProxy->IsVisible() || inProxy->IsTrashed()) return false;
    if (!inNeedVisibleField) return true;
    return GetFirstVisibleFieldNo(inProxy) != 0;
}

bool IsTableLeaveTagOnDelete(int16_t) { return false; }

int16_t GetFirstVisibleFieldNo(const VDBZqTableProxy* inProxy) {
    if (inProxy == nullptr) return 0;
    std::vector<int16_t> fields;
    inProxy->GetValidFields(fields);
    for (int16_t n : fields)
        if (IsFieldVisible(inProxy, n)) return n;
    return 0;
}
