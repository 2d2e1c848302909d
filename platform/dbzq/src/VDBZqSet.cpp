// Sets: one bit per record id, 64 to a word. The stream form (ours): the tag 'ZqSt', the size in
// bits, the number of 64-bit words, then the words; the reader checks every count against the
// bytes left before it allocates.
#include <bit>

#include "VDBZqCollections.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VStream.h"

using namespace nuxo;

CDBZqTable* VDBZqSet::GetTable() const { return fTable.Get(); }

int32_t VDBZqSet::CountRecords() const {
    int64_t count = 0;
    for (uint64_t word : fWords) count += std::popcount(word);
    return int32_t(count);
}

bool VDBZqSet::IsOn(DBZqRecordID inID) const {
    if (inID < 0 || inID >= fSize) return false;
    size_t word = size_t(inID) / 64;
    return word < fWords.size() && (fWords[word] >> (inID % 64)) & 1;
}

DBZqRecordID VDBZqSet::FindNextRecord(DBZqRecordID inFrom) const {
    if (inFrom < 0) inFrom = 0;
    size_t word = size_t(inFrom) / 64;
    if (word >= fWords.size()) return -1;
    uint64_t bits = fWords[word] & (~uint64_t(0) << (inFrom % 64));
    for (;;) {
        if (bits != 0) {
            DBZqRecordID id = DBZqRecordID(word * 64 + size_t(std::countr_zero(bits)));
            return id < fSize ? id : -1;
        }
        if (++word >= fWords.size()) return -1;
        bits = fWords[word];
    }
}

