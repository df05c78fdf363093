// The system's speaker layout (positions, angles and the angle-sorted ring the panner walks),
// its listeners and its 3D settings.
#include "SystemI.h"

#include "FiniteValues.h"
#include "SpeakerAngle.h"
#include "VectorMath.h"

#include <algorithm>

namespace ZVON {

namespace {

bool differs(const ZVON_VECTOR& a, const ZVON_VECTOR& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

} // namespace

// Accepted until the system is initialised. The mode and its channel count are stored before any
// speaker is placed, because every placement re-sorts the ring and sortSpeakerList reads both.
ZVON_RESULT SystemI::setSpeakerMode(ZVON_SPEAKERMODE mode)
{
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    m_eSpeakerMode = mode;
    if (mode >= ZVON_SPEAKERMODE_STEREO && mode <= ZVON_SPEAKERMODE_MATRIX) {
        // A mode pans over its own positioned speakers only: one left active by an earlier mode
        // (all eight are at first) would take a share of every undirected 3D voice, and in stereo
        // that share came back folded into the front pair, too loud.
        for (Speaker& s : m_aSpeakers) {
            s.m_bActive = false;
        }
    }
    // Placing goes through set3DSpeakerPosition so that position, active flag and angle change
    // together.
    auto place = [this](ZVON_SPEAKER s, float x, float y) { set3DSpeakerPosition(s, x, y, true); };
    auto surround = [&] {
        place(ZVON_SPEAKER_FRONT_LEFT, -1, 1);
        place(ZVON_SPEAKER_FRONT_RIGHT, 1, 1);
        place(ZVON_SPEAKER_BACK_LEFT, -1, -1);
        place(ZVON_SPEAKER_BACK_RIGHT, 1, -1);
    };
    switch (mode) {
    case ZVON_SPEAKERMODE_RAW:
        // Raw keeps the current channel count, positions and active flags; sortSpeakerList leaves
        // the ring alone in this mode as well.
        return ZVON_OK;
    case ZVON_SPEAKERMODE_MONO:
        m_nOutputChannels = 1;
        break;
    case ZVON_SPEAKERMODE_STEREO:
        m_nOutputChannels = 2;
        place(ZVON_SPEAKER_FRONT_LEFT, -1, 0);
        place(ZVON_SPEAKER_FRONT_RIGHT, 1, 0);
        break;
    case ZVON_SPEAKERMODE_QUAD:
        m_nOutputChannels = 4;
        surround();
        break;
    case ZVON_SPEAKERMODE_SURROUND:
    case ZVON_SPEAKERMODE_5POINT1:
        m_nOutputChannels = mode == ZVON_SPEAKERMODE_SURROUND ? 5 : 6;
        surround();
        place(ZVON_SPEAKER_FRONT_CENTER, 0, 1);
        break;
    case ZVON_SPEAKERMODE_7POINT1:
        m_nOutputChannels = 8;
        surround();
        place(ZVON_SPEAKER_FRONT_CENTER, 0, 1);
        place(ZVON_SPEAKER_SIDE_LEFT, -1, 0);
        place(ZVON_SPEAKER_SIDE_RIGHT, 1, 0);
        break;
    case ZVON_SPEAKERMODE_MATRIX:
        m_nOutputChannels = 2;
        surround();
        place(ZVON_SPEAKER_FRONT_CENTER, 0, 1);
        break;
    default:
        break;
    }
    // Mono places no speaker, so without this call its ring would still be the one built for the
    // previous channel count.
    sortSpeakerList();
    return ZVON_OK;
}

// Stores a position on the horizontal plane: y here is the front-back axis and goes into the
// vector's z, with height fixed at 0. The angle is worked out once, here, so sorting just compares
// stored integers.
ZVON_RESULT SystemI::set3DSpeakerPosition(ZVON_SPEAKER speaker, float x, float y, bool active)
{
    // The unsigned cast turns a negative value into a very large one, so a single comparison
    // refuses both ends of the range.
    if (unsigned(speaker) >= unsigned(ZVON_SPEAKER_COUNT)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    Speaker& s = m_aSpeakers[speaker];
    s.m_eSpeaker = speaker;
    s.m_oPosition = {x, 0.0f, y};
    s.m_bActive = active;
    // The angle function is given integers, so the coordinates are scaled up first to keep their
    // fractions: 0.5 becomes 512, where a plain cast would give 0.
    s.m_nAngle = ZVON_Cart2Angle(int(x * 1024.0f), int(y * 1024.0f));
    sortSpeakerList();
    return ZVON_OK;
}

// Rebuilds the ring from nothing by repeated selection: each round takes the unchosen active
// speaker with the smallest angle. Must run after any change to the mode, the channel count, or a
// speaker's angle or active flag. Entries past m_nSortedSpeakers stay null.
void SystemI::sortSpeakerList()
{
    if (m_eSpeakerMode == ZVON_SPEAKERMODE_RAW) {
        return;
    }
    std::fill(std::begin(m_apSortedSpeakers), std::end(m_apSortedSpeakers), nullptr);
    m_nSortedSpeakers = 0;
    // The count limits which speaker indices are scanned, not just how many are taken. Quad and
    // matrix have 4 and 2 output channels but place speakers whose indices may lie above those
    // numbers, so they scan six.
    int count = (m_eSpeakerMode == ZVON_SPEAKERMODE_QUAD || m_eSpeakerMode == ZVON_SPEAKERMODE_MATRIX)
        ? 6
        : m_nOutputChannels;
    count = std::clamp(count, 0, int(ZVON_SPEAKER_COUNT));
    bool chosen[ZVON_SPEAKER_COUNT] = {};
    for (int round = 0; round < count; ++round) {
        int best = -1;
        // Starts above a full circle, so any angle up to 360 can win the first comparison.
        int bestAngle = 361;
        for (int s = 0; s < count; ++s) {
            const Speaker& speaker = m_aSpeakers[s];
            // The low frequency speaker has no place in the ring, and quad has no front centre,
            // though the six indices it scans may include one.
            if (s == ZVON_SPEAKER_LOW_FREQUENCY || !speaker.m_bActive || chosen[s] ||
                (s == ZVON_SPEAKER_FRONT_CENTER && m_eSpeakerMode == ZVON_SPEAKERMODE_QUAD)) {
                continue;
            }
            if (speaker.m_nAngle < bestAngle) {  // equal angles keep the lower speaker first
                best = s;
                bestAngle = speaker.m_nAngle;
            }
        }
        // No candidate is left, which happens whenever skipped or inactive speakers make the ring
        // shorter than count.
        if (best < 0) {
            break;
        }
        chosen[best] = true;
        m_apSortedSpeakers[m_nSortedSpeakers++] = &m_aSpeakers[best];
    }
}

// Checks all three values before storing one, so a refused call leaves the settings as they were.
// Doppler and rolloff may be 0, but the distance factor must be above it.
ZVON_RESULT SystemI::set3DSettings(float doppler, float distanceFactor, float rolloffScale)
{
    if (doppler < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fDopplerScale = doppler;
    m_fDistanceFactor = distanceFactor;
    m_fRolloffScale = rolloffScale;
    return ZVON_OK;
}

ZVON_RESULT SystemI::get3DSettings(float* doppler, float* distanceFactor, float* rolloffScale) const
{
    if (doppler) {
        *doppler = m_fDopplerScale;
    }
    if (distanceFactor) {
        *distanceFactor = m_fDistanceFactor;
    }
    if (rolloffScale) {
        *rolloffScale = m_fRolloffScale;
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::set3DNumListeners(int count)
{
    return setChecked(count >= 1 && count <= kMaxListeners, m_nNumListeners, count);
}

ZVON_RESULT SystemI::get3DNumListeners(int* count) const
{
    return answer(count, m_nNumListeners);
}

// Each vector is optional: a null one keeps the listener's current value. The index is checked
// against kMaxListeners, not the current listener count, so a listener can be set up before
// set3DNumListeners brings it in.
ZVON_RESULT SystemI::set3DListenerAttributes(int index, const ZVON_VECTOR* pos, const ZVON_VECTOR* vel,
                                             const ZVON_VECTOR* forward, const ZVON_VECTOR* up)
{
    if (unsigned(index) >= unsigned(kMaxListeners)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // All four are tested before anything is stored, so one bad vector cannot leave the listener
    // half updated.
    if (!isFiniteOrNull(pos) || !isFiniteOrNull(vel) || !isFiniteOrNull(forward) || !isFiniteOrNull(up)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    Listener& l = m_aListeners[index];
    if (pos) {
        // The flags are or-ed in, so a later call with an unchanged vector does not wipe out a
        // change that was already noted.
        l.m_bMoved |= differs(*pos, l.m_oPositionLast);
        l.m_oPosition = *pos;
        l.m_oPositionLast = *pos;
    }
    if (vel) {
        l.m_bMoved |= differs(*vel, l.m_oVelocityLast);
        l.m_oVelocityLast = l.m_oVelocity;
        l.m_oVelocity = *vel;
    }
    if (forward) {
        l.m_bTurned |= differs(*forward, l.m_oForwardLast);
        l.m_oForwardLast = l.m_oForward;
        l.m_oForward = *forward;
    }
    if (up) {
        l.m_bTurned |= differs(*up, l.m_oUpLast);
        l.m_oUpLast = l.m_oUp;
        l.m_oUp = *up;
    }
    // The right vector is rebuilt on every call from the stored up and forward, since either may
    // have just changed. The z flip works on copies, so get3DListenerAttributes still returns what
    // the caller gave. Example: up (0,1,0) and forward (0,0,1) give right (1,0,0); a right-handed
    // caller's forward (0,0,-1) is flipped and gives the same.
    ZVON_VECTOR u = l.m_oUp;
    ZVON_VECTOR f = l.m_oForward;
    if (m_nFlags & ZVON_INIT_3D_RIGHTHANDED) {
        u.z = -u.z;
        f.z = -f.z;
    }
    l.m_oRight = cross(u, f);
    return ZVON_OK;
}

ZVON_RESULT SystemI::get3DListenerAttributes(int index, ZVON_VECTOR* pos, ZVON_VECTOR* vel, ZVON_VECTOR* forward,
                                             ZVON_VECTOR* up) const
{
    if (unsigned(index) >= unsigned(kMaxListeners)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const Listener& l = m_aListeners[index];
    if (pos) {
        *pos = l.m_oPosition;
    }
    if (vel) {
        *vel = l.m_oVelocity;
    }
    if (forward) {
        *forward = l.m_oForward;
    }
    if (up) {
        *up = l.m_oUp;
    }
    return ZVON_OK;
}

// Unlike the attribute calls, this accepts just the listeners currently in use, and hands out a
// pointer into the system's own array, so the caller must not free it.
ZVON_RESULT SystemI::getListenerObject(int index, Listener** out)
{
    if (!out || index < 0 || index >= m_nNumListeners) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = &m_aListeners[index];
    return ZVON_OK;
}

} // namespace ZVON
