// Logical channel, 3D half: distance, cone and Doppler from the listeners, geometry occlusion and
// its smoothing, audibility and the priority key, moves onto virtual voices, delays and speaker
// routing.
#include "ChannelI.h"

#include "ChannelGroupI.h"
#include "ChannelRealManual3D.h"
#include "ChannelTable.h"
#include "DSPGraph.h"
#include "SoundGroupI.h"
#include "SoundI.h"
#include "SystemI.h"
#include "reverb/ReverbI.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {

float length(const ZVON_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The 3D gains and the priority pass take every listener into account, so one moved listener is
// enough to make them run again.
bool anyListenerMoved(const SystemI& system)
{
    for (int i = 0; i < system.getNumListeners(); ++i) {
        if (system.getListener(i).m_bMoved) {
            return true;
        }
    }
    return false;
}

// The level row a speaker is stored in under a speaker mode: ZVON_ERR_INVALID_SPEAKER for a
// speaker the mode lacks, ZVON_ERR_INVALID_PARAM for one beyond the output's speakers.
ZVON_RESULT speakerRow(const SystemI& system, int speaker, int* row)
{
    const ZVON_SPEAKERMODE mode = system.getSpeakerMode();
    if (speaker < 0 || speaker >= ZVON_SPEAKER_COUNT) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The row is written before the checks below, so it means something only when the answer is
    // ZVON_OK.
    bool allowed = true;
    *row = speaker;
    switch (mode) {
    case ZVON_SPEAKERMODE_MONO: allowed = speaker == 0; break;
    case ZVON_SPEAKERMODE_STEREO: allowed = speaker <= 1; break;
    case ZVON_SPEAKERMODE_QUAD:
        // The four speakers are front left, front right, back left, back right in rows 0..3.
        allowed = speaker <= 1 || speaker == ZVON_SPEAKER_BACK_LEFT || speaker == ZVON_SPEAKER_BACK_RIGHT;
        // Speakers 2 and 3 do not exist in this mode, so the back pair moves down two rows:
        // speaker 4 goes to row 2 and speaker 5 to row 3. Higher speakers get a row here too, but
        // the allowed test turns them away.
        if (speaker >= ZVON_SPEAKER_BACK_LEFT) {
            *row = speaker - 2;
        }
        break;
    case ZVON_SPEAKERMODE_SURROUND:
        // Five outputs: front left, front right, centre, back left, back right in rows 0..4.
        allowed = speaker <= 2 || speaker == ZVON_SPEAKER_BACK_LEFT || speaker == ZVON_SPEAKER_BACK_RIGHT;
        if (speaker >= ZVON_SPEAKER_BACK_LEFT) {
            *row = speaker - 1;
        }
        break;
    case ZVON_SPEAKERMODE_5POINT1: allowed = speaker <= 5; break;
    case ZVON_SPEAKERMODE_7POINT1: allowed = true; break;
    // Returns before the check against the output's channels, so in this mode the speaker number
    // is the row as it stands.
    case ZVON_SPEAKERMODE_MATRIX: return speaker <= 5 ? ZVON_OK : ZVON_ERR_INVALID_SPEAKER;
    default: break;
    }
    if (!allowed) {
        return ZVON_ERR_INVALID_SPEAKER;
    }
    // A mode may name more speakers than the output has channels. In 5.1 mode with four output
    // channels, speaker 5 is allowed by the mode but its row 5 is not below 4, which gives
    // ZVON_ERR_INVALID_PARAM.
    const int rows = std::min(system.getOutputChannels(), int(ZVON_SPEAKER_COUNT));
    return *row < rows ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
}

} // namespace

// Voice 0 speaks for all voices. A channel without voices counts as 2D, so callers that must tell
// the two cases apart check m_nVoices first.
bool ChannelI::is3D() const
{
    return m_nVoices > 0 && (m_apVoices[0]->getMode() & ZVON_MODE_3D);
}

// Looks in three places in order: the sound's own group, the group of its parent sound, then the
// system's master group. The answer is null without a sound, or when no group is found and there
// is no system, so callers must test it.
SoundGroupI* ChannelI::getSoundGroup() const
{
    if (!m_pSound) {
        return nullptr;
    }
    SoundGroupI* group = m_pSound->m_pSoundGroup;
    if (!group && m_pSound->m_pParent) {
        group = m_pSound->m_pParent->m_pSoundGroup;
    }
    return group ? group : (m_pSystem ? m_pSystem->getMasterSoundGroupI() : nullptr);
}

