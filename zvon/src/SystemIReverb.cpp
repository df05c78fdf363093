// The system's reverbs: the global reverb's instances, the 3D reverb master and the 3D reverbs
// blended into it, their units in the mixer and their release at close.
#include "SystemI.h"

#include "ChannelI.h"
#include "ChannelTable.h"
#include "DSPConnectionI.h"
#include "DSPFilter.h"
#include "FiniteValues.h"
#include "MemPool.h"

namespace ZVON {

// Readies the global reverb and the 3D master with the default properties. The ambient settings
// are assigned directly, because setReverbAmbientProperties could switch 3D reverb on, and it has
// to start off.
ZVON_RESULT SystemI::initReverbs()
{
    ZVON_RESULT r = m_oGlobalReverb.init(this, false, ZVON_REVERB_MODE_PHYSICAL);
    if (r != ZVON_OK) {
        return r;
    }
    const ZVON_REVERB_PROPERTIES defaults = ReverbI::defaultProperties();
    r = setReverbProperties(&defaults);
    if (r != ZVON_OK) {
        return r;
    }
    r = m_o3DReverb.init(this, false, ZVON_REVERB_MODE_PHYSICAL);
    if (r != ZVON_OK) {
        return r;
    }
    // Without an environment the master runs only while 3D reverbs are blended into it.
    r = m_o3DReverb.setDisableIfNoEnvironment(true);
    if (r != ZVON_OK) {
        return r;
    }
    m_b3DReverbActive = false;
    m_oAmbientReverb = defaults;
    return set3DReverbProperties(&defaults);
}

// Listed reverbs were allocated one by one and are released with true; the master and the global
// reverb are members of the system, so they get false. The loop takes the first entry until the
// list is empty, so each pass must unlink its node or it would never end.
void SystemI::releaseReverbs()
{
    m_b3DReverbActive = false;
    while (!m_o3DReverbs.isEmpty()) {
        auto* reverb = static_cast<ReverbI*>(m_o3DReverbs.getNext()->getData());
        // Out of the list first: a closing system has no 3D state to bring up to date.
        reverb->m_oNode.removeNode();
        reverb->release(true);
    }
    m_o3DReverb.release(false);
    m_oGlobalReverb.release(false);
}

// Makes the mixer unit of a reverb instance on first need and connects it to the group target. An
// existing unit, one not wanted, or a system without a software mixer all return OK with nothing
// done, so OK does not promise that a unit exists.
ZVON_RESULT SystemI::prepareReverbUnit(ReverbI& reverb, int instance, bool wanted)
{
    if (reverb.getDSP(instance) || !wanted || !m_pSoftware) {
        return ZVON_OK;
    }
    if (!m_pGroupTarget) {
        return ZVON_ERR_UNINITIALISED;
    }
    // Noted before the unit is made, so that a failure later drops only the records this call
    // brought in and keeps those that were already there.
    const bool hadRecords = reverb.hasChannelRecords(instance);
    ZVON_RESULT r = reverb.createDSP(instance);
    if (r != ZVON_OK) {
        return r;
    }
    // A unit that cannot be wired in goes, with its sends and the records made for it.
    auto undo = [&](ZVON_RESULT failure) {
        reverb.releaseDSP(instance);
        if (!hadRecords) {
            reverb.releaseChannelRecords(instance);
        }
        return failure;
    };
    DSPI* unit = reverb.getDSP(instance);
    DSPConnectionI* connection = nullptr;
    r = m_pGroupTarget->addInputQueued(unit, false, nullptr, &connection);
    if (r != ZVON_OK) {
        return undo(r);
    }
    if (connection) {
        connection->setMix(1.0f);
    }
    // Channels already playing (a sound or a unit) start sending to the new unit.
    if (m_pChannelTable) {
        for (int i = 0; i < m_pChannelTable->getCount(); ++i) {
            ChannelI* channel = m_pChannelTable->getChannel(i);
            // A channel with no voices, or with neither a sound nor a unit, has nothing to send
            // yet.
            if (!channel || channel->getVoiceCount() == 0 ||
                (!channel->getCurrentSound() && !channel->getCurrentDSP())) {
                continue;
            }
            // Reading a channel's properties and writing the same values back is what sets up its
            // send to this instance. Only running out of memory undoes the new unit; any other
            // result leaves that channel as it is and the loop goes on.
            ZVON_REVERB_CHANNELPROPERTIES props = {};
            props.flags = ReverbI::instanceFlag(instance);
            if (channel->getReverbProperties(&props) == ZVON_OK &&
                channel->setReverbProperties(&props) == ZVON_ERR_MEMORY) {
                return undo(ZVON_ERR_MEMORY);
            }
        }
    }
    // Switched on last, once the target and the playing channels are connected.
    unit->setActive(true);
    return ZVON_OK;
}

// An environment of -1 does not by itself cause a unit to be made, but force does. The properties
// are passed to the reverb in either case, as long as preparing did not fail. The instance is
// checked first because it selects the unit.
ZVON_RESULT SystemI::setReverbProperties(const ZVON_REVERB_PROPERTIES* props, bool force)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (props->instance < 0 || props->instance >= ReverbI::kInstances) {
        return ZVON_ERR_REVERB_INSTANCE;
    }
    const ZVON_RESULT r = prepareReverbUnit(m_oGlobalReverb, props->instance, force || props->environment != -1);
    if (r != ZVON_OK) {
        return r;
    }
    return m_oGlobalReverb.setProperties(props);
}

