// Reverb objects: instances, their units and channel records, distance gain and blending.
#include "reverb/ReverbI.h"

#include "DSPI.h"
#include "FiniteValues.h"
#include "MemPool.h"
#include "MemoryCount.h"
#include "Output.h"
#include "PluginFactory.h"
#include "PoolBytes.h"
#include "SystemI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
// The settings a reverb starts from. Each clamped field lies within the range setProperties
// allows, so init stores them unchanged. Environment -1 is the value that lets setProperties
// switch a unit off.
constexpr ZVON_REVERB_PROPERTIES kDefaults = {
    .instance = 0,
    .environment = -1,
    .envSize = 7.5f,
    .envDiffusion = 1.0f,
    .room = -10000,
    .roomHF = -10000,
    .roomLF = 0,
    .decayTime = 1.0f,
    .decayHFRatio = 1.0f,
    .decayLFRatio = 1.0f,
    .reflections = -2602,
    .reflectionsDelay = 0.007f,
    .reflectionsPan = {0.0f, 0.0f, 0.0f},
    .reverb = 200,
    .reverbDelay = 0.011f,
    .reverbPan = {0.0f, 0.0f, 0.0f},
    .echoTime = 0.25f,
    .echoDepth = 0.0f,
    .modulationTime = 0.25f,
    .modulationDepth = 0.0f,
    .airAbsorptionHF = -5.0f,
    .hfReference = 5000.0f,
    .lfReference = 250.0f,
    .roomRolloffFactor = 0.0f,
    .diffusion = 0.0f,
    .density = 0.0f,
    .flags = 0x33F,
};

// A millibel level in the blend's linear domain, and back (-10,000 for nothing). The weight is
// divided out before the logarithm, so that reverbs of one level blend to that level whatever
// their weights add up to.
float toLinear(int32_t mB) { return std::exp(0.002f * float(mB)); }
// f scales the sum before the logarithm. Level 200 at weight 0.5 sums to about 0.746, and with f =
// 2 that gives 1.492 and again 200. A sum of zero has no logarithm and takes the lowest level.
int32_t toMillibels(float linear, float f)
{
    return linear > 0.0f ? int32_t(500.0f * std::log(linear * f) + 0.5f) : -10000;
}
// Frequencies are blended by their logarithms, which factorProps undoes with exp. Zero and
// negative values have no logarithm and add 0.
float logOf(float v) { return v > 0.0f ? std::log(v) : 0.0f; }
} // namespace

// The node points back to its reverb, so code walking a list of nodes can reach the object.
ReverbI::ReverbI()
{
    m_oNode.setData(this);
}

// Units and records go, but the object's own memory is left to whoever is destroying it.
ReverbI::~ReverbI() { release(false); }

ZVON_REVERB_PROPERTIES ReverbI::defaultProperties(int instance)
{
    ZVON_REVERB_PROPERTIES p = kDefaults;
    p.instance = instance;
    return p;
}

// The structure is zeroed first, so the fields not set here are 0. The flags name the instance the
// record belongs to.
ZVON_REVERB_CHANNELPROPERTIES ReverbI::defaultChannelProperties(int instance)
{
    ZVON_REVERB_CHANNELPROPERTIES p = {};
    p.occlusionLFRatio = 0.25f;
    p.occlusionRoomRatio = 1.5f;
    p.occlusionDirectRatio = 1.0f;
    p.exclusionLFRatio = 1.0f;
    p.airAbsorptionFactor = 1.0f;
    p.flags = instanceFlag(instance);
    return p;
}

// Gives 0 without a system. The code that sizes or walks the records raises this to 1, so there is
// a record for channel 0 even then.
int ReverbI::channelCount() const
{
    return m_pSystem ? m_pSystem->getLogicalChannelCount() : 0;
}

