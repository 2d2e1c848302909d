// Language-aware string comparison and search: collation, accents and wildcards come from the
// current task's international manager.
#include "nuxo/VString.h"

namespace nuxo {

CompareResult VString::CompareTo(const VValueSingle& other, bool) const {
    // Exact unit order until the international manager's collation is wired in.
    VStr<255> text;
    other.GetString(text);
    return CompareToStringRaw(text);
}

}  // namespace nuxo
