// Software 3D panning: direction to the listener, pairwise constant-power panning between the
// two speakers around that direction, blended with the channel's 2D routing by its pan level.
#include "ChannelRealManual3D.h"

#include "DSPI.h"
#include "MathConstants.h"
#include "SpeakerAngle.h"
#include "SystemI.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {

// Matrix surround has two output channels: each channel's speaker levels are encoded into the
// front pair, with the rear speakers' phase folded in, and every other row cleared.
void foldToMatrix(float (&levels)[ZVON_SPEAKER_COUNT][ChannelRealManual3D::kMaxPanChannels], int channels)
{
    // Each input channel is encoded on its own, as a mono source whose eight speaker levels are
    // its column of the matrix. All eight are read before the column is rewritten, so the fold can
    // work in place.
    for (int i = 0; i < channels; ++i) {
        float folded[2] = {};
        int columns = 0;
        DSPI::calculateSpeakerLevels(levels[0][i], levels[1][i], levels[2][i], levels[3][i], levels[4][i],
                                     levels[5][i], levels[6][i], levels[7][i], ZVON_SPEAKERMODE_MATRIX, 1, 0, folded,
                                     &columns);
        for (int s = 0; s < ZVON_SPEAKER_COUNT; ++s) {
            levels[s][i] = s < 2 ? folded[s] : 0.0f;
        }
    }
}

// Positioned speakers (sharing an undirected voice) and level rows set, by speaker mode.
bool speakerCounts(ZVON_SPEAKERMODE mode, int* positioned, int* rows)
{
    // The two counts differ where the low-frequency speaker has a row but no direction: 5.1
    // spreads an undirected voice over five speakers yet sets six rows. Matrix is counted like
    // 5.1, because the voice is panned over the full layout first and folded to two channels
    // afterwards. For a mode not listed the caller sets no levels at all, only frequency and
    // volume.
    switch (mode) {
    case ZVON_SPEAKERMODE_STEREO: *positioned = 2; *rows = 2; return true;
    case ZVON_SPEAKERMODE_QUAD: *positioned = 4; *rows = 4; return true;
    case ZVON_SPEAKERMODE_SURROUND: *positioned = 5; *rows = 5; return true;
    case ZVON_SPEAKERMODE_5POINT1: *positioned = 5; *rows = 6; return true;
    case ZVON_SPEAKERMODE_7POINT1: *positioned = 7; *rows = 8; return true;
    case ZVON_SPEAKERMODE_MATRIX: *positioned = 5; *rows = 6; return true;
    default: return false;
    }
}

// The channel's 2D pan as front left and right levels, loudest side at 1.
void panToLeftRight(float pan, float* left, float* right)
{
    // The pan is mapped to 0..1 and only the side being panned away from is lowered. A pan of 0.5
    // gives q = 0.75, so left = 0.5 and right = 1; a pan of 0 leaves both at 1.
    const float q = (pan + 1.0f) * 0.5f;
    if (q > 0.5f) {
        *left = 2.0f * (1.0f - q);
        *right = 1.0f;
    } else {
        *left = 1.0f;
        *right = 2.0f * q;
    }
}

// When several marks are set, the lowest numbered one wins; 0 means no mark.
int mapType(uint32_t speakerMask)
{
    if (speakerMask & ZVON_SPEAKERMAP_MASK_1) {
        return 1;
    }
    if (speakerMask & ZVON_SPEAKERMAP_MASK_2) {
        return 2;
    }
    return (speakerMask & ZVON_SPEAKERMAP_MASK_3) ? 3 : 0;
}

} // namespace

ZVON_RESULT ChannelRealManual3D::alloc()
{
    // A reused voice must not carry over the angle of its last play, since the angle can steer the
    // software voice's low-pass cutoff.
    m_fAngle = 0.0f;
    return ChannelReal::alloc();
}