// Makes the per-channel records of an instance, or keeps those it has. The instance must be valid,
// as it is not checked here. The number of records is not stored: other methods work it out again
// from channelCount(), so that count must not grow while records exist.
ZVON_RESULT ReverbI::allocChannels(int instance)
{
    Instance& in = m_aInstances[instance];
    if (in.pChannels)
        return ZVON_OK;
    const int count = std::max(channelCount(), 1);
    in.pChannels = static_cast<ChannelRecord*>(ZVON_Memory_Calloc(poolBytes(uint64_t(count), sizeof(ChannelRecord))));
    if (!in.pChannels)
        return ZVON_ERR_MEMORY;
    // The memory is raw, so each record gets its starting values here.
    for (int c = 0; c < count; ++c) {
        in.pChannels[c].props = defaultChannelProperties(instance);
        in.pChannels[c].pConnection = nullptr;
        in.pChannels[c].fPresenceGain = 0.0f;
    }
    return ZVON_OK;
}

// Puts the reverb into its starting state, also when it was in use before. A failing step returns
// at once, leaving the position and distances as they were. Only instance 0 gets channel records
// here; the others get theirs in createDSP.
ZVON_RESULT ReverbI::init(SystemI* system, bool distanceAttenuation, ZVON_REVERB_MODE mode)
{
    // Must come before m_pSystem changes, because the old records are walked with the old system's
    // channel count and the old system is told about the removal.
    release(false);
    m_eMode = mode;
    // Set ahead of the loop, since setProperties asks the system whether this is the global reverb
    // and which output is in use.
    m_pSystem = system;
    for (int i = 0; i < kInstances; ++i) {
        // Every stored value differs from the defaults, so each one reaches a unit.
        std::memset(&m_aInstances[i].props, 0xCC, sizeof(ZVON_REVERB_PROPERTIES));
        m_aInstances[i].props.instance = i;
        const ZVON_REVERB_PROPERTIES defaults = defaultProperties(i);
        const ZVON_RESULT r = setProperties(&defaults);
        if (r != ZVON_OK)
            return r;
    }
    const ZVON_RESULT r = allocChannels(0);
    if (r != ZVON_OK)
        return r;
    m_oPosition = {0.0f, 0.0f, 0.0f};
    m_fMinDistance = m_fMaxDistance = m_fDistanceRange = 0.0f;
    m_fGain = 0.0f;
    m_bDistanceAttenuation = distanceAttenuation;
    return ZVON_OK;
}

void ReverbI::releaseChannelRecords(int instance)
{
    if (!validInstance(instance) || !m_aInstances[instance].pChannels)
        return;
    ZVON_Memory_FreeAndClear(m_aInstances[instance].pChannels);
}

// Drops units and records, leaves the system's list and, with freeThis, frees the object. The
// destructor and init call it with false and keep the memory.
ZVON_RESULT ReverbI::release(bool freeThis)
{
    for (int i = 0; i < kInstances; ++i) {
        // The unit goes before the records, because releaseDSP clears the connection pointers held
        // in them.
        releaseDSP(i);
        releaseChannelRecords(i);
    }
    // A node outside a list points to itself. This has to be read before removeNode, and it spares
    // a reverb that was never listed the system updates below.
    const bool listed = m_oNode.getNext() != &m_oNode;
    m_oNode.removeNode();
    SystemI* system = m_pSystem;
    if (system && listed) {
        // The 3D reverb state follows the reverbs that remain.
        system->update3DReverbs();
        // Counted after the node has left the list, so this reverb is no longer among them.
        int physical = 0, virtuals = 0;
        system->count3DPhysicalReverbs(&physical);
        system->count3DVirtualReverbs(&virtuals);
        // With no physical reverb left, the 3D reverb may switch its units off when their
        // environment is -1; the call reapplies its properties so that this takes effect at once.
        if (physical == 0)
            system->get3DReverb().setDisableIfNoEnvironment(true);
        if (virtuals == 0)
            system->set3DReverbActive(false);
    }
    // Has to be last, since no member may be touched once the memory is gone.
    if (freeThis)
        ZVON_Object_Free(this);
    return ZVON_OK;
}

