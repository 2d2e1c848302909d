#include "ZqRequest.h"

#include <atomic>
#include <memory>

namespace {
std::atomic<IZqRequestChannel*> sChannel{nullptr};
}

void SetZqRequestChannel(IZqRequestChannel* inChannel) { sChannel.store(inChannel); }

IZqRequestChannel* GetZqRequestChannel() { return sChannel.load(); }

VZqRequest::VZqRequest(uint16_t inCode) : fCode(inCode) {
    fOutput.OpenWriting();
    fReplyStream = std::make_unique<nuxo::VConstPtrStream>(nullptr, 0);
    fReplyStream->OpenReading();
}

VZqRequest::~VZqRequest() {
    if (fOutput.IsWriting()) fOutput.CloseWriting();
    if (fReplyStream->IsReading()) fReplyStream->CloseReading();
}

int16_t VZqRequest::Send() {
    IZqRequestChannel* channel = sChannel.load();
    if (channel == nullptr) return fError = kRequestNotConnected;
    const size_t size = size_t(fOutput.GetPos());
    bool replySwapped = false;
    fReply.clear();
    fError = channel->Exchange(fCode, static_cast<const uint8_t*>(fOutput.GetDataPtr()), size, fOutput.NeedSwap(),
                               fReply, replySwapped);
    if (fError != 0) fReply.clear();
    if (fReplyStream->IsReading()) fReplyStream->CloseReading();
    fReplyStream = std::make_unique<nuxo::VConstPtrStream>(fReply.data(), fReply.size());
    fReplyStream->OpenReading();
    fReplyStream->SetNeedSwap(replySwapped);
    return fError;
}