void ChannelRealManual3D::directionLevels(const SystemI& system, float px, float py, int angle, int positioned,
                                          float levels[ZVON_SPEAKER_COUNT])
{
    std::fill_n(levels, int(ZVON_SPEAKER_COUNT), 0.0f);
    // Both are exactly zero when the system does not have exactly one listener, when the source
    // sits on the listener, or when it is straight above or below.
    if (px == 0.0f && py == 0.0f) {
        // No direction: spread evenly over the positioned speakers.
        for (int s : {0, 1, 2, 4, 5, 6, 7}) {
            if (system.getSpeaker(s).m_bActive) {
                levels[s] = kSqrt2 / float(positioned);
            }
        }
        return;
    }
    const int count = system.getSortedSpeakerCount();
    // A lone speaker would be paired with itself, and the second level written below would
    // overwrite the first, so it is handled apart.
    if (count == 1) {
        levels[system.getSortedSpeaker(0)->m_eSpeaker] = 1.0f;
        return;
    }
    // Walks neighbouring pairs of the angle-sorted ring until one encloses the direction. The last
    // pair closes the ring by adding 360 to the first speaker's angle. With speakers at 30, 110,
    // 250 and 330, angle 10 fits no pair as it stands but falls as 370 between 330 and 390.
    for (int k = 0; k < count; ++k) {
        const Speaker* a = system.getSortedSpeaker(k);
        const Speaker* b = system.getSortedSpeaker((k + 1) % count);
        const int aAngle = a->m_nAngle;
        const int bAngle = b->m_nAngle + (k + 1 == count ? 360 : 0);
        int at = angle;
        if (!(aAngle <= at && at < bAngle)) {
            at = angle + 360;
            if (!(aAngle <= at && at < bAngle)) {
                continue;
            }
        }
        // The half-open test above guarantees bAngle > aAngle, so this never divides by zero. For
        // 370 between 330 and 390, t = 40 / 60 = 0.667 and the levels are 0.577 and 0.816, whose
        // squares add up to 1.
        const float t = float(at - aAngle) / float(bAngle - aAngle);
        levels[a->m_eSpeaker] = std::sqrt(1.0f - t);
        levels[b->m_eSpeaker] = std::sqrt(t);
        return;
    }
}