// Sends properties to a unit as parameters 1 to 14, where the place in the table is the
// parameter's index. With before, only values that differ are sent: a change of decayTime from 1
// to 2 makes the single call setParameter(4, 2). Without it all 14 go out. The echo, modulation
// and environment fields are stored but have no parameter here.
ZVON_RESULT ReverbI::applyToUnit(DSPI* unit, const ZVON_REVERB_PROPERTIES* before, const ZVON_REVERB_PROPERTIES& p)
{
    const float values[15] = {0.0f,
                              float(p.room),
                              float(p.roomHF),
                              p.roomRolloffFactor,
                              p.decayTime,
                              p.decayHFRatio,
                              float(p.reflections),
                              p.reflectionsDelay,
                              float(p.reverb),
                              p.reverbDelay,
                              p.diffusion,
                              p.density,
                              p.hfReference,
                              float(p.roomLF),
                              p.lfReference};
    float old[15] = {};
    if (before) {
        const ZVON_REVERB_PROPERTIES& b = *before;
        // Must keep the order of the table above, or unrelated properties would be compared with
        // each other.
        const float was[15] = {0.0f,          float(b.room),          float(b.roomHF),    b.roomRolloffFactor,
                               b.decayTime,   b.decayHFRatio,         float(b.reflections), b.reflectionsDelay,
                               float(b.reverb), b.reverbDelay,        b.diffusion,        b.density,
                               b.hfReference, float(b.roomLF),        b.lfReference};
        std::copy_n(was, 15, old);
    }
    // Starts at 1 because parameter 0 is the dry level, which createDSP sets once.
    for (int i = 1; i < 15; ++i) {
        // Compares bits, not values, so 0.0 and -0.0 count as a change.
        if (before && std::memcmp(&old[i], &values[i], sizeof(float)) == 0)
            continue;
        const ZVON_RESULT r = unit->setParameter(i, values[i]);
        if (r != ZVON_OK)
            return r;
    }
    return ZVON_OK;
}

// Stores the properties of the instance named in props, limits them to their ranges, and passes
// changes on to the unit if there is one. Values out of range are clamped, not refused: a room of
// 500 becomes 0 and a decayTime of 50 becomes 20. Pans and flags are stored as given.
ZVON_RESULT ReverbI::setProperties(const ZVON_REVERB_PROPERTIES* props)
{
    if (!props)
        return ZVON_ERR_INVALID_PARAM;
    if (!validInstance(props->instance))
        return ZVON_ERR_REVERB_INSTANCE;
    // std::clamp lets NaN through, since its comparisons with NaN are false, so NaN has to be
    // refused before anything is stored.
    if (hasNaN(*props))
        return ZVON_ERR_INVALID_PARAM;
    Instance& in = m_aInstances[props->instance];
    // Copied before the overwrite, so that applyToUnit can tell which values changed.
    const ZVON_REVERB_PROPERTIES before = in.props;
    ZVON_REVERB_PROPERTIES& p = in.props;
    p = *props;
    p.environment = std::clamp(p.environment, -1, 25);
    p.envSize = std::clamp(p.envSize, 1.0f, 100.0f);
    p.envDiffusion = std::clamp(p.envDiffusion, 0.0f, 1.0f);
    p.room = std::clamp(p.room, -10000, 0);
    p.roomHF = std::clamp(p.roomHF, -10000, 0);
    p.roomLF = std::clamp(p.roomLF, -10000, 0);
    p.decayTime = std::clamp(p.decayTime, 0.1f, 20.0f);
    p.decayHFRatio = std::clamp(p.decayHFRatio, 0.1f, 2.0f);
    p.decayLFRatio = std::clamp(p.decayLFRatio, 0.1f, 2.0f);
    p.reflections = std::clamp(p.reflections, -10000, 1000);
    p.reflectionsDelay = std::clamp(p.reflectionsDelay, 0.0f, 0.3f);
    p.reverb = std::clamp(p.reverb, -10000, 2000);
    p.reverbDelay = std::clamp(p.reverbDelay, 0.0f, 0.1f);
    p.echoTime = std::clamp(p.echoTime, 0.075f, 0.25f);
    p.echoDepth = std::clamp(p.echoDepth, 0.0f, 1.0f);
    p.modulationTime = std::clamp(p.modulationTime, 0.04f, 4.0f);
    p.modulationDepth = std::clamp(p.modulationDepth, 0.0f, 1.0f);
    p.airAbsorptionHF = std::clamp(p.airAbsorptionHF, -100.0f, 0.0f);
    p.hfReference = std::clamp(p.hfReference, 1000.0f, 20000.0f);
    p.lfReference = std::clamp(p.lfReference, 20.0f, 1000.0f);
    p.roomRolloffFactor = std::clamp(p.roomRolloffFactor, 0.0f, 10.0f);
    p.diffusion = std::clamp(p.diffusion, 0.0f, 100.0f);
    p.density = std::clamp(p.density, 0.0f, 100.0f);
    if (in.pDSP) {
        const bool active3D = m_pSystem && m_pSystem->is3DReverbActive();
        // The unit goes quiet only when all three hold: switching off is allowed, no environment
        // is chosen and no 3D reverb is active.
        if (m_bDisableIfNoEnvironment && p.environment == -1 && !active3D) {
            in.pDSP->setActive(false);
            // The mixer may be inside the unit: its memory is cleared between blocks.
            if (m_pSystem)
                m_pSystem->lockDSP();
            in.pDSP->reset();
            if (m_pSystem)
                m_pSystem->unlockDSP();
        } else {
            in.pDSP->setActive(true);
        }
        const ZVON_RESULT r = applyToUnit(in.pDSP, &before, p);
        if (r != ZVON_OK)
            return r;
    }
    // An output that applies reverb itself hears the global environment as stored.
    if (m_pSystem && this == &m_pSystem->getGlobalReverb() && m_pSystem->getOutput())
        return m_pSystem->getOutput()->callReverb(&p);
    return ZVON_OK;
}

