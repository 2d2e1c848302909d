#include "VSortLines.h"

#include <atomic>

#include "CTokens2Text.h"
#include "TableHelpers.h"
#include "VDBZqTableProxy.h"
#include "VZqDatabase_application.h"
#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "vzqtokens.h"

using nuxo::VJSONObject;
using nuxo::VRefPtr;
using nuxo::VString;

namespace {

std::atomic<IFormulaObjectMaker*> sMaker{nullptr};

const VString kSource("source");

// The kinds a sort cannot order: the two picture kinds, the legacy sub-table and the blob.
bool IsSortableKind(typkind inKind) {
    return inKind != typkind_legacyPicture && inKind != kTypkindSubTable && inKind != typkind_picture &&
           inKind != typkind_blob;
}

int16_t LengthWord(calcrec** inTokens) { return inTokens != nullptr && *inTokens != nullptr ? (*inTokens)->length : 0; }

// The table and field when the whole formula is one field token that names a field.
bool IsSingleField(calcrec** inTokens, VDBZqTableProxy** outTable, int16_t* outField) {
    champoper token;
    int16_t position = 0;
    getchamp(inTokens, &token, &position);
    if (token.type != xcritere || position < LengthWord(inTokens)) return false;
    const VFieldTokenReference reference{ReadTokenInt16(token.payload), ReadTokenInt16(token.payload + 2),
                                         ReadTokenInt16(token.payload + 4), ReadTokenInt16(token.payload + 6)};
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    if (!GetCritHandle(reference, nullptr, &table, &field) || table == nullptr || field == 0) return false;
    *outTable = table;
    *outField = field;
    return true;
}

VString IDOf(VZqDatabase* inDatabase) {
    VString id;
    if (inDatabase != nullptr) inDatabase->GetID(id);
    return id;
}

}  // namespace

void SetFormulaObjectMaker(IFormulaObjectMaker* inMaker) { sMaker.store(inMaker); }

VJSONObject* CreateFormulaObject(VZqDatabase* inDatabase, calcrec** inTokens) {
    if (inTokens == nullptr) return nullptr;
    if (IFormulaObjectMaker* maker = sMaker.load()) return maker->CreateFromInterpretedFormula(inDatabase, inTokens);
    VString text;
    CTokens2Text(inTokens, nullptr, false, true).GetText(text);
    auto* object = new VJSONObject;
    object->SetProperty(kSource, nuxo::VJSONValue(text));
    return object;
}

// ---- lines

VSortLines::VSortItem::VSortItem(const VSortItem& inOther)
    : fFormulaObject(inOther.fFormulaObject),
      fTokens(inOther.fTokens != nullptr ? DuplicateFormula(inOther.fTokens) : nullptr),
      fDatabaseID(inOther.fDatabaseID),
      fTable(inOther.fTable),
      fAttributePath(inOther.fAttributePath),
      fField(inOther.fField),
      fAscending(inOther.fAscending) {}

VSortLines::VSortItem& VSortLines::VSortItem::operator=(const VSortItem& inOther) {
    if (this == &inOther) return *this;
    fTable = inOther.fTable;
    fField = inOther.fField;
    fAscending = inOther.fAscending;
    fAttributePath = inOther.fAttributePath;
    fDatabaseID = inOther.fDatabaseID;
    fFormulaObject = inOther.fFormulaObject;
    if (fTokens != nullptr) DisposeFormula(fTokens);
    fTokens = inOther.fTokens != nullptr ? DuplicateFormula(inOther.fTokens) : nullptr;
    return *this;
}

VSortLines::VSortItem::~VSortItem() {
    if (fTokens != nullptr) DisposeFormula(fTokens);
}

// ---- the list

VSortLines::VSortLines(const VSortLines& inOther) : nuxo::VObject(), fLines(inOther.fLines) {}

VSortLines& VSortLines::operator=(const VSortLines& inOther) {
    if (this != &inOther) fLines = inOther.fLines;
    fApplied = false;
    return *this;
}

void VSortLines::Kill() {
    fLines.clear();
    fApplied = false;
}