ZVON_RESULT ChannelRealManual3D::set2DFreqVolumePanFor3D()
{
    if (!(m_nMode & ZVON_MODE_3D) || !m_pParent || !m_pSystem) {
        return ZVON_OK;
    }
    if (!hasSource()) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // A unit as wide as its input reports 0 channels; it then takes the single-channel path below,
    // through setSpeakerMix.
    const int n = std::min(sourceChannels(), kMaxPanChannels);
    const ChannelState& parent = *m_pParent;
    const SystemI& system = *m_pSystem;
    ZVON_RESULT result = ZVON_OK;

    float px = 0.0f;
    float py = 0.0f;
    // With any other number of listeners px and py stay 0, which spreads the positioned part
    // evenly over the speakers.
    if (system.getNumListeners() == 1) {
        const Listener& listener = system.getListener(0);
        ZVON_VECTOR r = parent.m_oPosition;
        ZVON_VECTOR f = listener.m_oForward;
        ZVON_VECTOR g = listener.m_oRight;
        // A head-relative position is already an offset from the listener, so fixed axes replace
        // the listener's vectors and nothing is subtracted.
        if (m_nMode & ZVON_MODE_3D_HEAD_RELATIVE) {
            f = {0.0f, 0.0f, 1.0f};
            g = {1.0f, 0.0f, 0.0f};
        } else {
            r = {r.x - listener.m_oPosition.x, r.y - listener.m_oPosition.y, r.z - listener.m_oPosition.z};
        }
        if (system.getFlags() & ZVON_INIT_3D_RIGHTHANDED) {
            r.z = -r.z;
            f.z = -f.z;
        }
        const float length = std::sqrt(dot(r, r));
        const ZVON_VECTOR u = length > 0.0f ? ZVON_VECTOR{r.x / length, r.y / length, r.z / length}
                                            : ZVON_VECTOR{0.0f, 0.0f, 0.0f};
        px = dot(u, g);
        py = dot(u, f);
        // The vector u is at most of unit length, so a product clearly past 1 can only come from a
        // listener vector that is too long. The error is kept for the end, and the margin absorbs
        // rounding.
        if (px < -1.01f || px > 1.01f || py < -1.01f || py > 1.01f) {
            result = kResultBadVectors;
        }
        // The clamp also keeps acos within its domain, where it would otherwise return NaN.
        px = std::clamp(px, -1.0f, 1.0f);
        py = std::clamp(py, -1.0f, 1.0f);
        m_fAngle = std::acos(py) * 57.295776f;
    }
    const int angle = ZVON_Cart2Angle(int(px * 256.0f), int(py * 256.0f));

    ZVON_RESULT r = setFrequency(parent.m_fFrequency);
    if (r != ZVON_OK) {
        return r;
    }

    int positioned = 0;
    int rows = 0;
    const ZVON_SPEAKERMODE mode = system.getSpeakerMode();
    if (speakerCounts(mode, &positioned, &rows)) {
        float levels[ZVON_SPEAKER_COUNT][kMaxPanChannels] = {};
        const float panLevel = parent.m_f3DPanLevel;
        if (panLevel > 0.0f) {
            float column[ZVON_SPEAKER_COUNT];
            directionLevels(system, px, py, angle, positioned, column);
            // Every input channel gets the same column, so a multichannel sound closes up to one
            // point as the pan level nears 1.
            for (int s = 0; s < ZVON_SPEAKER_COUNT; ++s) {
                for (int i = 0; i < n; ++i) {
                    levels[s][i] = column[s];
                }
            }
        }
        const float weight2D = 1.0f - panLevel;
        const bool blend = panLevel < 1.0f;
        if (n > 1) {
            if (blend) {
                // The 2D routing as a speaker-by-channel matrix.
                float flat[ZVON_SPEAKER_COUNT * kMaxPanChannels] = {};
                int columns = 0;
                const float* routed = nullptr;
                int routedColumns = n;
                // The channel's own array keeps its own row width, which may differ from the n
                // channels panned here; hence the separate routedColumns.
                if (parent.m_nRouting == 2 && parent.m_pLevels) {
                    routed = parent.m_pLevels;
                    routedColumns = parent.m_nLevelColumns;
                } else {
                    float mix[8];
                    if (parent.m_nRouting == 1) {
                        std::copy_n(parent.m_afSpeakerMix, 8, mix);
                    } else {
                        float left = 0.0f;
                        float right = 0.0f;
                        panToLeftRight(parent.m_fPan, &left, &right);
                        // Plain stereo stays on the front pair. Wider sounds, or stereo carrying
                        // the first map mark, also drive the back and side pairs, with centre and
                        // low frequency at full level.
                        if (n == 2 && !(m_oSource.m_nSpeakerMask & ZVON_SPEAKERMAP_MASK_1)) {
                            const float m[8] = {left, right, 0, 0, 0, 0, 0, 0};
                            std::copy_n(m, 8, mix);
                        } else {
                            const float m[8] = {left, right, 1, 1, left, right, left, right};
                            std::copy_n(m, 8, mix);
                        }
                    }
                    DSPI::calculateSpeakerLevels(mix[0], mix[1], mix[2], mix[3], mix[4], mix[5], mix[6], mix[7], mode,
                                                 n, mapType(m_oSource.m_nSpeakerMask), flat, &columns);
                    routed = flat;
                    routedColumns = columns;
                }
                for (int s = 0; s < rows; ++s) {
                    if (s == ZVON_SPEAKER_LOW_FREQUENCY) {
                        continue;
                    }
                    for (int i = 0; i < n; ++i) {
                        // Input channels beyond the routed columns count as silent in the 2D part.
                        // With a pan level of 0.25, a 2D level of 1 and a positioned level of
                        // 0.577, the blend is 0.75 + 0.144 = 0.894.
                        const float level2D = (routed && i < routedColumns) ? routed[s * routedColumns + i] : 0.0f;
                        levels[s][i] = weight2D * level2D + panLevel * levels[s][i];
                    }
                }
            }
            // Folding has to follow the blend and precede the push, because it clears every row
            // but the front two.
            if (mode == ZVON_SPEAKERMODE_MATRIX) {
                foldToMatrix(levels, n);
            }
            for (int s = 0; s < rows; ++s) {
                r = setSpeakerLevels(s, levels[s], n);
                if (r != ZVON_OK) {
                    return r;
                }
            }
        } else {
            if (blend) {
                float level2D[ZVON_SPEAKER_COUNT] = {};
                if (parent.m_nRouting == 1) {
                    std::copy_n(parent.m_afSpeakerMix, 8, level2D);
                } else if (parent.m_nRouting == 2 && parent.m_pLevels) {
                    for (int s = 0; s < ZVON_SPEAKER_COUNT; ++s) {
                        level2D[s] = parent.m_pLevels[s * parent.m_nLevelColumns];
                    }
                } else {
                    // A single channel pans at constant power, unlike panToLeftRight: a centred
                    // pan gives 0.707 on each side instead of 1.
                    const float q = (parent.m_fPan + 1.0f) * 0.5f;
                    level2D[0] = std::sqrt(1.0f - q);
                    level2D[1] = std::sqrt(q);
                }
                for (int s = 0; s < ZVON_SPEAKER_COUNT; ++s) {
                    if (s != ZVON_SPEAKER_LOW_FREQUENCY) {
                        levels[s][0] = weight2D * level2D[s] + panLevel * levels[s][0];
                    }
                }
            }
            // The low-frequency level comes straight from the stored speaker mix, whatever the
            // routing or pan level.
            r = setSpeakerMix(levels[0][0], levels[1][0], levels[2][0], parent.m_afSpeakerMix[3], levels[4][0],
                              levels[5][0], levels[6][0], levels[7][0]);
            if (r != ZVON_OK) {
                return r;
            }
        }
    }
    // Volume goes last: a software voice with a low-pass unit reads the angle computed above when
    // its volume is set. A muted voice keeps playing at volume 0, so its position moves on.
    r = setVolume(parent.m_bMuted ? 0.0f : parent.m_fVolume);
    return r != ZVON_OK ? r : result;
}

} // namespace ZVON
