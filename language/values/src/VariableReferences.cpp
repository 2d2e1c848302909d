// Values that belong to the sender's variables: parameters whose variable pointers travel with
// the pointed values, and variable references followed by their values.
#include <cstdio>
#include <cstring>

#include "CVConversions.h"
#include "VDBLanguageContext.h"
#include "VDataSource_variable.h"
#include "VZqPointer.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "bufferzq.h"

namespace {

constexpr uint8_t kUndefinedByte = typkind_undefined;

void AddByte(buffertemp* b, uint8_t v) { AddToBuff(b, &v, 1); }

// A kind-40 record naming the parameter that first carried the pointer: indices -1, scope 0,
// the name "p" and the position.
void AddNumberedPointer(buffertemp* b, size_t position) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "p%zu", position);
    AddByte(b, typkind_pointer);
    AddByte(b, 1);
    AddLongToBuff(b, -1);
    AddLongToBuff(b, -1);
    AddLongToBuff(b, length + 2);
    AddByte(b, 0);
    AddByte(b, uint8_t(length));
    AddToBuff(b, digits, length);
}

}  // namespace

int16_t AddChampVarToBuff_WithResolvedPointer(buffertemp* b, const champvar* value, VDBLanguageContext* context,
                                               std::vector<VZqPointer*>& pointers) {
    VZqPointer* pointer = nullptr;
    CVToPointer(value, pointer);
    if (pointer == nullptr || !pointer->IsVariable()) {
        if (pointer != nullptr) pointer->Release();
        pointers.push_back(nullptr);
        int16_t result = AddChampVarToBuff(b, value, context);
        if (value->kind == typkind_pointer || value->kind == typkind_legacyPointer) {
            AddByte(b, kUndefinedByte);
            if (b->error != 0) result = b->error;
        }
        return result;
    }
    size_t position = 0;
    for (size_t k = 0; k < pointers.size() && position == 0; ++k)
        if (pointers[k] != nullptr && VZqPointer::Equal(context, pointers[k], pointer)) position = k + 1;
    bool first = position == 0;
    if (first) {
        pointers.push_back(pointer);  // the list takes the reference
        position = pointers.size();
    } else {
        pointers.push_back(nullptr);
    }
    AddNumberedPointer(b, position);
    if (!first) {
        pointer->Release();
        AddByte(b, kUndefinedByte);
        return b->error;
    }
    champvar pointed;
    std::memset(&pointed, 0, sizeof pointed);
    pointed.kind = typkind_undefined;
    // The source's view of the value stays the source's.
    VDataSource_variable source(context, pointer, 4);
    source.GetValue(&pointed);
    return AddChampVarToBuff(b, &pointed, context);
}

void ReleasePointerList(std::vector<VZqPointer*>& pointers) {
    for (VZqPointer* pointer : pointers)
        if (pointer != nullptr) pointer->Release();
    pointers.clear();
}

int16_t AddVarToBuff(buffertemp* b, const vardef* reference, const champvar* value, VDBLanguageContext* context) {
    uint8_t flat[512];
    int32_t length = 0;
    if (context == nullptr || !context->FlattenVariableName(reference->category, reference->name, b->swap != 0, flat,
                                                            int32_t(sizeof flat), &length))
        return kBuffDataError;
    AddToBuff(b, flat, length);
    AddByte(b, reference->spare);
    AddLongToBuff(b, reference->index1);
    AddLongToBuff(b, reference->index2);
    if (value != nullptr) return AddChampVarToBuff(b, value, context);
    return b->error;
}

int16_t GetVarFromBuff(buffertemp* b, vardef* reference, champvar* value, VDBLanguageContext* context) {
    reference->index1 = 0;
    reference->index2 = 0;
    auto failed = [&]() {
        if (value != nullptr) value->kind = typkind_undefined;
        return b->error;
    };
    if (b->error != 0) return failed();
    int32_t used = 0;
    int64_t left = int64_t(b->length) - b->position;
    const uint8_t* at = GetBuffPtr(b) == nullptr ? nullptr : GetBuffPtr(b) + b->position;
    if (context == nullptr || !context->UnflattenVariableName(at, left, &used, &reference->category, reference->name,
                                                              int32_t(sizeof reference->name), b->swap != 0)) {
        b->error = kBuffDataError;
        return failed();
    }
    TakeFromBuff(b, used);
    int16_t status = 0;
    GetFromBuf(b, &reference->spare, 1);
    int32_t index1 = GetLongFromBuf(b, &status);
    if (status == 0) reference->index1 = index1;
    int32_t index2 = GetLongFromBuf(b, &status);
    if (status == 0) reference->index2 = index2;
    if (b->error != 0) return failed();
    if (value != nullptr) return GetChampVarFromBuff(b, value, context);
    return 0;
}
