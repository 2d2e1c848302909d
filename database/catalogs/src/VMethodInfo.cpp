#include "VMethodInfo.h"

void VMethodInfo::GetDecoratedName(nuxo::VString& outName, bool inDecorated) const {
    outName = fName;
    if (inDecorated && IsTrashed()) {
        outName.Insert(u'(', 1);
        outName.AppendUniChar(u')');
    }
}
