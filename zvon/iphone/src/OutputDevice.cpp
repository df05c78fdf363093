// Device output over the platform's sound device (SDL2 audio): init, start and stop, the
// render callback that runs the mix, the silent mix until the device is open, interruptions,
// and the capture ring of recordings.
#include "OutputDevice.h"

#include "MemPool.h"
#include "SystemI.h"
#include "ZvonOS.h"
#include "audio/AudioDevice.h"
#include "audio/AudioDeviceClosing.h"
#include "audio/AudioDeviceOpening.h"
#include "zvon.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZVON {

namespace {
// Result codes of device failures: at init, at start, stop or close, and when recording.
constexpr ZVON_RESULT kResultOutputInit = static_cast<ZVON_RESULT>(62);
constexpr ZVON_RESULT kResultOutputDriverCall = static_cast<ZVON_RESULT>(59);
constexpr ZVON_RESULT kResultNoInputHardware = static_cast<ZVON_RESULT>(50);
// The capture ring's length in slices: with blocks of 512 frames it holds 2048 frames.
constexpr int kRingSlices = 4;
} // namespace

OutputDevice::OutputDevice() = default;

// The device goes before the buffers, because its callbacks use them.
OutputDevice::~OutputDevice()
{
    m_pOpening.reset();  // an open still under way is left to its thread, never waited for
    platform::closeAudioDeviceLater(std::move(m_pDevice));
    freeRecordBuffers();
    ZVON_Memory_FreeAndClear(m_pSilence);
}

// The table is filled once, on the first call, and every caller gets a pointer to that same static
// object.
ZVON_OUTPUT_DESCRIPTION_EX* OutputDevice::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d =
            describe("ZVON Core Audio Output", ZVON_OUTPUTTYPE_DEVICE, int(sizeof(OutputDevice)));
        d.version = 0x10200;
        d.getdrivercaps = nullptr;
        d.getdriverinfo = &OutputDevice::getDriverInfo;
        d.init = &OutputDevice::init;
        d.close = &OutputDevice::close;
        d.start = &OutputDevice::onStart;
        d.stop = &OutputDevice::onStop;
        d.update = &OutputDevice::onUpdate;
        d.gethandle = &OutputDevice::getHandle;
        d.recordgetnumdrivers = &Output::oneDriver;
        d.recordgetdriverinfo = &OutputDevice::recordGetDriverInfo;
        d.recordstart = &OutputDevice::recordStart;
        d.recordstop = &OutputDevice::recordStop;
        d.recordgetposition = &OutputDevice::recordGetPosition;
        d.recordlock = &OutputDevice::recordLock;
        return d;
    }();
    return &description;
}

ZVON_RESULT OutputDevice::getDriverInfo(ZVON_OUTPUT_STATE*, int, char* name, int length, ZVON_GUID*)
{
    copyDriverName(name, length, "iPhone audio output");
    return ZVON_OK;
}

ZVON_RESULT OutputDevice::recordGetDriverInfo(ZVON_OUTPUT_STATE*, int, char* name, int length, ZVON_GUID*)
{
    copyDriverName(name, length, "iPhone audio input");
    return ZVON_OK;
}

// Returns before the device is open: success here means only that opening has begun. A failure to
// open shows up later, in takeOpenedDevice(), and the output then carries on without a device.
ZVON_RESULT OutputDevice::init(ZVON_OUTPUT_STATE* state, int, ZVON_INITFLAGS, int* rate, int channels,
                               ZVON_SOUND_FORMAT* format, int blockLength, int, void*)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (!rate || !format || channels < 1 || blockLength < 1 || *rate < 1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *format = ZVON_SOUND_FORMAT_PCM16;
    std::unique_ptr<platform::AudioDevice> device = platform::createAudioDevice();
    if (!device) {
        ZVON_OS_Log("audio: there is no sound device");
        return kResultOutputInit;
    }
    // Frees the buffer of an earlier init, so a repeated init does not leak it.
    ZVON_Memory_FreeAndClear(out->m_pSilence);
    // One block of 16-bit samples: 1024 frames in stereo take 4096 bytes. While it is allocated,
    // it also tells onStart() and onStop() that the output is not closed.
    out->m_pSilence = static_cast<int16_t*>(
        ZVON_Memory_Calloc(int(unsigned(blockLength) * unsigned(channels) * sizeof(int16_t))));
    if (!out->m_pSilence) {
        return ZVON_ERR_MEMORY;
    }
    out->m_nSilenceFrames = unsigned(blockLength);
    // Half a second: more than any frame takes, as the frame's own clock is clamped to that.
    out->m_nSilentCatchUp = unsigned(*rate) / 2;
    out->m_nChannels = channels;
    out->m_nRate = *rate;
    // The device's slice may differ from the block: each callback mixes as many blocks as it
    // asks for, the last one cut short.
    platform::AudioFormat wanted;
    wanted.rate = *rate;
    wanted.channels = channels;
    wanted.frames = blockLength;
    // The opening takes over the device and hands this object to renderCallback as its context.
    out->m_pOpening = std::make_unique<platform::AudioDeviceOpening>(std::move(device), wanted,
                                                                     &OutputDevice::renderCallback, out);
    out->restartSilentClock();
    return ZVON_OK;
}

