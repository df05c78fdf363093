// What the STOMP client hands its owner. Only received messages must be taken; the other
// operations default to nothing.
#pragma once

#include "Presence/VRStompFrame.h"

#include <string>

class VRStompClient;

class VRStompClientDelegate {
public:
    virtual ~VRStompClientDelegate() = default;
    // A MESSAGE frame: its body (as parsed: ends with the NUL and a line feed) and headers.
    virtual void stompClientMessageReceived(VRStompClient* client, const std::string& body,
                                            const VRStompHeaders& headers) = 0;
    // A CONNECTED frame arrived; the client's sessionId is set right after this call.
    virtual void stompClientDidConnect(VRStompClient* client);
    // The connection closed, for whatever reason.
    virtual void stompClientDidDisconnect(VRStompClient* client);
    virtual void serverDidSendReceipt(VRStompClient* client, const std::string& receiptId);
    // An ERROR frame: its "message" header and its body. Nothing is closed by it.
    virtual void serverDidSendError(VRStompClient* client, const std::string& message, const std::string& detail);
    // Every well-formed frame received, before it is dispatched (for tools and logs).
    virtual void stompClientReceivedFrame(VRStompClient* client, const VRStompFrame& frame);
};
