#include "VMethodInfo.h"

#include <cstring>

#include "TableHelpers.h"
#include "VUniToMacConverter.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

void VMethodInfo::GetLegacyInfo(procrec& outRecord) const {
    std::memset(&outRecord, 0, sizeof(outRecord));
    VStringToMacPString(fName, outRecord.name, 32);
    outRecord.number = fID;
    outRecord.trashed = fTrashed ? 1 : 0;
}

void VMethodInfo::GetDecoratedName(VString& outName) const {
    outName = fName;
    if (fDatabase == nullptr || fDatabase->GetHostDatabase() == fDatabase) return;
    VString databaseName;
    fDatabase->GetName(databaseName, true);
    outName.AppendString(VString(" ("));
    outName.AppendString(databaseName);
    outName.AppendUniChar(u')');
}

bool VMethodInfo::IsCompilerMethod() const {
    static const VString prefix("Compiler");
    if (fName.GetLength() < prefix.GetLength()) return false;
    VString start(fName);
    start.Truncate(prefix.GetLength());
    return start.EqualToString(prefix, false);
}

int32_t VMethodInfo::GetIconID() const {
    if (IsWebService()) return IsPublishedInWSDL() ? 613 : 611;
    if (IsZqActionAllowed()) return 612;
    if (IsTrashed()) return 618;
    return GetInvisibleFlag() ? 618 : 602;
}

VMethodInfo_json::VMethodInfo_json(VZqDatabase* inDatabase, int32_t inID, const VString& inName, bool inTrashed,
                                   VJSONObject* inAttributes)
    : VMethodInfo(inDatabase, inID, inName, inTrashed), fAttributes(inAttributes) {}

int16_t VMethodInfo_json::GetRESTTable() const {
    VString name;
    VMethodInfoKeys::GetRESTTable(fAttributes.Get(), name);
    return name.IsEmpty() ? 0 : FindTableNoByName(name);
}

void VMethodInfo_json::GetLegacyInfo(procrec& outRecord) const {
    VMethodInfo::GetLegacyInfo(outRecord);
    UpdateLegacyInfosWithAttributes(fAttributes.Get(), GetDatabase(), outRecord, false);
}

VJSONObject* VMethodInfo_json::RetainAttributes() const {
    if (fAttributes) fAttributes->Retain();
    return fAttributes.Get();
}