ZVON_RESULT OutputDevice::close(ZVON_OUTPUT_STATE* state)
{
    OutputDevice* out = self<OutputDevice>(state);
    out->m_pOpening.reset();
    // A sound server that stopped answering holds a close for as long as it is stopped: the
    // callbacks stop here, and the device is closed on a thread of its own, never waited for.
    platform::closeAudioDeviceLater(std::move(out->m_pDevice));
    out->m_bStarted = false;
    out->freeRecordBuffers();
    ZVON_Memory_FreeAndClear(out->m_pSilence);
    out->m_nSilenceFrames = 0;
    return ZVON_OK;
}

// With a device, starts it. Without one, whether it is still opening or failed to open, only
// m_bStarted is set: onUpdate() then mixes silently, and takeOpenedDevice() starts the device once
// it arrives. With neither an opening nor a silence buffer the output is closed, and the call
// fails.
ZVON_RESULT OutputDevice::onStart(ZVON_OUTPUT_STATE* state)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (out->m_pDevice) {
        if (!out->m_pDevice->start()) {
            return kResultOutputDriverCall;
        }
    } else if (!out->m_pOpening && !out->m_pSilence) {
        return kResultOutputDriverCall;  // closed
    }
    // Only a change from stopped to started resets the clock. A repeated start keeps it, so frames
    // already due are still mixed.
    if (!out->m_bStarted) {
        out->restartSilentClock();
    }
    out->m_bStarted = true;
    return ZVON_OK;
}

// Before the device is open, clearing m_bStarted is all that is needed: the silent mix pauses, and
// a device that opens later is kept but not started.
ZVON_RESULT OutputDevice::onStop(ZVON_OUTPUT_STATE* state)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (out->m_pDevice) {
        out->m_pDevice->stop();
    } else if (!out->m_pOpening && !out->m_pSilence) {
        return kResultOutputDriverCall;  // closed
    }
    out->m_bStarted = false;
    return ZVON_OK;
}

ZVON_RESULT OutputDevice::onUpdate(ZVON_OUTPUT_STATE* state)
{
    OutputDevice* out = self<OutputDevice>(state);
    // Taken first, so an update that receives the device does not also mix silently beside its
    // callback.
    out->takeOpenedDevice();
    if (!out->m_pDevice && out->m_bStarted) {
        out->mixSilently();
    }
    return ZVON_OK;
}

// Polls the opening and never waits for it. After a failure m_pDevice stays null, so the silent
// mix goes on for as long as the output is started.
void OutputDevice::takeOpenedDevice()
{
    if (!m_pOpening) {
        return;
    }
    switch (m_pOpening->state()) {
    case platform::AudioDeviceOpening::State::Opening:
        return;
    case platform::AudioDeviceOpening::State::Failed:
        ZVON_OS_Log("audio: the sound device did not open: %s; the sound goes nowhere",
                    m_pOpening->error().c_str());
        m_pOpening.reset();
        return;
    case platform::AudioDeviceOpening::State::Open:
        break;
    }
    m_pDevice = m_pOpening->take(nullptr);
    m_pOpening.reset();
    // From here on the device's callback is the only one to mix.
    if (m_pDevice && m_bStarted && !m_pDevice->start()) {
        ZVON_OS_Log("audio: the sound device did not start");
    }
}

// The start time and the frame count belong together: mixSilently() compares the frames due since
// the one with the other, so both are reset at once.
void OutputDevice::restartSilentClock()
{
    ZVON_OS_Time_GetMs(&m_nSilentStartMs);
    m_nSilentFramesDone = 0;
}

