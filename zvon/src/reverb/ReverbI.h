// A reverb object: up to four reverb instances, each an environment that can drive an "SFX
// Reverb" unit, with one record per logical channel saying how strongly, and through which
// connection, that channel feeds the instance. The system keeps three kinds: its global reverb
// (instances 0 to 3), its 3D reverb master (one instance, fed by 3D channels and shaped by the
// 3D reverbs around the listener) and the 3D reverbs in its list, each with a position and a
// distance range, either with a unit of its own or virtual (only blended into the master).
#pragma once

#include "LinkedListNode.h"
#include "zvon.h"

namespace ZVON {

class DSPConnectionI;
class DSPI;
class MemoryTracker;
class SystemI;

// The accumulator of a blend of several reverbs: millibel levels in a linear domain, the
// references as logarithms, the rest as they are, all weighted.
struct ZVON_REVERB_STDPROPERTIES {
    float room = 0.0f;
    float roomHF = 0.0f;
    float roomLF = 0.0f;
    float decayTime = 0.0f;
    float decayHFRatio = 0.0f;
    float reflections = 0.0f;
    float reflectionsDelay = 0.0f;
    float reverb = 0.0f;
    float reverbDelay = 0.0f;
    float hfReference = 0.0f;   // ln Hz
    float lfReference = 0.0f;   // ln Hz
    float roomRolloffFactor = 0.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
};

class ReverbI : public Reverb {
public:
    static constexpr int kInstances = 4;
    static constexpr int kSfxReverbType = 18;
    static constexpr float kDryLevel = -10000.0f;  // mB: the units give only the wet signal

    ReverbI();
    ~ReverbI();
    ReverbI(const ReverbI&) = delete;
    ReverbI& operator=(const ReverbI&) = delete;

    // The defaults every instance starts from, and a channel's default record for an instance.
    static ZVON_REVERB_PROPERTIES defaultProperties(int instance = 0);
    static ZVON_REVERB_CHANNELPROPERTIES defaultChannelProperties(int instance);
    // The instance bit of a channel record (0x10 << instance).
    static uint32_t instanceFlag(int instance) { return ZVON_REVERB_CHANNELFLAGS_INSTANCE0 << instance; }

    // Releases what the object held, then gives every instance the defaults and instance 0 its
    // channel records. distanceAttenuation: the 3D reverbs' gain falls with distance.
    ZVON_RESULT init(SystemI* system, bool distanceAttenuation, ZVON_REVERB_MODE mode);
    // Frees the channel records and units; a 3D reverb leaves the system's list and the system
    // brings its 3D reverb state up to date. freeThis: the object's memory goes too.
    ZVON_RESULT release(bool freeThis);

    // The instance is the record's first field: ZVON_ERR_REVERB_INSTANCE above 3. Every field is
    // limited to its range; the unit, when there is one, gets each changed property.
    ZVON_RESULT setProperties(const ZVON_REVERB_PROPERTIES* props);
    ZVON_RESULT getProperties(ZVON_REVERB_PROPERTIES* props) const;

    // The instance's unit (type 18, the system's output channels, dry level -10,000 mB), with
    // its channel records; the unit takes the instance's stored properties whole.
    ZVON_RESULT createDSP(int instance);
    ZVON_RESULT releaseDSP(int instance);
    DSPI* getDSP(int instance) const { return validInstance(instance) ? m_aInstances[instance].pDSP : nullptr; }

    ZVON_RESULT setChanProperties(int instance, int channel, const ZVON_REVERB_CHANNELPROPERTIES* props,
                                  DSPConnectionI* connection);
    ZVON_RESULT getChanProperties(int instance, int channel, ZVON_REVERB_CHANNELPROPERTIES* props,
                                  DSPConnectionI** connection) const;
    ZVON_RESULT resetChanProperties(int instance, int channel);
    ZVON_RESULT resetConnectionPointer(int instance, int channel);
    ZVON_RESULT setPresenceGain(int instance, int channel, float gain);
    ZVON_RESULT getPresenceGain(int instance, int channel, float* gain) const;