ZVON_RESULT SystemI::getReverbProperties(ZVON_REVERB_PROPERTIES* props) const
{
    return m_oGlobalReverb.getProperties(props);
}

// Works on a copy with instance 0, as the master uses just that one: the caller's instance is
// ignored and its struct is not changed. update3DReverbs calls this with each new blend.
ZVON_RESULT SystemI::set3DReverbProperties(const ZVON_REVERB_PROPERTIES* props, bool force)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_REVERB_PROPERTIES p = *props;
    p.instance = 0;
    const ZVON_RESULT r = prepareReverbUnit(m_o3DReverb, 0, force || p.environment != -1);
    if (r != ZVON_OK) {
        return r;
    }
    return m_o3DReverb.setProperties(&p);
}

ZVON_RESULT SystemI::get3DReverbProperties(ZVON_REVERB_PROPERTIES* props) const
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    props->instance = 0;
    return m_o3DReverb.getProperties(props);
}

// Stores the background that update3DReverbs mixes in where the virtual reverbs do not fill the
// whole weight. A real environment also turns 3D reverb on, but -1 does not turn it off again.
ZVON_RESULT SystemI::setReverbAmbientProperties(const ZVON_REVERB_PROPERTIES* props)
{
    if (!props || hasNaN(*props)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_oAmbientReverb = *props;
    if (props->environment != -1) {
        return set3DReverbActive(true);
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::getReverbAmbientProperties(ZVON_REVERB_PROPERTIES* props) const
{
    return answer(props, m_oAmbientReverb);
}

// The flag must change before the properties are written back, because that write, with unchanged
// values, is what makes the master look at the new state. Calling it with the current state does
// nothing.
ZVON_RESULT SystemI::set3DReverbActive(bool active)
{
    if (active == m_b3DReverbActive) {
        return ZVON_OK;
    }
    m_b3DReverbActive = active;
    // The master's unit runs or rests by the new state.
    ZVON_REVERB_PROPERTIES p = {};
    p.instance = 0;
    const ZVON_RESULT r = m_o3DReverb.getProperties(&p);
    return r == ZVON_OK ? m_o3DReverb.setProperties(&p) : r;
}

ZVON_RESULT SystemI::get3DReverbActive(bool* active) const
{
    return answer(active, m_b3DReverbActive);
}

ZVON_RESULT SystemI::count3DPhysicalReverbs(int* count) const
{
    if (!count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *count = 0;
    // The list is a ring through its head node, so the walk ends on coming back to the head, and
    // an empty list gives 0.
    for (LinkedListNode* n = m_o3DReverbs.getNext(); n != &m_o3DReverbs; n = n->getNext()) {
        *count += static_cast<ReverbI*>(n->getData())->getMode() == ZVON_REVERB_MODE_PHYSICAL ? 1 : 0;
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::count3DVirtualReverbs(int* count) const
{
    if (!count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *count = 0;
    for (LinkedListNode* n = m_o3DReverbs.getNext(); n != &m_o3DReverbs; n = n->getNext()) {
        *count += static_cast<ReverbI*>(n->getData())->getMode() == ZVON_REVERB_MODE_VIRTUAL ? 1 : 0;
    }
    return ZVON_OK;
}

// Physical reverbs have units of their own and just get a new gain; virtual ones are summed by
// weight into one set of properties for the master. Distances are measured from listener 0 alone.
ZVON_RESULT SystemI::update3DReverbs()
{
    const ZVON_VECTOR listener = m_aListeners[0].m_oPosition;
    ZVON_REVERB_STDPROPERTIES sum;
    float total = 0.0f;
    forEach3DReverb([&](ReverbI& reverb) {
        // An inactive reverb is set to zero gain, so that it does not keep the level of an earlier
        // update, and adds nothing to the blend.
        if (!reverb.isActive()) {
            reverb.setListenerGain(0.0f);
            return;
        }
        float gain = 0.0f;
        float weight = 0.0f;
        reverb.calculateDistanceGain(&listener, &gain, &weight);
        if (gain > 0.0f && m_oGeometryMgr.getMainTree()) {
            // Walls between the listener and the reverb's place keep part of it out.
            ZVON_VECTOR at = {};
            reverb.get3DAttributesInternal(&at, nullptr, nullptr);
            float direct = 0.0f;
            float occlusion = 0.0f;
            m_oGeometryMgr.lineTestAll(&listener, &at, &direct, &occlusion);
            // Gain and weight shrink by the same share, so walls affect physical and virtual
            // reverbs alike: with occlusion 0.25, a gain of 0.8 becomes 0.6.
            gain *= 1.0f - occlusion;
            weight *= 1.0f - occlusion;
        }
        if (reverb.getMode() == ZVON_REVERB_MODE_PHYSICAL) {
            reverb.setListenerGain(gain);
        } else if (weight >= 0.001f) {
            ZVON_REVERB_PROPERTIES p = {};
            p.instance = 0;
            reverb.getProperties(&p);
            ReverbI::sumProps(&sum, &p, weight);
            total += weight;
        }
    });
    // Tested after the loop because physical reverbs need their gains brought up to date even
    // while the master is off.
    if (!m_b3DReverbActive) {
        return ZVON_OK;
    }
    // The ambient settings fill what is missing up to a weight of 1: virtual weights of 0.3 and
    // 0.2 leave 0.5 for them, and with no virtual reverb in reach they get it all. Without an
    // ambient environment, a copy with its room level set to -10000 goes into the room sum
    // instead.
    if (total < 1.0f) {
        if (m_oAmbientReverb.environment == -1) {
            ZVON_REVERB_PROPERTIES silent = m_oAmbientReverb;
            silent.room = -10000;
            ReverbI::sumRoomProps(&sum, &silent, 1.0f - total);
        } else {
            ReverbI::sumProps(&sum, &m_oAmbientReverb, 1.0f - total);
        }
        total = 1.0f;
    }
    ZVON_REVERB_PROPERTIES blended = {};
    // Scales the sum back to a full weight of 1. Overlapping reverbs with weights 0.8 and 0.8
    // total 1.6, so the sum is multiplied by 0.625.
    ReverbI::factorProps(&blended, &sum, 1.0f / total);
    return set3DReverbProperties(&blended);
}

// The reverb joins the list after init succeeds, so the update loop and findReverb do not meet one
// that failed. The list then holds it until it is released, at the latest by releaseReverbs.
ZVON_RESULT SystemI::createReverb(ZVON_REVERB_MODE mode, ReverbI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (mode != ZVON_REVERB_MODE_PHYSICAL && mode != ZVON_REVERB_MODE_VIRTUAL) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_bInitialised) {
        return ZVON_ERR_UNINITIALISED;
    }
    ReverbI* reverb = ZVON_Object_Alloc(ReverbI);
    if (!reverb) {
        return ZVON_ERR_MEMORY;
    }
    const ZVON_RESULT r = reverb->init(this, true, mode);
    if (r != ZVON_OK) {
        reverb->release(true);
        return r;
    }
    reverb->m_oNode.addBefore(&m_o3DReverbs);
    if (mode == ZVON_REVERB_MODE_VIRTUAL) {
        // Virtual reverbs are heard through the master, which now follows them.
        set3DReverbActive(true);
    }
    *out = reverb;
    return ZVON_OK;
}

// A physical reverb gets its mixer unit here, when its properties are set, and gets it even for
// environment -1. A virtual one needs no unit, as it reaches the mixer through the master's blend.
ZVON_RESULT SystemI::setReverbObjectProperties(ReverbI* reverb, const ZVON_REVERB_PROPERTIES* props)
{
    if (!reverb || !props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_REVERB_PROPERTIES p = *props;
    p.instance = 0;
    if (reverb->getMode() == ZVON_REVERB_MODE_PHYSICAL) {
        const ZVON_RESULT r = prepareReverbUnit(*reverb, 0, true);
        if (r != ZVON_OK) {
            return r;
        }
    }
    return reverb->setProperties(&p);
}

// Searches just the listed reverbs, so the global reverb and the 3D master cannot be reached
// through a handle.
ZVON_RESULT SystemI::findReverb(Reverb* handle, ReverbI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (!handle) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Compared with the live reverbs, never cast down or read: the handle may be stale.
    ReverbI* found = nullptr;
    anySystem([&](SystemI& system) {
        for (LinkedListNode* n = system.m_o3DReverbs.getNext(); n != &system.m_o3DReverbs; n = n->getNext()) {
            auto* reverb = static_cast<ReverbI*>(n->getData());
            if (static_cast<Reverb*>(reverb) == handle) {
                found = reverb;
                return true;
            }
        }
        return false;
    });
    if (!found) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *out = found;
    return ZVON_OK;
}

} // namespace ZVON