// A null sound means that a unit is played, which gets the fixed defaults: cone angles of 360
// switch the cone off, and there is no rolloff curve. Only the pointer to the curve's points is
// taken over, so the array has to outlive its use here.
void ChannelI::reset3D(const SoundI* sound)
{
    m_fMinDistance = sound ? sound->m_fMinDistance : 1.0f;
    m_fMaxDistance = sound ? sound->m_fMaxDistance : 10000.0f;
    m_fConeInside = sound ? sound->m_fConeInsideAngle : 360.0f;
    m_fConeOutside = sound ? sound->m_fConeOutsideAngle : 360.0f;
    m_fConeOutsideVolume = sound ? sound->m_fConeOutsideVolume : 1.0f;
    m_pRolloffPoints = sound ? sound->m_pRolloffPoints : nullptr;
    m_nRolloffPoints = sound ? sound->m_nRolloffPoints : 0;
    m_oConeOrientation = {0.0f, 0.0f, 1.0f};
    m_fDistance = 0.0f;
    m_fGeometryDirect = m_fGeometryReverb = m_fGeometryDirectTarget = m_fGeometryReverbTarget = 0.0f;
    m_fUserDirect = m_fUserReverb = 0.0f;
    m_fDopplerLevel = 1.0f;
    m_nEndDelayMs = 0;
    m_bEndDelayHolding = false;
    m_nStartClock = m_nEndClock = m_nPauseClock = 0;
    // The flag goes together with the clock, so that a pause clock set for an earlier play does
    // not count for the next one.
    m_nFlags &= ~kFlagPauseClock;
    m_oVelocity = {0.0f, 0.0f, 0.0f};
    // A new 3D channel starts at the listener.
    if (sound && (sound->m_nMode & ZVON_MODE_3D) && m_pSystem) {
        m_oState.m_oPosition = m_pSystem->getListener(0).m_oPosition;
    }
}

// The order of the steps matters. Geometry occlusion comes first, then the distance, cone and
// Doppler results go into m_oState, and only then are the voices told to work out their levels
// from it. kFlagMoved is tested all the way down and is cleared at the very end, so an early
// return on failure leaves it set and the next update computes again.
ZVON_RESULT ChannelI::update(int elapsedMs, bool force)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Nothing is worked out before the first unpause. kFlagMoved is left as it is, so a position
    // set in the meantime is picked up by the first update that gets past this point.
    if (m_nFlags & kFlagJustStarted) {
        return ZVON_OK;
    }
    SystemI& system = *m_pSystem;
    const Listener& listener = system.getListener(0);
    ChannelReal* first = m_apVoices[0];
    const ZVON_MODE mode = first->getMode();
    ZVON_RESULT r = ZVON_OK;
    if ((mode & ZVON_MODE_3D) && !(mode & ZVON_MODE_3D_IGNORE_GEOMETRY)) {
        // A started voice that is paused jumps as a forced refresh does: nobody hears the glide.
        const uint32_t pausedStarted = ChannelReal::kFlagStarted | ChannelReal::kFlagPaused;
        // Both bits must be set; a voice that is paused but was never started does not jump.
        const bool jump = force || (first->getFlags() & pausedStarted) == pausedStarted;
        GeometryMgr& geometry = system.getGeometryMgr();
        if (geometry.getMainTree() &&
            ((m_nFlags & kFlagMoved) || listener.m_bMoved || geometry.getGeometryMoved() || jump)) {
            ZVON_VECTOR test = m_oState.m_oPosition;
            // A head-relative position is an offset from the listener, while the line test needs
            // both ends in world space. With the listener at (10, 0, 0) and the channel at (2, 0,
            // 0), the tested point is (12, 0, 0).
            if (mode & ZVON_MODE_3D_HEAD_RELATIVE) {
                test = {test.x + listener.m_oPosition.x, test.y + listener.m_oPosition.y,
                        test.z + listener.m_oPosition.z};
            }
            float direct = 0.0f;
            float reverb = 0.0f;
            geometry.lineTestAll(&listener.m_oPosition, &test, &direct, &reverb);
            // The callback receives the addresses of both values and can replace them, which is
            // why they are clamped only afterwards.
            callCallback(kCallbackOcclusion, &direct, &reverb);
            m_fGeometryDirectTarget = std::clamp(direct, 0.0f, 1.0f);
            m_fGeometryReverbTarget = std::clamp(reverb, 0.0f, 1.0f);
        }
        // This stands outside the line test on purpose of the glide: targets found in an earlier
        // update are still approached while nothing moves.
        if (m_fGeometryDirect != m_fGeometryDirectTarget || m_fGeometryReverb != m_fGeometryReverbTarget) {
            float direct = m_fGeometryDirect;
            float reverb = m_fGeometryReverb;
            bool changed = true;
            if (jump) {
                direct = m_fGeometryDirectTarget;
                reverb = m_fGeometryReverbTarget;
            } else if (elapsedMs > 0) {
                // With 20 ms elapsed the step is 0.04, so going from 0 to 1 takes 500 ms. The min
                // and max in toward stop exactly on the target (0.98 + 0.04 becomes 1.0), so the
                // inequality test above does turn false at the end.
                const float step = kOcclusionStepPerMs * float(elapsedMs);
                auto toward = [step](float now, float target) {
                    return now < target ? std::min(target, now + step) : std::max(target, now - step);
                };
                direct = toward(direct, m_fGeometryDirectTarget);
                reverb = toward(reverb, m_fGeometryReverbTarget);
            } else {
                changed = false;
            }
            if (changed) {
                // The targets must stay untouched here; passing true would set them to this
                // intermediate value and end the glide after one step.
                r = set3DOcclusionInternal(direct, reverb, false);
                if (r != ZVON_OK) {
                    return r;
                }
            }
        }
    }
    if ((mode & ZVON_MODE_3D) &&
        ((m_nFlags & kFlagMoved) || listener.m_bMoved || system.getGeometryMgr().getGeometryMoved() || force)) {
        // How much of the channel reaches each 3D reverb, from where it is now.
        ZVON_VECTOR at = m_oState.m_oPosition;
        if (mode & ZVON_MODE_3D_HEAD_RELATIVE) {
            at = {at.x + listener.m_oPosition.x, at.y + listener.m_oPosition.y, at.z + listener.m_oPosition.z};
        }
        updateReverbPresence(at);
    }
    // The delay runs only once the channel has finished and is being held. The subtraction is
    // capped because the counter is unsigned: with 5 ms left and 20 ms elapsed it becomes 0
    // instead of wrapping round to a huge value.
    if (m_bEndDelayHolding && m_nEndDelayMs > 0) {
        m_nEndDelayMs = elapsedMs > 0 ? m_nEndDelayMs - std::min(m_nEndDelayMs, unsigned(elapsedMs)) : m_nEndDelayMs;
    }
    r = calcVolumeAndPitchFor3D(elapsedMs);
    if (r != ZVON_OK) {
        return r;
    }
    for (int i = 0; i < m_nVoices; ++i) {
        r = m_apVoices[i]->set2DFreqVolumePanFor3D();
        // Listener vectors that are not of unit length are the caller's to mend: the levels are
        // applied all the same, and the other channels still update.
        if (r != ZVON_OK && r != ChannelRealManual3D::kResultBadVectors) {
            return r;
        }
    }
    if (!(m_nFlags & (kFlagPaused | kFlagJustStarted))) {
        updateSyncPoints(false);
    }
    if (!(first->getFlags() & ChannelReal::kFlagStopped)) {
        for (int i = 0; i < m_nVoices; ++i) {
            r = m_apVoices[i]->update(elapsedMs);
            if (r != ZVON_OK) {
                return r;
            }
        }
    }
    // The priority key depends on audibility, so the channel is sorted again only after the new
    // gains are in place.
    if ((m_nFlags & kFlagMoved) || anyListenerMoved(system) || force) {
        r = updatePosition();
        if (r != ZVON_OK) {
            return r;
        }
        m_nFlags &= ~kFlagMoved;
    }
    return ZVON_OK;
}

