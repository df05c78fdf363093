// The software 3D panner shared by voices that the engine mixes itself: it turns a channel's
// position relative to the listener into speaker levels over the angle-sorted speaker ring.
#pragma once

#include "ChannelReal.h"

namespace ZVON {

class ChannelRealManual3D : public ChannelReal {
public:
    static constexpr int kMaxPanChannels = 16;
    // ZVON_ERR_INVALID_3D_VECTORS: the listener's vectors are not of unit length.
    static constexpr ZVON_RESULT kResultBadVectors = static_cast<ZVON_RESULT>(41);

    ChannelRealManual3D() = default;

    // Frequency, speaker levels and volume of a 3D voice from its channel's state. Nothing for
    // a 2D voice; ZVON_ERR_INVALID_HANDLE with neither a sound nor a unit to pan;
    // ZVON_ERR_INVALID_3D_VECTORS (41) when the listener's vectors are not unit length (the
    // levels are still applied, with the direction clamped).
    ZVON_RESULT set2DFreqVolumePanFor3D() override;
    ZVON_RESULT alloc() override;
    using ChannelReal::alloc;

    // Degrees 0..180 from straight ahead.
    float getAngle() const { return m_fAngle; }

    // Levels of the 8 speakers for a voice heard in direction (px, py) (unit square, x right,
    // y ahead) at integer angle `angle`, over the system's sorted speaker ring; P positioned
    // speakers share an evenly spread voice.
    static void directionLevels(const SystemI& system, float px, float py, int angle, int positioned,
                                float levels[ZVON_SPEAKER_COUNT]);

protected:
    float m_fAngle = 0.0f;  // degrees from straight ahead, 0..180; 0 after alloc
};

} // namespace ZVON