// Keeps the mix moving at the pace of real time while there is no device. The samples go into
// m_pSilence, each block over the last, and are not played.
void OutputDevice::mixSilently()
{
    if (!m_pSilence || m_nSilenceFrames == 0) {
        return;
    }
    uint64_t now = 0;
    ZVON_OS_Time_GetMs(&now);
    // If the clock has gone back, the unsigned subtraction below would wrap to a huge time, so
    // counting starts afresh.
    if (now < m_nSilentStartMs) {
        restartSilentClock();
        return;
    }
    // Counted from the start time and not from the last update, so rounding does not add up. At
    // 44100 Hz, 1 ms gives 44 frames, but 10 ms gives 441 and not 440.
    const uint64_t due = (now - m_nSilentStartMs) * uint64_t(m_nRate) / 1000;
    if (due <= m_nSilentFramesDone) {
        return;
    }
    // After a long stall a device would have dropped what it missed: so is the time past the limit.
    uint64_t frames = due - m_nSilentFramesDone;
    // Frames past the limit are counted as done without being mixed, or they would be due again at
    // the next update. At 48000 Hz the limit is 24000: after a stall of 2 seconds 96000 are due,
    // 72000 are skipped and 24000 mixed.
    if (frames > m_nSilentCatchUp) {
        m_nSilentFramesDone += frames - m_nSilentCatchUp;
        frames = m_nSilentCatchUp;
    }
    while (frames > 0) {
        // The buffer holds a single block, so no mix may ask for more. With 960 frames due and
        // blocks of 512, the loop mixes 512 and then 448.
        const unsigned int block = unsigned(std::min<uint64_t>(frames, m_nSilenceFrames));
        if (mix(m_pSilence, block) != ZVON_OK) {
            m_nMixErrors.fetch_add(1, std::memory_order_relaxed);
        }
        // Time advances even when the mix failed, so the loop ends and the failed block is not
        // tried again.
        frames -= block;
        m_nSilentFramesDone += block;
        m_nSilentFramesTotal += block;
    }
}

// Succeeds with a null handle while there is no device, so callers must check the handle as well
// as the result.
ZVON_RESULT OutputDevice::getHandle(ZVON_OUTPUT_STATE* state, void** handle)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *handle = self<OutputDevice>(state)->m_pDevice.get();
    return ZVON_OK;
}

void OutputDevice::renderCallback(void* self, int16_t* samples, int frames)
{
    static_cast<OutputDevice*>(self)->updateMixer(samples, frames);
}

