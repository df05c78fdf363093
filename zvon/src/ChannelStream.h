// The stream voice: plays a stream by lending its ring sample to software voices of the mixer
// (its sub-voices, which loop the ring) and keeping that ring filled from the stream thread.
// Each stream owns one; a logical channel that plays the stream on real voices binds it as its
// only voice. Its position counts frames of the stream, not of the ring.
#pragma once

#include "ChannelReal.h"
#include "LinkedListNode.h"

#include <atomic>
#include <cstdint>

namespace ZVON {

class ChannelSoftware;
class Stream;

class ChannelStream : public ChannelReal {
public:
    static constexpr int kMaxSubVoices = 16;
    static constexpr unsigned int kNoSeek = 0xFFFFFFFFu;

    explicit ChannelStream(Stream* stream);
    ~ChannelStream() override;

    bool isStream() const override { return true; }
    // Binds the sub-voices to the ring, resets the counters and joins the system's list of
    // stream voices (which the stream thread walks).
    ZVON_RESULT alloc() override;
    using ChannelReal::alloc;
    ZVON_RESULT start() override;
    ZVON_RESULT update(int elapsedMs) override;
    // The stream thread's step: a pending seek, the played frames counted, the ring refilled one
    // block at a time behind the play cursor, and the end detected.
    ZVON_RESULT updateStream() override;
    // Stops the sub-voices (they go back to the mixer's pool) and leaves the stream voices' list.
    ZVON_RESULT stop() override;
    ZVON_RESULT setPaused(bool paused) override;
    ZVON_RESULT setVolume(float volume) override;
    ZVON_RESULT setFrequency(float frequency) override;
    ZVON_RESULT setPan(float pan, float frontBack) override;
    ZVON_RESULT setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl,
                              float sr) override;
    ZVON_RESULT setSpeakerLevels(int speaker, const float* levels, int count) override;
    ZVON_RESULT set3DOcclusion(float direct, float reverb) override;
    // The sub-voices send to the reverbs; sub-voice 0 answers for the record.
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props) override;
    ZVON_RESULT getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props) override;
    ZVON_RESULT set2DFreqVolumePanFor3D() override;
    // A blocking stream seeks at once (the ring is refilled from the new place); a non-blocking
    // stream seeked from the application's thread leaves the seek to the stream thread.
    ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit) override;
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit) override;
    ZVON_RESULT setLoopPoints(unsigned int start, unsigned int length) override;
    ZVON_RESULT setLoopCount(int count) override;
    ZVON_RESULT setMode(ZVON_MODE mode) override;
    ZVON_RESULT isPlaying(bool* playing, bool includeAllocated) override;
    ZVON_RESULT getDSPHead(DSPI** head) override;
    ZVON_RESULT getSpectrum(float* spectrum, int count, int channel, int window) override;
    ZVON_RESULT getWaveData(float* data, int count, int channel) override;
    void settleLevels() override;
    ZVON_RESULT moveChannelGroup(DSPI* from, DSPI* to) override;

    // The voices of the mixer that play the ring; set by the channel layer before alloc.
    void setSubVoices(ChannelReal* const* voices, int count);
    int getSubVoiceCount() const { return m_nSubVoices; }
    ChannelReal* getSubVoice(int index) const { return index >= 0 && index < m_nSubVoices ? m_apSubVoices[index] : nullptr; }
    Stream* getStream() const { return m_pStream; }
    bool isFinished() const { return m_bFinished.load(); }

    // Ring bookkeeping (frames), for inspection: consumed counts what the play cursor has left
    // behind, filled what was decoded behind it since the last full fill.
    uint32_t getConsumed() const { return m_nConsumed; }
    uint32_t getFilled() const { return m_nFilled; }
    // Moves the bookkeeping as if the play cursor had moved on by `frames` (for tests of the
    // refill rule; the ring itself is not touched).
    void debugConsume(uint32_t frames) { m_nConsumed += frames; }

    LinkedListNode m_oStreamNode;       // in the system's list of stream voices; data = this

private:
    // Ring frame sub-voice 0 reads next (under the mix lock, so what the mixer read before is
    // ordered before the refill that overwrites it).
    uint32_t readRingPosition();
    // Refills the ring from its start after a seek; under the seek lock.
    ZVON_RESULT resetRing();
    void fail(ZVON_RESULT result);
    void pauseSubVoices(bool paused);
    // The ring's bookkeeping back to its first frame, nothing consumed, filled or played.
    void restartCounts();
    // Every sub-voice back to the ring's first frame.
    void rewindSubVoices();
    // Calls f(voice) for every sub-voice in turn; answers the last one's result (ZVON_OK
    // without sub-voices).
    template <class F>
    ZVON_RESULT forEachSubVoice(F f);

    Stream* m_pStream;                  // borrowed; the stream that owns this voice
    std::atomic<bool> m_bFinished{true};
    std::atomic<bool> m_bStopped{true};  // the stream thread's view of stop (the voice flags are the channel's)
    uint32_t m_nLastRead = 0;           // ring frame the play cursor was at on the last update
    uint32_t m_nWrite = 0;              // ring frame the next refill writes to
    uint32_t m_nConsumed = 0;           // frames the play cursor has left behind (wraps)
    uint32_t m_nFilled = 0;             // frames refilled behind it (wraps)
    uint64_t m_nDataFrames = 0;         // frames of stream data written since the last full fill
    uint64_t m_nPlayed = 0;             // frames played since the last full fill
    unsigned int m_nPendingSeek = kNoSeek;
    ZVON_TIMEUNIT m_nPendingUnit = ZVON_TIMEUNIT_PCM;
    int m_nSubVoices = 0;
    ChannelReal* m_apSubVoices[kMaxSubVoices] = {};  // borrowed from the mixer's pool while bound
    bool m_bListed = false;             // in the system's list of stream voices
};

} // namespace ZVON
