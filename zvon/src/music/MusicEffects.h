// The tracker effects the module formats share, each written once: volume slides, portamento,
// the vibrato and tremolo waveforms and steps, tremor, sample offset and the effect memories. A
// format's quirks are parameters; the song (MusicSong) inherits these steps, and the sequencer's
// own effects (jumps, breaks, loops, delays, speed) stay with it.
#pragma once

#include <cstdint>

namespace ZVON {

struct MusicChannel;
struct MusicVirtualChannel;

class MusicEffects {
public:
    // A parameter kept as an effect's memory when it is not 0 (0 reuses the last one).
    template <class T>
    static void remember(T& memory, int param)
    {
        if (param) {
            memory = T(param);
        }
    }
    // Slide xy of a value within 0..most: up by x when x is not 0, else down by y.
    static int slideUpOrDown(int value, int param, int most);
    // Slide xy of the formats that mark fine slides with an F nibble, within 0..most: on a row's
    // first tick xF slides up by x and Fy down by y; on the other ticks x0 slides up by x and
    // 0y down by y.
    static int slideFineOrTick(int value, int param, bool firstTick, int most);
    // Tone portamento's row: it glides to the row's note instead of starting it.
    static void aimPortamento(MusicChannel& channel, MusicVirtualChannel& vc);
    // The library-wide random generator of the random waveform: 0..255.
    static int nextRandom();
    // The vibrato and tremolo waveforms at a phase of -32..31: 0 sine, 1 ramp, 2 square, 3 random
    // (the sine instead when randomForThree is false).
    static int waveValue(int waveform, int8_t position, bool randomForThree = true);
    // A waveform phase moved on by speed, wrapping from 31 to -32.
    static int8_t advancePhase(int8_t position, int speed);
    // The vibrato's period offset at a phase: the waveform times the depth, factor periods a step
    // (fine vibrato uses a quarter of the plain one's), negative while the phase is.
    static int vibratoOffset(int waveform, int8_t position, int depth, int factor);
    // The tremolo's volume offset at a phase: the waveform (3 random, or the sine when
    // randomForThree is false) times the depth, kept so that volume plus offset stays within 0..64.
    static int tremoloOffset(int waveform, int8_t position, int depth, int volume, bool randomForThree);
    // Vibrato: the period moves by vibratoOffset of the channel's waveform, depth and phase; then,
    // with advance, the phase moves on by the speed (XM's row holds it).
    static void vibrato(MusicChannel& channel, MusicVirtualChannel& vc, int factor, bool advance = true);
    // Tremolo: the volume moves by tremoloOffset; the phase moves on by the speed.
    static void tremolo(MusicChannel& channel, MusicVirtualChannel& vc, bool randomForThree);
    // One tick of tremor: true when the note is silent on it (the tick lies past tremorOn in the
    // cycle of tremorOn + tremorOff ticks); the count moves on.
    static bool tremorSilences(MusicChannel& channel);
    // Tremor: the note sounds for tremorOn ticks and is silent for tremorOff, round and round.
    static void tremor(MusicChannel& channel, MusicVirtualChannel& vc);
    // One tick of tone portamento's glide: the period moves towards the target by speed * 4,
    // stopping there; true once it is there.
    static bool glide(int& period, int target, int speed);
    // Tone portamento: the period glides towards portaTarget at portaSpeed.
    static void portamento(MusicChannel& channel, MusicVirtualChannel& vc);
    // The row's vibrato or tremolo parameter xy: a non-zero x sets the speed, a non-zero y the depth.
    static void rememberVibrato(MusicChannel& channel, int param);
    static void rememberTremolo(MusicChannel& channel, int param);
    // The row's retrigger or tremor parameter xy, kept when non-zero (0 reuses the last one).
    static void rememberRetrig(MusicChannel& channel, int param);
    static void rememberTremor(MusicChannel& channel, int param);
    // Retrigger's volume change by code x of its parameter: 1..5 take 1, 2, 4, 8 or 16 off, 9..13
    // add them, 7 halves and 15 doubles, 6 takes two thirds and 14 three halves; the result kept
    // within 0..64. S3M's retrigger (thirds false) silences on 6 and leaves 14 alone.
    static int retriggerVolume(int volume, int code, bool thirds);
    // Arpeggio xy: the semitones above the note on a tick of the row: 0, x, y, 0, x, y, ...
    static int arpeggioSemitones(int param, int tick);
    // Sample offset: the next trigger starts offset frames in; an offset past the sample's end
    // stops the note instead.
    static void sampleOffset(MusicVirtualChannel& vc, unsigned int offset);
    // MOD's and IT's sample offset: an offset past the sample's end starts on its last frame.
    static void sampleOffsetWithin(MusicVirtualChannel& vc, unsigned int offset);
    // Portamento up and down on a tick (MOD and XM): the period moves by speed * 4, upwards in
    // pitch no further than period 56.
    static int portaUp(int period, int speed);
    static int portaDown(int period, int speed);
    // S3M's and IT's pitch slide by its memory m, sign 1 down in pitch (E) and -1 up (F): on the
    // row's first tick Fx slides by x * 4 periods and Ex (extra fine) by x; on the other ticks a
    // plain m (below E0) slides by m * 4.
    static int pitchSlide(int period, int memory, int sign, bool firstTick);
    // A new pan (0..255) for the note, carried to its voice.
    static void setPan(MusicVirtualChannel& vc, int pan);
};

} // namespace ZVON
