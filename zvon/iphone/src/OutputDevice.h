// The device output: the sound device's render callback is the engine's mixer. Each callback
// mixes the graph straight into the device's 16-bit buffer; a block that fails to mix is played
// as silence. Recording captures from the device's input into a ring the engine reads.
// The device is opened on a thread of its own (a sound server may take half a minute to answer,
// or never answer), so init returns at once. Until the device is open, and for good when it
// does not open, each system update mixes the time that passed on the engine's clock (half a
// second at most) into a block nobody hears, so sounds play and end silently; the first update after the device opened
// takes it over and starts it, and from then on its callback mixes. Closing never waits on the
// device either: its callbacks stop at once and it is closed on a thread of its own.
#pragma once

#include "Output.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class AudioDevice;
class AudioDeviceOpening;
}

namespace ZVON {

class OutputDevice : public Output {
public:
    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    // Interruption states a platform reports (a call, another application taking the device).
    static constexpr int kInterruptionBegins = 1;
    static constexpr int kInterruptionEnds = 0;

    OutputDevice();
    ~OutputDevice() override;

    // Begins: recording stops and the device stops; ends: the device starts again with the graph
    // as it stands. Other states are ignored.
    void handleInterruption(int state);

    // What the render callback has done so far (read from any thread).
    uint64_t getCallbacks() const { return m_nCallbacks.load(); }
    uint64_t getFramesRendered() const { return m_nFrames.load(); }
    uint64_t getMixErrors() const { return m_nMixErrors.load(); }
    // The open device once an update took it over; null while it opens and when it did not open.
    platform::AudioDevice* getDevice() const { return m_pDevice.get(); }
    // Frames mixed into nothing while there was no open device (main thread).
    uint64_t getFramesMixedSilently() const { return m_nSilentFramesTotal; }

private:
    static ZVON_RESULT init(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags, int* rate, int channels,
                            ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void* extra);
    static ZVON_RESULT close(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT onStart(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT onStop(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT onUpdate(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT getHandle(ZVON_OUTPUT_STATE* state, void** handle);
    static ZVON_RESULT getDriverInfo(ZVON_OUTPUT_STATE* state, int driver, char* name, int length, ZVON_GUID* guid);
    static ZVON_RESULT recordGetDriverInfo(ZVON_OUTPUT_STATE* state, int driver, char* name, int length,
                                           ZVON_GUID* guid);
    static ZVON_RESULT recordStart(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO* info, Sound* sound, bool loop);
    static ZVON_RESULT recordStop(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO* info);
    static ZVON_RESULT recordGetPosition(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO* info, unsigned int* position);
    static ZVON_RESULT recordLock(ZVON_OUTPUT_STATE* state, ZVON_RECORDING_INFO* info, unsigned int offset,
                                  unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                                  unsigned int* len2);

    static void renderCallback(void* self, int16_t* samples, int frames);
    static void captureCallback(void* self, const int16_t* samples, int frames);
    void updateMixer(int16_t* samples, int frames);
    void freeRecordBuffers();
    // Takes the device over once its opening has ended (or drops the opening when it failed).
    void takeOpenedDevice();
    // Mixes the frames due since the last silent mix on the engine's clock into m_pSilence.
    void mixSilently();
    void restartSilentClock();

    std::unique_ptr<platform::AudioDeviceOpening> m_pOpening;  // owned; until the device is taken
    std::unique_ptr<platform::AudioDevice> m_pDevice;  // owned; the open device, once taken over
    int m_nChannels = 2;
    int m_nRate = 48000;              // Hz, the mixer's
    bool m_bStarted = false;          // the engine wants the output running (the device may not be open yet)
    int16_t* m_pSilence = nullptr;    // owned (pool memory); one block that mixes go into while no device plays
    unsigned int m_nSilenceFrames = 0;
    unsigned int m_nSilentCatchUp = 0;    // frames one update mixes at most
    uint64_t m_nSilentStartMs = 0;        // engine clock when silent mixing began
    uint64_t m_nSilentFramesDone = 0;     // frames mixed silently since then
    uint64_t m_nSilentFramesTotal = 0;
    std::atomic<uint64_t> m_nCallbacks{0};
    std::atomic<uint64_t> m_nFrames{0};
    std::atomic<uint64_t> m_nMixErrors{0};

    int16_t* m_pRing = nullptr;             // owned (pool memory); the capture ring
    unsigned int m_nRingFrames = 0;         // four slices
    int m_nRecordChannels = 1;
    std::atomic<unsigned int> m_nRingWrite{0};  // frames; written by the capture thread
};

} // namespace ZVON
