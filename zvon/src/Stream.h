// A sound decoded while it plays: a small looping ring sample that the mixer plays like any
// other, kept filled ahead of the play cursor by fill(), which follows the stream's loop points,
// loop count and sentence, and writes silence once the stream has ended.
#pragma once

#include "SoundI.h"

namespace ZVON {

class ChannelStream;
class SampleSoftware;

class Stream : public SoundI {
public:
    Stream();

    // Builds the ring sample for the codec's current wave format: blocks of the codec's block
    // alignment (at least 256 frames), decodeFrames rounded down to whole blocks, at least two.
    ZVON_RESULT setUpRing(unsigned int decodeFrames);

    bool isStream() const override { return true; }
    ZVON_RESULT setLoopCount(int count) override;
    // A place past a length that is final (and past a loop's end) is refused; past one that is
    // not, the codec goes as far as the data does, and a place past the data's end is refused by
    // it (the stream then reads on from where it stood).
    ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit) override;
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit) override;
    // The length is known and final: its codec holds it so, and the data is not still to judge it.
    bool hasFinalLength() const;

    // Decodes `frames` frames into the ring at `offset` (ring frames), wrapping at its end;
    // whatever the stream cannot give is zero-filled. ZVON_ERR_FILE_END (normal) when it ended.
    ZVON_RESULT fill(unsigned int offset, unsigned int frames, unsigned int* filled, bool insideSentence);
    // Fills the whole ring from its start.
    ZVON_RESULT flush();
    // Frames of stream data the last flush wrote (the rest of the ring is silence).
    unsigned int getFlushFrames() const { return m_nFlushFrames; }
    // The stream's voice (made with the stream; a subsound stream shares its parent's).
    ZVON_RESULT createChannel();
    ChannelStream* getStreamChannel() const;
    // The stream thread's step: the player has moved from where the ring was last refilled to
    // `cursor` (a ring frame); that stretch no longer plays and is filled with what follows.
    // ZVON_ERR_NOT_READY while the stream is still opening.
    ZVON_RESULT refillBehind(unsigned int cursor);

    SampleSoftware* getRingSample() const { return m_pRingSample; }
    unsigned int getRingFrames() const;
    unsigned int getBlockFrames() const { return m_nBlockFrames; }
    int getLoopsRemaining() const { return m_nLoopsRemaining; }
    int getSentenceEntry() const { return m_nSentenceEntry; }

    LinkedListNode m_oStreamNode;        // in the system's list of streams; data = this
    unsigned int m_nInitialPosition = 0; // the create-info's initial seek position

protected:
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker) override;
    // The stream's voice and ring sample, and its place in the system's list of streams.
    void releaseOwnParts() override;

private:
    ZVON_RESULT fillPlain(SampleSoftware* ring, unsigned int& offset, unsigned int frames, unsigned int* filled,
                          bool insideSentence);
    ZVON_RESULT fillSentence(SampleSoftware* ring, unsigned int& offset, unsigned int frames, unsigned int* filled);
    // Decodes `frames` frames at `offset` and advances position, count and offset (wrapping).
    ZVON_RESULT readIntoRing(SampleSoftware* ring, unsigned int& offset, uint64_t frames, unsigned int* filled,
                             unsigned int* got);
    void markEnded();

    SampleSoftware* m_pRingSample = nullptr;  // owned
    unsigned int m_nFillPosition = 0;    // frame at which the last fill began
    unsigned int m_nBlockFrames = 1;     // frames per codec block in the ring
    int m_nLoopsRemaining = -1;          // -1 forever
    int m_nSentenceEntry = 0;            // current sentence entry
    unsigned int m_nRefillAt = 0;        // ring frame where the next refill starts (the oldest data)
    unsigned int m_nFlushFrames = 0;     // stream frames the last flush wrote
    ChannelStream* m_pChannel = nullptr; // owned
};

} // namespace ZVON