// Walks the listeners, keeps the gains of the nearest one in local variables, adds the Doppler
// factor and stores all three results in m_oState together at the end. Setters that change an
// input of this calculation set kFlagMoved, as otherwise the early return below would keep the old
// results.
ZVON_RESULT ChannelI::calcVolumeAndPitchFor3D(int elapsedMs)
{
    if (!is3D() || !m_pSystem) {
        return ZVON_OK;
    }
    const SystemI& system = *m_pSystem;
    // Nothing moved: the last results hold.
    if (!(m_nFlags & kFlagMoved) && !anyListenerMoved(system)) {
        return ZVON_OK;
    }
    const ZVON_MODE mode = m_apVoices[0]->getMode();
    const bool headRelative = (mode & ZVON_MODE_3D_HEAD_RELATIVE) != 0;
    const bool rightHanded = (system.getFlags() & ZVON_INIT_3D_RIGHTHANDED) != 0;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    system.get3DSettings(&dopplerScale, &distanceFactor, &rolloffScale);
    // The channel's level scales the system's setting, so a zero in either one turns Doppler off
    // and leaves the factor at 1.
    dopplerScale *= m_fDopplerLevel;
    // Seconds the velocities moved the channel and the listener since the last update.
    const float dt = (elapsedMs >= 1 && elapsedMs <= 1000) ? float(elapsedMs) / 1000.0f : 1.0f;
    const ZVON_VECTOR& position = m_oState.m_oPosition;

    float distanceGain = 1.0f;
    float coneGain = 1.0f;
    float doppler = 1.0f;
    // A listener counts only if it is nearer than the best so far. If none does, the gains stay at
    // 1 and m_fDistance keeps its previous value.
    float nearest = 1e9f;
    const int listeners = system.getNumListeners();
    for (int i = 0; i < listeners; ++i) {
        const Listener& listener = system.getListener(i);
        ZVON_VECTOR r = position;
        // A head-relative position is already measured from the listener. Every listener then
        // gives the same distance, and the first one decides.
        if (!headRelative) {
            r = {r.x - listener.m_oPosition.x, r.y - listener.m_oPosition.y, r.z - listener.m_oPosition.z};
        }
        if (rightHanded) {
            r.z = -r.z;
        }
        float d = length(r);
        // The nearest listener decides; of equally near ones the first.
        if (!(d < nearest)) {
            continue;
        }
        nearest = d;
        m_fDistance = d;
        // Starts from the gain of the listener that was nearest until now, or from 1 for the
        // first. A custom curve that has no value for this distance leaves it so.
        float gain = distanceGain;
        // A system-wide callback takes precedence over the channel's rolloff mode. Its answer goes
        // through the same clamp to 0..1 as the built-in curves.
        if (ZVON_3D_ROLLOFFCALLBACK callback = system.get3DRolloffCallback()) {
            gain = callback(getHandle(), d);
        } else if (mode & ZVON_MODE_3D_CUSTOM_ROLLOFF) {
            const ZVON_VECTOR* p = m_pRolloffPoints;
            const int n = p ? m_nRolloffPoints : 0;
            if (n == 0) {
                gain = 1.0f;
            } else if (d >= p[n - 1].x) {
                // Beyond the last point the curve stays flat at that point's volume.
                gain = p[n - 1].y;
            } else {
                for (int k = 0; k + 1 < n; ++k) {
                    // The test also ensures that the divisor below is above zero. For points (10,
                    // 1.0) and (20, 0.5) and a distance of 14, t is 0.4 and the gain is 0.4 x 0.5
                    // + 0.6 x 1.0 = 0.8.
                    if (p[k].x <= d && d < p[k + 1].x) {
                        const float t = (d - p[k].x) / (p[k + 1].x - p[k].x);
                        gain = t * p[k + 1].y + (1.0f - t) * p[k].y;
                        break;
                    }
                }
                // Nearer than the first point: the gain stays as it was.
            }
        } else {
            const float minimum = m_fMinDistance;
            const float maximum = m_fMaxDistance;
            // std::clamp requires that its lower bound does not exceed the upper one, hence the
            // max around the far distance. Capping the distance also means that the gain stops
            // falling beyond the maximum.
            float x = std::clamp(d, minimum, std::max(minimum, maximum));
            if (mode & ZVON_MODE_3D_LINEAR_ROLLOFF) {
                // With distances 10 and 110, a channel 35 away gets (110 - 35) / 100 = 0.75. Equal
                // distances would divide by zero, so they give full volume.
                gain = maximum - minimum <= 0.0f ? 1.0f : (maximum - x) / (maximum - minimum);
            } else {
                // The scale stretches only the part beyond the minimum distance, so the gain there
                // still starts at 1. With minimum 2 and distance 10 the gain is 2 / 10 = 0.2; a
                // scale of 0.5 makes x 2 + 0.5 x 8 = 6 and the gain about 0.33.
                if (x > minimum && rolloffScale != 1.0f) {
                    x = minimum + rolloffScale * (x - minimum);
                }
                // Keeps the division defined when both the minimum and the distance are 0.
                x = std::max(x, 1e-6f);
                gain = minimum / x;
            }
        }
        distanceGain = std::clamp(gain, 0.0f, 1.0f);

        // Two angles of 360 mean no cone, and coneGain keeps its 1. At distance 0 there is no
        // direction to measure, so the angle stays 0.
        if (m_fConeInside < 360.0f || m_fConeOutside < 360.0f) {
            float angle = 0.0f;
            if (d > 0.0f) {
                ZVON_VECTOR o = m_oConeOrientation;
                // The orientation has to be flipped along with r. The product of the two z values
                // then keeps its sign, whereas flipping just one of them would turn the cone the
                // wrong way.
                if (rightHanded) {
                    o.z = -o.z;
                }
                // r points from the listener to the channel, so the minus sign gives the direction
                // from the channel to the listener. The quotient is a cosine only for an
                // orientation of unit length; the clamp keeps acos within its domain.
                const float c = std::clamp(-(o.x * r.x + o.y * r.y + o.z * r.z) / d, -1.0f, 1.0f);
                // The angle is doubled because the cone settings are full opening angles: a
                // listener 45 degrees off the axis is compared as 90.
                angle = 2.0f * std::acos(c) * 180.0f / 3.1415927f;
            }
            if (angle < m_fConeInside) {
                coneGain = 1.0f;
            } else if (angle < m_fConeOutside) {
                // Fades linearly between the two angles. For an inside of 90, an outside of 180
                // and an outside volume of 0.2, an angle of 135 gives t = 0.5 and a gain of 0.5 +
                // 0.5 x 0.2 = 0.6. The branch is reached only when outside is greater than inside,
                // so the divisor is positive.
                const float t = (angle - m_fConeInside) / (m_fConeOutside - m_fConeInside);
                coneGain = (1.0f - t) + t * m_fConeOutsideVolume;
            } else {
                coneGain = m_fConeOutsideVolume;
            }
        }
    }
    // Doppler from how far the distance shrank over dt, with a single listener only.
    if (dopplerScale > 0.0f && listeners == 1) {
        const Listener& listener = system.getListener(0);
        // Reconstructs where the channel was dt ago from its velocity, and below does the same for
        // the listener. For a head-relative channel only its own velocity counts. An elapsed time
        // outside 1..1000 ms uses a dt of one second here and in the division, so the resulting
        // speed is still per second.
        ZVON_VECTOR previous = {position.x - dt * m_oVelocity.x, position.y - dt * m_oVelocity.y,
                                position.z - dt * m_oVelocity.z};
        if (!headRelative) {
            previous = {previous.x - (listener.m_oPosition.x - dt * listener.m_oVelocity.x),
                        previous.y - (listener.m_oPosition.y - dt * listener.m_oVelocity.y),
                        previous.z - (listener.m_oPosition.z - dt * listener.m_oVelocity.z)};
        }
        const float c = distanceFactor * kSpeedOfSound;
        // Shrinking distance raises the pitch. With c = 340, a scale of 1 and dt = 0.02, a change
        // from 10.68 to 10.0 units is a speed of -34, so the factor is 374 / 340 = 1.1. The lower
        // bound keeps the factor positive when the channel recedes at c or faster.
        doppler = std::max((c - dopplerScale * (m_fDistance - length(previous)) / dt) / c, 1e-6f);
    }
    m_oState.m_fDistanceGain = distanceGain;
    m_oState.m_fConeGain = coneGain;
    m_oState.m_fDopplerFactor = doppler;
    return ZVON_OK;
}

