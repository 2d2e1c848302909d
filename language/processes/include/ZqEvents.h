// Language events: every input that reaches a language process (a key, a mouse action, a wheel
// turn, a focus change, a posted command) travels as a VZqEvent in that process's queue. An event
// keeps the framework event it came from, when there is one, and always carries the fixed 20-byte
// legacy record that the data-entry loop, the event commands and plug-ins read.
#pragma once

#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VEvent;
}

// The legacy event record: 20 bytes, little-endian, packed to 2 bytes (the message field is not
// 8-byte aligned), as plug-ins read it.
#pragma pack(push, 2)
struct EventZqRecord {
    uint16_t what;
    int64_t message;
    uint32_t when;
    int16_t wherev;
    int16_t whereh;
    uint16_t modifiers;
};
#pragma pack(pop)
static_assert(sizeof(EventZqRecord) == 20, "the event record is 20 bytes");

// Record codes.
enum : uint16_t {
    kZqMouseDown = 1,
    kZqMouseUp = 2,
    kZqKeyDown = 3,
    kZqKeyUp = 4,
    kZqKeyRepeat = 5,
    kZqUpdateEvt = 6,
    kZqFocusEvt = 38,  // also: an event for the window whose number is in the message
    kZqWheelEvt = 39,
    kZqCommandEvt = 40,
    kZqDragAndDropEvt = 45,
    kZqMouseUpWindowEvt = 47,
};

// Legacy modifier flags.
enum : uint16_t {
    kZqActiveFlag = 0x0001,
    kZqCmdKey = 0x0100,
    kZqShiftKey = 0x0200,
    kZqAlphaLock = 0x0400,
    kZqOptionKey = 0x0800,
    kZqControlKey = 0x1000,
};

// An application command: a four-character code with a 16-bit and a 32-bit parameter, a text, an
// optional object for posters that pass structured data, and the language number of the window it
// targets (0: none, the command was aimed at a process).
class VZqCommand : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VZqCommand(nuxo::OsType inCode, int16_t inParam1 = 0, int32_t inParam2 = 0, const nuxo::VString& inText = {},
               int32_t inTargetWindow = 0)
        : fCode(inCode), fParam1(inParam1), fParam2(inParam2), fText(inText), fTargetWindow(inTargetWindow) {}
    VZqCommand(const VZqCommand&) = delete;
    VZqCommand& operator=(const VZqCommand&) = delete;
    ~VZqCommand() override {
        if (fAttached != nullptr)
            fAttached->Release();
    }

    // Retained by the command and released with it (null: none).
    void SetAttachedParameter(nuxo::IRefCountable* inObject) {
        if (inObject != nullptr)
            inObject->Retain();
        if (fAttached != nullptr)
            fAttached->Release();
        fAttached = inObject;
    }
    nuxo::IRefCountable* GetAttachedParameter() const { return fAttached; }

    nuxo::OsType GetCode() const { return fCode; }
    int16_t GetParam1() const { return fParam1; }
    int32_t GetParam2() const { return fParam2; }
    const nuxo::VString& GetText() const { return fText; }
    int32_t GetTargetWindow() const { return fTargetWindow; }
    void SetTargetWindow(int32_t inWindow) { fTargetWindow = inWindow; }

private:
    nuxo::OsType fCode;
    int16_t fParam1;
    int32_t fParam2;
    nuxo::VString fText;
    nuxo::IRefCountable* fAttached = nullptr;  // retained
    int32_t fTargetWindow;
};

class VZqEvent : public nuxo::VObject, public nuxo::IRefCountable {
public:
    static constexpr nuxo::OsType kCommandKind = nuxo::MakeOsType("zqcm");
    static constexpr nuxo::OsType kUpdateKind = nuxo::MakeOsType("dEvt");

    // For derived kinds: the record is zero, nothing attached.
    explicit VZqEvent(nuxo::OsType inKind);
    // Retains the framework event, copies its kind and builds the record from it.
    explicit VZqEvent(nuxo::VEvent* inEvent);
    // Retains the command: what 40, message the code, when now, where the second parameter,
    // modifiers the first.
    explicit VZqEvent(VZqCommand* inCommand);
    // Kind 0, the record copied.
    explicit VZqEvent(const EventZqRecord& inRecord);
    ~VZqEvent() override;

    // What 38, message the window's number, modifiers active, kind 0.
    static VZqEvent* CreateFocusEvent(int32_t inWindowNumber);

    // Runs DoExecute once; true when the event handled itself (every later call answers true).
    bool Execute();

    nuxo::OsType GetKind() const { return fKind; }
    nuxo::VEvent* GetSystemEvent() const { return fSystemEvent; }
    VZqCommand* GetCommand() const { return fCommand; }
    const EventZqRecord& GetRecord() const { return fRecord; }
    EventZqRecord& GetRecord() { return fRecord; }
    bool IsMouseOrKey() const { return fKind == nuxo::MakeOsType("mEvt") || fKind == nuxo::MakeOsType("kEvt"); }
    bool IsUpdate() const { return fRecord.what == kZqUpdateEvt; }
    // The number of the window a key or mouse event was dispatched for (0: none).
    int32_t GetTargetWindow() const { return fTargetWindow; }
    void SetTargetWindow(int32_t inWindow) { fTargetWindow = inWindow; }

protected:
    // False: the event must go to the process's forms. Derived kinds do their work and answer true.
    virtual bool DoExecute() { return false; }

private:
    void _BuildEventRecord();

    nuxo::OsType fKind;
    nuxo::VEvent* fSystemEvent = nullptr;  // retained
    EventZqRecord fRecord{};
    bool fExecuted = false;
    VZqCommand* fCommand = nullptr;        // retained
    int32_t fTargetWindow = 0;
};

// A process's events in arrival order; each node holds one reference.
class VZqEventQueue : public nuxo::VObject {
public:
    VZqEventQueue() = default;
    VZqEventQueue(const VZqEventQueue&) = delete;
    VZqEventQueue& operator=(const VZqEventQueue&) = delete;
    ~VZqEventQueue() override;

    // Appends and retains.
    void Enqueue(VZqEvent* inEvent);
    int32_t GetCount() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }

private:
    friend class VZqEventIterator;
    struct Node {
        VZqEvent* fEvent;
        Node* fPrevious;
        Node* fNext;
    };
    Node* fFirst = nullptr;
    Node* fLast = nullptr;
    int32_t fCount = 0;
};

class VZqEventIterator : public nuxo::VObject {
public:
    // Placed on the first node; a null queue is always at its end.
    explicit VZqEventIterator(VZqEventQueue* inQueue);

    VZqEventIterator& operator++();
    // The current event (no new reference), or null at the end.
    VZqEvent* GetEvent() const;
    // Only while GetEvent gives an event.
    const EventZqRecord& GetEventRecord() const { return fNode->fEvent->GetRecord(); }
    // Unlinks the current node and moves to the next; answers the event with the queue's
    // reference (the caller releases it), or null at the end.
    VZqEvent* Dequeue();

private:
    VZqEventQueue* fQueue;
    VZqEventQueue::Node* fNode;
};
