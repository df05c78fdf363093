// "SFX Reverb".
#include "effects/DSPSfxReverb.h"

#include "DSPGraph.h"
#include "SystemI.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ZVON {

namespace {
// Runs an environmental reverb engine from two property sets, a target set that callers write and
// a set in use that the engine works from. A parameter change edits the target, then an update
// copies over just the properties that differ and runs their engine setters; with a graph the
// update is queued, without one it runs at once. The dry level bypasses this path through an
// atomic gain. Blocks go through the engine while some channel is enabled and are copied
// otherwise. The row order here is the parameter index used by the set and get switches.
const ZVON_DSP_PARAMETER_RECORD kTable[DSPSfxReverb::kParameters] = {
    {-10000.0f, 0.0f, 0.0f, "Dry Level", "mB", "Dry Level"},
    {-10000.0f, 0.0f, -10000.0f, "Room", "mB", "Room"},
    {-10000.0f, 0.0f, 0.0f, "Room HF", "mB", "Room HF"},
    {0.0f, 10.0f, 0.0f, "Room Rolloff", "", "Room Rolloff Factor"},
    {0.1f, 20.0f, 1.0f, "Decay Time", "s", "Decay Time"},
    {0.1f, 2.0f, 0.5f, "Decay HF Ratio", "", "Decay HF Ratio"},
    {-10000.0f, 1000.0f, -10000.0f, "Reflections", "mB", "Reflections"},
    {0.0f, 0.3f, 0.02f, "Reflect Delay", "", "Reflections Delay"},
    {-10000.0f, 2000.0f, 0.0f, "Reverb", "mB", "Reverb"},
    {0.0f, 0.1f, 0.04f, "Reverb Delay", "s", "Reverb Delay"},
    {0.0f, 100.0f, 100.0f, "Diffusion", "%", "Diffusion"},
    {0.0f, 100.0f, 100.0f, "Density", "%", "Density"},
    {20.0f, 20000.0f, 5000.0f, "HF Reference", "Hz", "HF Reference"},
    {-10000.0f, 0.0f, 0.0f, "Room LF", "mB", "Room LF"},
    {20.0f, 1000.0f, 250.0f, "LF Reference", "Hz", "LF Reference"},
};

// The sets both start from before the defaults are applied.
constexpr _I3DL2_LISTENERPROPERTIES kStartProps = {-10000, -10000, 0.0f,  1.0f,  1.0f, -2602, 0.007f,
                                                   200,    0.011f, 0.0f, 0.0f, 5000.0f};
constexpr SFX_REVERB_LFPROPS kStartLF = {0, 250.0f};

// Level properties are whole millibels. lround takes halves away from zero, so -1000.4 becomes
// -1000 and -2602.5 becomes -2603, and reading the parameter back gives the rounded number.
int32_t roundedMillibels(float value) { return int32_t(std::lround(value)); }
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPSfxReverb::getDescriptionEx()
{
    return describeUnit("SFX Reverb", kTable, kRelease | kReset,
                        [](ZVON_DSP_DESCRIPTION_EX& d) { d.update = &updateCallback; });
}

ZVON_RESULT DSPSfxReverb::updateCallback(ZVON_DSP_STATE* state)
{
    DSPSfxReverb* unit = unitOf(state);
    return unit ? unit->updateInternal() : ZVON_ERR_INVALID_PARAM;
}

unsigned int DSPSfxReverb::blockLength() const
{
    // The graph's block length takes precedence over the system's; 1024 is used when the unit has
    // neither.
    if (m_pGraph)
        return m_pGraph->getBlockLength();
    return m_pSystem ? m_pSystem->getDSPBlockLength() : 1024u;
}

void DSPSfxReverb::startSets()
{
    m_oProps = m_oTargetProps = kStartProps;
    m_oLFProps = m_oTargetLFProps = kStartLF;
}

ZVON_RESULT DSPSfxReverb::createInternal()
{
    int rate = 0;
    ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
    if (r != ZVON_OK)
        return r;
    m_nRate = rate;
    startSets();
    m_fDryLevel = -100000.0f;
    // Millibels are hundredths of a decibel, so the linear gain is 10^(mB/2000). The starting
    // -100000 mB asks for 10^-50, which is below the float range and becomes 0: no dry signal
    // until the defaults are applied.
    m_fDryGain.store(std::pow(10.0f, m_fDryLevel / 2000.0f), std::memory_order_relaxed);
    m_oDsp.bindCurrent(&m_oProps, &m_oLFProps);
    if (m_oDsp.init(float(rate)) != 0 || m_oDsp.UpdateBufferSize(blockLength()) != 0)
        return ZVON_ERR_MEMORY;
    m_nLateLinesLog2 = 3;
    m_oDsp.ClearBuffers();
    r = applyDefaults(true);
    if (r != ZVON_OK)
        return r;
    // With a graph, a parameter change only queues its update, so the targets are copied here and
    // creation does not depend on that update having run. One that runs later finds the sets equal
    // and does nothing.
    m_oProps = m_oTargetProps;
    m_oLFProps = m_oTargetLFProps;
    _I3DL2_LISTENERPROPERTIES* p = &m_oTargetProps;
    // The setters are called directly because an update skips unchanged properties. Room, for
    // example, starts at -10000 and also defaults to -10000, so comparing the sets would never run
    // SetRoom.
    m_oDsp.SetRoom(p);
    m_oDsp.SetRoomHF(p);
    m_oDsp.SetDecayTime(p);
    m_oDsp.SetDecayHFRatio(p);
    m_oDsp.SetReflectionsLevel(p);
    m_oDsp.SetReflectionsDelay(p);
    m_oDsp.SetReverbLevel(p);
    m_oDsp.SetReverbDelay(p);
    m_oDsp.SetDiffusion(p);
    m_oDsp.SetDensity(p);
    m_oDsp.SetHFReference(p);
    m_oDsp.SetRoomLF(&m_oTargetLFProps);
    m_oDsp.SetLFReference(&m_oTargetLFProps);
    m_nLastMask = speakerMask();
    return ZVON_OK;
}

ZVON_RESULT DSPSfxReverb::releaseInternal()
{
    m_oDsp.close();
    return ZVON_OK;
}

ZVON_RESULT DSPSfxReverb::resetInternal()
{
    // The block length is asked for again on each reset, so the input buffer follows the graph's
    // or system's present value before the lines are cleared.
    if (m_oDsp.UpdateBufferSize(blockLength()) != 0)
        return ZVON_ERR_MEMORY;
    m_oDsp.ClearBuffers();
    return ZVON_OK;
}

ZVON_RESULT DSPSfxReverb::setParameterInternal(int index, float value)
{
    // The targets are read by the update the mixer runs under the same lock.
    std::unique_lock<std::recursive_mutex> edits;
    // Without a graph the lock stays empty. With one it is held until the function returns, so the
    // edit and the queued request happen under a single hold of the connection lock.
    if (m_pGraph)
        edits = std::unique_lock<std::recursive_mutex>(m_pGraph->getConnectionLock());
    _I3DL2_LISTENERPROPERTIES& t = m_oTargetProps;
    switch (index) {
    case 0:
        m_fDryLevel = value;
        // The mixer reads this gain directly, so a dry level change does not wait for the queued
        // update. 0 mB gives 1.0, -2000 mB gives 0.1 and -10000 mB gives 0.00001.
        m_fDryGain.store(std::pow(10.0f, value / 2000.0f), std::memory_order_relaxed);
        break;
    case 1: t.lRoom = roundedMillibels(value); break;
    case 2: t.lRoomHF = roundedMillibels(value); break;
    case 3: t.flRoomRolloffFactor = value; break;
    case 4: t.flDecayTime = value; break;
    case 5: t.flDecayHFRatio = value; break;
    case 6: t.lReflections = roundedMillibels(value); break;
    case 7: t.flReflectionsDelay = value; break;
    case 8: t.lReverb = roundedMillibels(value); break;
    case 9: t.flReverbDelay = value; break;
    case 10: t.flDiffusion = value; break;
    case 11: t.flDensity = value; break;
    case 12: t.flHFReference = value; break;
    case 13: m_oTargetLFProps.lRoomLF = roundedMillibels(value); break;
    case 14: m_oTargetLFProps.flLFReference = value; break;
    default: return ZVON_ERR_INVALID_PARAM;
    }
    // The mixer thread applies the targets at the start of its next mix.
    if (m_pGraph)
        return m_pGraph->postRequest(DSPGraph::kUpdate, this, nullptr, nullptr, 0);
    return updateInternal();
}

ZVON_RESULT DSPSfxReverb::getParameterInternal(int index, float* value, char* text)
{
    // Because the set in use is read, a value just set through a graph shows up here only after
    // its update has run. The dry level is the exception and reads back at once.
    const _I3DL2_LISTENERPROPERTIES& p = m_oProps;
    auto asFloat = [&](float v) {
        reportParameter(value, v, text, "%f", double(v));
    };
    auto asInteger = [&](int32_t v) {
        reportParameter(value, float(v), text, "%d", v);
    };
    switch (index) {
    case 0: asFloat(m_fDryLevel); break;
    case 1: asInteger(p.lRoom); break;
    case 2: asInteger(p.lRoomHF); break;
    case 3: asFloat(p.flRoomRolloffFactor); break;
    case 4: asFloat(p.flDecayTime); break;
    case 5: asFloat(p.flDecayHFRatio); break;
    case 6: asInteger(p.lReflections); break;
    case 7: asFloat(p.flReflectionsDelay); break;
    case 8: asInteger(p.lReverb); break;
    case 9: asFloat(p.flReverbDelay); break;
    case 10: asFloat(p.flDiffusion); break;
    case 11: asFloat(p.flDensity); break;
    case 12: asFloat(p.flHFReference); break;
    case 13: asInteger(m_oLFProps.lRoomLF); break;
    case 14: asFloat(m_oLFProps.flLFReference); break;
    default: return ZVON_ERR_INVALID_PARAM;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPSfxReverb::updateInternal()
{
    _I3DL2_LISTENERPROPERTIES& t = m_oTargetProps;
    _I3DL2_LISTENERPROPERTIES& c = m_oProps;
    // Each changed property is copied and its setter run, in this order.
    auto apply = [](auto& current, const auto& target, auto setter) {
        // The comparison is exact, so several queued updates after one change run the setter once.
        // The copy comes before the setter, so the set bound to the engine in createInternal
        // already holds the new value, while properties later in the list may still hold their old
        // ones.
        if (current != target) {
            current = target;
            setter();
        }
    };
    apply(c.lRoom, t.lRoom, [&] { m_oDsp.SetRoom(&t); });
    apply(c.lRoomHF, t.lRoomHF, [&] { m_oDsp.SetRoomHF(&t); });
    // Rolloff has no engine setter; it is copied so that reading the parameter reports it.
    apply(c.flRoomRolloffFactor, t.flRoomRolloffFactor, [] {});
    apply(c.flDecayTime, t.flDecayTime, [&] { m_oDsp.SetDecayTime(&t); });
    apply(c.flDecayHFRatio, t.flDecayHFRatio, [&] { m_oDsp.SetDecayHFRatio(&t); });
    apply(c.lReflections, t.lReflections, [&] { m_oDsp.SetReflectionsLevel(&t); });
    apply(c.flReflectionsDelay, t.flReflectionsDelay, [&] { m_oDsp.SetReflectionsDelay(&t); });
    apply(c.lReverb, t.lReverb, [&] { m_oDsp.SetReverbLevel(&t); });
    apply(c.flReverbDelay, t.flReverbDelay, [&] { m_oDsp.SetReverbDelay(&t); });
    apply(c.flDiffusion, t.flDiffusion, [&] { m_oDsp.SetDiffusion(&t); });
    apply(c.flDensity, t.flDensity, [&] { m_oDsp.SetDensity(&t); });
    apply(c.flHFReference, t.flHFReference, [&] { m_oDsp.SetHFReference(&t); });
    apply(m_oLFProps.lRoomLF, m_oTargetLFProps.lRoomLF, [&] { m_oDsp.SetRoomLF(&m_oTargetLFProps); });
    apply(m_oLFProps.flLFReference, m_oTargetLFProps.flLFReference,
          [&] { m_oDsp.SetLFReference(&m_oTargetLFProps); });
    return ZVON_OK;
}

ZVON_RESULT DSPSfxReverb::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out || inchannels <= 0)
        return ZVON_OK;
    if (anyEnabled(inchannels)) {
        m_nLastMask = speakerMask();
        m_bWasEnabled = true;
        // The engine delivers at most one block of its length; a longer one goes in pieces.
        const unsigned int piece = m_oDsp.getInputLength();
        // A zero step would never advance the loop below.
        if (piece == 0)
            return ZVON_OK;
        // With a piece of 1024, a block of 2500 frames runs as 1024, 1024 and 452. Samples are
        // interleaved, so in stereo the second piece starts at float 2048. The dry gain is loaded
        // for each piece, so a change can take effect within a long block.
        for (unsigned int at = 0; at < length; at += piece) {
            const unsigned int n = std::min(piece, length - at);
            const size_t offset = size_t(at) * size_t(inchannels);
            m_oDsp.DoDSPProcessing(in + offset, out + offset, inchannels, n, float(m_nRate),
                                   m_fDryGain.load(std::memory_order_relaxed), m_nLastMask);
        }
        return ZVON_OK;
    }
    copyBlock(in, out, length, inchannels);
    // The flag starts false, so a unit that has not yet processed a block only copies here. The
    // audio is already copied when the reset runs, and a failure to resize the input buffer is
    // returned to the caller.
    if (m_bWasEnabled) {
        // Disabling every channel clears the memory once; re-enabling starts from silence.
        m_nLastMask = speakerMask();
        m_bWasEnabled = false;
        return resetInternal();
    }
    return ZVON_OK;
}

} // namespace ZVON