VError VDBZqSet::SetRecord(DBZqRecordID inID, bool inOn) {
    if (inID < 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (inID >= fSize) {
        if (!inOn) return VE_OK;
        fSize = inID + 1;
    }
    size_t word = size_t(inID) / 64;
    if (word >= fWords.size()) fWords.resize(word + 1, 0);
    if (inOn)
        fWords[word] |= uint64_t(1) << (inID % 64);
    else
        fWords[word] &= ~(uint64_t(1) << (inID % 64));
    return VE_OK;
}

void VDBZqSet::_ClearBeyondSize() {
    size_t words = (size_t(fSize) + 63) / 64;
    if (fWords.size() > words) fWords.resize(words);
    if (fSize % 64 != 0 && !fWords.empty() && fWords.size() == words)
        fWords.back() &= (uint64_t(1) << (fSize % 64)) - 1;
}

void VDBZqSet::SetAll(bool inOn) {
    fWords.assign((size_t(fSize) + 63) / 64, inOn ? ~uint64_t(0) : 0);
    _ClearBeyondSize();
}

const VDBZqSet* VDBZqSet::_Same(const CDBZqSet& inOther) const {
    const auto* other = dynamic_cast<const VDBZqSet*>(&inOther);
    return other != nullptr && other->fTable == fTable ? other : nullptr;
}

VError VDBZqSet::And(const CDBZqSet& inOther) {
    const VDBZqSet* other = _Same(inOther);
    if (other == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    for (size_t i = 0; i < fWords.size(); ++i) fWords[i] &= i < other->fWords.size() ? other->fWords[i] : 0;
    return VE_OK;
}

VError VDBZqSet::Or(const CDBZqSet& inOther) {
    const VDBZqSet* other = _Same(inOther);
    if (other == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (other == this) return VE_OK;
    if (fWords.size() < other->fWords.size()) fWords.resize(other->fWords.size(), 0);
    for (size_t i = 0; i < other->fWords.size(); ++i) fWords[i] |= other->fWords[i];
    if (other->fSize > fSize) fSize = other->fSize;
    return VE_OK;
}

VError VDBZqSet::Minus(const CDBZqSet& inOther) {
    const VDBZqSet* other = _Same(inOther);
    if (other == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (other == this) {
        fWords.assign(fWords.size(), 0);
        return VE_OK;
    }
    for (size_t i = 0; i < fWords.size() && i < other->fWords.size(); ++i) fWords[i] &= ~other->fWords[i];
    return VE_OK;
}

VError VDBZqSet::Resize(int32_t inSize) {
    if (inSize < 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    fSize = inSize;
    _ClearBeyondSize();
    return VE_OK;
}

void VDBZqSet::Invert() {
    fWords.resize((size_t(fSize) + 63) / 64, 0);
    for (uint64_t& word : fWords) word = ~word;
    _ClearBeyondSize();
}

void VDBZqSet::TidyUp() {
    while (!fWords.empty() && fWords.back() == 0) fWords.pop_back();
    fWords.shrink_to_fit();
}

VError VDBZqSet::CopyFrom(const CDBZqSet& inOther) {
    const VDBZqSet* other = _Same(inOther);
    if (other == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    fWords = other->fWords;
    fSize = other->fSize;
    return VE_OK;
}

CDBZqSet* VDBZqSet::Clone() const {
    auto* copy = new VDBZqSet(fTable.Get());
    copy->fWords = fWords;
    copy->fSize = fSize;
    return copy;
}

void VDBZqSet::_IDs(std::vector<DBZqRecordID>& outIDs) const {
    outIDs.clear();
    for (size_t w = 0; w < fWords.size(); ++w)
        for (uint64_t bits = fWords[w]; bits != 0; bits &= bits - 1)
            outIDs.push_back(DBZqRecordID(w * 64 + size_t(std::countr_zero(bits))));
}

CDBZqSelection* VDBZqSet::NewSelection() const {
    auto* selection = new VDBZqSelection(fTable.Get(), 4);
    _IDs(selection->fIDs);
    return selection;
}

VError VDBZqSet::FillWithIDs(const std::vector<DBZqRecordID>& inIDs) {
    DBZqRecordID highest = -1;
    for (DBZqRecordID id : inIDs) {
        if (id < 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        highest = std::max(highest, id);
    }
    fWords.assign((size_t(highest) + 64) / 64, 0);
    fSize = std::max(fSize, highest + 1);
    for (DBZqRecordID id : inIDs) fWords[size_t(id) / 64] |= uint64_t(1) << (id % 64);
    return VE_OK;
}

VError VDBZqSet::FillWithBits(const uint8_t* inBits, int32_t inSize) {
    if (inSize < 0 || (inSize > 0 && inBits == nullptr)) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    fSize = inSize;
    fWords.assign((size_t(inSize) + 63) / 64, 0);
    for (size_t i = 0; i < (size_t(inSize) + 7) / 8; ++i) fWords[i / 8] |= uint64_t(inBits[i]) << (8 * (i % 8));
    _ClearBeyondSize();
    return VE_OK;
}

VError VDBZqSet::WriteToStream(VStream& ioStream) const {
    ioStream.Put<uint32_t>(kStreamTag);
    ioStream.Put<int32_t>(fSize);
    ioStream.Put<int32_t>(int32_t(fWords.size()));
    for (uint64_t word : fWords) ioStream.Put<uint64_t>(word);
    return ioStream.GetLastError();
}

// ---- reading back, by the base

namespace {

// 1001 for bytes that are not the form; 1109 for an id the table never gave out.
VError ReadSet(VStream& ioStream, VDBZqTable* inTable, VRefPtr<VDBZqSet>& outSet) {
    uint32_t tag = 0;
    int32_t size = 0, words = 0;
    if (ioStream.Get(tag) != VE_OK || tag != VDBZqSet::kStreamTag || ioStream.Get(size) != VE_OK ||
        ioStream.Get(words) != VE_OK || size < 0 || words < 0 || int64_t(words) != (int64_t(size) + 63) / 64 ||
        int64_t(words) * 8 > ioStream.GetBytesLeft())
        return VE_DBZQ_INVALID_ARGUMENT;
    auto set = VRefPtr<VDBZqSet>::Adopt(new VDBZqSet(inTable));
    set->fSize = size;
    set->fWords.resize(size_t(words));
    for (uint64_t& word : set->fWords)
        if (ioStream.Get(word) != VE_OK) return VE_DBZQ_INVALID_ARGUMENT;
    size_t before = set->fWords.size();
    std::vector<uint64_t> original = set->fWords;
    set->_ClearBeyondSize();
    if (set->fWords.size() != before || set->fWords != original) return VE_DBZQ_INVALID_ARGUMENT;  // bits past the size
    std::vector<DBZqRecordID> ids;
    DBZqRecordID last = set->FindNextRecord(0), next = last;
    while (next >= 0) {
        last = next;
        next = set->FindNextRecord(next + 1);
    }
    if (last >= 0) {
        ids.push_back(last);
        if (DBZqCheckIDsGiven(inTable, ids) != VE_OK) return VE_DBZQ_NO_SUCH_RECORD;
    }
    outSet = set;
    return VE_OK;
}

VError ReadSelection(VStream& ioStream, VDBZqTable* inTable, VRefPtr<VDBZqSelection>& outSelection) {
    uint32_t tag = 0;
    int32_t kind = 0, count = 0;
    if (ioStream.Get(tag) != VE_OK || tag != VDBZqSelection::kStreamTag || ioStream.Get(kind) != VE_OK ||
        ioStream.Get(count) != VE_OK || count < 0 || int64_t(count) * 4 > ioStream.GetBytesLeft())
        return VE_DBZQ_INVALID_ARGUMENT;
    auto selection = VRefPtr<VDBZqSelection>::Adopt(new VDBZqSelection(inTable, kind));
    selection->fIDs.resize(size_t(count));
    for (DBZqRecordID& id : selection->fIDs)
        if (ioStream.Get(id) != VE_OK || id < 0) return VE_DBZQ_INVALID_ARGUMENT;
    if (DBZqCheckIDsGiven(inTable, selection->fIDs) != VE_OK) return VE_DBZQ_NO_SUCH_RECORD;
    outSelection = selection;
    return VE_OK;
}

}  // namespace

CDBZqSet* VDBZqBase::ReadSetFromStream(VStream& ioStream, CDBZqTable* inTable, CDBZqBaseContext*, VError* outError) {
    VRefPtr<VDBZqSet> set;
    auto* table = dynamic_cast<VDBZqTable*>(inTable);
    VError err = VE_DBZQ_INVALID_ARGUMENT;
    {
        StErrorContextInstaller quiet(false, true);
        if (table != nullptr && table->fBase == this) err = ReadSet(ioStream, table, set);
    }
    if (err != VE_OK) DBZqThrow(err);
    if (outError != nullptr) *outError = err;
    return set.Forget();
}

CDBZqSelection* VDBZqBase::ReadSelectionFromStream(VStream& ioStream, CDBZqTable* inTable, CDBZqBaseContext*,
                                                   VError* outError) {
    VRefPtr<VDBZqSelection> selection;
    auto* table = dynamic_cast<VDBZqTable*>(inTable);
    VError err = VE_DBZQ_INVALID_ARGUMENT;
    {
        StErrorContextInstaller quiet(false, true);
        if (table != nullptr && table->fBase == this) err = ReadSelection(ioStream, table, selection);
    }
    if (err != VE_OK) DBZqThrow(err);
    if (outError != nullptr) *outError = err;
    return selection.Forget();
}

CDBZqQueryOptions* VDBZqBase::NewQueryOptions() { return new VDBZqQueryOptions; }

CDBZqQueryResult* VDBZqBase::NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLocked,
                                            CDBZqRecord* inFirst) {
    auto* result = new VDBZqQueryResult;
    result->fSelection.Set(inSelection);
    result->fSet.Set(inSet);
    result->fLocked.Set(inLocked);
    result->fFirst.Set(inFirst);
    result->fCount = inSelection != nullptr ? inSelection->GetCount() : (inSet != nullptr ? inSet->CountRecords() : 0);
    return result;
}
