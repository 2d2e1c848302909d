// Queries. A query is answered by the store in one statement when every criterion translates
// (fields, attribute paths, nulls, arrays with a raw view); otherwise the store narrows the
// candidates by the criteria that translate among the top-level "and"s, and the engine decides
// each candidate with the whole tree, by the same rules (DBZqMatch.h), calling the program's
// expressions and arrays with no lock held. Inside a transaction the ids the context's layers
// touch are decided in memory on their layer versions.
#include <algorithm>

#include "DBZqMatch.h"
#include "DBZqValues.h"
#include "VDBZqCollections.h"
#include "dbzq/DBZqRawStrings.h"
#include "nuxo/VDuration.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;

// ---- building

CDBZqTable* VDBZqQuery::GetTable() const { return fTable.Get(); }

VError VDBZqQuery::_CheckField(CDBZqField* inField, int32_t& outNumber, EDBZqFieldType& outType) const {
    auto* field = dynamic_cast<VDBZqField*>(inField);
    if (field == nullptr || field->fOwner != fTable.Get()) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    outNumber = field->fNumber;
    outType = field->fType;
    return VE_OK;
}

VError VDBZqQuery::AddCriterion(CDBZqField* inField, int32_t inCode, const VValueSingle& inValue, bool inDiacritical) {
    auto node = std::make_shared<DBZqQueryNode>();
    VError err = _CheckField(inField, node->fField, node->fType);
    if (err != VE_OK) return err;
    if (!DBZqIsValidCompareCode(inCode)) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    node->fKind = DBZqQueryNode::kCompare;
    node->fCode = inCode;
    node->fDiacritical = inDiacritical;
    // The value takes the field's kind, so both roads compare alike.
    VValueSingle* value = DBZqNewValueForType(node->fType);
    if (inValue.IsNull() || inCode == DBZQ_IS_NULL || inCode == DBZQ_IS_NOT_NULL)
        value->SetNull(true);
    else
        value->FromValue(inValue);
    node->fValues.emplace_back(value);
    fTokens.push_back({Token::kCriterion, 0, std::move(node)});
    return VE_OK;
}

VError VDBZqQuery::AddAttributeCriterion(CDBZqField* inField, const VString& inPath, int32_t inCode,
                                         const VValueSingle& inValue, bool inDiacritical) {
    auto node = std::make_shared<DBZqQueryNode>();
    VError err = _CheckField(inField, node->fField, node->fType);
    if (err != VE_OK) return err;
    int32_t type = DBZqAttributeCompareType(inValue);
    bool nullTest = inCode == DBZQ_IS_NULL || inCode == DBZQ_IS_NOT_NULL;
    if (node->fType != DBZQ_OBJECT || inPath.IsEmpty() || !DBZqIsValidCompareCode(inCode) || (type == 0 && !nullTest))
        return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    node->fKind = DBZqQueryNode::kCompare;
    node->fCode = inCode;
    node->fPath = inPath;
    node->fDiacritical = inDiacritical;
    VValueSingle* value = type == DBZQ_REAL ? static_cast<VValueSingle*>(new VReal)
                          : type == DBZQ_BOOLEAN ? static_cast<VValueSingle*>(new VBoolean)
                                                 : static_cast<VValueSingle*>(new VString);
    if (inValue.IsNull() || nullTest)
        value->SetNull(true);
    else
        value->FromValue(inValue);
    node->fValues.emplace_back(value);
    fTokens.push_back({Token::kCriterion, 0, std::move(node)});
    return VE_OK;
}

VError VDBZqQuery::AddArrayCriterion(CDBZqField* inField, int32_t inCode, DBZqArrayOfValues* inValues,
                                     bool inDiacritical) {
    auto node = std::make_shared<DBZqQueryNode>();
    VError err = _CheckField(inField, node->fField, node->fType);
    if (err != VE_OK) return err;
    if (inValues == nullptr || (inCode != DBZQ_EQUAL && inCode != DBZQ_NOT_EQUAL)) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    node->fKind = DBZqQueryNode::kArray;
    node->fCode = inCode;
    node->fDiacritical = inDiacritical;
    node->fArray.Set(inValues);
    fTokens.push_back({Token::kCriterion, 0, std::move(node)});
    return VE_OK;
}