// Multiplies every gain on the direct path. The output is set to 0 before the remaining checks, so
// a caller that ignores the result still reads silence; a muted channel or group answers 0 with
// ZVON_OK.
ZVON_RESULT ChannelI::getAudibilityInternal(float* out, bool withFade) const
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = 0.0f;
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (m_bMuted || groupMuted()) {
        return ZVON_OK;
    }
    const SoundGroupI* soundGroup = getSoundGroup();
    const float volume = m_fVolume * (soundGroup ? soundGroup->getVolume() : 1.0f);
    const float fade = withFade ? m_fFadeGain : 1.0f;
    // A 2D channel leaves out distance, cone and all occlusion factors, including the group's.
    if (!is3D()) {
        *out = volume * groupVolume() * fade;
        return ZVON_OK;
    }
    const float level = m_oState.m_f3DPanLevel;
    // Blends a 3D factor with 1 according to the pan level. At level 0.5 a distance gain of 0.2
    // counts as 0.5 + 0.5 x 0.2 = 0.6, and at level 0 the 3D factors have no influence.
    auto f = [level](float x) { return level < 1.0f ? (1.0f - level) + level * x : x; };
    *out = volume * f(m_oState.m_fDistanceGain) * f(m_oState.m_fConeGain) * f(1.0f - m_fGeometryDirect) *
           f(1.0f - m_fUserDirect) * fade * f(groupDirectFactor()) * m_oState.m_fDirectGain * groupVolume();
    return ZVON_OK;
}

