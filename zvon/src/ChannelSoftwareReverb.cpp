// Software voice, reverb half: the sends from the voice's reverb source into the reverb units
// of the global reverb, the 3D reverb master and the 3D reverbs with a unit of their own.
#include "ChannelSoftware.h"

#include "DSPConnectionI.h"
#include "DSPGraph.h"
#include "SystemI.h"
#include "decode/DSPCodec.h"
#include "reverb/ReverbI.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
float gainOfMillibels(int32_t mB) { return std::pow(10.0f, float(mB) / 2000.0f); }
} // namespace

// The gate for the methods here. Sub-voice 0 alone sends, and a voice in a graph other than the
// system's main one does not. forEachReverbUnit and connectReverb use m_pSystem and m_pParent
// unchecked, so callers test this, or the pointers themselves, first.
bool ChannelSoftware::sendsToReverbs() const
{
    return m_bReady && m_pSystem && m_pParent && m_nSubIndex == 0 && !(m_nFlags & kFlagNoReverb) &&
        m_pGraph == &m_pSystem->getGraph();
}

// Calls f with a reverb and an instance whose unit exists, so f may use getDSP(instance) without a
// null test. The walk has no early exit: a caller that wants to stop has to remember that itself.
template <class F>
void ChannelSoftware::forEachReverbUnit(F f)
{
    ReverbI& global = m_pSystem->getGlobalReverb();
    for (int i = 0; i < ReverbI::kInstances; ++i) {
        if (global.getDSP(i)) {
            f(global, i);
        }
    }
    if (m_pSystem->get3DReverb().getDSP(0)) {
        f(m_pSystem->get3DReverb(), 0);
    }
    m_pSystem->forEach3DReverb([&](ReverbI& reverb) {
        if (reverb.getMode() == ZVON_REVERB_MODE_PHYSICAL && reverb.getDSP(0)) {
            f(reverb, 0);
        }
    });
}

// Makes source an input of the unit and records the connection under the channel's index in the
// reverb. The voice keeps no list of its sends; the other methods find them again through that
// record.
ZVON_RESULT ChannelSoftware::connectReverb(ReverbI& reverb, int instance, DSPI* source)
{
    DSPConnectionI* connection = nullptr;
    // The send starts from the direct levels, so it is placed as the voice is.
    ZVON_RESULT r = reverb.getDSP(instance)->addInputQueued(source, false, m_pHeadConnection, &connection);
    if (r != ZVON_OK) {
        return r;
    }
    const int channel = m_pParent->m_nChannelIndex;
    r = reverb.setChanProperties(instance, channel, nullptr, connection);
    if (r == ZVON_OK) {
        r = reverb.setPresenceGain(instance, channel, 1.0f);
    }
    // Also reached when recording the connection or setting the presence failed, so the new input
    // is silenced in those cases too. updateReverbMix later gives it its level.
    if (connection) {
        connection->setMix(0.0f);  // silent until its level is worked out
    }
    return r;
}

// The first failure ends the connecting but leaves the sends already made in place. A null source
// is an error even for a voice that sends nothing.
ZVON_RESULT ChannelSoftware::addToReverbs(DSPI* source)
{
    if (!source) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!sendsToReverbs()) {
        return ZVON_OK;
    }
    ZVON_RESULT result = ZVON_OK;
    forEachReverbUnit([&](ReverbI& reverb, int instance) {
        if (result == ZVON_OK) {
            result = connectReverb(reverb, instance, source);
        }
    });
    return result;
}

ZVON_RESULT ChannelSoftware::bindReverbSource(DSPI* source)
{
    if (!sendsToReverbs()) {
        return ZVON_OK;
    }
    // Set before connecting, so that after a failure part of the way removeReverbSends still knows
    // which source to disconnect.
    m_pReverbSource = source;
    return addToReverbs(source);
}

void ChannelSoftware::settleReverbSends()
{
    if (!m_pReverbSource || !sendsToReverbs()) {
        return;
    }
    forEachReverbUnit([&](ReverbI& reverb, int instance) {
        DSPConnectionI* connection = nullptr;
        reverb.getChanProperties(instance, m_pParent->m_nChannelIndex, nullptr, &connection);
        if (connection) {
            connection->finishRamp();
        }
    });
}