// The caller sets props->instance first; it selects the slot and is read before the structure is
// overwritten.
ZVON_RESULT ReverbI::getProperties(ZVON_REVERB_PROPERTIES* props) const
{
    if (!props)
        return ZVON_ERR_INVALID_PARAM;
    if (!validInstance(props->instance))
        return ZVON_ERR_REVERB_INSTANCE;
    *props = m_aInstances[props->instance].props;
    return ZVON_OK;
}

// Gives an instance its channel records and its reverb unit. Calling it again keeps the existing
// unit but returns the records to their defaults.
ZVON_RESULT ReverbI::createDSP(int instance)
{
    if (!validInstance(instance))
        return ZVON_ERR_REVERB_INSTANCE;
    if (!m_pSystem)
        return ZVON_ERR_UNINITIALISED;
    Instance& in = m_aInstances[instance];
    // Remembered so that a failure frees only records made by this call.
    const bool hadRecords = in.pChannels != nullptr;
    ZVON_RESULT r = allocChannels(instance);
    if (r != ZVON_OK)
        return r;
    // Older records may hold settings and connections from earlier use; new ones already have the
    // defaults.
    if (hadRecords) {
        for (int c = 0; c < std::max(channelCount(), 1); ++c)
            resetChanProperties(instance, c);
    }
    if (in.pDSP)
        return ZVON_OK;
    // A unit that cannot be made takes the records made for it along.
    auto fail = [&](ZVON_RESULT failure) {
        if (!hadRecords)
            releaseChannelRecords(instance);
        return failure;
    };
    PluginFactory* registry = m_pSystem->getPluginFactory();
    ZVON_DSP_DESCRIPTION_EX* found = nullptr;
    if (!registry || registry->getDSPByType(kSfxReverbType, &found) != ZVON_OK || !found)
        return fail(ZVON_ERR_PLUGIN_MISSING);
    // Changed in a copy, so the registry's own description keeps its channel count.
    ZVON_DSP_DESCRIPTION_EX description = *found;
    description.channels = m_pSystem->getOutputChannels();
    DSPI* unit = nullptr;
    r = m_pSystem->createDSP(&description, &unit);
    if (r != ZVON_OK)
        return fail(r);
    // applyToUnit skips parameter 0, so the dry level has to be set here.
    r = unit->setParameter(0, kDryLevel);
    // A new unit hears every stored property, not only those that change later.
    if (r == ZVON_OK)
        r = applyToUnit(unit, nullptr, in.props);
    if (r != ZVON_OK) {
        // The unit is not stored yet, so it must be released here or nothing would refer to it.
        unit->release(true);
        return fail(r);
    }
    // Stored only once fully set up, so setProperties does not see a half-configured unit.
    in.pDSP = unit;
    return ZVON_OK;
}