// To be called after any change that affects audibility, since both the virtual decision and the
// sort key rest on it. A channel still waiting for its first unpause is neither moved nor sorted.
ZVON_RESULT ChannelI::updatePosition()
{
    if (m_nFlags & kFlagJustStarted) {
        return ZVON_OK;
    }
    if (!m_pSystem) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if ((m_pSystem->getFlags() & ZVON_INIT_VOL0_BECOMES_VIRTUAL) && m_nVoices > 0) {
        float audibility = 0.0f;
        // The fade is left out, so a sound group that fades a channel down does not by that alone
        // push it below the threshold.
        getAudibilityInternal(&audibility, false);
        bool goVirtual = audibility <= m_pSystem->getVirtualVoiceThreshold();
        // A channel heard only through a reverb stays real.
        const bool directSilent = (1.0f - m_fGeometryDirect) * (1.0f - m_fUserDirect) * groupDirectFactor() == 0.0f;
        const bool reverbHeard = (1.0f - m_fGeometryReverb) * (1.0f - m_fUserReverb) * groupReverbFactor() > 0.0f;
        if (goVirtual && directSilent && reverbHeard) {
            goVirtual = false;
        }
        // Runs on every pass and in both directions; a channel that has become audible again loses
        // its kFlagKeepVirtual here. The sorting below follows whatever the answer is.
        forceVirtual(goVirtual);
    }
    if (m_pTable) {
        m_pTable->sortChannel(this);
    }
    return ZVON_OK;
}

