// Requests of a client to its server: a request code, a payload written into the request's output
// stream, and the reply read from its reply stream once sent. The network layer supplies the
// channel that carries them; without a channel every request fails with kRequestNotConnected.
// Replies come from outside: their readers check every width and count against what is left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VPtrStream.h"

// The error of a request sent without a channel to a server.
constexpr int16_t kRequestNotConnected = -10002;

// Carries one request to the server and brings its reply back.
class IZqRequestChannel {
public:
    virtual ~IZqRequestChannel() = default;
    // Sends the payload, written in the byte order inSwapped announces (true: the other order
    // than this machine's), and answers the request's error code, 0 on success; on success
    // outReply holds the reply's bytes and outReplySwapped its byte order.
    virtual int16_t Exchange(uint16_t inCode, const uint8_t* inPayload, size_t inSize, bool inSwapped,
                             std::vector<uint8_t>& outReply, bool& outReplySwapped) = 0;
};

// The channel of the program's connection (not owned; null: none).
void SetZqRequestChannel(IZqRequestChannel* inChannel);
IZqRequestChannel* GetZqRequestChannel();

class VZqRequest : public nuxo::VObject {
public:
    explicit VZqRequest(uint16_t inCode);
    ~VZqRequest() override;
    VZqRequest(const VZqRequest&) = delete;
    VZqRequest& operator=(const VZqRequest&) = delete;

    uint16_t GetCode() const { return fCode; }
    // Where the payload goes, in this machine's byte order.
    nuxo::VStream* GetOutputStream() { return &fOutput; }
    // Sends the request and waits for the reply; the request's error code.
    int16_t Send();
    // The reply, open for reading in its own byte order (empty before a successful Send).
    nuxo::VStream* GetReplyStream() { return fReplyStream.get(); }
    int16_t GetErrorZq() const { return fError; }

private:
    uint16_t fCode;
    nuxo::VPtrStream fOutput;
    std::vector<uint8_t> fReply;
    std::unique_ptr<nuxo::VConstPtrStream> fReplyStream;
    int16_t fError = 0;
};

// A request opened on the process's connection for the scope of the object.
class StZqRequest {
public:
    explicit StZqRequest(uint16_t inCode) : fRequest(inCode) {}
    VZqRequest* operator->() { return &fRequest; }
    VZqRequest& Get() { return fRequest; }

private:
    VZqRequest fRequest;
};
