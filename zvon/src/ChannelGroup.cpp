// The public ChannelGroup handle: every call checks that the group is one a live system still
// holds and forwards to it.
#include "ChannelGroupI.h"
#include "DSPI.h"
#include "ChannelI.h"
#include "ChannelTable.h"
#include "SystemI.h"
#include "ZvonString.h"
#include "zvon.h"

#include <cstring>

namespace ZVON {

namespace {
// ChannelGroupI::validate searches the groups that the systems list, so a pointer kept after the
// group's release is refused and never followed. Unlike a Channel, the handle here is the group's
// own address and not a packed number.
template <class F>
ZVON_RESULT withChannelGroup(ChannelGroup* handle, F f)
{
    return withFound(&ChannelGroupI::validate, handle, f);
}
} // namespace

ZVON_RESULT ChannelGroup::release()
{
    return withChannelGroup(this, [](ChannelGroupI& g) {
        // Either step may give null. Without a table there is no master group to compare with, and
        // the release goes ahead.
        ChannelTable* table = g.getSystem() ? g.getSystem()->getChannelTable() : nullptr;
        if (table && table->getMasterGroup() == &g) {
            return ZVON_ERR_INVALID_PARAM;  // the system releases its master group itself
        }
        // With false, child groups are not released along with this one: they are moved to the
        // master group, and so are the channels. Sounds playing through the group therefore go on.
        return g.releaseInternal(false);
    });
}

ZVON_RESULT ChannelGroup::getSystemObject(System** system)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        // This runs after the lookup, so for a bad handle the caller's pointer is left unwritten,
        // whereas Channel::getSystemObject clears it first.
        if (!system) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *system = g.getSystem();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::setVolume(float volume)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) { return g.setVolume(volume); });
}

ZVON_RESULT ChannelGroup::getVolume(float* volume)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!volume) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *volume = g.getVolume();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::setPitch(float pitch)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) { return g.setPitch(pitch); });
}

ZVON_RESULT ChannelGroup::getPitch(float* pitch)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!pitch) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *pitch = g.getPitch();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::setPaused(bool paused)
{
    // The true marks this as the group the caller named, whose own flag is to change. Groups below
    // are visited with false and keep theirs, so a child paused by itself stays paused when its
    // parent is resumed. setMute works the same way.
    return withChannelGroup(this, [&](ChannelGroupI& g) { return g.setPaused(paused, true); });
}

ZVON_RESULT ChannelGroup::getPaused(bool* paused)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!paused) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *paused = g.getPaused();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::setMute(bool mute)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) { return g.setMute(mute, true); });
}

ZVON_RESULT ChannelGroup::getMute(bool* mute)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!mute) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *mute = g.getMute();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::setOcclusionFactors(float direct, float reverb)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) { return g.setOcclusionFactors(direct, reverb); });
}

ZVON_RESULT ChannelGroup::getOcclusionFactors(float* direct, float* reverb)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        // Either output may be null, and with both null the call only tells whether the group is
        // still alive.
        if (direct) {
            *direct = g.getDirectOcclusionFactor();
        }
        if (reverb) {
            *reverb = g.getReverbOcclusionFactor();
        }
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::stop()
{
    return withChannelGroup(this, [](ChannelGroupI& g) { return g.stopAll(); });
}

ZVON_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        ChannelGroupI* child = nullptr;
        const ZVON_RESULT r = ChannelGroupI::validate(group, &child);
        if (r != ZVON_OK) {
            // validate answers a null handle with ZVON_ERR_INVALID_HANDLE, which here would read
            // as if this group were the bad one. A null argument is therefore reported as a bad
            // parameter, while a non-null group that no system lists keeps the handle error.
            return group ? r : ZVON_ERR_INVALID_PARAM;
        }
        return g.addGroup(child);
    });
}

ZVON_RESULT ChannelGroup::getNumGroups(int* numGroups)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!numGroups) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *numGroups = g.getNumGroups();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!group) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *group = g.getGroup(index);
        // getGroup gives null for an index below zero or past the last child, so the output is
        // cleared and the call fails together.
        return *group ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
    });
}

ZVON_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    // A group that hangs below no other reports a null parent with ZVON_OK, so walking up the tree
    // ends on the null and not on an error.
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!group) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *group = g.getParent();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!dsp) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *dsp = g.getTarget();
        // For a group without a mixing unit of its own this is the unit it was given to play into,
        // which other groups may share.
        return g.getTarget() ? ZVON_OK : ZVON_ERR_INTERNAL;
    });
}

ZVON_RESULT ChannelGroup::addDSP(DSP* dsp)
{
    // The unit goes above the group's unit and the units added to the group before, so it
    // processes everything the group plays, after them.
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        DSPI* unit = nullptr;
        const ZVON_RESULT r = SystemI::findDSP(dsp, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        return g.getTarget() ? SystemI::addDSPAbove(g.getTarget(), unit, DSPI::kVoiceLevels) : ZVON_ERR_INTERNAL;
    });
}

ZVON_RESULT ChannelGroup::getName(char* name, int nameLength)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        // The length test also protects the lines below: a length of 0 would turn into a huge
        // count once 1 is taken off as size_t, and the terminator would land before the buffer.
        if (!name || nameLength <= 0) {
            return ZVON_ERR_INVALID_PARAM;
        }
        // strncpy writes no terminator when it cuts a name short, so the last byte is set by hand:
        // "Drums" with a length of 4 comes out as "Dru". It fills the rest of the count with zeros
        // for short names, so the buffer must really hold nameLength bytes.
        std::strncpy(name, g.getName(), size_t(nameLength) - 1);
        name[nameLength - 1] = '\0';
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::getNumChannels(int* numChannels)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!numChannels) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *numChannels = g.getNumChannels();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!channel) {
            return ZVON_ERR_INVALID_PARAM;
        }
        // The caller must get the channel's handle and not the address of the ChannelI, because
        // the Channel methods read their own pointer as a packed number.
        ChannelI* c = g.getChannel(index);
        *channel = c ? c->getHandle() : nullptr;
        return c ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
    });
}

ZVON_RESULT ChannelGroup::setUserData(void* userData)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        g.setUserData(userData);
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelGroup::getUserData(void** userData)
{
    return withChannelGroup(this, [&](ChannelGroupI& g) {
        if (!userData) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *userData = g.getUserData();
        return ZVON_OK;
    });
}

} // namespace ZVON
