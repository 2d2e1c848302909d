// Pointers: construction from legacy records and numbers, their legacy record, and equality.
#include "VZqPointer.h"

#include <cstring>

#include "nuxo/VString.h"

namespace {

template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

void GetNullPointer(pointeurrec* record) {
    record->bytes[0] = 0;
    std::memset(record->bytes + 2, 0, 6);
}

bool IsPointerNull(const pointeurrec* record) {
    if (record->bytes[0] != 0) return record->bytes[2] == 0;
    return Load<int16_t>(record->bytes + 2) == 0 && Load<int16_t>(record->bytes + 4) == 0;
}

VZqPointer* VZqPointer::CreateFromLegacy(const pointeurrec& record) {
    if (IsPointerNull(&record)) return nullptr;
    auto* pointer = new VZqPointer();
    const uint8_t* b = record.bytes;
    if (b[0] != 0) {
        pointer->fIsVariable = true;
        pointer->fScope = b[1];
        uint8_t length = b[2] > 31 ? 31 : b[2];
        pointer->fName[0] = length;
        std::memcpy(pointer->fName + 1, b + 3, length);
        pointer->fIndex1 = Load<int32_t>(b + kPointerIndexOffset);
        pointer->fIndex2 = -1;
        pointer->fStackFrame = Load<uint32_t>(b + kPointerFrameOffset);
    } else {
        pointer->fField = Load<int16_t>(b + 2);
        pointer->fTable = Load<int16_t>(b + 4);
        int16_t pathLength = Load<int16_t>(b + 6);
        pointer->fPathLength = pathLength < 0 ? 0 : pathLength > 5 ? 5 : pathLength;
        for (int i = 0; i < 5; ++i) pointer->fPath[i] = Load<int16_t>(b + 8 + 2 * i);
    }
    return pointer;
}

VZqPointer* VZqPointer::CreateVariablePointerWithStackFrame(uint8_t scope, const uint8_t* name, int32_t index1,
                                                            int32_t index2, uint32_t stackFrame) {
    if (name == nullptr || name[0] == 0) return nullptr;
    auto* pointer = new VZqPointer();
    pointer->fIsVariable = true;
    pointer->fScope = scope;
    std::memcpy(pointer->fName, name, size_t(name[0]) + 1);
    pointer->fIndex1 = index1;
    pointer->fIndex2 = index2;
    pointer->fStackFrame = stackFrame;
    return pointer;
}

VZqPointer* VZqPointer::CreateVariablePointer(uint8_t scope, const uint8_t* name, int32_t index1, int32_t index2,
                                              VDBLanguageContext* context) {
    // Contexts attach their frames when the interpreter's contexts exist; without one the frame is 0.
    if (context == nullptr && scope > 2) return nullptr;
    return CreateVariablePointerWithStackFrame(scope, name, index1, index2, 0);
}

VZqPointer* VZqPointer::CreateFieldPointer(int16_t table, int16_t field, int16_t pathLength, const int16_t* path) {
    if (table == 0) return nullptr;
    auto* pointer = new VZqPointer();
    pointer->fTable = table;
    pointer->fField = field;
    pointer->fPathLength = pathLength < 0 ? 0 : pathLength > 5 ? 5 : pathLength;
    for (int i = 0; i < pointer->fPathLength && path != nullptr; ++i) pointer->fPath[i] = path[i];
    return pointer;
}

void VZqPointer::GetLegacyPointer(pointeurrec& outRecord) const {
    std::memset(outRecord.bytes, 0, sizeof outRecord.bytes);
    uint8_t* b = outRecord.bytes;
    if (fIsVariable) {
        if (fName[0] > 31) {
            GetNullPointer(&outRecord);
            return;
        }
        b[0] = 1;
        b[1] = fScope;
        std::memcpy(b + 2, fName, size_t(fName[0]) + 1);
        Store<int32_t>(b + kPointerIndexOffset, fIndex1);
        Store<uint32_t>(b + kPointerFrameOffset, fStackFrame);
    } else {
        Store<int16_t>(b + 2, fField);
        Store<int16_t>(b + 4, fTable);
        Store<int16_t>(b + 6, fPathLength);
        for (int i = 0; i < 5; ++i) Store<int16_t>(b + 8 + 2 * i, fPath[i]);
    }
}

nuxo::VJSONObject* VZqPointer::CreateJSONObject(const pointeurrec& record) {
    VZqPointer* pointer = CreateFromLegacy(record);
    if (pointer == nullptr) return nullptr;
    auto* object = new nuxo::VJSONObject(nullptr, pointer);
    pointer->Release();  // the object holds the only reference
    return object;
}

VZqPointer* VZqPointer::CastJSONObject(const nuxo::VJSONObject* object) {
    if (object == nullptr) return nullptr;
    return dynamic_cast<VZqPointer*>(object->GetDelegate());
}

bool VZqPointer::Equal(VDBLanguageContext* /*context*/, const VZqPointer* a, const VZqPointer* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a == b) return true;
    if (a->fIsVariable != b->fIsVariable) return false;
    if (!a->fIsVariable) {
        if (a->fTable != b->fTable || a->fField != b->fField || a->fPathLength != b->fPathLength) return false;
        for (int i = 0; i < a->fPathLength; ++i)
            if (a->fPath[i] != b->fPath[i]) return false;
        return true;
    }
    if (a->fIndex1 != b->fIndex1 || a->fIndex2 != b->fIndex2) return false;
    // Variables are looked up through the context once the interpreter's contexts exist; until
    // then they compare as variables that do not exist yet.
    if (a->HasCodedName() || b->HasCodedName()) return false;
    if (a->fScope != b->fScope) return false;
    nuxo::VString nameA(a->fName + 1, a->fName[0], nuxo::VTC_UTF_8);
    nuxo::VString nameB(b->fName + 1, b->fName[0], nuxo::VTC_UTF_8);
    return nameA.EqualToString(nameB, false);
}
