// The call chain of a process: one frame per running method, innermost on top. A frame holds the
// statement-loop frame (none for code of the compiled run time), a stamp drawn from one
// program-wide counter, the frame's local variables, the code descriptor and the declared
// parameters. Locals are owned by whoever pushed the frame, which pops it before freeing them.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

struct cctLink;
class VCodeDescriptor;
class VParameters;
class VZqVariables;

struct AStackFrame {
    cctLink* link = nullptr;
    uint32_t stamp = 0;
    VZqVariables* locals = nullptr;        // not owned
    VCodeDescriptor* code = nullptr;       // retained
    VParameters* parameters = nullptr;     // retained
};

class AStack : public nuxo::VObject, public nuxo::IRefCountable {
public:
    AStack() = default;
    ~AStack() override;
    AStack(const AStack&) = delete;
    AStack& operator=(const AStack&) = delete;

    // Answers the new frame's stamp.
    uint32_t PushCctLink(cctLink* link, VZqVariables* locals, VCodeDescriptor* code, VParameters* parameters);
    void PopCctLink();
    // The declared parameters that the frame of the link shows from now on (retained).
    void UpdateParamsStack(const cctLink* link, VParameters* parameters);

    // The locals of the current frame (stamp 0) or of the frame with the stamp, searched from the
    // top; null when there is none.
    VZqVariables* GetLocals(uint32_t stamp) const;
    cctLink* GetCurrentLink() const;
    // 0 when the stack is empty.
    uint32_t GetCurrentStackFrameID() const;
    int32_t GetCount() const { return int32_t(fFrames.size()); }
    // Index 0 is the bottom frame; false out of range.
    bool GetStackDesc(int32_t index, AStackFrame& outFrame) const;
    const AStackFrame* GetTop() const { return fFrames.empty() ? nullptr : &fFrames.back(); }
    // The topmost frame of the link, null when it is not on the stack.
    const AStackFrame* FindFrame(const cctLink* link) const;
    // A new stack of the frames from the bottom up to the link's frame; null when it is not there.
    AStack* Clone(const cctLink* link) const;

private:
    std::vector<AStackFrame> fFrames;
};
