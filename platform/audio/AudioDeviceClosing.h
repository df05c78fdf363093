// Closing a sound device on a thread of its own. A sound server that stops answering (stopped,
// hung) holds a close for as long as it does not answer, for ever if it never does; the caller
// (the frame's thread) never waits for that: its callbacks are stopped at once, and the device is
// closed and deleted on a thread that may outlive the program's end.
#pragma once

#include "audio/AudioDevice.h"

#include <chrono>
#include <memory>

namespace platform {

// Stops the device's callbacks (AudioDevice::stopCallbacks) on the caller's thread, then closes
// and deletes it on a thread of its own. Should no thread be had, it is closed here.
void closeAudioDeviceLater(std::unique_ptr<AudioDevice> device);
// Closes begun by closeAudioDeviceLater that have not ended yet.
int audioDeviceClosesUnderWay();
// Waits until no close is under way, at most the limit (wall clock); whether none is.
bool awaitAudioDeviceCloses(std::chrono::milliseconds limit);

} // namespace platform