    // Position in world units; 0 <= minDistance <= maxDistance.
    ZVON_RESULT set3DAttributesInternal(const ZVON_VECTOR* position, float minDistance, float maxDistance);
    ZVON_RESULT get3DAttributesInternal(ZVON_VECTOR* position, float* minDistance, float* maxDistance) const;
    ZVON_RESULT getActiveInternal(bool* active) const;
    void setActiveFlag(bool active) { m_bActive = active; }
    bool isActive() const { return m_bActive; }
    // Re-applies each instance's stored properties under the new flag.
    ZVON_RESULT setDisableIfNoEnvironment(bool disable);
    bool getDisableIfNoEnvironment() const { return m_bDisableIfNoEnvironment; }
    // Gain (10^(-3t) over the distance range) and blend weight (1 - t) at a position.
    ZVON_RESULT calculateDistanceGain(const ZVON_VECTOR* position, float* gain, float* weight) const;

    // Blending: accumulate weighted reverbs, then divide out with f = 1 / total weight.
    static void sumProps(ZVON_REVERB_STDPROPERTIES* acc, const ZVON_REVERB_PROPERTIES* props, float weight);
    static void sumRoomProps(ZVON_REVERB_STDPROPERTIES* acc, const ZVON_REVERB_PROPERTIES* props, float weight);
    static void factorProps(ZVON_REVERB_PROPERTIES* props, const ZVON_REVERB_STDPROPERTIES* acc, float f);

    ZVON_REVERB_MODE getMode() const { return m_eMode; }
    SystemI* getSystem() const { return m_pSystem; }
    // The gain at the listener, written by the system's 3D reverb update.
    float getListenerGain() const { return m_fGain; }
    void setListenerGain(float gain) { m_fGain = gain; }
    // Frees an instance's channel records (an instance without a unit only needs them again
    // when it gets one).
    void releaseChannelRecords(int instance);
    bool hasChannelRecords(int instance) const
    {
        return validInstance(instance) && m_aInstances[instance].pChannels != nullptr;
    }

    // Memory accounting, once per pass: each instance's unit (counted as a unit) and its channel
    // records under the reverb category. The object itself lives inside the system or is the
    // caller's 3D reverb.
    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);

    LinkedListNode m_oNode;   // in the system's list of 3D reverbs; data = this

private:
    struct ChannelRecord {
        ZVON_REVERB_CHANNELPROPERTIES props;
        DSPConnectionI* pConnection;  // borrowed from the graph: the channel's send into the unit
        float fPresenceGain;          // how much of the channel reaches this reverb, 0..1
    };
    struct Instance {
        DSPI* pDSP = nullptr;                 // owned; released through releaseDSP
        ChannelRecord* pChannels = nullptr;   // owned (pool memory), one per system channel
        ZVON_REVERB_PROPERTIES props = {};
    };

    static bool validInstance(int instance) { return instance >= 0 && instance < kInstances; }
    int channelCount() const;
    ZVON_RESULT allocChannels(int instance);
    // Runs f on an instance's record of a channel: ZVON_ERR_REVERB_INSTANCE for an instance
    // without records, ZVON_ERR_INVALID_PARAM for a channel out of range.
    template <class F>
    ZVON_RESULT withChannelRecord(int instance, int channel, F f) const;
    // Sets parameters 1..14 whose property differs between before and after (all when before is
    // null); the first failure is returned.
    ZVON_RESULT applyToUnit(DSPI* unit, const ZVON_REVERB_PROPERTIES* before, const ZVON_REVERB_PROPERTIES& after);

    Instance m_aInstances[kInstances];
    SystemI* m_pSystem = nullptr;       // borrowed
    float m_fGain = 0.0f;               // at the listener, 0..1
    bool m_bDisableIfNoEnvironment = false;
    bool m_bDistanceAttenuation = false;
    bool m_bActive = true;
    ZVON_REVERB_MODE m_eMode = ZVON_REVERB_MODE_PHYSICAL;
    bool m_bCounted = false;            // memory accounting: already counted in this pass
    ZVON_VECTOR m_oPosition = {0.0f, 0.0f, 0.0f};
    float m_fMinDistance = 0.0f;        // world units
    float m_fMaxDistance = 0.0f;
    float m_fDistanceRange = 0.0f;      // max - min
};

} // namespace ZVON
