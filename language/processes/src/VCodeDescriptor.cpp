#include "VCodeDescriptor.h"

#include "LanguageDatabase.h"

const char* VCodeDescriptor::GetReadableKindName(int32_t kind) {
    switch (kind) {
        case kProjectMethod: return "projectMethod";
        case kFormObjectMethod: return "formObjectMethod";
        case kFormMethod: return "formMethod";
        case kDatabaseMethod: return "databaseMethod";
        case kExecuteOnServer: return "executeOnServer";
        case kTrigger: return "triggerMethod";
        case kFormula: return "executeFormula";
        case kClassFunction: return "classFunction";
        case kClass: return "class";
        default: return nullptr;
    }
}

bool VCodeDescriptor::IsEditionAllowed() const {
    constexpr uint32_t kCodeKind = 0x43435A71;  // 'CCZq'
    return fDatabase != nullptr && fDatabase->IsObjectEditable(kCodeKind, fMethodID, 0, nullptr);
}

bool VCodeDescriptor::IsEqual(const VCodeDescriptor& other) const {
    Validate();
    other.Validate();
    return fKind == other.fKind && fMethodID == other.fMethodID && fDatabase == other.fDatabase;
}

VCodeDescriptor* VCodeDescriptor::RetainCodeDescriptorForEdition(int32_t*, const VCodeDescriptor* other,
                                                                 const VZqTokens*) const {
    if (other != nullptr && !IsEqual(*other)) return nullptr;
    Retain();
    return const_cast<VCodeDescriptor*>(this);
}

VCodeDescriptor* VCodeDescriptor::RetainCodeDescriptorForBreakpoint(int32_t*, const VZqTokens*) const {
    Retain();
    return const_cast<VCodeDescriptor*>(this);
}

bool VLanguageMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    nuxo::VString name;
    other.GetLabelString(name, false);
    return fName.EqualToString(name, false);
}
