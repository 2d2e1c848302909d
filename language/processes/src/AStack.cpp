// The call chain of a process.
#include "AStack.h"

#include <atomic>

#include "VCodeDescriptor.h"
#include "VParameters.h"

namespace {

// One counter for every frame of every process.
std::atomic<uint32_t> sFrameStamps{0};

void RetainFrame(AStackFrame& frame) {
    if (frame.code != nullptr) frame.code->Retain();
    if (frame.parameters != nullptr) frame.parameters->Retain();
}

void ReleaseFrame(AStackFrame& frame) {
    if (frame.code != nullptr) frame.code->Release();
    if (frame.parameters != nullptr) frame.parameters->Release();
}

}  // namespace

AStack::~AStack() {
    for (AStackFrame& frame : fFrames) ReleaseFrame(frame);
}

uint32_t AStack::PushCctLink(cctLink* link, VZqVariables* locals, VCodeDescriptor* code, VParameters* parameters) {
    AStackFrame frame;
    frame.link = link;
    // 0 means "the current frame": a counter that went round skips it.
    do {
        frame.stamp = sFrameStamps.fetch_add(1) + 1;
    } while (frame.stamp == 0);
    frame.locals = locals;
    frame.code = code;
    frame.parameters = parameters;
    RetainFrame(frame);
    fFrames.push_back(frame);
    return frame.stamp;
}

void AStack::PopCctLink() {
    if (fFrames.empty()) return;
    ReleaseFrame(fFrames.back());
    fFrames.pop_back();
}

void AStack::UpdateParamsStack(const cctLink* link, VParameters* parameters) {
    for (auto frame = fFrames.rbegin(); frame != fFrames.rend(); ++frame) {
        if (frame->link != link) continue;
        if (parameters != nullptr) parameters->Retain();
        if (frame->parameters != nullptr) frame->parameters->Release();
        frame->parameters = parameters;
        return;
    }
}

VZqVariables* AStack::GetLocals(uint32_t stamp) const {
    if (fFrames.empty()) return nullptr;
    if (stamp == 0) return fFrames.back().locals;
    for (auto it = fFrames.rbegin(); it != fFrames.rend(); ++it)
        if (it->stamp == stamp) return it->locals;
    return nullptr;
}

cctLink* AStack::GetCurrentLink() const { return fFrames.empty() ? nullptr : fFrames.back().link; }

uint32_t AStack::GetCurrentStackFrameID() const { return fFrames.empty() ? 0 : fFrames.back().stamp; }

bool AStack::GetStackDesc(int32_t index, AStackFrame& outFrame) const {
    if (index < 0 || size_t(index) >= fFrames.size()) return false;
    outFrame = fFrames[size_t(index)];
    return true;
}

const AStackFrame* AStack::FindFrame(const cctLink* link) const {
    for (auto it = fFrames.rbegin(); it != fFrames.rend(); ++it)
        if (it->link == link) return &*it;
    return nullptr;
}

AStack* AStack::Clone(const cctLink* link) const {
    const AStackFrame* last = FindFrame(link);
    if (last == nullptr) return nullptr;
    auto* clone = new AStack;
    for (const AStackFrame& frame : fFrames) {
        AStackFrame copy = frame;
        RetainFrame(copy);
        clone->fFrames.push_back(copy);
        if (&frame == last) break;
    }
    return clone;
}
