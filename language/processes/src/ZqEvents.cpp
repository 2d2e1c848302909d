#include "ZqEvents.h"

#include <cmath>

#include "nuxo/VSystem.h"
#include "panelor/VEvent.h"

namespace {

// Truncated toward zero; a NaN or a value beyond the field gives 0 or the field's bound.
int16_t TruncateToInt16(double inValue) {
    if (std::isnan(inValue))
        return 0;
    if (inValue >= 32767)
        return 32767;
    if (inValue <= -32768)
        return -32768;
    return int16_t(std::trunc(inValue));
}

int64_t TruncateToInt64(double inValue) {
    if (std::isnan(inValue))
        return 0;
    if (inValue >= 9.2e18)
        return INT64_MAX;
    if (inValue <= -9.2e18)
        return INT64_MIN;
    return int64_t(std::trunc(inValue));
}

}  // namespace

VZqEvent::VZqEvent(nuxo::OsType inKind) : fKind(inKind) {}

VZqEvent::VZqEvent(nuxo::VEvent* inEvent) : fKind(inEvent != nullptr ? inEvent->GetKind() : 0), fSystemEvent(inEvent) {
    if (fSystemEvent != nullptr)
        fSystemEvent->Retain();
    _BuildEventRecord();
}

VZqEvent::VZqEvent(VZqCommand* inCommand) : fKind(kCommandKind), fCommand(inCommand) {
    if (fCommand != nullptr) {
        fCommand->Retain();
        fRecord.what = kZqCommandEvt;
        fRecord.message = fCommand->GetCode();
        fRecord.when = nuxo::VSystem::GetCurrentTicks();
        // The four bytes of where hold the second parameter as one little-endian integer.
        const uint32_t second = uint32_t(fCommand->GetParam2());
        fRecord.wherev = int16_t(second & 0xFFFF);
        fRecord.whereh = int16_t(second >> 16);
        fRecord.modifiers = uint16_t(fCommand->GetParam1());
    }
}

VZqEvent::VZqEvent(const EventZqRecord& inRecord) : fKind(0), fRecord(inRecord) {}

VZqEvent::~VZqEvent() {
    if (fSystemEvent != nullptr)
        fSystemEvent->Release();
    if (fCommand != nullptr)
        fCommand->Release();
}

VZqEvent* VZqEvent::CreateFocusEvent(int32_t inWindowNumber) {
    EventZqRecord record{};
    record.what = kZqFocusEvt;
    record.message = inWindowNumber;
    record.modifiers = kZqActiveFlag;
    return new VZqEvent(record);
}

bool VZqEvent::Execute() {
    if (fExecuted)
        return true;
    bool handled = DoExecute();
    fExecuted = true;
    return handled;
}

void VZqEvent::_BuildEventRecord() {
    if (fSystemEvent == nullptr || fRecord.what != 0)
        return;
    switch (fKind) {
        case nuxo::VEvent::kKey:
            fRecord.what = fSystemEvent->GetSubKind() == nuxo::VEvent::kKeyDown ? kZqKeyDown : kZqKeyUp;
            fRecord.message = int64_t(fSystemEvent->GetKeyMessage());
            fRecord.when = nuxo::VSystem::GetCurrentTicks();
            fRecord.modifiers = fSystemEvent->GetModifiers();
            break;
        case nuxo::VEvent::kMouse:
            fRecord.what = fSystemEvent->GetSubKind() == nuxo::VEvent::kMouseUp ? kZqMouseUp : kZqMouseDown;
            fRecord.when = nuxo::VSystem::GetCurrentTicks();
            fRecord.modifiers = fSystemEvent->GetModifiers();
            fRecord.whereh = TruncateToInt16(fSystemEvent->GetX());
            fRecord.wherev = TruncateToInt16(fSystemEvent->GetY());
            break;
        case nuxo::VEvent::kWheel: {
            fRecord.what = kZqWheelEvt;
            const double vertical = fSystemEvent->GetDeltaY();
            if (vertical != 0) {  // a NaN counts as not zero
                fRecord.message = TruncateToInt64(vertical);
                fRecord.modifiers = kZqShiftKey;
            } else {
                fRecord.message = TruncateToInt64(fSystemEvent->GetDeltaX());
                fRecord.modifiers = 0;
            }
            fRecord.when = nuxo::VSystem::GetCurrentTicks();
            fRecord.whereh = TruncateToInt16(fSystemEvent->GetX());
            fRecord.wherev = TruncateToInt16(fSystemEvent->GetY());
            break;
        }
        default:
            break;
    }
}

// ---- queue

VZqEventQueue::~VZqEventQueue() {
    Node* node = fFirst;
    while (node != nullptr) {
        Node* next = node->fNext;
        node->fEvent->Release();
        delete node;
        node = next;
    }
}

void VZqEventQueue::Enqueue(VZqEvent* inEvent) {
    if (inEvent == nullptr)
        return;
    inEvent->Retain();
    Node* node = new Node{inEvent, fLast, nullptr};
    if (fLast != nullptr)
        fLast->fNext = node;
    else
        fFirst = node;
    fLast = node;
    ++fCount;
}

VZqEventIterator::VZqEventIterator(VZqEventQueue* inQueue)
    : fQueue(inQueue), fNode(inQueue != nullptr ? inQueue->fFirst : nullptr) {}

VZqEventIterator& VZqEventIterator::operator++() {
    if (fNode != nullptr)
        fNode = fNode->fNext;
    return *this;
}

VZqEvent* VZqEventIterator::GetEvent() const { return fNode != nullptr ? fNode->fEvent : nullptr; }

VZqEvent* VZqEventIterator::Dequeue() {
    if (fNode == nullptr || fQueue == nullptr)
        return nullptr;
    VZqEventQueue::Node* node = fNode;
    if (node->fPrevious != nullptr)
        node->fPrevious->fNext = node->fNext;
    else
        fQueue->fFirst = node->fNext;
    if (node->fNext != nullptr)
        node->fNext->fPrevious = node->fPrevious;
    else
        fQueue->fLast = node->fPrevious;
    --fQueue->fCount;
    fNode = node->fNext;
    VZqEvent* event = node->fEvent;
    delete node;
    return event;
}