// Does nothing for an instance without a unit. If the unit's release fails, the pointer stays, so
// the instance still refers to it and a later call can try again.
ZVON_RESULT ReverbI::releaseDSP(int instance)
{
    if (!validInstance(instance))
        return ZVON_ERR_REVERB_INSTANCE;
    Instance& in = m_aInstances[instance];
    if (!in.pDSP)
        return ZVON_OK;
    in.pDSP->disconnectAll(true, false);
    const ZVON_RESULT r = in.pDSP->release(true);
    if (r == ZVON_OK) {
        in.pDSP = nullptr;
        // The sends went with the unit.
        if (in.pChannels) {
            for (int c = 0; c < std::max(channelCount(), 1); ++c)
                in.pChannels[c].pConnection = nullptr;
        }
    }
    return r;
}

ZVON_RESULT ReverbI::getMemoryUsed(MemoryTracker* tracker)
{
    if (!tracker) {
        // The clearing pass reaches the units too.
        for (Instance& in : m_aInstances) {
            if (in.pDSP)
                in.pDSP->getMemoryUsed(nullptr);
        }
    }
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT ReverbI::getMemoryUsedImpl(MemoryTracker* tracker)
{
    // Instances that have records have the same number of them, so one size serves for all.
    const size_t records = size_t(std::max(channelCount(), 1)) * sizeof(ChannelRecord);
    for (Instance& in : m_aInstances) {
        if (in.pChannels)
            trackerAdd(tracker, MemoryTracker::kReverb, unsigned(records));
        if (in.pDSP) {
            const ZVON_RESULT r = in.pDSP->getMemoryUsed(tracker);
            if (r != ZVON_OK)
                return r;
        }
    }
    return ZVON_OK;
}

// Checks instance and channel, then runs f on the record. An instance whose records were not made
// is answered like an invalid one. With a channel count of 0, channel 0 is still accepted and
// channel 1 is not.
template <class F>
ZVON_RESULT ReverbI::withChannelRecord(int instance, int channel, F f) const
{
    if (!validInstance(instance) || !m_aInstances[instance].pChannels)
        return ZVON_ERR_REVERB_INSTANCE;
    if (channel < 0 || channel >= std::max(channelCount(), 1))
        return ZVON_ERR_INVALID_PARAM;
    return f(m_aInstances[instance].pChannels[channel]);
}

// A null props or connection leaves that part of the record alone, so this cannot clear a
// connection; resetConnectionPointer does that.
ZVON_RESULT ReverbI::setChanProperties(int instance, int channel, const ZVON_REVERB_CHANNELPROPERTIES* props,
                                      DSPConnectionI* connection)
{
    return withChannelRecord(instance, channel, [&](ChannelRecord& record) {
        if (props) {
            record.props = *props;
            // Bits 4 to 7 belong to the record: the caller's are dropped and the instance's flag
            // takes their place. Flags of 0x35 keep 0x05 before the flag is added.
            record.props.flags = (props->flags & ~0xF0u) | instanceFlag(instance);
        }
        if (connection)
            record.pConnection = connection;
        return ZVON_OK;
    });
}

ZVON_RESULT ReverbI::getChanProperties(int instance, int channel, ZVON_REVERB_CHANNELPROPERTIES* props,
                                      DSPConnectionI** connection) const
{
    const ZVON_RESULT r = withChannelRecord(instance, channel, [&](const ChannelRecord& record) {
        if (props)
            *props = record.props;
        if (connection)
            *connection = record.pConnection;
        return ZVON_OK;
    });
    // On failure the caller gets a null connection instead of a stale pointer, while props stays
    // untouched.
    if (r != ZVON_OK && connection)
        *connection = nullptr;
    return r;
}

ZVON_RESULT ReverbI::resetChanProperties(int instance, int channel)
{
    const ZVON_RESULT r = withChannelRecord(instance, channel, [&](ChannelRecord& record) {
        record.props = defaultChannelProperties(instance);
        record.fPresenceGain = 0.0f;
        record.pConnection = nullptr;
        return ZVON_OK;
    });
    // A bad instance, or one without records, is reported here as an invalid parameter, unlike in
    // the setters and getters.
    return r == ZVON_ERR_REVERB_INSTANCE ? ZVON_ERR_INVALID_PARAM : r;
}

// Forgets the connection but keeps the channel's properties and presence gain, where
// resetChanProperties returns all three to their defaults.
ZVON_RESULT ReverbI::resetConnectionPointer(int instance, int channel)
{
    const ZVON_RESULT r = withChannelRecord(instance, channel, [](ChannelRecord& record) {
        record.pConnection = nullptr;
        return ZVON_OK;
    });
    return r == ZVON_ERR_REVERB_INSTANCE ? ZVON_ERR_INVALID_PARAM : r;
}

ZVON_RESULT ReverbI::setPresenceGain(int instance, int channel, float gain)
{
    return withChannelRecord(instance, channel, [gain](ChannelRecord& record) {
        record.fPresenceGain = gain;
        return ZVON_OK;
    });
}

ZVON_RESULT ReverbI::getPresenceGain(int instance, int channel, float* gain) const
{
    if (!gain)
        return ZVON_ERR_INVALID_PARAM;
    return withChannelRecord(instance, channel, [gain](const ChannelRecord& record) {
        *gain = record.fPresenceGain;
        return ZVON_OK;
    });
}

// Stores place and distances together or, on bad input, changes nothing. A null position keeps the
// one already stored.
ZVON_RESULT ReverbI::set3DAttributesInternal(const ZVON_VECTOR* position, float minDistance, float maxDistance)
{
    // Written as negated comparisons so that a NaN distance fails as well. Equal distances are
    // allowed.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance) || !isFiniteOrNull(position))
        return ZVON_ERR_INVALID_PARAM;
    if (position)
        m_oPosition = *position;
    m_fMinDistance = minDistance;
    m_fMaxDistance = maxDistance;
    // Kept for calculateDistanceGain: 10 and 30 give 20.
    m_fDistanceRange = maxDistance - minDistance;
    return ZVON_OK;
}

ZVON_RESULT ReverbI::get3DAttributesInternal(ZVON_VECTOR* position, float* minDistance, float* maxDistance) const
{
    if (position)
        *position = m_oPosition;
    if (minDistance)
        *minDistance = m_fMinDistance;
    if (maxDistance)
        *maxDistance = m_fMaxDistance;
    return ZVON_OK;
}

// Reports the stored flag, not the state of a unit, so it also works without one.
ZVON_RESULT ReverbI::getActiveInternal(bool* active) const
{
    if (!active)
        return ZVON_ERR_INVALID_PARAM;
    *active = m_bActive;
    return ZVON_OK;
}

// Writes each instance's properties back unchanged, because setProperties is where the flag
// decides whether a unit runs. With equal values before and after, applyToUnit sends no
// parameters.
ZVON_RESULT ReverbI::setDisableIfNoEnvironment(bool disable)
{
    m_bDisableIfNoEnvironment = disable;
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < kInstances; ++i) {
        ZVON_REVERB_PROPERTIES p = {};
        p.instance = i;
        result = getProperties(&p);
        if (result == ZVON_OK)
            result = setProperties(&p);
    }
    return result;
}

