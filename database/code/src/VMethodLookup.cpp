#include "VMethodLookup.h"

#include "VDBZqTableProxy.h"
#include "VZqDatabase.h"

using namespace nuxo;

VDBZqTableProxy* FindTable(const VZqDatabase* inHost, const VString& inName) {
    if (inHost == nullptr) return nullptr;
    const int16_t last = inHost->GetLastTableNo();
    for (int16_t number = 1; number <= last; ++number) {
        VDBZqTableProxy* table = inHost->GetCritHandle(number);
        if (table == nullptr) continue;
        VString name;
        table->GetName(name);
        if (name.EqualToString(inName, false)) return table->IsTrashed() ? nullptr : table;
    }
    return nullptr;
}
