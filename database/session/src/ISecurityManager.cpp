#include "ISecurityManager.h"

#include <atomic>

namespace {
std::atomic<ISecurityManager::DatabaseMaker> sForDatabase{nullptr};
std::atomic<ISecurityManager::ContainerMaker> sForContainer{nullptr};
}  // namespace

void ISecurityManager::SetMakers(DatabaseMaker inForDatabase, ContainerMaker inForContainer) {
    sForDatabase.store(inForDatabase);
    sForContainer.store(inForContainer);
}

ISecurityManager* ISecurityManager::Create(VZqDatabase* inDatabase) {
    DatabaseMaker maker = sForDatabase.load();
    return maker != nullptr ? maker(inDatabase) : nullptr;
}

ISecurityManager* ISecurityManager::Create(CPseudoResContainer* inContainer) {
    ContainerMaker maker = sForContainer.load();
    return maker != nullptr ? maker(inContainer) : nullptr;
}