void VSortLines::DeleteNth(int32_t inPosition) {
    if (_InRange(inPosition)) fLines.erase(fLines.begin() + (inPosition - 1));
    fApplied = false;
}

void VSortLines::SetLastOrder(bool inAscending) {
    if (!fLines.empty()) fLines.back().fAscending = inAscending;
    fApplied = false;
}

bool VSortLines::_Insert(VSortItem&& inItem, int32_t inPosition) {
    if (inPosition <= 0 || inPosition > GetCount())
        fLines.push_back(std::move(inItem));
    else
        fLines.insert(fLines.begin() + (inPosition - 1), std::move(inItem));
    fApplied = false;
    return true;
}

bool VSortLines::AddField(VDBZqTableProxy* inTable, int16_t inField, bool inAscending, int32_t inPosition) {
    return AddField(inTable, inField, inAscending, VString(), inPosition);
}

bool VSortLines::AddField(VDBZqTableProxy* inTable, int16_t inField, bool inAscending, const VString& inAttributePath,
                          int32_t inPosition) {
    if (inTable == nullptr || inField == 0) return false;
    if (!IsSortableKind(VDBZqTableProxy::GetFieldKind(inTable, inField))) return false;
    VSortItem item;
    item.fTable = inTable;
    item.fField = inField;
    item.fAscending = inAscending;
    item.fAttributePath = inAttributePath;
    return _Insert(std::move(item), inPosition);
}

bool VSortLines::AddFormula(VZqDatabase* inDatabase, calcrec** inTokens, bool inAscending, int32_t inPosition) {
    if (inTokens == nullptr) return false;
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    if (IsSingleField(inTokens, &table, &field)) {
        DisposeFormula(inTokens);
        return AddField(table, field, inAscending, inPosition);
    }
    const int16_t length = LengthWord(inTokens);
    if (length == 0) return false;
    VSortItem item;
    item.fAscending = inAscending;
    item.fDatabaseID = IDOf(inDatabase);
    if (length == -1) {
        item.fTokens = DuplicateFormula(inTokens);
        if (item.fTokens == nullptr) return false;
    } else {
        item.fFormulaObject = VRefPtr<VJSONObject>::Adopt(CreateFormulaObject(inDatabase, inTokens));
        if (!item.fFormulaObject) return false;
    }
    DisposeFormula(inTokens);
    return _Insert(std::move(item), inPosition);
}

bool VSortLines::AddFormula(VZqDatabase* inDatabase, VJSONObject* inFormula, bool inAscending, int32_t inPosition) {
    if (inFormula == nullptr) return false;
    VSortItem item;
    item.fFormulaObject = VRefPtr<VJSONObject>(inFormula);
    item.fDatabaseID = IDOf(inDatabase);
    item.fAscending = inAscending;
    return _Insert(std::move(item), inPosition);
}

bool VSortLines::HasFormula() const {
    for (const VSortItem& line : fLines)
        if (line.fTokens != nullptr || line.fFormulaObject) return true;
    return false;
}

bool VSortLines::GetNthFormula(int32_t inPosition, VZqDatabase** outDatabase, calcrec*** outTokens) const {
    *outDatabase = nullptr;
    *outTokens = nullptr;
    if (!_InRange(inPosition)) return false;
    const VSortItem& line = fLines[size_t(inPosition - 1)];
    if (line.fFormulaObject) {
        VZqDatabase* database = VZqDatabase::GetDatabaseFromID(line.fDatabaseID);
        if (database == nullptr) return false;
        nuxo::VJSONValue source = line.fFormulaObject->GetProperty(kSource);
        if (!source.IsString()) return false;
        VString text;
        source.GetString(text);
        calcrec** tokens = wTokenize(nullptr, text, database, false, false);
        if (tokens == nullptr) return false;
        *outDatabase = database;
        *outTokens = tokens;
        return true;
    }
    if (line.fTokens != nullptr) {
        calcrec** tokens = DuplicateFormula(line.fTokens);
        if (tokens == nullptr) return false;
        *outDatabase = VZqDatabase::GetDatabaseFromID(line.fDatabaseID);
        *outTokens = tokens;
        return true;
    }
    VZqFormulaBuilder builder;
    if (!builder.PutField(GetMasterTable(line.fTable), line.fField)) return false;
    calcrec** tokens = builder.Create();
    if (tokens == nullptr) return false;
    *outDatabase = gDatabase_application;
    *outTokens = tokens;
    return true;
}