VError VDBZqQuery::AddExpression(DBZqLanguageExpression* inExpression, int32_t inJoinedTable) {
    if (inExpression == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (inJoinedTable != 0 && inJoinedTable != fTable->fNumber) return DBZqThrow(VE_DBZQ_NOT_AVAILABLE);
    auto node = std::make_shared<DBZqQueryNode>();
    node->fKind = DBZqQueryNode::kExpression;
    node->fExpression.Set(inExpression);
    fTokens.push_back({Token::kCriterion, 0, std::move(node)});
    return VE_OK;
}

VError VDBZqQuery::AddJoin(CDBZqField*, int32_t, CDBZqField*, bool) { return DBZqThrow(VE_DBZQ_NOT_AVAILABLE); }

VError VDBZqQuery::OpenParenthesis() {
    ++fDepth;
    fTokens.push_back({Token::kOpen, 0, nullptr});
    return VE_OK;
}

VError VDBZqQuery::CloseParenthesis() {
    if (fDepth == 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    --fDepth;
    fTokens.push_back({Token::kClose, 0, nullptr});
    return VE_OK;
}

VError VDBZqQuery::AddConjunction(int32_t inConjunction) {
    if (inConjunction < DBZQ_AND || inConjunction > DBZQ_EXCEPT) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    fTokens.push_back({Token::kConjunction, inConjunction, nullptr});
    return VE_OK;
}

namespace {

std::unique_ptr<DBZqQueryNode> CopyNode(const DBZqQueryNode& inNode) {
    auto copy = std::make_unique<DBZqQueryNode>();
    copy->fKind = inNode.fKind;
    copy->fField = inNode.fField;
    copy->fType = inNode.fType;
    copy->fCode = inNode.fCode;
    copy->fPath = inNode.fPath;
    copy->fDiacritical = inNode.fDiacritical;
    for (auto& value : inNode.fValues) copy->fValues.emplace_back(static_cast<VValueSingle*>(value->Clone()));
    copy->fArray = inNode.fArray;
    copy->fExpression = inNode.fExpression;
    if (inNode.fLeft) copy->fLeft = CopyNode(*inNode.fLeft);
    if (inNode.fRight) copy->fRight = CopyNode(*inNode.fRight);
    return copy;
}

std::unique_ptr<DBZqQueryNode> Join(DBZqQueryNode::EKind inKind, std::unique_ptr<DBZqQueryNode> inLeft,
                                    std::unique_ptr<DBZqQueryNode> inRight) {
    auto node = std::make_unique<DBZqQueryNode>();
    node->fKind = inKind;
    node->fLeft = std::move(inLeft);
    node->fRight = std::move(inRight);
    return node;
}

// One group, from left to right: an empty left operand stands for no record under "or" and for
// every record under "and" and "except".
VError ParseGroup(const std::vector<VDBZqQuery::Token>& inTokens, size_t& ioPos, bool inNested,
                  std::unique_ptr<DBZqQueryNode>& outNode) {
    std::unique_ptr<DBZqQueryNode> result;
    int32_t conjunction = 0;
    while (ioPos < inTokens.size()) {
        const auto& token = inTokens[ioPos++];
        std::unique_ptr<DBZqQueryNode> operand;
        if (token.fKind == VDBZqQuery::Token::kConjunction) {
            conjunction = token.fConjunction;
            continue;
        }
        if (token.fKind == VDBZqQuery::Token::kClose) {
            if (!inNested) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
            outNode = result ? std::move(result) : std::make_unique<DBZqQueryNode>();
            return VE_OK;
        }
        if (token.fKind == VDBZqQuery::Token::kOpen) {
            VError err = ParseGroup(inTokens, ioPos, true, operand);
            if (err != VE_OK) return err;
        } else {
            operand = CopyNode(*token.fNode);
        }
        if (!result) {
            result = conjunction == DBZQ_EXCEPT ? Join(DBZqQueryNode::kExcept, std::make_unique<DBZqQueryNode>(), std::move(operand))
                                                : std::move(operand);
        } else {
            DBZqQueryNode::EKind kind = conjunction == DBZQ_OR ? DBZqQueryNode::kOr
                                        : conjunction == DBZQ_EXCEPT ? DBZqQueryNode::kExcept
                                                                     : DBZqQueryNode::kAnd;
            result = Join(kind, std::move(result), std::move(operand));
        }
        conjunction = 0;
    }
    if (inNested) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    outNode = result ? std::move(result) : std::make_unique<DBZqQueryNode>();
    return VE_OK;
}

}  // namespace

VError VDBZqQuery::_BuildTree(std::unique_ptr<DBZqQueryNode>& outTree) const {
    size_t pos = 0;
    return ParseGroup(fTokens, pos, false, outTree);
}

// ---- running

namespace {

// The array's values as the engine's own list when it has a raw view the field's type can read;
// otherwise the node stays an array that the engine searches record by record.
void TakeArrays(DBZqQueryNode& ioNode) {
    if (ioNode.fLeft) TakeArrays(*ioNode.fLeft);
    if (ioNode.fRight) TakeArrays(*ioNode.fRight);
    if (ioNode.fKind != DBZqQueryNode::kArray) return;
    DBZqArrayOfValues* array = ioNode.fArray.Get();
    if (array->GetSignature() != DBZqArrayOfValues::kRawSignature) return;
    const void* first = array->GetFirstPtr();
    int32_t count = array->Count();
    if (count > 0 && first == nullptr) return;
    std::vector<std::unique_ptr<VValueSingle>> values;
    auto add = [&](VValueSingle* inValue) { values.emplace_back(inValue); };
    const auto* bytes = static_cast<const uint8_t*>(first);
    for (int32_t i = 0; i < count; ++i) {
        switch (ioNode.fType) {
            case DBZQ_BOOLEAN:
                // Two flags: contains true, contains false.
                if (i == 0) {
                    for (int flag = 0; flag < 2; ++flag)
                        if (bytes[flag] != 0) {
                            auto* value = new VBoolean;
                            value->FromBoolean(flag == 0 ? 1 : 0);
                            add(value);
                        }
                }
                break;
            case DBZQ_WORD: {
                int16_t v;
                std::memcpy(&v, bytes + size_t(i) * 2, 2);
                auto* value = new VLong8;
                value->FromLong8(v);
                add(value);
                break;
            }
            case DBZQ_LONG: {
                int32_t v;
                std::memcpy(&v, bytes + size_t(i) * 4, 4);
                auto* value = new VLong8;
                value->FromLong8(v);
                add(value);
                break;
            }
            case DBZQ_LONG8: case DBZQ_DATE: case DBZQ_TIME: {
                int64_t v;
                std::memcpy(&v, bytes + size_t(i) * 8, 8);
                VValueSingle* value = DBZqNewValueForType(ioNode.fType);
                if (ioNode.fType == DBZQ_DATE) {
                    static_cast<VTime*>(value)->FromStamp(uint64_t(v));
                    value->SetNull(false);
                } else if (ioNode.fType == DBZQ_TIME) {
                    static_cast<VDuration*>(value)->FromNbMilliseconds(v);
                } else {
                    value->FromLong8(v);
                }
                add(value);
                break;
            }
            case DBZQ_REAL: case DBZQ_FLOAT: {
                double v;
                std::memcpy(&v, bytes + size_t(i) * 8, 8);
                auto* value = new VReal;
                value->FromReal(v);
                add(value);
                break;
            }
            case DBZQ_STRING: case DBZQ_TEXT: {
                DBZqRawStringRecord record = DBZqReadRawString(first, i + 1);
                auto* value = new VString;
                if (record.fLength > 0 && record.fBuffer != nullptr) value->FromUniString(record.fBuffer, record.fLength);
                add(value);
                break;
            }
            default:
                return;  // no raw form for the type: searched through the array
        }
    }
    ioNode.fKind = DBZqQueryNode::kInList;
    ioNode.fValues = std::move(values);
    ioNode.fArray = nullptr;
}

std::unique_ptr<DBZqCondition> ToCondition(const DBZqQueryNode& inNode) {
    auto condition = std::make_unique<DBZqCondition>();
    switch (inNode.fKind) {
        case DBZqQueryNode::kAll: condition->fKind = DBZqCondition::kAll; return condition;
        case DBZqQueryNode::kAnd: condition->fKind = DBZqCondition::kAnd; break;
        case DBZqQueryNode::kOr: condition->fKind = DBZqCondition::kOr; break;
        case DBZqQueryNode::kExcept: condition->fKind = DBZqCondition::kExcept; break;
        case DBZqQueryNode::kCompare: case DBZqQueryNode::kInList:
            condition->fKind = inNode.fKind == DBZqQueryNode::kCompare ? DBZqCondition::kCompare : DBZqCondition::kInList;
            condition->fField = inNode.fField;
            condition->fCode = inNode.fCode;
            condition->fPath = inNode.fPath;
            condition->fDiacritical = inNode.fDiacritical;
            for (auto& value : inNode.fValues) condition->fValues.push_back(value.get());
            return condition;
        default: return nullptr;
    }
    condition->fLeft = ToCondition(*inNode.fLeft);
    condition->fRight = ToCondition(*inNode.fRight);
    if (!condition->fLeft || !condition->fRight) return nullptr;
    return condition;
}

// The criteria among the top-level "and"s that the store answers, joined: what narrows the
// candidates the engine then decides itself.
std::unique_ptr<DBZqCondition> Narrowing(const DBZqQueryNode& inNode, IDBZqStore& inStore, const DBZqTableDesc& inTable) {
    if (inNode.fKind == DBZqQueryNode::kAnd) {
        auto left = Narrowing(*inNode.fLeft, inStore, inTable);
        auto right = Narrowing(*inNode.fRight, inStore, inTable);
        if (!left) return right;
        if (!right) return left;
        auto both = std::make_unique<DBZqCondition>();
        both->fKind = DBZqCondition::kAnd;
        both->fLeft = std::move(left);
        both->fRight = std::move(right);
        return both;
    }
    auto condition = ToCondition(inNode);
    if (condition && inStore.CanSelect(inTable, *condition)) return condition;
    return nullptr;
}

struct Evaluator {
    VDBZqTable* fTable;
    VDBZqBaseContext* fContext;
    const VCollator* fCollator;
    DBZqCompareOptions fOptions;
    VError fError = VE_OK;

    bool Eval(const DBZqQueryNode& inNode, DBZqRecordID inID, const DBZqRowRef& inRow, VRefPtr<CDBZqRecord>& ioRecord) {
        switch (inNode.fKind) {
            case DBZqQueryNode::kAll: return true;
            case DBZqQueryNode::kAnd:
                return Eval(*inNode.fLeft, inID, inRow, ioRecord) && fError == VE_OK &&
                       Eval(*inNode.fRight, inID, inRow, ioRecord);
            case DBZqQueryNode::kOr:
                return Eval(*inNode.fLeft, inID, inRow, ioRecord) ||
                       (fError == VE_OK && Eval(*inNode.fRight, inID, inRow, ioRecord));
            case DBZqQueryNode::kExcept:
                return Eval(*inNode.fLeft, inID, inRow, ioRecord) && fError == VE_OK &&
                       !Eval(*inNode.fRight, inID, inRow, ioRecord);
            case DBZqQueryNode::kExpression: {
                if (!ioRecord) {
                    auto* record = new VDBZqRecord(fTable, fContext);
                    ioRecord = VRefPtr<CDBZqRecord>::Adopt(record);
                    StLocker<VCriticalSection> locker(fTable->_StructureLock());
                    record->fID = inID;
                    record->fNew = false;
                    record->fLoadedReadOnly = true;
                    record->_TakeRow(inRow.get());
                }
                VError err = VE_OK;
                bool match = inNode.fExpression->ExecuteForQuery(fContext, ioRecord.Get(), err);
                if (err != VE_OK) fError = err;
                return match && err == VE_OK;
            }
            default: break;
        }
        const VValueSingle* stored = size_t(inNode.fField) <= inRow->fValues.size()
                                         ? inRow->fValues[size_t(inNode.fField) - 1].get()
                                         : nullptr;
        bool isNull = stored == nullptr || stored->IsNull();
        switch (inNode.fKind) {
            case DBZqQueryNode::kCompare: {
                if (inNode.fPath.IsEmpty())
                    return DBZqMatchValue(stored, inNode.fType, inNode.fCode, *inNode.fValues[0], inNode.fDiacritical,
                                         fCollator);
                std::unique_ptr<VValueSingle> attribute = DBZqAttributeValue(stored, inNode.fPath);
                bool nullTest = inNode.fCode == DBZQ_IS_NULL || inNode.fCode == DBZQ_IS_NOT_NULL;
                int32_t type = nullTest ? 0 : DBZqAttributeCompareType(*inNode.fValues[0]);
                if (attribute && !nullTest && DBZqAttributeCompareType(*attribute) != type) attribute.reset();
                return DBZqMatchValue(attribute.get(), EDBZqFieldType(nullTest ? DBZQ_TEXT : type), inNode.fCode,
                                      *inNode.fValues[0], inNode.fDiacritical, fCollator);
            }
            case DBZqQueryNode::kInList: {
                if (isNull) return inNode.fCode == DBZQ_NOT_EQUAL;
                bool any = false;
                for (auto& value : inNode.fValues)
                    if (DBZqMatchValue(stored, inNode.fType, DBZQ_EQUAL, *value, inNode.fDiacritical, fCollator)) {
                        any = true;
                        break;
                    }
                return inNode.fCode == DBZQ_EQUAL ? any : !any;
            }
            case DBZqQueryNode::kArray: {
                if (isNull) return inNode.fCode == DBZQ_NOT_EQUAL;
                DBZqCompareOptions options = fOptions;
                options.fDiacritical = inNode.fDiacritical;
                bool any = inNode.fArray->Find(*stored, options);
                return inNode.fCode == DBZQ_EQUAL ? any : !any;
            }
            default: return false;
        }
    }
};

constexpr size_t kEvalChunk = 256;

}  // namespace

VError DBZqRunQuery(VDBZqTable* inTable, const VDBZqQuery* inQuery, VDBZqBaseContext* inContext,
                    CDBZqSelection* inFilter, int32_t inLimit, VProgressIndicator* inProgress,
                    std::vector<DBZqRecordID>& outIDs) {
    outIDs.clear();
    if (inTable->fBase == nullptr || inContext == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    std::unique_ptr<DBZqQueryNode> tree;
    VError err = inQuery != nullptr ? inQuery->_BuildTree(tree) : VE_OK;
    if (err != VE_OK) return err;
    if (!tree) tree = std::make_unique<DBZqQueryNode>();
    TakeArrays(*tree);
    bool inMemoryOnly = inQuery != nullptr && inQuery->fForceInMemory;

    std::vector<DBZqRecordID> filter;
    if (inFilter != nullptr) {
        if (inFilter->GetTable() != inTable) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        inFilter->GetRecordIDs(filter);
        std::sort(filter.begin(), filter.end());
        filter.erase(std::unique(filter.begin(), filter.end()), filter.end());
    }
    std::vector<DBZqRecordID> candidates;
    std::vector<std::pair<DBZqRecordID, DBZqRowRef>> touched;  // the context's own versions
    bool decideInMemory = true;
    {
        StLocker<VCriticalSection> locker(inTable->fBase->fLock);
        IDBZqStore* store = inTable->_Store();
        if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
        err = inTable->_LoadCounters();
        if (err != VE_OK) return err;
        if (inContext->IsTransactionActive()) {
            std::set<DBZqRecordID> seen;
            for (auto& layer : inContext->fLayers)
                for (auto& entry : layer.fRows)
                    if (entry.first.first == inTable) seen.insert(entry.first.second);
            for (DBZqRecordID id : seen) touched.emplace_back(id, inContext->_LayerRow(inTable, id)->fRow);
        }
        std::unique_ptr<DBZqCondition> whole = inMemoryOnly ? nullptr : ToCondition(*tree);
        if (whole && store->CanSelect(inTable->fDesc, *whole)) {
            decideInMemory = false;
            err = store->SelectIDs(inTable->fDesc, *whole, candidates);
        } else {
            std::unique_ptr<DBZqCondition> narrow = inMemoryOnly ? nullptr : Narrowing(*tree, *store, inTable->fDesc);
            DBZqCondition all;
            err = store->SelectIDs(inTable->fDesc, narrow ? *narrow : all, candidates);
        }
        if (err != VE_OK) return err;
    }
    auto outside = [&](DBZqRecordID id) {
        bool byLayer = std::binary_search(touched.begin(), touched.end(), std::make_pair(id, DBZqRowRef()),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
        bool byFilter = inFilter != nullptr && !std::binary_search(filter.begin(), filter.end(), id);
        return byLayer || byFilter;
    };
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), outside), candidates.end());
    if (inFilter != nullptr)
        touched.erase(std::remove_if(touched.begin(), touched.end(),
                                     [&](const auto& entry) { return !std::binary_search(filter.begin(), filter.end(), entry.first); }),
                      touched.end());

    Evaluator evaluator{inTable, inContext, inTable->fBase->_Collator(), {}, VE_OK};
    evaluator.fOptions.fIntlMgr = inTable->fBase->fIntl.Get();
    int64_t total = int64_t(decideInMemory ? candidates.size() : 0) + int64_t(touched.size());
    if (inProgress != nullptr) inProgress->BeginSession(std::max<int64_t>(total, 1), VString("Query"));
    int64_t done = 0;
    if (!decideInMemory) {
        outIDs = candidates;
        if (!DBZqProgress(inProgress, 0)) err = VE_DBZQ_INTERRUPTED;
    } else {
        for (size_t start = 0; start < candidates.size() && err == VE_OK; start += kEvalChunk) {
            std::vector<DBZqRecordID> chunk(candidates.begin() + start,
                                            candidates.begin() + std::min(candidates.size(), start + kEvalChunk));
            std::vector<std::pair<DBZqRecordID, DBZqRowRef>> rows;
            {
                StLocker<VCriticalSection> locker(inTable->fBase->fLock);
                IDBZqStore* store = inTable->_Store();
                err = store != nullptr ? store->ReadRows(inTable->fDesc, chunk, nullptr, rows) : VE_DBZQ_NO_DATA_FILE;
            }
            for (auto& row : rows) {
                if (err != VE_OK) break;
                VRefPtr<CDBZqRecord> record;
                if (evaluator.Eval(*tree, row.first, row.second, record) && evaluator.fError == VE_OK)
                    outIDs.push_back(row.first);
                err = evaluator.fError;
            }
            done += int64_t(chunk.size());
            if (err == VE_OK && !DBZqProgress(inProgress, done)) err = VE_DBZQ_INTERRUPTED;
        }
    }
    for (auto& entry : touched) {
        if (err != VE_OK) break;
        if (!entry.second) continue;  // deleted in the transaction
        VRefPtr<CDBZqRecord> record;
        if (evaluator.Eval(*tree, entry.first, entry.second, record) && evaluator.fError == VE_OK)
            outIDs.push_back(entry.first);
        err = evaluator.fError;
    }
    if (err == VE_OK && !touched.empty() && !DBZqProgress(inProgress, total)) err = VE_DBZQ_INTERRUPTED;
    if (inProgress != nullptr) inProgress->EndSession();
    if (err != VE_OK) {
        outIDs.clear();
        return err;
    }
    std::sort(outIDs.begin(), outIDs.end());
    if (inLimit > 0 && outIDs.size() > size_t(inLimit)) outIDs.resize(size_t(inLimit));
    return VE_OK;
}

DBZqHeldLocks::~DBZqHeldLocks() {
    if (!fTable || fTable->fBase == nullptr || fIDs.empty()) return;
    StLocker<VCriticalSection> locker(fTable->fBase->fLock);
    for (DBZqRecordID id : fIDs) {
        auto lock = fTable->fLocks.find(id);
        if (lock != fTable->fLocks.end() && --lock->second.fCount <= 0) fTable->fLocks.erase(lock);
    }
}

CDBZqQueryResult* DBZqMakeResult(VDBZqTable* inTable, VDBZqBaseContext* inContext, std::vector<DBZqRecordID> inIDs,
                                 VDBZqQueryOptions* inOptions) {
    int32_t lockMode = inOptions != nullptr ? inOptions->fLockMode : 0;
    bool reportLocked = lockMode == DBZQ_LOCK_TEST || (inOptions != nullptr && inOptions->fLockFound);
    int32_t kind = inOptions != nullptr ? inOptions->fResultKind : DBZQ_RESULT_SELECTION;
    auto* result = new VDBZqQueryResult;
    result->fCount = int32_t(inIDs.size());
    if (reportLocked) {
        auto locked = VRefPtr<VDBZqSet>::Adopt(new VDBZqSet(inTable));
        auto held = std::make_shared<DBZqHeldLocks>();
        held->fTable.Set(inTable);
        StLocker<VCriticalSection> locker(inTable->fBase->fLock);
        for (DBZqRecordID id : inIDs) {
            auto lock = inTable->fLocks.find(id);
            if (lock != inTable->fLocks.end() && lock->second.fContext != inContext) {
                locked->SetRecord(id, true);  // found all the same
            } else if (lockMode == DBZQ_LOCK_TEST) {
                // Inside a transaction the lock lasts until it ends; outside, while the result lives.
                if (inContext->GetTransactionLevel() > 0 && !inContext->fTransactionLocks.insert({inTable, id}).second)
                    continue;
                DBZqRecordLock& taken = inTable->fLocks[id];
                taken.fContext = inContext;
                ++taken.fCount;
                if (inContext->GetTransactionLevel() == 0) held->fIDs.push_back(id);
            }
        }
        result->fLocked = locked;
        result->fHeldLocks = held;
    }
    if (kind == DBZQ_RESULT_SET || kind == DBZQ_RESULT_SELECTION_AND_SET || kind == DBZQ_RESULT_COUNT_AND_SET) {
        auto set = VRefPtr<VDBZqSet>::Adopt(new VDBZqSet(inTable));
        set->FillWithIDs(inIDs);
        result->fSet = set;
    }
    if (kind == DBZQ_RESULT_SELECTION || kind == DBZQ_RESULT_SELECTION_AND_SET) {
        auto selection = VRefPtr<VDBZqSelection>::Adopt(new VDBZqSelection(inTable, 4));
        selection->fIDs = std::move(inIDs);
        selection->fHeldLocks = result->fHeldLocks;
        result->fSelection = selection;
    }
    return result;
}

// ---- the table's and the index's entries

CDBZqSet* VDBZqTable::NewSet() { return new VDBZqSet(this); }

CDBZqSelection* VDBZqTable::NewSelection(int32_t inKind) { return new VDBZqSelection(this, inKind); }

CDBZqQuery* VDBZqTable::NewQuery() { return new VDBZqQuery(this); }

CDBZqSortingCriteria* VDBZqTable::NewSortingCriteria() { return new VDBZqSortingCriteria(this); }

CDBZqSelection* VDBZqTable::SelectAllRecords(CDBZqBaseContext* inContext, bool inReadOnly, CDBZqRecord** outFirst,
                                             VError* outError) {
    if (outFirst != nullptr) *outFirst = nullptr;
    std::vector<DBZqRecordID> ids;
    VError err = DBZqRunQuery(this, nullptr, static_cast<VDBZqBaseContext*>(inContext), nullptr, 0, nullptr, ids);
    VDBZqSelection* selection = nullptr;
    if (err == VE_OK) {
        selection = new VDBZqSelection(this, 4);
        selection->fIDs = std::move(ids);
        if (outFirst != nullptr && !selection->fIDs.empty())
            *outFirst = LoadRecord(selection->fIDs.front(), inReadOnly ? DBZQ_LOCK_READ_ONLY : DBZQ_LOCK_FOR_WRITING,
                                   inContext, &err);
    }
    if (outError != nullptr) *outError = err;
    return selection;
}

CDBZqQueryResult* VDBZqTable::Query(CDBZqQuery* inQuery, CDBZqBaseContext* inContext, CDBZqQueryOptions* inOptions,
                                    VProgressIndicator* inProgress, VError* outError) {
    auto* query = dynamic_cast<VDBZqQuery*>(inQuery);
    auto* options = dynamic_cast<VDBZqQueryOptions*>(inOptions);
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    CDBZqQueryResult* result = nullptr;
    VError err = VE_OK;
    if ((inQuery != nullptr && (query == nullptr || query->fTable.Get() != this)) || context == nullptr ||
        (inOptions != nullptr && options == nullptr)) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        std::vector<DBZqRecordID> ids;
        err = DBZqRunQuery(this, query, context, options != nullptr ? options->GetFilter() : nullptr,
                           options != nullptr ? options->fLimit : 0, inProgress, ids);
        if (err == VE_OK) result = DBZqMakeResult(this, context, std::move(ids), options);
    }
    if (outError != nullptr) *outError = err;
    return result;
}