// Turning it off only clears the flag; the channel stays on its present voice for now. Turning it
// on when the flag is already set returns early, so repeated calls do not move the channel again.
ZVON_RESULT ChannelI::forceVirtual(bool on)
{
    if (!on) {
        m_nFlags &= ~kFlagKeepVirtual;
        return ZVON_OK;
    }
    if (m_nFlags & kFlagKeepVirtual) {
        return ZVON_OK;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    m_nFlags |= kFlagKeepVirtual;
    bool now = false;
    isVirtual(&now);
    if (now || !m_pTable) {
        return ZVON_OK;
    }
    // Read before the move, so that nothing the move does to the flags can change the answer.
    const bool justStarted = (m_nFlags & kFlagJustStarted) != 0;
    const ZVON_RESULT r = m_pTable->moveToVirtual(this);
    if (justStarted) {
        m_nFlags |= kFlagVirtualAtStart;
        // m_oState holds its own copy of the flags for the voices, which has to follow the change.
        m_oState.m_nFlags = m_nFlags;
    }
    return r;
}

ZVON_RESULT ChannelI::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // The negated comparisons also reject NaN, which would pass a plain "less than" test.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fMinDistance = minDistance;
    m_fMaxDistance = maxDistance;
    // The new distances take effect in the next update; the flag makes it recompute although the
    // position is unchanged.
    m_nFlags |= kFlagMoved;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    // The values are filled in even without voices, and only the result tells that the channel is
    // not in use. The other getters of this kind work the same way.
    if (minDistance) {
        *minDistance = m_fMinDistance;
    }
    if (maxDistance) {
        *maxDistance = m_fMaxDistance;
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!(insideAngle >= 0.0f && insideAngle <= 360.0f) || !(outsideAngle >= 0.0f && outsideAngle <= 360.0f) ||
        insideAngle > outsideAngle || !(outsideVolume >= 0.0f && outsideVolume <= 1.0f)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fConeInside = insideAngle;
    m_fConeOutside = outsideAngle;
    m_fConeOutsideVolume = outsideVolume;
    m_nFlags |= kFlagMoved;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const
{
    if (insideAngle) {
        *insideAngle = m_fConeInside;
    }
    if (outsideAngle) {
        *outsideAngle = m_fConeOutside;
    }
    if (outsideVolume) {
        *outsideVolume = m_fConeOutsideVolume;
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DConeOrientation(const ZVON_VECTOR* orientation)
{
    if (!orientation) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Stored as given, without normalising. The cone calculation takes it as a unit vector.
    m_oConeOrientation = *orientation;
    m_nFlags |= kFlagMoved;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DConeOrientation(ZVON_VECTOR* orientation) const
{
    if (!orientation) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *orientation = m_oConeOrientation;
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DCustomRolloff(ZVON_VECTOR* points, int count)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (count < 0 || (count > 0 && !points)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Every point is checked before anything is stored, so a rejected curve leaves the old one in
    // place. Distances must rise strictly; two equal ones are refused.
    for (int i = 0; i < count; ++i) {
        if ((i > 0 && !(points[i].x > points[i - 1].x)) || !(points[i].y >= 0.0f && points[i].y <= 1.0f)) {
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    // Only the pointer is kept and it is read in later updates, so the caller's array has to stay
    // alive until the curve is replaced or removed.
    m_pRolloffPoints = count > 0 ? points : nullptr;
    m_nRolloffPoints = count;
    m_nFlags |= kFlagMoved;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DCustomRolloff(ZVON_VECTOR** points, int* count) const
{
    if (points) {
        *points = m_pRolloffPoints;
    }
    if (count) {
        *count = m_nRolloffPoints;
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

// Multiplies what each source lets through and turns the product back into an occlusion. Geometry
// 0.5, the caller's 0.2 and a group factor of 1 give 1 - 0.5 x 0.8 = 0.6, so sources add up
// without passing 1, and one full occlusion blocks the path alone.
ZVON_RESULT ChannelI::applyOcclusion()
{
    m_oState.m_fDirectOcclusion = 1.0f - (1.0f - m_fGeometryDirect) * (1.0f - m_fUserDirect) * groupDirectFactor();
    const float reverb = 1.0f - (1.0f - m_fGeometryReverb) * (1.0f - m_fUserReverb) * groupReverbFactor();
    m_oState.m_fReverbOcclusion = reverb;
    return forEachVoice([&](ChannelReal& voice) { return voice.set3DOcclusion(m_oState.m_fDirectOcclusion, reverb); });
}

ZVON_RESULT ChannelI::set3DOcclusion(float direct, float reverb)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!is3D()) {
        return ZVON_ERR_NO_EFFECT;
    }
    m_fUserDirect = std::clamp(direct, 0.0f, 1.0f);
    m_fUserReverb = std::clamp(reverb, 0.0f, 1.0f);
    // Both calls run even if the first fails, so the channel's place in the priority list still
    // follows the new occlusion. The first failure is the one reported.
    const ZVON_RESULT r = applyOcclusion();
    const ZVON_RESULT p = updatePosition();
    return r != ZVON_OK ? r : p;
}

ZVON_RESULT ChannelI::get3DOcclusion(float* direct, float* reverb) const
{
    if (direct) {
        *direct = m_fUserDirect;
    }
    if (reverb) {
        *reverb = m_fUserReverb;
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DOcclusionInternal(float direct, float reverb, bool alsoTargets)
{
    if (!is3D()) {
        return ZVON_ERR_NO_EFFECT;
    }
    m_fGeometryDirect = std::clamp(direct, 0.0f, 1.0f);
    m_fGeometryReverb = std::clamp(reverb, 0.0f, 1.0f);
    // Without this a value set from outside would drift back towards the old targets in the
    // following updates.
    if (alsoTargets) {
        m_fGeometryDirectTarget = m_fGeometryDirect;
        m_fGeometryReverbTarget = m_fGeometryReverb;
    }
    const ZVON_RESULT r = applyOcclusion();
    const ZVON_RESULT p = updatePosition();
    return r != ZVON_OK ? r : p;
}

ZVON_RESULT ChannelI::get3DGeometryOcclusion(float* direct, float* reverb) const
{
    if (direct) {
        *direct = m_fGeometryDirect;
    }
    if (reverb) {
        *reverb = m_fGeometryReverb;
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DDopplerLevel(float level)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!(level >= 0.0f && level <= 5.0f)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fDopplerLevel = level;
    m_nFlags |= kFlagMoved;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DDopplerLevel(float* level) const
{
    if (!level) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *level = m_fDopplerLevel;
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::set3DPanLevel(float level)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!(level >= 0.0f && level <= 1.0f)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_oState.m_f3DPanLevel = level;
    ZVON_RESULT result = ZVON_OK;
    // The stored distance and cone gains remain valid, as only their blend changes, so the voices
    // are refreshed at once instead of through kFlagMoved. As in update, vectors of wrong length
    // do not count as a failure.
    for (int i = 0; i < m_nVoices; ++i) {
        const ZVON_RESULT r = m_apVoices[i]->set2DFreqVolumePanFor3D();
        if (r != ZVON_OK && r != ChannelRealManual3D::kResultBadVectors && result == ZVON_OK) {
            result = r;
        }
    }
    const ZVON_RESULT p = updatePosition();
    return result != ZVON_OK ? result : p;
}

ZVON_RESULT ChannelI::get3DPanLevel(float* level) const
{
    if (!level) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *level = m_oState.m_f3DPanLevel;
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::setLowPassGain(float gain)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // The voices read this from m_oState. Sending them the unchanged occlusion again gives each
    // one a call after the change.
    m_oState.m_fLowPassGain = std::clamp(gain, 0.0f, 1.0f);
    return applyOcclusion();
}

ZVON_RESULT ChannelI::getLowPassGain(float* gain) const
{
    if (!gain) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *gain = m_oState.m_fLowPassGain;
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::setDelay(ZVON_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const uint64_t clock = (uint64_t(hi) << 32) | lo;
    switch (type) {
    // The end delay is a plain millisecond count in hi, and lo is ignored. It returns without
    // telling the voices because update does the counting.
    case ZVON_DELAYTYPE_END_MS: m_nEndDelayMs = hi; return ZVON_OK;
    case ZVON_DELAYTYPE_DSPCLOCK_START: m_nStartClock = clock; break;
    case ZVON_DELAYTYPE_DSPCLOCK_END: m_nEndClock = clock; break;
    case ZVON_DELAYTYPE_DSPCLOCK_PAUSE:
        m_nPauseClock = clock;
        m_nFlags |= kFlagPauseClock;
        break;
    default: return ZVON_ERR_INVALID_PARAM;
    }
    return applyClocks();
}

ZVON_RESULT ChannelI::getDelay(ZVON_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const
{
    uint64_t value = 0;
    switch (type) {
    // Shifted up so that the shared split below returns the milliseconds in hi and 0 in lo. While
    // the channel is held, this is what is left of the delay.
    case ZVON_DELAYTYPE_END_MS: value = uint64_t(m_nEndDelayMs) << 32; break;
    case ZVON_DELAYTYPE_DSPCLOCK_START: value = m_nStartClock; break;
    case ZVON_DELAYTYPE_DSPCLOCK_END: value = m_nEndClock; break;
    case ZVON_DELAYTYPE_DSPCLOCK_PAUSE: value = m_nPauseClock; break;
    default: return ZVON_ERR_INVALID_PARAM;
    }
    if (hi) {
        *hi = unsigned(value >> 32);
    }
    if (lo) {
        *lo = unsigned(value & 0xFFFFFFFFu);
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

// The clocks must be in m_oState before the call, because setDSPClockDelay is given no values.
ZVON_RESULT ChannelI::applyClocks()
{
    m_oState.m_nStartClock = m_nStartClock;
    m_oState.m_nEndClock = m_nEndClock;
    m_oState.m_nPauseClock = m_nPauseClock;
    return forEachVoice([](ChannelReal& voice) { return voice.setDSPClockDelay(); });
}

ZVON_RESULT ChannelI::setSpeakerMix(const float levels[8], bool apply)
{
    if (!levels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    for (int s = 0; s < 8; ++s) {
        m_oState.m_afSpeakerMix[s] = std::clamp(levels[s], 0.0f, 5.0f);
    }
    m_oState.m_nRouting = 1;
    // A 3D channel only keeps the mix in m_oState here; its voices get their levels through
    // set2DFreqVolumePanFor3D.
    if (is3D() || !apply) {
        return ZVON_OK;
    }
    const float* m = m_oState.m_afSpeakerMix;
    return forEachVoice([&](ChannelReal& voice) {
        return voice.setSpeakerMix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
    });
}

ZVON_RESULT ChannelI::getSpeakerMix(float levels[8]) const
{
    if (!levels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    std::copy_n(m_oState.m_afSpeakerMix, 8, levels);
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::setSpeakerLevels(int speaker, const float* levels, int count, bool apply)
{
    if (!levels || count < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0 || !m_pSystem) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (count > m_pSystem->getMaxInputChannels()) {
        return ZVON_ERR_TOO_MANY_CHANNELS;
    }
    int row = 0;
    ZVON_RESULT r = speakerRow(*m_pSystem, speaker, &row);
    if (r != ZVON_OK) {
        return r;
    }
    SpeakerLevelsPool& pool = m_pSystem->getGraph().getSpeakerLevelsPool();
    // The array is taken from the pool on first use and then serves all speakers of the channel
    // until releaseLevels gives it back.
    if (!m_oState.m_pLevels) {
        float* array = nullptr;
        r = pool.alloc(&array);
        if (r != ZVON_OK) {
            return r;
        }
        m_oState.m_pLevels = array;
        m_oState.m_nLevelColumns = pool.getColumns();
    }
    if (row >= pool.getRows()) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const int n = std::min(count, m_oState.m_nLevelColumns);
    float* stored = m_oState.m_pLevels + row * m_oState.m_nLevelColumns;
    // The whole row is cleared first, so input channels beyond count become silent instead of
    // keeping levels from an earlier call.
    std::fill_n(stored, m_oState.m_nLevelColumns, 0.0f);
    for (int i = 0; i < n; ++i) {
        stored[i] = std::clamp(levels[i], 0.0f, 1.0f);
    }
    m_oState.m_nRouting = 2;
    if (is3D() || !apply) {
        return ZVON_OK;
    }
    return forEachVoice([&](ChannelReal& voice) { return voice.setSpeakerLevels(row, stored, n); });
}

ZVON_RESULT ChannelI::getSpeakerLevels(int speaker, float* levels, int count) const
{
    if (!levels || count <= 0 || !m_pSystem) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int row = 0;
    const ZVON_RESULT r = speakerRow(*m_pSystem, speaker, &row);
    if (r != ZVON_OK) {
        return r == ZVON_ERR_INVALID_SPEAKER ? r : ZVON_ERR_INVALID_PARAM;
    }
    // Entries beyond the stored columns read as 0, and so does the whole row when no levels were
    // ever set.
    std::fill_n(levels, count, 0.0f);
    if (m_oState.m_pLevels) {
        std::copy_n(m_oState.m_pLevels + row * m_oState.m_nLevelColumns, std::min(count, m_oState.m_nLevelColumns),
                    levels);
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

// Gives the voices whichever routing was set last: 1 is the speaker mix, 2 the level array, and
// anything else the pan.
ZVON_RESULT ChannelI::applyRouting()
{
    switch (m_oState.m_nRouting) {
    case 1: return setSpeakerMix(m_oState.m_afSpeakerMix, true);
    case 2: {
        if (is3D() || !m_oState.m_pLevels || !m_pSystem) {
            return ZVON_OK;
        }
        const int rows = m_pSystem->getGraph().getSpeakerLevelsPool().getRows();
        ZVON_RESULT result = ZVON_OK;
        for (int row = 0; row < rows; ++row) {
            const ZVON_RESULT r = forEachVoice([&](ChannelReal& voice) {
                return voice.setSpeakerLevels(row, m_oState.m_pLevels + row * m_oState.m_nLevelColumns,
                                              m_oState.m_nLevelColumns);
            });
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
        }
        return result;
    }
    default: return setPan(m_fPan);
    }
}

void ChannelI::releaseLevels()
{
    if (m_oState.m_pLevels && m_pSystem) {
        m_pSystem->getGraph().getSpeakerLevelsPool().free(m_oState.m_pLevels);
    }
    // Clearing the pointer prevents a second return to the pool. Routing 2 has no meaning without
    // its array, so it falls back to 0, which applyRouting treats as pan.
    m_oState.m_pLevels = nullptr;
    m_oState.m_nLevelColumns = 0;
    if (m_oState.m_nRouting == 2) {
        m_oState.m_nRouting = 0;
    }
}

// The reverbs keep their records by channel index, and an index is used again by later plays.
// Without this reset a new sound would inherit the settings of the previous one.
void ChannelI::resetReverbProperties()
{
    if (!m_pSystem) {
        return;
    }
    ReverbI& global = m_pSystem->getGlobalReverb();
    for (int i = 0; i < ReverbI::kInstances; ++i) {
        global.resetChanProperties(i, m_nIndex);
    }
    if (m_pSystem->get3DReverb().getDSP(0)) {
        m_pSystem->get3DReverb().resetChanProperties(0, m_nIndex);
    }
    m_pSystem->forEach3DReverb([&](ReverbI& reverb) {
        if (reverb.getDSP(0)) {
            reverb.resetChanProperties(0, m_nIndex);
        }
    });
}

void ChannelI::updateReverbPresence(const ZVON_VECTOR& position)
{
    auto update = [&](ReverbI& reverb) {
        float gain = 0.0f;
        float stored = 0.0f;
        calculate3DReverbGain(&reverb, &position, &gain);
        // Written only when the gain differs, and not at all when the reverb cannot report its
        // present value.
        if (reverb.getPresenceGain(0, m_nIndex, &stored) == ZVON_OK && stored != gain) {
            reverb.setPresenceGain(0, m_nIndex, gain);
        }
    };
    update(m_pSystem->get3DReverb());
    m_pSystem->forEach3DReverb([&](ReverbI& reverb) {
        if (reverb.getMode() == ZVON_REVERB_MODE_PHYSICAL) {
            update(reverb);
        }
    });
}

ZVON_RESULT ChannelI::calculate3DReverbGain(const ReverbI* reverb, const ZVON_VECTOR* position, float* gain) const
{
    if (!gain) {
        return ZVON_OK;
    }
    if (!reverb || !position || !m_pSystem) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The master has no distance of its own to apply, so position and geometry are not looked at.
    if (reverb == &m_pSystem->get3DReverb()) {
        *gain = 1.0f;
        return ZVON_OK;
    }
    reverb->calculateDistanceGain(position, gain, nullptr);
    GeometryMgr& geometry = m_pSystem->getGeometryMgr();
    // The line test is skipped when the reverb is out of reach anyway or there is no geometry to
    // cross.
    if (*gain <= 0.0f || !geometry.getMainTree()) {
        return ZVON_OK;
    }
    ZVON_VECTOR at = {};
    reverb->get3DAttributesInternal(&at, nullptr, nullptr);
    float direct = 0.0f;
    float occlusion = 0.0f;
    // Only the reverb occlusion is used. A distance gain of 0.8 with an occlusion of 0.25 becomes
    // 0.8 x 0.75 = 0.6.
    geometry.lineTestAll(position, &at, &direct, &occlusion);
    *gain *= 1.0f - occlusion;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.setReverbProperties(props); });
    const ZVON_RESULT p = updatePosition();
    return result != ZVON_OK ? result : p;
}

ZVON_RESULT ChannelI::getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props) const
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Voice 0 can answer for all, as the setter passes the same properties to every voice.
    return m_apVoices[0]->getReverbProperties(props);
}

} // namespace ZVON
