// Speaker level matrices for voices: how each input channel reaches each speaker of the mode,
// given the level wanted at every speaker.
#include "DSPI.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {

// The speaker of each row of modes 3 to 6.
const ZVON_SPEAKER* speakersOf(ZVON_SPEAKERMODE mode)
{
    // The position in each table is the matrix row, so row 2 is back left in quad but front centre
    // in the other two. 5.1 uses only the first six entries of the last table.
    static const ZVON_SPEAKER quad[] = {ZVON_SPEAKER_FRONT_LEFT, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_BACK_LEFT,
                                        ZVON_SPEAKER_BACK_RIGHT};
    static const ZVON_SPEAKER surround[] = {ZVON_SPEAKER_FRONT_LEFT, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_FRONT_CENTER,
                                            ZVON_SPEAKER_BACK_LEFT, ZVON_SPEAKER_BACK_RIGHT};
    static const ZVON_SPEAKER all[] = {ZVON_SPEAKER_FRONT_LEFT, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_FRONT_CENTER,
                                       ZVON_SPEAKER_LOW_FREQUENCY, ZVON_SPEAKER_BACK_LEFT, ZVON_SPEAKER_BACK_RIGHT,
                                       ZVON_SPEAKER_SIDE_LEFT, ZVON_SPEAKER_SIDE_RIGHT};
    return mode == ZVON_SPEAKERMODE_QUAD ? quad : mode == ZVON_SPEAKERMODE_SURROUND ? surround : all;
}

// Column of a speaker's own channel in a 4-, 6- or 8-channel input; -1 when it has none.
int channelOf(ZVON_SPEAKER speaker, int inchannels)
{
    // The table is indexed by speaker: back left, speaker 4, sits in column 2 of a four-channel
    // input, while centre, LFE and sides have no column.
    if (inchannels == 4) {
        static const int quad[] = {0, 1, -1, -1, 2, 3, -1, -1};
        return quad[speaker];
    }
    // Wider inputs keep their channels in speaker order, so a side speaker finds no column in a
    // six-channel input.
    return int(speaker) < inchannels ? int(speaker) : -1;
}

} // namespace

