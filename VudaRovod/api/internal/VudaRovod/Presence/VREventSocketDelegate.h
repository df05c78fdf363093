// What the run-loop socket tells its owner. Every operation has a default that acts as if the
// delegate did not implement it.
#pragma once

#include "Presence/VREventSocketError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class RunLoop;
}
class VREventSocket;

class VREventSocketDelegate {
public:
    virtual ~VREventSocketDelegate() = default;

    // Before connecting (or on each accepted socket); false cancels with the canceled error.
    virtual bool onSocketWillConnect(VREventSocket* socket);
    // The connection stands; host as a numeric address text, port in host order.
    virtual void onSocketDidConnect(VREventSocket* socket, const std::string& host, uint16_t port);
    // A read completed; data holds exactly the bytes of the read.
    virtual void onSocketDidReadData(VREventSocket* socket, const std::string& data, long tag);
    // A pass over the arriving bytes added `length` bytes to a read that is not complete yet.
    virtual void onSocketDidReadPartialData(VREventSocket* socket, size_t length, long tag);
    virtual void onSocketDidWriteData(VREventSocket* socket, long tag);
    // The current read's or write's time-out ran out after `elapsed` seconds; an answer above 0
    // extends it by that many seconds, anything else ends it with the time-out error.
    virtual double onSocketShouldTimeoutRead(VREventSocket* socket, long tag, double elapsed, size_t bytesDone);
    virtual double onSocketShouldTimeoutWrite(VREventSocket* socket, long tag, double elapsed, size_t bytesDone);
    // The TLS start finished (true) or its settings could not be applied (false; the connection
    // stays as it was).
    virtual void onSocketDidSecure(VREventSocket* socket, bool secured);
    // Closing because of an error, or with none when the peer ended the stream. unreadData()
    // answers only during this call.
    virtual void onSocketWillDisconnectWithError(VREventSocket* socket, const VREventSocketResult& error);
    // A connection that was started or accepted is closed. The socket may be released here;
    // when the close comes from the socket's destruction it must not be retained.
    virtual void onSocketDidDisconnect(VREventSocket* socket);
    // A listening socket accepted a connection. The new socket is released after this call
    // unless the delegate keeps a reference to it.
    virtual void onSocketDidAcceptNewSocket(VREventSocket* socket, VREventSocket* newSocket);
    // The run loop the new socket is to live on; null for the listener's own.
    virtual platform::RunLoop* onSocketWantsRunLoopForNewSocket(VREventSocket* socket, VREventSocket* newSocket);
};
