// The shared behaviour of resource files: string lists by identifier or name, and closing on release.
#include "nuxo/VResourceFile.h"

namespace nuxo {

bool VResourceFile::GetStringList(int32_t listID, std::vector<VString>& outStrings) const {
    outStrings.clear();
    VString text;
    for (int32_t index = 1; GetIndexedString(text, listID, index); ++index) outStrings.push_back(text);
    return true;
}

bool VResourceFile::GetStringList(const VString& name, std::vector<VString>& outStrings) const {
    int32_t id = 0;
    if (FindResourceID(VString("STR#"), name, &id) != VE_OK) return false;
    return GetStringList(id, outStrings);
}

void VResourceFile::DoOnRefCountZero() {
    if (IsOpen()) Close();
    IRefCountable::DoOnRefCountZero();
}

void VResourceFile::MakeString(VString& outText, const uint8_t* pascalString) {
    (void)outText;
    (void)pascalString;
}

}  // namespace nuxo
