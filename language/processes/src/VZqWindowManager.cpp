#include "VZqWindowManager.h"

#include <algorithm>
#include <atomic>

#include "ZqProcessEvents.h"

namespace {
std::atomic<VZqWindowManager*> sWindowManager{nullptr};
}

VZqWindowManager::VZqWindowManager() {
    VZqWindowManager* expected = nullptr;
    sWindowManager.compare_exchange_strong(expected, this);
}

VZqWindowManager::~VZqWindowManager() {
    VZqWindowManager* expected = this;
    sWindowManager.compare_exchange_strong(expected, nullptr);
    for (VZqWindowState* state : fStates)
        delete state;
}

VZqWindowManager* VZqWindowManager::Get() { return sWindowManager.load(); }

int32_t VZqWindowManager::AddState(int32_t inProcess) {
    size_t slot = 0;
    while (slot < fStates.size() && fStates[slot] != nullptr)
        ++slot;
    if (slot == fStates.size())
        fStates.push_back(nullptr);
    auto* state = new VZqWindowState;
    // Bit 15 of a number stays clear: such numbers name no window.
    state->fNumber = int32_t(uint32_t(++fStamp) << 16 | uint32_t(slot & 0x7FFF));
    state->fOwner = inProcess;
    fStates[slot] = state;
    return state->fNumber;
}

VZqWindowState* VZqWindowManager::GetStateByID(int32_t inNumber) {
    if ((inNumber & 0x8000) != 0)
        return nullptr;
    const size_t slot = size_t(inNumber & 0x7FFF);
    if (slot >= fStates.size() || fStates[slot] == nullptr || fStates[slot]->fNumber != inNumber)
        return nullptr;
    return fStates[slot];
}

void VZqWindowManager::RemoveState(int32_t inNumber) {
    VZqWindowState* state = GetStateByID(inNumber);
    if (state == nullptr)
        return;
    std::erase(fDirty, state);
    fStates[size_t(inNumber & 0x7FFF)] = nullptr;
    delete state;
}

void VZqWindowManager::RemoveStatesOfProcess(int32_t inProcess) {
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fOwner == inProcess)
            RemoveState(state->fNumber);
}

int32_t VZqWindowManager::GetProcessZqID(int32_t inNumber) {
    VZqWindowState* state = GetStateByID(inNumber);
    return state == nullptr ? -1 : state->fOwner;
}

void VZqWindowManager::InvalWindow(int32_t inNumber) {
    VZqWindowState* state = GetStateByID(inNumber);
    if (state == nullptr || state->fDirty)
        return;
    state->fDirty = true;
    fDirty.push_back(state);
}

void VZqWindowManager::ClearDirtyRegion(int32_t inNumber) {
    VZqWindowState* state = GetStateByID(inNumber);
    if (state == nullptr)
        return;
    state->fDirty = false;
    std::erase(fDirty, state);
}

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowState() { return fDirty.empty() ? nullptr : fDirty.front(); }

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowStateEligibleForUpdate(int32_t inProcess) {
    for (VZqWindowState* state : fDirty)
        if (state->fOwner == inProcess && state->fDrawnDirectly == 0 && IsUpdateEventsEnabled(state->fNumber))
            return state;
    return nullptr;
}

bool VZqWindowManager::IsUpdateEventsEnabled(int32_t inNumber) {
    VZqWindowState* state = GetStateByID(inNumber);
    if (state == nullptr)
        return true;
    return state->fUpdatesDisabled == 0 && state->fDrawnDirectly == 0 && FreeForDirectUpdate(state->fOwner, false);
}
