// The system's logical channels: the fixed array with its free, in-use and priority lists, the
// channel groups under the master group, and playing a sound: choosing a channel and voices,
// and swapping virtual and real voices as channels come and go.
#pragma once

#include "LinkedListNode.h"
#include "zvon.h"

#include <cstdint>

namespace ZVON {

class ChannelGroupI;
class ChannelI;
class ChannelReal;
class DSPI;
class SoundI;
class SystemI;

class ChannelTable {
public:
    static constexpr const char* kMasterGroupName = "ZVON master group";

    ChannelTable() = default;
    ~ChannelTable();
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;

    // count channels (1..4095) whose master group mixes into masterTarget (may be null when
    // the system mixes nothing). ZVON_ERR_MEMORY.
    static ZVON_RESULT create(SystemI* system, int count, DSPI* masterTarget, ChannelTable** out);
    // Stops every channel, releases every group and frees the table.
    void release();

    // index: ZVON_CHANNEL_FREE, ZVON_CHANNEL_REUSE (the handle in *out) or a channel number.
    ZVON_RESULT playSound(ZVON_CHANNELINDEX index, SoundI* sound, bool paused, Channel** out);
    // Plays a unit on a channel, as playSound does a sound.
    ZVON_RESULT playDSP(ZVON_CHANNELINDEX index, DSPI* unit, bool paused, Channel** out);
    // Stops every channel playing unit.
    ZVON_RESULT stopDSP(const DSPI* unit);
    // Updates playing channels, frees finished ones, and gives real voices to the most
    // important virtual channels (taking them from less important real ones). elapsedMs >= 0.
    ZVON_RESULT updateChannels(int elapsedMs);
    // The same with the time since the last call (0 the first time).
    ZVON_RESULT updateChannels();
    // Stops every channel playing the sound (before it goes away, or a unique sound replays).
    ZVON_RESULT stopSound(SoundI* sound);

    ZVON_RESULT createChannelGroup(const char* name, ChannelGroupI** out);
    ChannelGroupI* getMasterGroup() const { return m_pMaster; }
    // The live group whose handle this is, else null: the handle is compared, never read.
    ChannelGroupI* findGroup(const ChannelGroup* handle) const;
    // Frees a released group's memory (never the master's).
    void forgetGroup(ChannelGroupI* group);

    ChannelI* getChannel(int index) const;
    int getCount() const { return m_nCount; }
    int getChannelsPlaying() const;

    // List bookkeeping for channels.
    void freeChannel(ChannelI* channel);
    void sortChannel(ChannelI* channel);
    // A finished channel goes to the end of the priority list with key 0xFFFFFFFF.
    void sinkChannel(ChannelI* channel);
    // Moves a playing channel onto a virtual voice with everything it carries.
    ZVON_RESULT moveToVirtual(ChannelI* channel);
    // The channels in use, most important first (for tests and tools: the priority order).
    const SortedLinkedListNode* getPriorityHead() const { return &m_oPriorityHead; }
    // Fades the channels of limited groups with behaviour "mute" beyond their limit.
    void updateSoundGroups(int elapsedMs);

private:
    // Kinds of real voice; the swap keeps one steal cursor per kind. The two hardware kinds are
    // one when the output keeps a single hardware pool; this platform has software voices only.
    enum VoiceKind : int { kKindHardware3D = 0, kKindHardware2D = 1, kKindSoftware = 2, kVoiceKinds = 3 };

    ZVON_RESULT findChannel(ZVON_CHANNELINDEX index, SoundI* sound, ChannelI* given, ChannelI** out);
    // The end of both plays: the channel found for index, play(channel) started on it; one that
    // fails is freed, one that starts is sorted, stamped (unless it is the one reused) and
    // handed out in out (null on failure).
    template <class Play>
    ZVON_RESULT playOn(ZVON_CHANNELINDEX index, SoundI* sound, ChannelI* given, Channel** out, Play play);
    void takeChannel(ChannelI* channel);
    // Real voices for the channel from the software output, else a virtual one.
    ZVON_RESULT attachVoices(ChannelI* channel, SoundI* sound);
    // A stream gets its own stream voice, which plays its ring on the voices found.
    void attachRealVoices(ChannelI* channel, SoundI* sound, ChannelReal* const* voices, int count);
    // A sample kept compressed plays through a decoding unit; false when it needs one and
    // every unit of its format is lent.
    static bool needsDecodingUnit(const SoundI* sound);
    bool hasDecodingUnit(const SoundI* sound) const;
    // Voices a sound (or a unit, for null) plays on.
    static int voicesNeeded(const SoundI* sound);
    // The voices a real channel would give up when stopped.
    static int voicesHeld(const ChannelI* channel);
    int kindOfSound(const SoundI* sound) const;
    int kindOfChannel(const ChannelI* channel) const;
    // Whether the swap may take the voices of `owner` (a real channel) for `candidate`.
    bool mayTake(const ChannelI* owner, const SoundI* candidate, bool unitFree) const;
    ZVON_RESULT swapVirtualVoices();
    static bool isVirtual(const ChannelI* channel);

    SystemI* m_pSystem = nullptr;       // borrowed
    ChannelI* m_pChannels = nullptr;    // owned (pool memory), m_nCount constructed in place
    int m_nCount = 0;
    LinkedListNode m_oFreeHead;         // channels with no play
    LinkedListNode m_oUsedHead;         // channels playing (or paused), oldest first
    SortedLinkedListNode m_oPriorityHead;  // channels in use, most important first
    ChannelGroupI* m_pMaster = nullptr; // owned (pool memory)
    uint64_t m_nLastUpdateMs = 0;       // 0 before the first update
    uint64_t m_nLastClockMs = 0;        // non-real-time outputs: mixed time at the last update, ms
    bool m_bClockSeen = false;
};

} // namespace ZVON