// Tests the pointers rather than sendsToReverbs, so sends made earlier are still taken down if the
// voice has been given kFlagNoReverb since.
void ChannelSoftware::removeReverbSends()
{
    if (!m_pReverbSource || !m_pSystem || !m_pParent) {
        m_pReverbSource = nullptr;
        return;
    }
    const int channel = m_pParent->m_nChannelIndex;
    forEachReverbUnit([&](ReverbI& reverb, int instance) {
        DSPConnectionI* connection = nullptr;
        if (reverb.getChanProperties(instance, channel, nullptr, &connection) == ZVON_OK && connection) {
            reverb.getDSP(instance)->disconnectFrom(m_pReverbSource, connection);
            // The recorded pointer has to go along with the connection, since the other methods
            // take a non-null one for a live send.
            reverb.resetConnectionPointer(instance, channel);
        }
    });
    m_pReverbSource = nullptr;
}

// Works out one level per instance from the stored room level and the kind of voice and reverb.
// The caller passes a volume of 0 for a muted channel.
ZVON_RESULT ChannelSoftware::updateReverbMix(ReverbI* reverb, float volume)
{
    if (!reverb) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!sendsToReverbs()) {
        return ZVON_OK;
    }
    const ChannelState& p = *m_pParent;
    const bool is3D = (m_nMode & ZVON_MODE_3D) != 0;
    const bool global = reverb == &m_pSystem->getGlobalReverb();
    const bool master = reverb == &m_pSystem->get3DReverb();
    // What reaches a 3D reverb of a 3D voice: its reverb path, fade, distance and volume (the
    // fade and the groups' volumes are part of the channel's gain).
    const float reach = (1.0f - p.m_fReverbOcclusion) * p.m_fDistanceGain * volume;
    for (int instance = 0; instance < ReverbI::kInstances; ++instance) {
        if (!reverb->getDSP(instance)) {
            continue;
        }
        ZVON_REVERB_CHANNELPROPERTIES props = {};
        DSPConnectionI* connection = nullptr;
        const ZVON_RESULT r = reverb->getChanProperties(instance, p.m_nChannelIndex, &props, &connection);
        if (r != ZVON_OK) {
            return r;
        }
        if (!connection) {
            return ZVON_OK;
        }
        // Without a connection point the voice's own signal feeds the reverb and its volume or
        // reach applies. A caller's unit is scaled by neither.
        const bool ownSource = props.connectionPoint == nullptr;
        const float room = gainOfMillibels(props.room);
        // Stays 0 for the pairs not matched below: a 2D voice into a 3D reverb, and a 3D voice
        // into the global reverb while a 3D reverb is active.
        float send = 0.0f;
        if (global && !is3D) {
            send = ownSource ? room * volume : room;
        } else if ((global && !m_pSystem->is3DReverbActive()) || master) {
            if (is3D) {
                send = ownSource ? room * reach : room;
            }
        } else if (!global && !master && is3D) {
            float presence = 0.0f;
            reverb->getPresenceGain(instance, p.m_nChannelIndex, &presence);
            // The stronger of the two gains counts. Presence 0.25, listener gain 0.6 and room
            // -2000 mB give 0.6 * 0.1 = 0.06, and a reach of 0.3 brings that to 0.018.
            send = std::max(presence, reverb->getListenerGain()) * room;
            if (ownSource) {
                send *= reach;
            }
        }
        connection->setMix(send);
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelSoftware::updateReverbMixes(float volume)
{
    if (!sendsToReverbs()) {
        return ZVON_OK;
    }
    ZVON_RESULT result = updateReverbMix(&m_pSystem->getGlobalReverb(), volume);
    if (result == ZVON_OK) {
        result = updateReverbMix(&m_pSystem->get3DReverb(), volume);
    }
    m_pSystem->forEach3DReverb([&](ReverbI& reverb) {
        if (result == ZVON_OK && reverb.getMode() == ZVON_REVERB_MODE_PHYSICAL) {
            result = updateReverbMix(&reverb, volume);
        }
    });
    return result;
}

// Passes the voice's new speaker levels on to its sends. Those fed by a caller's unit are skipped,
// as that signal is not placed with the voice.
void ChannelSoftware::applyLevelsToReverbs(const float* levels, int columns)
{
    if (!m_pReverbSource || !sendsToReverbs()) {
        return;
    }
    const int channel = m_pParent->m_nChannelIndex;
    forEachReverbUnit([&](ReverbI& reverb, int instance) {
        ZVON_REVERB_CHANNELPROPERTIES props = {};
        DSPConnectionI* connection = nullptr;
        if (reverb.getChanProperties(instance, channel, &props, &connection) == ZVON_OK && connection &&
            !props.connectionPoint) {
            connection->setLevels(levels, columns);
        }
    });
}

// The order matters: the source is rewired first, then the direct gain is applied, then each
// reverb stores the properties before its mix is computed, because updateReverbMix reads the room
// level back from the reverb.
ZVON_RESULT ChannelSoftware::setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_pSystem || !m_pParent) {
        return ZVON_OK;
    }
    const bool sends = sendsToReverbs();
    if (sends && props->connectionPoint) {
        // A unit of the caller's feeds the reverbs in place of what the voice plays.
        DSPI* point = nullptr;
        if (SystemI::findDSP(props->connectionPoint, &point) != ZVON_OK) {
            return ZVON_ERR_INVALID_PARAM;
        }
        if (point != m_pReverbSource) {
            // Has to run before m_pReverbSource is overwritten, since it disconnects the old
            // source by that pointer. When the point is unchanged the existing sends are kept.
            removeReverbSends();
            m_pReverbSource = point;
            const ZVON_RESULT r = addToReverbs(point);
            if (r != ZVON_OK) {
                return r;
            }
        }
    }
    if (m_nSubIndex == 0) {
        const float direct = gainOfMillibels(props->direct);
        // The same millibel value converts to the same float, so repeating a setting does not go
        // through setVolume again.
        if (direct != m_pParent->m_fDirectGain) {
            m_pParent->m_fDirectGain = direct;
            const ZVON_RESULT r = setVolume(m_pParent->m_bMuted ? 0.0f : m_pParent->m_fVolume);
            if (r != ZVON_OK) {
                return r;
            }
        }
    }
    const int channel = m_pParent->m_nChannelIndex;
    // What the voice sends when nothing else is named: what it plays.
    auto source = [this]() -> DSPI* {
        if (m_pReverbSource) {
            return m_pReverbSource;
        }
        if (m_pCodecUnit) {
            return static_cast<DSPI*>(m_pCodecUnit);
        }
        return m_pDSP ? static_cast<DSPI*>(&m_oResampler) : static_cast<DSPI*>(&m_oWaveTable);
    };
    // Stores the properties even for a voice that does not send. For one that does, it also makes
    // the connection if the reverb has none recorded for this channel.
    auto store = [&](ReverbI& reverb, int instance) {
        ZVON_RESULT r = reverb.setChanProperties(instance, channel, props, nullptr);
        if (r != ZVON_OK || !sends || !reverb.getDSP(instance)) {
            return r;
        }
        DSPConnectionI* connection = nullptr;
        reverb.getChanProperties(instance, channel, nullptr, &connection);
        if (!connection) {
            DSPI* from = source();
            r = connectReverb(reverb, instance, from);
            if (r == ZVON_OK) {
                m_pReverbSource = from;
            }
        }
        return r;
    };
    ReverbI& global = m_pSystem->getGlobalReverb();
    const uint32_t bits = props->flags & 0xF0u;
    // With none of the four bits set, instance 0 is meant and the count is 1; bits of 0x30 give 2.
    const int addressed = bits == 0 ? 1 : __builtin_popcount(bits);
    for (int instance = 0; instance < ReverbI::kInstances; ++instance) {
        const bool named = bits == 0 ? instance == 0 : (bits & ReverbI::instanceFlag(instance)) != 0;
        if (!named) {
            continue;
        }
        const ZVON_RESULT r = store(global, instance);
        // A failure is returned only when a single instance was addressed. With several, the
        // others still get their properties.
        if (r != ZVON_OK && addressed <= 1) {
            return r;
        }
    }
    const float volume = m_pParent->m_bMuted ? 0.0f : m_pParent->m_fVolume;
    ZVON_RESULT r = updateReverbMix(&global, volume);
    if (r != ZVON_OK) {
        return r;
    }
    // The instance bits apply to the global reverb alone; the 3D reverbs take the properties at
    // instance 0 whatever the flags say.
    r = store(m_pSystem->get3DReverb(), 0);
    if (r == ZVON_OK) {
        r = updateReverbMix(&m_pSystem->get3DReverb(), volume);
    }
    m_pSystem->forEach3DReverb([&](ReverbI& reverb) {
        if (r == ZVON_OK && reverb.getMode() == ZVON_REVERB_MODE_PHYSICAL) {
            r = store(reverb, 0);
            if (r == ZVON_OK) {
                r = updateReverbMix(&reverb, volume);
            }
        }
    });
    return r;
}

} // namespace ZVON
