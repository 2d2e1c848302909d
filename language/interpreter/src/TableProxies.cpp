#include "TableProxies.h"

#include <map>
#include <mutex>

namespace {

std::mutex sLock;

std::map<int16_t, VDBZqTableProxy*>& Proxies() {
    static std::map<int16_t, VDBZqTableProxy*> proxies;
    return proxies;
}

}  // namespace

VDBZqTableProxy* GetCritHandle(int16_t table) {
    std::lock_guard<std::mutex> lock(sLock);
    auto found = Proxies().find(table);
    return found == Proxies().end() ? nullptr : found->second;
}

void SetTableProxy(int16_t table, VDBZqTableProxy* proxy) {
    std::lock_guard<std::mutex> lock(sLock);
    if (proxy == nullptr)
        Proxies().erase(table);
    else
        Proxies()[table] = proxy;
}