// Runs on the device's callback. The counters are relaxed because each stands alone and no other
// data is published through them. m_nFrames counts only frames that were mixed, while m_nCallbacks
// also counts empty and failed calls.
void OutputDevice::updateMixer(int16_t* samples, int frames)
{
    m_nCallbacks.fetch_add(1, std::memory_order_relaxed);
    if (frames <= 0) {
        return;
    }
    if (mix(samples, unsigned(frames)) != ZVON_OK) {
        // The device plays what it is given: a failed block is silence, never stale memory.
        std::memset(samples, 0, size_t(frames) * size_t(m_nChannels) * sizeof(int16_t));
        m_nMixErrors.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_nFrames.fetch_add(uint64_t(frames), std::memory_order_relaxed);
}

// The recording is stopped before the output. When the interruption ends only the output is
// started again; a recording has to be begun anew with recordStart().
void OutputDevice::handleInterruption(int state)
{
    if (state == kInterruptionBegins) {
        ZVON_RECORDING_INFO* info = nullptr;
        if (recordGetInfo(0, &info) == ZVON_OK && info) {
            recordStop(prepareState(), info);
        }
        onStop(prepareState());
    } else if (state == kInterruptionEnds) {
        onStart(prepareState());
    }
}

// captureCallback() writes through m_pRing, so recordStop() closes the capture before it comes
// here.
void OutputDevice::freeRecordBuffers()
{
    ZVON_Memory_FreeAndClear(m_pRing);
    m_nRingFrames = 0;
    m_nRingWrite.store(0);
}

// Copies frame by frame so that the write position can wrap anywhere in a slice. In a ring of 2048
// frames, 16 frames written from 2040 fill the last 8 places and then the first 8, leaving the
// position at 8.
void OutputDevice::captureCallback(void* self, const int16_t* samples, int frames)
{
    auto* out = static_cast<OutputDevice*>(self);
    if (!out->m_pRing || frames <= 0) {
        return;
    }
    const unsigned int ring = out->m_nRingFrames;
    const int ch = out->m_nRecordChannels;
    unsigned int write = out->m_nRingWrite.load(std::memory_order_relaxed);
    for (int f = 0; f < frames; ++f) {
        std::memcpy(out->m_pRing + size_t(write) * size_t(ch), samples + size_t(f) * size_t(ch),
                    size_t(ch) * sizeof(int16_t));
        write = (write + 1) % ring;
    }
    // Published once for the whole slice. The release pairs with the acquire in
    // recordGetPosition(), so whoever sees the new position also sees the samples before it.
    out->m_nRingWrite.store(write, std::memory_order_release);
}

ZVON_RESULT OutputDevice::recordStart(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO* info, Sound* sound, bool loop)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (!info || !sound) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!out->m_pDevice || !out->m_pSystem) {
        return ZVON_ERR_UNINITIALISED;
    }
    // The device delivers the sound's own rate and channels (it converts), so the ring is
    // copied into the sound frame for frame.
    float frequency = 0.0f;
    platform::AudioFormat format;
    // A sound without a usable default rate, including one below 1 Hz, is recorded at the mixer's
    // rate.
    format.rate = sound->getDefaults(&frequency, nullptr, nullptr, nullptr) == ZVON_OK && frequency >= 1.0f
        ? int(frequency)
        : out->m_pSystem->getMixerRate();
    format.channels = std::max(info->m_nChannels, 1);
    format.frames = int(out->m_pSystem->getDSPBlockLength());
    // The channel count and the ring are set before openCapture(), because the callback uses both
    // and may run as soon as the capture is open.
    out->m_nRecordChannels = format.channels;
    out->freeRecordBuffers();
    out->m_nRingFrames = unsigned(format.frames) * kRingSlices;
    out->m_pRing = static_cast<int16_t*>(
        ZVON_Memory_Calloc(int(out->m_nRingFrames * unsigned(format.channels) * sizeof(int16_t))));
    if (!out->m_pRing) {
        out->m_nRingFrames = 0;
        return ZVON_ERR_MEMORY;
    }
    std::string error;
    if (!out->m_pDevice->openCapture(&format, &OutputDevice::captureCallback, out, &error)) {
        ZVON_OS_Log("audio: recording cannot start: %s", error.c_str());
        out->freeRecordBuffers();
        return kResultNoInputHardware;
    }
    // Filled in only once the capture is open, so a failed start leaves info as it was. The ring
    // length is in frames, as is the position from recordGetPosition().
    info->m_eFormat = ZVON_SOUND_FORMAT_PCM16;
    info->m_nRate = format.rate;
    info->m_nRingLength = out->m_nRingFrames;
    info->m_nReadPosition = 0;
    info->m_bLoop = loop;
    info->m_pSound = sound;
    return ZVON_OK;
}

// Succeeds even when there is no device or no recording, so it can be called again without harm.
ZVON_RESULT OutputDevice::recordStop(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO*)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (out->m_pDevice) {
        out->m_pDevice->closeCapture();
    }
    out->freeRecordBuffers();
    return ZVON_OK;
}

ZVON_RESULT OutputDevice::recordGetPosition(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO*, unsigned int* position)
{
    if (!position) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *position = self<OutputDevice>(state)->m_nRingWrite.load(std::memory_order_acquire);
    return ZVON_OK;
}

ZVON_RESULT OutputDevice::recordLock(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO*, unsigned int offset,
                                     unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                                     unsigned int* len2)
{
    OutputDevice* out = self<OutputDevice>(state);
    if (!ptr1 || !ptr2 || !len1 || !len2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    // In bytes, as offset and length are, unlike the frame counts elsewhere: 2048 mono frames make
    // 4096. With no ring, as after recordStop(), the lock is refused and the outputs stay null and
    // zero.
    const unsigned int size = out->m_nRingFrames * unsigned(out->m_nRecordChannels) * unsigned(sizeof(int16_t));
    if (!out->m_pRing || offset >= size) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return lockRing(out->m_pRing, size, offset, length, ptr1, ptr2, len1, len2);
}

} // namespace ZVON
