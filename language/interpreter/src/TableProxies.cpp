#include "TableProxies.h"

#include <atomic>

namespace {

std::atomic<TableProxyFinder> sFinder{nullptr};

}  // namespace

TableProxyFinder SetTableProxyFinder(TableProxyFinder finder) { return sFinder.exchange(finder); }

VDBZqTableProxy* FindTableProxy(int16_t table) {
    TableProxyFinder finder = sFinder.load();
    return finder == nullptr ? nullptr : finder(table);
}
