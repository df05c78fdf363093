// Channel groups: the volume, pitch, pause and mute passed down the tree to channels, group
// membership and the group's mixing unit.
#include "ChannelGroupI.h"

#include "ChannelI.h"
#include "ChannelTable.h"
#include "DSPI.h"
#include "SystemI.h"
#include "ZvonString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZVON {

ChannelGroupI::ChannelGroupI()
{
    // The lists link nodes, not groups; this pointer is how a walk over the children gets from a
    // node back to its group.
    m_oNode.setData(this);
}

ChannelGroupI::~ChannelGroupI() = default;

void ChannelGroupI::init(SystemI* system, ChannelTable* table, const char* name, DSPI* ownUnit, DSPI* target)
{
    m_pSystem = system;
    m_pTable = table;
    m_pOwnUnit = ownUnit;
    // A group with its own unit mixes into that; one without passes its channels straight to the
    // given target. updateTarget and addGroup tell the two kinds apart by m_pOwnUnit.
    m_pTarget = ownUnit ? ownUnit : target;
    if (name) {
        std::strncpy(m_sName, name, kNameLength - 1);
        m_sName[kNameLength - 1] = '\0';
    }
    m_bLive = true;
}

ZVON_RESULT ChannelGroupI::validate(ChannelGroup* handle, ChannelGroupI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (!handle) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Only a group some system still lists is dereferenced.
    ChannelGroupI* group = nullptr;
    if (!SystemI::anySystem([&](SystemI& system) {
            group = system.getChannelTable() ? system.getChannelTable()->findGroup(handle) : nullptr;
            return group != nullptr;
        })) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *out = group;
    return ZVON_OK;
}

void ChannelGroupI::forEachChannel(ZVON_RESULT (*apply)(ChannelI&), ZVON_RESULT* first)
{
    for (LinkedListNode* n = m_oChannelHead.getNext(); n != &m_oChannelHead;) {
        // The next node is read before apply runs, since a call such as stop() may take the
        // channel out of this list. Channels without a voice are skipped, and an error is noted
        // without ending the walk, so one failing channel does not keep the rest from being
        // updated.
        LinkedListNode* next = n->getNext();
        ChannelI* channel = static_cast<ChannelI*>(n->getData());
        if (channel->getVoiceCount() > 0) {
            const ZVON_RESULT r = apply(*channel);
            if (r != ZVON_OK && *first == ZVON_OK) {
                *first = r;
            }
        }
        n = next;
    }
}

// Here the next node is read after f has run, so f must not unlink or move the child it is given.
template <class F>
void ChannelGroupI::forEachChild(F f, ZVON_RESULT* first)
{
    for (LinkedListNode* n = m_oChildHead.getNext(); n != &m_oChildHead; n = n->getNext()) {
        const ZVON_RESULT r = f(*static_cast<ChannelGroupI*>(n->getData()));
        if (r != ZVON_OK && *first == ZVON_OK) {
            *first = r;
        }
    }
}

bool ChannelGroupI::anyFromHere(bool ChannelGroupI::*flag) const
{
    // The walk begins with this group itself, so its own flag counts as well as those of its
    // ancestors.
    for (const ChannelGroupI* g = this; g; g = g->m_pParent) {
        if (g->*flag) {
            return true;
        }
    }
    return false;
}

// Uses the parent's product and not its plain value, so the parent must be up to date first: a
// volume of 0.5 below a parent whose effective volume is 0.4 gives 0.2. Changes are therefore
// worked out from the top down.
void ChannelGroupI::updateEffective()
{
    m_fEffectiveVolume = m_fVolume * (m_pParent ? m_pParent->m_fEffectiveVolume : 1.0f);
    m_fEffectivePitch = m_fPitch * (m_pParent ? m_pParent->m_fEffectivePitch : 1.0f);
}

ZVON_RESULT ChannelGroupI::setVolume(float volume)
{
    m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    updateEffective();
    ZVON_RESULT result = ZVON_OK;
    // Each child is set to the volume it already has. Its own value does not change, but its
    // effective one is computed anew from this group's, and the same happens further down the
    // tree.
    forEachChild([&](ChannelGroupI& g) { return g.setVolume(g.m_fVolume); }, &result);
    forEachChannel([](ChannelI& c) { return c.applyVolume(); }, &result);
    return result;
}

