// The effect steps the tracker formats share (see MusicEffects.h).
#include "music/MusicEffects.h"

#include "Global.h"
#include "music/MusicSong.h"

#include <algorithm>

namespace ZVON {

// The high nibble wins when both are set: 0x35 on a value of 60 with most 64 gives 63, and the 5
// is ignored. A zero param returns the value as it came, unclamped.
int MusicEffects::slideUpOrDown(int value, int param, int most)
{
    if (param >> 4) {
        return std::min(most, value + (param >> 4));
    }
    if (param & 0x0F) {
        return std::max(0, value - (param & 0x0F));
    }
    return value;
}

int MusicEffects::slideFineOrTick(int value, int param, bool firstTick, int most)
{
    const int x = param >> 4;
    const int y = param & 0x0F;
    if (firstTick) {
        // The check on the other nibble leaves F0 and 0F to the later ticks, as plain slides of
        // 15. FF takes this first branch and goes up by 15.
        if (y == 0x0F && x) {
            value += x;
        } else if (x == 0x0F && y) {
            value -= y;
        }
    } else if (y == 0) {
        value += x;
    } else if (x == 0) {
        value -= y;
    }
    return std::clamp(value, 0, most);
}

// The row's period becomes only a target: vc.period stays where it is, and clearing both flags
// keeps the row from restarting the sample or jumping to the new pitch. portamento then sets the
// frequency flag again as it moves.
void MusicEffects::aimPortamento(MusicChannel& channel, MusicVirtualChannel& vc)
{
    channel.portaTarget = channel.notePeriod;
    vc.noteFlags &= uint8_t(~(kMusicTrigger | kMusicFrequency));
}

int MusicEffects::nextRandom()
{
    return int(gGlobal->nextRandom() & 255u);
}

// Returns a magnitude of 0..255; vibratoOffset and tremoloOffset apply the sign of the phase.
// Masking with 31 makes the negative half walk the same 32 steps, -32 reading entry 0 and -1 entry
// 31.
int MusicEffects::waveValue(int waveform, int8_t position, bool randomForThree)
{
    switch (waveform & 3) {
    case 0: return gSineTable[position & 31];
    case 1: {
        const int ramp = (position & 31) * 8;
        // The negative half is mirrored so that the negated result keeps rising: 248 at phase 31,
        // then -255 at -32, up to -7 at -1 and 0 at phase 0.
        return position < 0 ? ramp ^ 255 : ramp;
    }
    case 2: return 255;
    default: return randomForThree ? nextRandom() : gSineTable[position & 31];
    }
}

// One subtraction is enough for speeds that come from a nibble: 31 + 15 = 46 wraps to -18.
int8_t MusicEffects::advancePhase(int8_t position, int speed)
{
    int p = position + speed;
    if (p > 31) {
        p -= 64;
    }
    return int8_t(p);
}

int MusicEffects::vibratoOffset(int waveform, int8_t position, int depth, int factor)
{
    // The shift comes before the factor, so the result is a multiple of factor: ramp phase 16
    // gives 128, times depth 8 is 1024, shifted 8, times 4 is 32.
    const int delta = ((waveValue(waveform, position, true) * depth) >> 7) * factor;
    return position >= 0 ? delta : -delta;
}

int MusicEffects::tremoloOffset(int waveform, int8_t position, int depth, int volume, bool randomForThree)
{
    // At ramp phase 16 with depth 4 the delta is 128 * 4 >> 6 = 8; a volume of 60 leaves room for
    // only 4.
    const int delta = (waveValue(waveform, position, randomForThree) * depth) >> 6;
    return position >= 0 ? std::min(delta, 64 - volume) : -std::min(delta, volume);
}

void MusicEffects::vibrato(MusicChannel& ch, MusicVirtualChannel& vc, int factor, bool advance)
{
    // The offset replaces the last one and stays apart from vc.period, so the note's own pitch
    // doesn't drift. It uses the phase before this tick's advance.
    vc.periodDelta = vibratoOffset(ch.waveControl & 0x0F, ch.vibratoPos, ch.vibratoDepth, factor);
    if (advance) {
        ch.vibratoPos = advancePhase(ch.vibratoPos, ch.vibratoSpeed);
    }
    vc.noteFlags |= kMusicFrequency;
}

void MusicEffects::tremolo(MusicChannel& ch, MusicVirtualChannel& vc, bool randomForThree)
{
    vc.volumeDelta =
        tremoloOffset((ch.waveControl >> 4) & 0x0F, ch.tremoloPos, ch.tremoloDepth, vc.volume, randomForThree);
    ch.tremoloPos = advancePhase(ch.tremoloPos, ch.tremoloSpeed);
    vc.noteFlags |= kMusicVolume;
}

bool MusicEffects::tremorSilences(MusicChannel& ch)
{
    // The test precedes the count, so with tremorOn 2 and tremorOff 1 counts 0 and 1 sound, 2 is
    // silent and the cycle restarts.
    const bool silent = ch.tremorCount >= ch.tremorOn;
    ++ch.tremorCount;
    if (ch.tremorCount >= ch.tremorOn + ch.tremorOff) {
        ch.tremorCount = 0;
    }
    return silent;
}

void MusicEffects::tremor(MusicChannel& ch, MusicVirtualChannel& vc)
{
    if (tremorSilences(ch)) {
        vc.volumeDelta = -vc.volume;
    }
    vc.noteFlags |= kMusicVolume;
}

bool MusicEffects::glide(int& period, int target, int speed)
{
    const int step = speed * 4;
    if (period < target) {
        // Clamping prevents overshoot: from 400 to 410 at speed 3 the step of 12 stops at 410.
        period = std::min(period + step, target);
    } else if (period > target) {
        period = std::max(period - step, target);
    }
    return period == target;
}

void MusicEffects::portamento(MusicChannel& ch, MusicVirtualChannel& vc)
{
    glide(vc.period, ch.portaTarget, ch.portaSpeed);
    vc.noteFlags |= kMusicFrequency;
}

// Each nibble is remembered on its own: 0x40 sets the speed to 4 and keeps the old depth.
void MusicEffects::rememberVibrato(MusicChannel& ch, int param)
{
    if (param >> 4) {
        ch.vibratoSpeed = uint8_t(param >> 4);
    }
    if (param & 0x0F) {
        ch.vibratoDepth = uint8_t(param & 0x0F);
    }
}

void MusicEffects::rememberTremolo(MusicChannel& ch, int param)
{
    if (param >> 4) {
        ch.tremoloSpeed = uint8_t(param >> 4);
    }
    if (param & 0x0F) {
        ch.tremoloDepth = uint8_t(param & 0x0F);
    }
}

void MusicEffects::rememberRetrig(MusicChannel& ch, int param)
{
    // Both nibbles are replaced together here, so 0x30 also sets retrigTicks to 0.
    if (param) {
        ch.retrigVolume = uint8_t(param >> 4);
        ch.retrigTicks = uint8_t(param & 0x0F);
    }
}

void MusicEffects::rememberTremor(MusicChannel& ch, int param)
{
    if (param) {
        // Adding 1 makes each phase last at least one tick: 0x21 gives 3 ticks on and 2 off.
        ch.tremorOn = uint8_t((param >> 4) + 1);
        ch.tremorOff = uint8_t((param & 0x0F) + 1);
    }
}

int MusicEffects::retriggerVolume(int volume, int code, bool thirds)
{
    constexpr int kSteps[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    switch (code & 0x0F) {
    // Multiplying before dividing keeps precision in integers: 50 becomes 33 here, and 75 under
    // code 14, which the final clamp cuts to 64.
    case 6: volume = thirds ? volume * 2 / 3 : 0; break;
    case 7: volume /= 2; break;
    case 14: volume = thirds ? volume * 3 / 2 : volume; break;
    case 15: volume *= 2; break;
    default: volume += kSteps[code & 0x0F]; break;
    }
    return std::clamp(volume, 0, 64);
}

int MusicEffects::arpeggioSemitones(int param, int tick)
{
    const int phase = tick % 3;
    return phase == 1 ? param >> 4 : phase == 2 ? param & 0x0F : 0;
}

void MusicEffects::sampleOffset(MusicVirtualChannel& vc, unsigned int offset)
{
    // The end is counted from the loop fields, and an offset equal to it is already past: with an
    // end of 1000, 999 starts and 1000 stops.
    if (offset < vc.sample->loopStart + vc.sample->loopLength) {
        vc.startOffset = offset;
    } else {
        vc.noteFlags &= uint8_t(~kMusicTrigger);
        vc.noteFlags |= kMusicStop;
    }
}

void MusicEffects::sampleOffsetWithin(MusicVirtualChannel& vc, unsigned int offset)
{
    const unsigned int end = vc.sample->loopStart + vc.sample->loopLength;
    // An end of 0 is handled apart because end - 1 would wrap to the largest unsigned value.
    vc.startOffset = std::min(offset, end > 0 ? end - 1 : 0u);
}

int MusicEffects::portaUp(int period, int speed)
{
    // A smaller period is a higher pitch, so the limit is a minimum: 60 at speed 2 would reach 52
    // and stops at 56.
    return std::max(56, period - speed * 4);
}

int MusicEffects::portaDown(int period, int speed)
{
    return period + speed * 4;
}

int MusicEffects::pitchSlide(int period, int memory, int sign, bool firstTick)
{
    if (!firstTick) {
        // Memories from E0 up are fine slides and do nothing after the first tick. With sign -1,
        // 0x10 takes 64 off per later tick, while 0xF3 takes 12 and 0xE3 takes 3 once.
        return memory < 0xE0 ? period + sign * 4 * memory : period;
    }
    if ((memory >> 4) == 0xF) {
        return period + sign * 4 * (memory & 0x0F);
    }
    if ((memory >> 4) == 0xE) {
        return period + sign * (memory & 0x0F);
    }
    return period;
}

void MusicEffects::setPan(MusicVirtualChannel& vc, int pan)
{
    vc.pan = pan;
    vc.noteFlags |= kMusicPan;
}

} // namespace ZVON
