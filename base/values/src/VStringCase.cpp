// Case mapping and normalisation of strings through the current international manager.
// Without a manager (none could be made) the text is left as it is.
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"

namespace nuxo {

void VString::ToUpperCase(bool unused) {
    if (VIntlMgr* manager = VIntlMgr::GetDefaultMgr()) manager->ToUpperLowerCase(*this, unused, true);
}

void VString::ToLowerCase(bool unused) {
    if (VIntlMgr* manager = VIntlMgr::GetDefaultMgr()) manager->ToUpperLowerCase(*this, unused, false);
}

void VString::Compose() {
    if (VIntlMgr* manager = VIntlMgr::GetDefaultMgr()) manager->NormalizeString(*this, eNormalizationComposed);
}

void VString::Decompose() {
    if (VIntlMgr* manager = VIntlMgr::GetDefaultMgr()) manager->NormalizeString(*this, eNormalizationDecomposed);
}

}  // namespace nuxo