CDBZqQueryResult* VDBZqIndex::Scan(CDBZqBaseContext* inContext, bool inAscending, CDBZqQueryOptions* inOptions,
                                   VProgressIndicator* inProgress, VError* outError) {
    auto* options = dynamic_cast<VDBZqQueryOptions*>(inOptions);
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    VError err = VE_OK;
    CDBZqQueryResult* result = nullptr;
    if (fOwner == nullptr || fOwner->fBase == nullptr || fDesc.fFields.empty() || context == nullptr ||
        (inOptions != nullptr && options == nullptr)) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        int32_t limit = options != nullptr ? options->fLimit : 0;
        CDBZqSelection* filter = options != nullptr ? options->GetFilter() : nullptr;
        std::vector<DBZqRecordID> ids;
        bool direct = false;
        {
            StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
            IDBZqStore* store = fOwner->_Store();
            bool touched = false;
            if (context->IsTransactionActive())
                for (auto& layer : context->fLayers)
                    for (auto& entry : layer.fRows)
                        if (entry.first.first == fOwner) touched = true;
            if (store == nullptr) {
                err = VE_DBZQ_NO_DATA_FILE;
            } else if (filter == nullptr && !touched) {
                // The index's own order, read by the store, the limit included.
                direct = true;
                err = store->SelectOrdered(fOwner->fDesc, fDesc.fFields[0], inAscending, limit, ids);
            }
        }
        if (err == VE_OK && direct && !DBZqProgress(inProgress, 0)) err = VE_DBZQ_INTERRUPTED;
        if (err == VE_OK && !direct) {
            // The context's own changes or a filter: the records it sees, sorted by the key.
            err = DBZqRunQuery(fOwner, nullptr, context, filter, 0, inProgress, ids);
            VDBZqSortingCriteria criteria(fOwner);
            VDBZqSortingCriteria::Key key;
            key.fField = fDesc.fFields[0];
            key.fType = fOwner->fDesc.fFields[size_t(key.fField) - 1].fType;
            key.fAscending = inAscending;
            criteria.fKeys.push_back(key);
            if (err == VE_OK) err = DBZqSortIDs(fOwner, context, ids, criteria, inProgress, false);
            if (err == VE_OK && limit > 0 && ids.size() > size_t(limit)) ids.resize(size_t(limit));
        }
        if (err == VE_OK) result = DBZqMakeResult(fOwner, context, std::move(ids), options);
    }
    if (outError != nullptr) *outError = err;
    return result;
}
