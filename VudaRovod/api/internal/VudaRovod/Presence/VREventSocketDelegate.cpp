// Defaults of the socket delegate: what happens when the delegate does not take part.
#include "Presence/VREventSocketDelegate.h"

// Lets an owner override only the callbacks it cares about: the notifications do nothing, and the
// callbacks that return a value give the answer that leaves the socket's own course unchanged,
// such as true here to let the connection go ahead.
bool VREventSocketDelegate::onSocketWillConnect(VREventSocket*) { return true; }
void VREventSocketDelegate::onSocketDidConnect(VREventSocket*, const std::string&, uint16_t) {}
void VREventSocketDelegate::onSocketDidReadData(VREventSocket*, const std::string&, long) {}
void VREventSocketDelegate::onSocketDidReadPartialData(VREventSocket*, size_t, long) {}
void VREventSocketDelegate::onSocketDidWriteData(VREventSocket*, long) {}
// Zero is not above 0, so it grants no extension and the read ends with the time-out error.
double VREventSocketDelegate::onSocketShouldTimeoutRead(VREventSocket*, long, double, size_t) { return 0; }
double VREventSocketDelegate::onSocketShouldTimeoutWrite(VREventSocket*, long, double, size_t) { return 0; }
void VREventSocketDelegate::onSocketDidSecure(VREventSocket*, bool) {}
void VREventSocketDelegate::onSocketWillDisconnectWithError(VREventSocket*, const VREventSocketResult&) {}
void VREventSocketDelegate::onSocketDidDisconnect(VREventSocket*) {}
void VREventSocketDelegate::onSocketDidAcceptNewSocket(VREventSocket*, VREventSocket*) {}
// Null keeps the accepted socket on the listener's own loop.
platform::RunLoop* VREventSocketDelegate::onSocketWantsRunLoopForNewSocket(VREventSocket*, VREventSocket*) { return nullptr; }
