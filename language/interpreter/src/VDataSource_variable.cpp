#include "VDataSource_variable.h"

#include "VDBLanguageContext.h"
#include "VZqPointer.h"

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, VZqPointer* pointer, int32_t)
    : fContext(context), fPointer(pointer != nullptr && pointer->IsVariable() ? pointer : nullptr) {
    if (fPointer != nullptr) fPointer->Retain();
}

VDataSource_variable::~VDataSource_variable() {
    if (fPointer != nullptr) fPointer->Release();
}

int32_t VDataSource_variable::GetValue(champvar* outValue) {
    IZqVariableStore* store = fContext == nullptr ? nullptr : fContext->GetVariableStore();
    int32_t result = kVariableNotFound;
    if (fPointer != nullptr && store != nullptr)
        result = store->GetVariableValue(fPointer->GetScope(), fPointer->GetName(), fPointer->GetIndex1(),
                                         fPointer->GetIndex2(), outValue);
    if (result != 0) outValue->kind = typkind_undefined;
    return result;
}
