// The window manager's share that the scheduler and the event queues read: every language window
// has a state with its owner process, its pending update region (here only a dirty mark), the
// count of disabled update events and the count of direct drawings in progress. The states with a
// dirty region form the dirty list, oldest first. Windows themselves are the window layer's; a
// window is named here by its language number (stamp << 16 | slot). Used from the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/VObject.h"

class VZqWindowState {
public:
    int32_t GetNumber() const { return fNumber; }
    int32_t GetOwner() const { return fOwner; }
    void SetOwner(int32_t inProcess) { fOwner = inProcess; }
    int32_t fUpdatesDisabled = 0;
    int32_t fDrawnDirectly = 0;

private:
    friend class VZqWindowManager;
    int32_t fNumber = 0;
    int32_t fOwner = -1;
    bool fDirty = false;
};

class VZqWindowManager : public nuxo::VObject {
public:
    VZqWindowManager();
    ~VZqWindowManager() override;
    // The program's manager, null until one is made.
    static VZqWindowManager* Get();

    // A new state owned by the process; answers the window's language number.
    int32_t AddState(int32_t inProcess);
    VZqWindowState* GetStateByID(int32_t inNumber);
    void RemoveState(int32_t inNumber);
    // The window closes with its process (a dead process's windows go).
    void RemoveStatesOfProcess(int32_t inProcess);
    // The owner process of a window, -1 when none.
    int32_t GetProcessZqID(int32_t inNumber);

    // Marks the window to update; queued once in the dirty list.
    void InvalWindow(int32_t inNumber);
    void ClearDirtyRegion(int32_t inNumber);
    VZqWindowState* GetFirstDirtyWindowState();
    // The first dirty state of the process whose updates are enabled and that is not being drawn.
    VZqWindowState* GetFirstDirtyWindowStateEligibleForUpdate(int32_t inProcess);
    bool IsUpdateEventsEnabled(int32_t inNumber);

private:
    std::vector<VZqWindowState*> fStates;  // owned, by slot; null: free slot
    std::vector<VZqWindowState*> fDirty;
    uint16_t fStamp = 0;
};