ZVON_RESULT ChannelGroupI::setOcclusionFactors(float direct, float reverb)
{
    // clamp would let a NaN through, because its comparisons are all false for one. Testing before
    // either factor is stored keeps the old pair intact on failure.
    if (std::isnan(direct) || std::isnan(reverb)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fDirectOcclusionFactor = std::clamp(direct, 0.0f, 1.0f);
    m_fReverbOcclusionFactor = std::clamp(reverb, 0.0f, 1.0f);
    ZVON_RESULT result = ZVON_OK;
    forEachChannel(
        [](ChannelI& c) {
            const ZVON_RESULT r = c.applyOcclusion();
            // A channel heard only through a reverb may have to stay real, or may now go.
            c.updatePosition();
            return r;
        },
        &result);
    return result;
}

ZVON_RESULT ChannelGroupI::setPitch(float pitch)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative pitches.
    if (!(pitch > 0.0f)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fPitch = pitch;
    updateEffective();
    ZVON_RESULT result = ZVON_OK;
    forEachChild([&](ChannelGroupI& g) { return g.setPitch(g.m_fPitch); }, &result);
    forEachChannel([](ChannelI& c) { return c.applyFrequency(); }, &result);
    return result;
}

bool ChannelGroupI::isPausedFromAbove() const
{
    return anyFromHere(&ChannelGroupI::m_bPaused);
}

bool ChannelGroupI::isMutedFromAbove() const
{
    return anyFromHere(&ChannelGroupI::m_bMuted);
}

ZVON_RESULT ChannelGroupI::setPaused(bool paused, bool store)
{
    // Only the group named by the caller stores the flag. If a child was paused itself and its
    // parent is resumed, the child's m_bPaused stays true and isPausedFromAbove() still holds for
    // its channels.
    if (store) {
        m_bPaused = paused;
    }
    ZVON_RESULT result = ZVON_OK;
    forEachChild([&](ChannelGroupI& g) { return g.setPaused(paused, false); }, &result);
    forEachChannel([](ChannelI& c) { return c.applyPaused(); }, &result);
    return result;
}

ZVON_RESULT ChannelGroupI::setMute(bool muted, bool store)
{
    if (store) {
        m_bMuted = muted;
    }
    ZVON_RESULT result = ZVON_OK;
    forEachChild([&](ChannelGroupI& g) { return g.setMute(muted, false); }, &result);
    // Muting goes through the channels' volume, so nothing is stopped or paused by it.
    forEachChannel([](ChannelI& c) { return c.applyVolume(); }, &result);
    return result;
}

ZVON_RESULT ChannelGroupI::stopAll()
{
    ZVON_RESULT result = ZVON_OK;
    forEachChild([&](ChannelGroupI& g) { return g.stopAll(); }, &result);
    forEachChannel([](ChannelI& c) { return c.stop(); }, &result);
    return result;
}

void ChannelGroupI::updateTarget(DSPI* target)
{
    // What lies below a group with its own unit plays into that unit, so a new target above does
    // not concern it and the descent ends here.
    if (m_pOwnUnit) {
        return;
    }
    m_pTarget = target;
    for (LinkedListNode* n = m_oChildHead.getNext(); n != &m_oChildHead; n = n->getNext()) {
        static_cast<ChannelGroupI*>(n->getData())->updateTarget(target);
    }
    for (LinkedListNode* n = m_oChannelHead.getNext(); n != &m_oChannelHead;) {
        LinkedListNode* next = n->getNext();
        ChannelI* channel = static_cast<ChannelI*>(n->getData());
        if (channel->getVoiceCount() > 0) {
            // The channel is already in this group; joining again is what connects its voices to
            // the new target. The next node was saved first because joining may move this one
            // within the list.
            channel->setChannelGroup(this);
        }
        n = next;
    }
}

ZVON_RESULT ChannelGroupI::addGroup(ChannelGroupI* child)
{
    if (!child || child == this) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Refuses a child that is already above this group. If A holds B, adding A to B walks from B
    // to A and finds it; without the test the parent chain would form a ring and anyFromHere could
    // run forever.
    for (const ChannelGroupI* g = this; g; g = g->m_pParent) {
        if (g == child) {
            return ZVON_ERR_INVALID_PARAM;  // would hang a group below itself
        }
    }
    // A group has a single node, so it has to leave its former parent's list before it is linked
    // in again. Placing it before the list head puts it last, which keeps getGroup in the order of
    // adding.
    child->m_oNode.removeNode();
    child->m_oNode.addBefore(&m_oChildHead);
    child->m_pParent = this;
    ZVON_RESULT result = ZVON_OK;
    if (child->m_pOwnUnit) {
        // The unit is detached from its former place first, so that the group is not mixed into
        // both the old and the new parent.
        child->m_pOwnUnit->disconnectAll(false, true);
        if (m_pTarget) {
            result = m_pTarget->addInputQueued(child->m_pOwnUnit, true, nullptr, nullptr);
        }
    } else {
        child->updateTarget(m_pTarget);
    }
    // The child takes on this group's state.
    child->updateEffective();
    // The child's own settings are applied again unchanged, to carry the new parent's state down
    // to its groups and channels. All four run whatever the others return, and the first error is
    // kept, one from the connection above going before them.
    const ZVON_RESULT rVolume = child->setVolume(child->m_fVolume);
    const ZVON_RESULT rPitch = child->setPitch(child->m_fPitch);
    const ZVON_RESULT rPause = child->setPaused(child->m_bPaused, true);
    const ZVON_RESULT rMute = child->setMute(child->m_bMuted, true);
    for (ZVON_RESULT r : {rVolume, rPitch, rPause, rMute}) {
        if (r != ZVON_OK && result == ZVON_OK) {
            result = r;
        }
    }
    return result;
}

ChannelGroupI* ChannelGroupI::getGroup(int index) const
{
    int i = 0;
    for (LinkedListNode* n = m_oChildHead.getNext(); n != &m_oChildHead; n = n->getNext(), ++i) {
        if (i == index) {
            return static_cast<ChannelGroupI*>(n->getData());
        }
    }
    return nullptr;
}

ChannelI* ChannelGroupI::getChannel(int index) const
{
    int i = 0;
    for (LinkedListNode* n = m_oChannelHead.getNext(); n != &m_oChannelHead; n = n->getNext(), ++i) {
        if (i == index) {
            return static_cast<ChannelI*>(n->getData());
        }
    }
    return nullptr;
}

ZVON_RESULT ChannelGroupI::releaseInternal(bool releaseChildren)
{
    ChannelGroupI* master = m_pTable ? m_pTable->getMasterGroup() : nullptr;
    while (!m_oChildHead.isEmpty()) {
        ChannelGroupI* child = static_cast<ChannelGroupI*>(m_oChildHead.getNext()->getData());
        // The master's own children must be released and not moved: adding them to the group they
        // are in would leave this list as full as before, and the loop would never end.
        if (releaseChildren || this == master || !master) {
            child->releaseInternal(true);
        } else {
            master->addGroup(child);
        }
    }
    if (this != master && master) {
        while (!m_oChannelHead.isEmpty()) {
            ChannelI* channel = static_cast<ChannelI*>(m_oChannelHead.getNext()->getData());
            // Channels with a voice take the full path that also reconnects them; the others only
            // change membership. The loop relies on either call taking the channel out of this
            // list.
            if (channel->getVoiceCount() > 0) {
                channel->setChannelGroup(master);
            } else {
                channel->joinGroup(master);
            }
        }
    }
    // The unit goes only after the children and channels have been dealt with, so that those
    // handed to the master no longer play into it.
    if (m_pOwnUnit) {
        m_pOwnUnit->release(true);
        m_pOwnUnit = nullptr;
    }
    m_pTarget = nullptr;
    m_oNode.removeNode();
    m_pParent = nullptr;
    m_bLive = false;
    if (m_pTable) {
        // Kept as the last step, with no member touched after it, so the table is free to drop the
        // group altogether.
        m_pTable->forgetGroup(this);
    }
    return ZVON_OK;
}

} // namespace ZVON