ZVON_RESULT DSPI::calculateSpeakerLevels(float fl, float fr, float c, float lfe, float bl, float br, float sl, float sr,
                                         ZVON_SPEAKERMODE mode, int in, int map, float* levels, int* numlevels)
{
    if (!levels || !numlevels)
        return ZVON_ERR_INVALID_PARAM;
    *numlevels = 0;
    if (mode == ZVON_SPEAKERMODE_STEREO_LINEAR)
        mode = ZVON_SPEAKERMODE_STEREO; // the pan law differs, the speakers do not
    const int rows = ZVON_SpeakerMode_GetChannels(mode);
    // numlevels stays 0 whenever a combination is not handled, and levels is then left unwritten.
    if (rows == 0 || in < 1)
        return ZVON_OK;
    // Listed in the order of the speaker values, because the rows below index it by speaker.
    const float speaker[8] = {fl, fr, c, lfe, bl, br, sl, sr};
    // Row r, column k of a matrix with n columns.
    auto at = [&](int r, int k, int n) -> float& { return levels[r * n + k]; };
    // Needed before cells are set one by one, as the caller's array may hold anything.
    auto clear = [&](int n) { std::fill_n(levels, size_t(rows) * size_t(n), 0.0f); };
    auto rowValues = [&](int r, std::initializer_list<float> values, int n) {
        int k = 0;
        for (float v : values)
            at(r, k++, n) = v;
    };
    // Levels add up as power: the centre counts at half its power on each side and the back at a
    // quarter. With fl = 1, c = 1 and bl = 0 the left mix is sqrt(1.5), about 1.22. LFE and sides
    // do not enter.
    const float leftMix = std::sqrt(fl * fl + 0.5f * c * c + 0.25f * bl * bl);
    const float rightMix = std::sqrt(fr * fr + 0.5f * c * c + 0.25f * br * br);

    // Mono returns before the map type is looked at, so map has no effect here.
    if (mode == ZVON_SPEAKERMODE_MONO) {
        switch (in) {
        case 1: rowValues(0, {leftMix}, 1); *numlevels = 1; break;
        case 2: rowValues(0, {leftMix, 0.0f}, 1); *numlevels = 1; break;
        case 4: rowValues(0, {fl, 0.0f, 0.5f * bl, 0.0f}, 4); *numlevels = 4; break;
        case 6: rowValues(0, {fl, fr, c, lfe, bl, br}, 6); *numlevels = 6; break;
        case 8: rowValues(0, {fl, fr, c, lfe, bl, br, sl, sr}, 8); *numlevels = 8; break;
        default: break;
        }
        return ZVON_OK;
    }

    // Map types 1 and 2 (and more than eight channels) are the same for every multi-row mode.
    if (map == 1) {
        clear(in);
        // These modes have no centre row, so the centre level is split over the two fronts: c = 1
        // gives 0.707 on each, about the same total power. In the other modes row 2 is the front
        // centre.
        if (mode == ZVON_SPEAKERMODE_STEREO || mode == ZVON_SPEAKERMODE_QUAD || mode == ZVON_SPEAKERMODE_MATRIX) {
            for (int k = 0; k < in; ++k)
                at(0, k, in) = at(1, k, in) = 0.707f * c;
        } else {
            for (int k = 0; k < in; ++k)
                at(2, k, in) = c;
        }
        *numlevels = in;
        return ZVON_OK;
    }
    if (map == 2 || in > 8) {
        clear(in);
        // The low bit of the column picks both row and level: even channels go left at fl, odd
        // ones right at fr. Rows from 2 up stay silent.
        for (int k = 0; k < in; ++k)
            at(k & 1, k, in) = (k & 1) ? fr : fl;
        *numlevels = in;
        return ZVON_OK;
    }
    const bool alt = map == 3; // six channels as front left, centre, front right, back left, back right, LFE

    if (mode == ZVON_SPEAKERMODE_STEREO) {
        switch (in) {
        case 1:
            rowValues(0, {leftMix}, 1);
            rowValues(1, {rightMix}, 1);
            break;
        case 2:
            rowValues(0, {leftMix, 0.0f}, 2);
            rowValues(1, {0.0f, rightMix}, 2);
            break;
        case 4:
            rowValues(0, {fl, 0.0f, 0.5f * bl, 0.0f}, 4);
            rowValues(1, {0.0f, fr, 0.0f, 0.5f * br}, 4);
            break;
        case 6:
            if (alt) {
                // Same weights as the usual order below, with the columns moved: back left is
                // column 3 here and column 4 there.
                rowValues(0, {fl, 0.5f * c, 0.0f, 0.5f * bl, 0.0f, 0.5f * lfe}, 6);
                rowValues(1, {0.0f, 0.5f * c, fr, 0.0f, 0.5f * br, 0.5f * lfe}, 6);
            } else {
                rowValues(0, {fl, 0.0f, 0.5f * c, 0.5f * lfe, 0.5f * bl, 0.0f}, 6);
                rowValues(1, {0.0f, fr, 0.5f * c, 0.5f * lfe, 0.0f, 0.5f * br}, 6);
            }
            break;
        case 8:
            // Centre and LFE reach both sides at half level; back and side channels stay on their
            // own side, at 0.5 and 0.75.
            rowValues(0, {fl, 0.0f, 0.5f * c, 0.5f * lfe, 0.5f * bl, 0.0f, 0.75f * sl, 0.0f}, 8);
            rowValues(1, {0.0f, fr, 0.5f * c, 0.5f * lfe, 0.0f, 0.5f * br, 0.0f, 0.75f * sr}, 8);
            break;
        default:
            return ZVON_OK;
        }
        *numlevels = in;
        return ZVON_OK;
    }

    if (mode == ZVON_SPEAKERMODE_MATRIX) {
        // This mode works with squared levels, except for the LFE, which is used as given. C2 and
        // c2 are different centre weights: C2 serves one- and two-channel inputs, c2 six-channel
        // ones.
        const float FL2 = fl * fl, FR2 = fr * fr, BL2 = bl * bl, BR2 = br * br, C2 = 0.707f * c * c;
        const float c2 = 0.5f * c * c;
        switch (in) {
        case 1:
            // Back levels enter the left row negative and the right row positive, so back sound
            // comes out in opposite phase on the two sides. With only bl = 1 the pair is -0.872
            // and 0.49; with only br = 1 it is -0.49 and 0.872.
            rowValues(0, {C2 + FL2 - 0.872f * BL2 - 0.49f * BR2}, 1);
            rowValues(1, {FR2 + C2 + 0.49f * BL2 + 0.872f * BR2}, 1);
            break;
        case 2:
            rowValues(0, {C2 + FL2 - 0.872f * BL2, C2 - 0.49f * BR2}, 2);
            rowValues(1, {C2 + 0.49f * BL2, FR2 + C2 + 0.872f * BR2}, 2);
            break;
        case 4:
            rowValues(0, {FL2, 0.0f, 0.5f * BL2, 0.0f}, 4);
            rowValues(1, {0.0f, FR2, 0.0f, 0.5f * BR2}, 4);
            break;
        case 6:
            if (alt) {
                rowValues(0, {FL2, c2, 0.0f, BL2, 0.0f, 0.5f * lfe}, 6);
                rowValues(1, {0.0f, c2, FR2, 0.0f, BR2, 0.5f * lfe}, 6);
            } else {
                rowValues(0, {FL2, 0.0f, c2, 0.5f * lfe, BL2, 0.0f}, 6);
                rowValues(1, {0.0f, FR2, c2, 0.5f * lfe, 0.0f, BR2}, 6);
            }
            break;
        // Eight channels end here too, with no levels given.
        default:
            return ZVON_OK;
        }
        *numlevels = in;
        return ZVON_OK;
    }

    // Quad, surround, 5.1 and 7.1: one row per speaker.
    if (in != 1 && in != 2 && in != 4 && in != 6 && in != 8)
        return ZVON_OK;
    clear(in);
    const ZVON_SPEAKER* speakers = speakersOf(mode);
    const bool quad = mode == ZVON_SPEAKERMODE_QUAD;
    if (in == 1) {
        for (int r = 0; r < rows; ++r)
            at(r, 0, 1) = speaker[speakers[r]];
        // Quad has no centre row, so the centre level is added in full to both fronts: fl = 0.5
        // and c = 0.5 give 0.75 + 0.25 = 1.0.
        if (quad) {
            at(0, 0, 1) = fl + c;
            at(1, 0, 1) = fr + c;
        }
    } else {
        // In the alternate order the centre takes column 1, which moves front right to column 2.
        const int rightColumn = in == 6 && alt ? 2 : 1;
        at(0, 0, in) = fl;
        at(1, rightColumn, in) = fr;
        // Quad has neither a centre nor an LFE row, so both channels fold into the two fronts at
        // reduced level.
        if (in == 6 && quad) {
            const int centre = alt ? 1 : 2, low = alt ? 5 : 3;
            for (int r = 0; r < 2; ++r) {
                at(r, centre, in) += 0.5f * c;
                at(r, low, in) += 0.25f * lfe;
            }
        }
        // Of the modes left here only 7.1 has side rows. The others fold each side channel into
        // the front speaker of its side, at half level.
        if (in == 8 && (quad || mode == ZVON_SPEAKERMODE_SURROUND || mode == ZVON_SPEAKERMODE_5POINT1)) {
            at(0, 6, in) += 0.5f * sl;
            at(1, 7, in) += 0.5f * sr;
            if (quad) {
                for (int r = 0; r < 2; ++r) {
                    at(r, 2, in) += 0.5f * c;
                    at(r, 3, in) += 0.25f * lfe;
                }
            }
        }
        // Rows 0 and 1, the fronts, are already set above.
        for (int r = 2; r < rows; ++r) {
            const ZVON_SPEAKER s = speakers[r];
            // A stereo input feeds its left channel to the left speakers and its right to the
            // right ones; centre and LFE take half their level from each channel.
            if (in == 2) {
                switch (s) {
                case ZVON_SPEAKER_FRONT_CENTER: rowValues(r, {0.5f * c, 0.5f * c}, 2); break;
                case ZVON_SPEAKER_LOW_FREQUENCY: rowValues(r, {0.5f * lfe, 0.5f * lfe}, 2); break;
                case ZVON_SPEAKER_BACK_LEFT: rowValues(r, {bl, 0.0f}, 2); break;
                case ZVON_SPEAKER_BACK_RIGHT: rowValues(r, {0.0f, br}, 2); break;
                case ZVON_SPEAKER_SIDE_LEFT: rowValues(r, {sl, 0.0f}, 2); break;
                case ZVON_SPEAKER_SIDE_RIGHT: rowValues(r, {0.0f, sr}, 2); break;
                default: break;
                }
            } else if (const int k = channelOf(s, in); k >= 0) {
                // A speaker without a column keeps its cleared row: four channels into 5.1 leave
                // centre and LFE silent.
                at(r, k, in) = speaker[s]; // each speaker takes its own channel
            }
        }
    }
    *numlevels = in;
    return ZVON_OK;
}

} // namespace ZVON
