// A channel group behind the public ChannelGroup handle: channels and child groups share its
// volume, pitch, pause and mute, and its unit is where their voices enter the mixer graph.
// Groups form a tree under the system's master group.
#pragma once

#include "LinkedListNode.h"
#include "zvon.h"

namespace ZVON {

class ChannelI;
class ChannelTable;
class DSPI;
class SystemI;

class ChannelGroupI : public ChannelGroup {
public:
    static constexpr int kNameLength = 64;

    ChannelGroupI();
    ~ChannelGroupI();
    ChannelGroupI(const ChannelGroupI&) = delete;
    ChannelGroupI& operator=(const ChannelGroupI&) = delete;

    // ownUnit: the group's own mixing unit (owned; released with the group), or null for a group
    // that feeds `target` directly. name may be null.
    void init(SystemI* system, ChannelTable* table, const char* name, DSPI* ownUnit, DSPI* target);

    // ZVON_ERR_INVALID_HANDLE unless the handle is a live group.
    static ZVON_RESULT validate(ChannelGroup* handle, ChannelGroupI** out);

    ZVON_RESULT setVolume(float volume);
    float getVolume() const { return m_fVolume; }
    float getEffectiveVolume() const { return m_fEffectiveVolume; }
    ZVON_RESULT setPitch(float pitch);
    float getPitch() const { return m_fPitch; }
    float getEffectivePitch() const { return m_fEffectivePitch; }
    // What the group lets through of its channels' direct and reverb paths, each 0..1 (1 by
    // default): a factor on top of each channel's own and the geometry's occlusion. Not passed
    // down to child groups.
    ZVON_RESULT setOcclusionFactors(float direct, float reverb);
    float getDirectOcclusionFactor() const { return m_fDirectOcclusionFactor; }
    float getReverbOcclusionFactor() const { return m_fReverbOcclusionFactor; }
    // store: the group's own state changes; otherwise a parent's change is being passed down.
    ZVON_RESULT setPaused(bool paused, bool store);
    bool getPaused() const { return m_bPaused; }
    ZVON_RESULT setMute(bool muted, bool store);
    bool getMute() const { return m_bMuted; }
    // This group or one above it.
    bool isPausedFromAbove() const;
    bool isMutedFromAbove() const;
    // Stops every channel of this group and of the groups below it.
    ZVON_RESULT stopAll();

    // child leaves its place and hangs under this group, taking on its state.
    ZVON_RESULT addGroup(ChannelGroupI* child);
    int getNumGroups() const { return m_oChildHead.count(); }
    ChannelGroupI* getGroup(int index) const;
    ChannelGroupI* getParent() const { return m_pParent; }
    int getNumChannels() const { return m_nChannels; }
    ChannelI* getChannel(int index) const;
    const char* getName() const { return m_sName; }
    DSPI* getTarget() const { return m_pTarget; }
    DSPI* getOwnUnit() const { return m_pOwnUnit; }

    // Channels go to the master group, children too unless releaseChildren; the unit is freed.
    ZVON_RESULT releaseInternal(bool releaseChildren);

    LinkedListNode* getChannelHead() { return &m_oChannelHead; }
    void addChannelCount(int delta) { m_nChannels += delta; }
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }
    SystemI* getSystem() const { return m_pSystem; }

    LinkedListNode m_oNode;         // in the parent's child list, or the table's list of groups
    bool m_bLive = false;           // set while the group may be used through its handle

private:
    void updateEffective();
    void forEachChannel(ZVON_RESULT (*apply)(ChannelI&), ZVON_RESULT* first);
    // f on every child group; the first failure is kept in *first, every child is visited.
    template <class F>
    void forEachChild(F f, ZVON_RESULT* first);
    // The flag is set on this group or on one above it.
    bool anyFromHere(bool ChannelGroupI::*flag) const;
    void updateTarget(DSPI* target);

    SystemI* m_pSystem = nullptr;       // borrowed
    ChannelTable* m_pTable = nullptr;   // borrowed
    DSPI* m_pOwnUnit = nullptr;         // owned (pool memory), or null
    DSPI* m_pTarget = nullptr;          // borrowed unless it is m_pOwnUnit
    ChannelGroupI* m_pParent = nullptr; // borrowed; null for the master group and detached groups
    LinkedListNode m_oChildHead;        // children, through their m_oNode
    LinkedListNode m_oChannelHead;      // channels, through their group nodes
    int m_nChannels = 0;
    char m_sName[kNameLength] = {};
    float m_fVolume = 1.0f;             // 0..1
    float m_fEffectiveVolume = 1.0f;    // times the parents'
    float m_fPitch = 1.0f;
    float m_fEffectivePitch = 1.0f;
    float m_fDirectOcclusionFactor = 1.0f;  // 0 nothing passes .. 1 all of it
    float m_fReverbOcclusionFactor = 1.0f;
    bool m_bMuted = false;
    bool m_bPaused = false;
    void* m_pUserData = nullptr;        // the caller's
};

} // namespace ZVON