// Gives a gain that falls by decibels and a blending weight that falls in a straight line. With
// distances 10 and 30 and a listener at 20, t is 0.5, the gain 10^-1.5, about 0.032, and the
// weight 0.5. Without attenuation or a position both are 1.
ZVON_RESULT ReverbI::calculateDistanceGain(const ZVON_VECTOR* position, float* gain, float* weight) const
{
    float g = 1.0f;
    float w = 1.0f;
    if (m_bDistanceAttenuation && position) {
        const float dx = position->x - m_oPosition.x;
        const float dy = position->y - m_oPosition.y;
        const float dz = position->z - m_oPosition.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d <= m_fMinDistance) {
            g = w = 1.0f;
        } else if (d >= m_fMaxDistance) {
            // From the maximum distance on, the gain drops to exactly 0; the curve below would
            // still give 0.001 there.
            g = w = 0.0f;
        } else if (m_fDistanceRange > 0.0f) {
            const float t = (d - m_fMinDistance) / m_fDistanceRange;
            g = std::pow(10.0f, -3.0f * t);
            w = 1.0f - t;
        }
    }
    if (gain)
        *gain = g;
    if (weight)
        *weight = w;
    return ZVON_OK;
}

// Adds one reverb to a running blend with weight w. Levels are summed as linear values, times and
// ratios as they are, frequencies as logarithms. It only adds, so acc must be zeroed before the
// first reverb, and factorProps turns the sums back into properties.
void ReverbI::sumProps(ZVON_REVERB_STDPROPERTIES* acc, const ZVON_REVERB_PROPERTIES* p, float w)
{
    acc->room += w * toLinear(p->room);
    acc->roomHF += w * toLinear(p->roomHF);
    acc->roomLF += w * toLinear(p->roomLF);
    acc->reflections += w * toLinear(p->reflections);
    acc->reverb += w * toLinear(p->reverb);
    acc->decayTime += w * p->decayTime;
    acc->decayHFRatio += w * p->decayHFRatio;
    acc->reflectionsDelay += w * p->reflectionsDelay;
    acc->reverbDelay += w * p->reverbDelay;
    acc->roomRolloffFactor += w * p->roomRolloffFactor;
    acc->diffusion += w * p->diffusion;
    acc->density += w * p->density;
    acc->hfReference += w * logOf(p->hfReference);
    acc->lfReference += w * logOf(p->lfReference);
}