bool VSortLines::SetNthFormula(int32_t inPosition, VZqDatabase* inDatabase, calcrec** inTokens) {
    if (inTokens == nullptr) return false;
    if (!_InRange(inPosition) || LengthWord(inTokens) == 0) {
        DisposeFormula(inTokens);
        return false;
    }
    VSortItem& line = fLines[size_t(inPosition - 1)];
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    if (IsSingleField(inTokens, &table, &field)) {
        line.fFormulaObject = nullptr;
        if (line.fTokens != nullptr) DisposeFormula(line.fTokens);
        line.fTable = table;
        line.fField = field;
        DisposeFormula(inTokens);
        return true;
    }
    if (inTokens != line.fTokens && LengthWord(inTokens) != -1) {
        VRefPtr<VJSONObject> object = VRefPtr<VJSONObject>::Adopt(CreateFormulaObject(inDatabase, inTokens));
        if (line.fTokens != nullptr) DisposeFormula(line.fTokens);
        line.fFormulaObject = object;
        line.fTable = nullptr;
        line.fField = 0;
        DisposeFormula(inTokens);
    } else if (inTokens != line.fTokens) {
        // A formula kept as tokens stays as it was: only its database changes.
        DisposeFormula(inTokens);
    }
    line.fDatabaseID = IDOf(inDatabase);
    return true;
}

bool VSortLines::GetNthAscending(int32_t inPosition, bool* outAscending) const {
    if (!_InRange(inPosition)) return false;
    *outAscending = fLines[size_t(inPosition - 1)].fAscending;
    return true;
}

bool VSortLines::SetNthAscending(int32_t inPosition, bool inAscending) {
    if (!_InRange(inPosition)) return false;
    fLines[size_t(inPosition - 1)].fAscending = inAscending;
    return true;
}

bool VSortLines::GetNth(int32_t inPosition, VDBZqTableProxy** outTable, int16_t* outField, calcrec*** outTokens,
                        VRefPtr<VJSONObject>* outFormula, bool* outAscending, VString* outDatabaseID,
                        VString* outAttributePath) const {
    *outTable = nullptr;
    *outField = 0;
    *outTokens = nullptr;
    *outFormula = nullptr;
    if (!_InRange(inPosition)) {
        *outAscending = false;
        outDatabaseID->Clear();
        if (outAttributePath != nullptr) outAttributePath->Clear();
        return true;
    }
    const VSortItem& line = fLines[size_t(inPosition - 1)];
    *outAscending = line.fAscending;
    if (line.fFormulaObject || line.fTokens != nullptr) {
        if (outAttributePath != nullptr) outAttributePath->Clear();
        *outDatabaseID = line.fDatabaseID;
        if (line.fFormulaObject)
            *outFormula = line.fFormulaObject;
        else
            *outTokens = line.fTokens;
        return true;
    }
    *outTable = line.fTable;
    *outField = line.fField;
    outDatabaseID->Clear();
    if (outAttributePath != nullptr) *outAttributePath = line.fAttributePath;
    return true;
}

bool VSortLines::AllFromSameTable(const VDBZqTableProxy* inTable) const {
    for (const VSortItem& line : fLines)
        if (line.fTokens != nullptr || line.fFormulaObject || line.fTable != inTable) return false;
    return true;
}

int32_t VSortLines::FindField(const VDBZqTableProxy* inTable, int16_t inField) const {
    for (size_t i = 0; i < fLines.size(); ++i) {
        const VSortItem& line = fLines[i];
        if (line.fTokens == nullptr && !line.fFormulaObject && line.fTable == inTable && line.fField == inField)
            return int32_t(i) + 1;
    }
    return -1;
}
