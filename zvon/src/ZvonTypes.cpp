// Mode-word normalisation, speaker-mode channel counts and the create-info check.
#include "ZvonTypes.h"

// Turns a speaker mode into a channel count, checks a caller's create-info record, and resolves
// conflicting mode bits into one consistent word. The three functions are independent and keep no
// state; the check only reads the record, and normalisation returns a new word.
int ZVON_SpeakerMode_GetChannels(ZVON_SPEAKERMODE mode)
{
    switch (mode) {
    case ZVON_SPEAKERMODE_MONO: return 1;
    case ZVON_SPEAKERMODE_STEREO: return 2;
    case ZVON_SPEAKERMODE_QUAD: return 4;
    case ZVON_SPEAKERMODE_SURROUND: return 5;
    case ZVON_SPEAKERMODE_5POINT1: return 6;
    case ZVON_SPEAKERMODE_7POINT1: return 8;
    case ZVON_SPEAKERMODE_MATRIX:
    case ZVON_SPEAKERMODE_STEREO_LINEAR: return 2;
    default: return 0;
    }
}

ZVON_RESULT ZVON_CreateSoundExInfo_Validate(const ZVON_CREATESOUNDEXINFO* info)
{
    if (!info) {
        return ZVON_OK;
    }
    if (info->cbsize != static_cast<int>(sizeof(ZVON_CREATESOUNDEXINFO))) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (info->speakermap < 0 || info->speakermap > 3) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Units are bits but are matched as whole values, so a combination such as 3 (milliseconds and
    // frames) is refused.
    switch (info->initialseekpostype) {
    case 0:
    case ZVON_TIMEUNIT_MS:
    case ZVON_TIMEUNIT_PCM:
    case ZVON_TIMEUNIT_PCMBYTES:
        break;
    default:
        return ZVON_ERR_INVALID_PARAM;
    }
    // A null list is accepted as long as its count is 0.
    if (info->inclusionlistnum < 0 || (info->inclusionlistnum > 0 && !info->inclusionlist)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return ZVON_OK;
}

namespace ZVON {

// For example, 0x40000 (head-relative alone) gains loop-off 0x1 and 3D 0x10, giving 0x40011.
ZVON_MODE normaliseMode(ZVON_MODE mode)
{
    // Loop: the strongest request wins, no request means no loop.
    ZVON_MODE loop = ZVON_MODE_LOOP_OFF;
    if (mode & ZVON_MODE_LOOP_BIDI) {
        loop = ZVON_MODE_LOOP_BIDI;
    } else if (mode & ZVON_MODE_LOOP_NORMAL) {
        loop = ZVON_MODE_LOOP_NORMAL;
    }
    // All loop bits are cleared first so that exactly one remains: 0x7 becomes 0x4.
    mode = (mode & ~ZVON_MODE_LOOP_MASK) | loop;

    // 2D or 3D.
    if (mode & ZVON_MODE_2D) {
        mode &= ~(ZVON_MODE_3D | ZVON_MODE_3D_ONLY_MASK);
    } else if (mode & (ZVON_MODE_3D | ZVON_MODE_3D_ONLY_MASK)) {
        mode |= ZVON_MODE_3D;
    } else {
        mode |= ZVON_MODE_2D;
    }
    // Only conflicts are resolved here; when neither bit is set, none is added.
    if (mode & ZVON_MODE_3D_HEAD_RELATIVE) {
        mode &= ~ZVON_MODE_3D_WORLD_RELATIVE;
    }
    if (mode & ZVON_MODE_3D_CUSTOM_ROLLOFF) {
        mode &= ~(ZVON_MODE_3D_LINEAR_ROLLOFF | ZVON_MODE_3D_LOG_ROLLOFF);
    } else if (mode & ZVON_MODE_3D_LINEAR_ROLLOFF) {
        mode &= ~ZVON_MODE_3D_LOG_ROLLOFF;
    }

    // How the data is kept.
    if (mode & ZVON_MODE_CREATE_STREAM) {
        mode &= ~(ZVON_MODE_CREATE_SAMPLE | ZVON_MODE_CREATE_COMPRESSED);
    } else if (mode & ZVON_MODE_CREATE_COMPRESSED) {
        mode &= ~ZVON_MODE_CREATE_SAMPLE;
    }
    return mode;
}

} // namespace ZVON