// Adds the room level alone, for a reverb whose other properties should not colour the blend.
void ReverbI::sumRoomProps(ZVON_REVERB_STDPROPERTIES* acc, const ZVON_REVERB_PROPERTIES* p, float w)
{
    acc->room += w * toLinear(p->room);
}

// Turns the sums of sumProps into properties, with f as one over the total weight. Decay times of
// 1 at weight 1 and 4 at weight 0.5 sum to 3, and f = 1/1.5 gives 2. Fields without a sum keep the
// values of a fresh structure, the instance among them.
void ReverbI::factorProps(ZVON_REVERB_PROPERTIES* p, const ZVON_REVERB_STDPROPERTIES* acc, float f)
{
    *p = ZVON_REVERB_PROPERTIES{};
    p->room = toMillibels(acc->room, f);
    p->roomHF = toMillibels(acc->roomHF, f);
    p->roomLF = toMillibels(acc->roomLF, f);
    p->reflections = toMillibels(acc->reflections, f);
    p->reverb = toMillibels(acc->reverb, f);
    p->decayTime = acc->decayTime * f;
    p->decayHFRatio = acc->decayHFRatio * f;
    p->reflectionsDelay = acc->reflectionsDelay * f;
    p->reverbDelay = acc->reverbDelay * f;
    p->roomRolloffFactor = acc->roomRolloffFactor * f;
    p->diffusion = acc->diffusion * f;
    p->density = acc->density * f;
    // The average of logarithms is a geometric mean: 1000 and 4000 Hz at equal weight give 2000,
    // not 2500.
    p->hfReference = std::exp(f * acc->hfReference);
    p->lfReference = std::exp(f * acc->lfReference);
}

} // namespace ZVON
