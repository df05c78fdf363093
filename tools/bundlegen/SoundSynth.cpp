// Tones, chords and noise bursts shaped by envelopes. Every sound is a sum of simple voices,
// faded in and out and scaled so that its peak sits at -4 dBFS.
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "Canvas.h" // Dice

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPeak = 0.63f; // -4 dBFS

struct Mono {
    int nRate;
    std::vector<float> s;
    Mono(int rate, double seconds) : nRate(rate), s(static_cast<size_t>(rate * seconds), 0.0f) {}
    size_t at(double t) const { return std::min(s.size(), static_cast<size_t>(std::max(0.0, t) * nRate)); }
};

// Attack-decay envelope of a note at time u (seconds) into a note of length len.
float envelope(double u, double len, double attack, double release)
{
    if (u < 0 || u > len)
        return 0.0f;
    float e = 1.0f;
    if (u < attack)
        e = static_cast<float>(u / attack);
    if (len - u < release)
        e = std::min(e, static_cast<float>((len - u) / release));
    return e;
}

// A tone from f0 to f1 (exponential glide) with a few harmonics, decaying at 'decay' per second.
void tone(Mono& m, double t0, double len, double f0, double f1, float amp, int nHarmonics, double decay,
          double vibrato = 0.0)
{
    double phase = 0.0;
    const size_t a = m.at(t0), b = m.at(t0 + len);
    for (size_t i = a; i < b; ++i) {
        const double u = static_cast<double>(i - a) / m.nRate;
        const double f = f0 * std::pow(f1 / f0, u / len) * (1.0 + vibrato * std::sin(2 * kPi * 5.5 * u));
        phase += 2 * kPi * f / m.nRate;
        double v = 0.0;
        for (int h = 1; h <= nHarmonics; ++h)
            v += std::sin(phase * h) / (h * h);
        m.s[i] += static_cast<float>(amp * v * std::exp(-decay * u) * envelope(u, len, 0.005, std::min(0.03, len / 4)));
    }
}

// A noise burst through a one-pole low-pass whose cut moves from c0 to c1 (0..1 of the band).
void noise(Mono& m, double t0, double len, float c0, float c1, float amp, double decay, uint32_t nSeed)
{
    Dice dice(nSeed);
    float low = 0.0f;
    const size_t a = m.at(t0), b = m.at(t0 + len);
    for (size_t i = a; i < b; ++i) {
        const double u = static_cast<double>(i - a) / m.nRate;
        const float c = static_cast<float>(c0 + (c1 - c0) * (u / len));
        low += c * ((dice.unit() * 2.0f - 1.0f) - low);
        m.s[i] += static_cast<float>(amp * low * std::exp(-decay * u) * envelope(u, len, 0.004, std::min(0.04, len / 3)));
    }
}

// A voiced syllable: a buzzy tone through a crude vowel (two resonances as harmonic weights).
void syllable(Mono& m, double t0, double len, double f0, double f1, float amp, double vowel)
{
    double phase = 0.0;
    const size_t a = m.at(t0), b = m.at(t0 + len);
    const double formant1 = 400 + 400 * vowel, formant2 = 900 + 1400 * (1 - vowel);
    for (size_t i = a; i < b; ++i) {
        const double u = static_cast<double>(i - a) / m.nRate;
        const double f = f0 + (f1 - f0) * u / len;
        phase += 2 * kPi * f / m.nRate;
        double v = 0.0;
        for (int h = 1; h * f < 3500 && h < 24; ++h) {
            const double hf = h * f;
            const double w = std::exp(-std::pow((hf - formant1) / 250, 2)) + 0.6 * std::exp(-std::pow((hf - formant2) / 350, 2)) + 0.05;
            v += w * std::sin(phase * h) / std::sqrt(h);
        }
        m.s[i] += static_cast<float>(amp * v * envelope(u, len, 0.03, 0.06));
    }
}

// Fades both ends and scales the peak to kPeak.
void finish(std::vector<float>& s, int nRate)
{
    const size_t nFade = std::min(s.size() / 4, static_cast<size_t>(nRate * 0.01));
    for (size_t i = 0; i < nFade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(nFade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    float fPeak = 0.0f;
    for (float v : s)
        fPeak = std::max(fPeak, std::fabs(v));
    if (fPeak > 0.0f)
        for (float& v : s)
            v *= kPeak / fPeak;
}

// Mono to the wanted channels; stereo gets a small difference between the sides.
PcmSound toSound(Mono& m, int nChannels)
{
    finish(m.s, m.nRate);
    PcmSound out;
    out.nRate = m.nRate;
    out.nChannels = nChannels;
    out.frames.reserve(m.s.size() * nChannels);
    for (size_t i = 0; i < m.s.size(); ++i) {
        if (nChannels == 2) {
            const float d = i >= 40 ? m.s[i - 40] : 0.0f;
            out.frames.push_back(std::clamp(0.85f * m.s[i] + 0.15f * d, -kPeak, kPeak));
            out.frames.push_back(std::clamp(0.85f * d + 0.15f * m.s[i], -kPeak, kPeak));
        } else {
            out.frames.push_back(m.s[i]);
        }
    }
    // The delayed side of a stereo sound reaches past the mono fade: fade both ends again.
    const size_t nFrames = m.s.size(), nFade = std::min(nFrames / 4, static_cast<size_t>(m.nRate * 0.01));
    for (size_t i = 0; i < nFade; ++i)
        for (int c = 0; c < nChannels; ++c) {
            const float g = static_cast<float>(i) / static_cast<float>(nFade);
            out.frames[i * nChannels + c] *= g;
            out.frames[(nFrames - 1 - i) * nChannels + c] *= g;
        }
    return out;
}

bool has(const std::string& name, const char* pPart) { return name.find(pPart) != std::string::npos; }

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Voice families, each at its own pitch (Hz) and vowel colour.
struct VoiceLook {
    const char* pFamily;
    double fPitch;
    double fVowel;
};
constexpr VoiceLook kVoices[] = {
    {"Archer_", 150, 0.3},   {"Archmage_", 105, 0.7},      {"Berserker_", 90, 0.9},  {"Halfling_", 260, 0.2},
    {"Mage_", 135, 0.6},     {"MiniOgre2_", 75, 1.0},      {"Ranger_", 170, 0.4},    {"warrior_", 115, 0.8},
    {"HeroGeneral_", 98, 0.5}, {"HeroElfPrincess_", 290, 0.1},
};

// Death sounds by enemy family: pitch of the falling cry and the share of noise.
struct DeathLook {
    const char* pPart;
    double fPitch;
    float fNoise;
};
constexpr DeathLook kDeaths[] = {
    {"fly_goblin", 420, 0.2f}, {"gnoll", 200, 0.3f}, {"goblin", 330, 0.2f}, {"golem", 60, 0.8f},
    {"halfling", 380, 0.1f},   {"ogre", 85, 0.3f},   {"skeleton", 250, 0.7f}, {"banshee", 700, 0.1f},
    {"slimeball", 140, 0.5f},  {"fly_orc", 160, 0.4f},
};

PcmSound voice(const VoiceLook& look, const std::string& name, int nRate, int nChannels)
{
    // The line decides the number of syllables and the contour.
    int nSyllables = 2;
    double fRise = 1.0;
    if (has(name, "newrecruit")) { nSyllables = 3; fRise = 1.15; }
    else if (has(name, "idleshort")) { nSyllables = 2; fRise = 0.95; }
    else if (has(name, "upgrade")) { nSyllables = 3; fRise = 1.25; }
    else if (has(name, "enemyinsight")) { nSyllables = 4; fRise = 1.3; }
    else if (has(name, "5thLevel")) { nSyllables = 4; fRise = 1.2; }
    else if (has(name, "emptyHP")) { nSyllables = 2; fRise = 0.7; }
    else if (has(name, "idlelong")) { nSyllables = 5; fRise = 0.9; }
    const double len = 0.16;
    Mono m(nRate, 0.08 + nSyllables * (len + 0.04) + 0.06);
    for (int k = 0; k < nSyllables; ++k) {
        const double f = look.fPitch * std::pow(fRise, static_cast<double>(k) / std::max(1, nSyllables - 1));
        syllable(m, 0.08 + k * (len + 0.04), len, f, f * (k % 2 ? 0.92 : 1.05), 0.5f,
                 std::fmod(look.fVowel + 0.37 * k, 1.0));
    }
    return toSound(m, nChannels);
}

} // namespace

void SoundSynth::formatOfName(const std::string& name, int& nRate, int& nChannels)
{
    nRate = 22050;
    nChannels = 1;
    const struct {
        const char* pTag;
        int nRate;
    } rates[] = {{"11k", 11025}, {"12k", 12000}, {"16k", 16000}, {"22k", 22050}};
    const std::string stem = name.substr(0, name.rfind('.'));
    for (const auto& r : rates) {
        const size_t at = stem.rfind(r.pTag);
        if (at == std::string::npos)
            continue;
        nRate = r.nRate;
        std::string rest = stem.substr(at + 3);
        if (rest.rfind("16", 0) == 0)
            rest = rest.substr(2);
        nChannels = rest == "S" ? 2 : 1; // "M", "m", "Mono" or nothing: mono
        return;
    }
}

PcmSound SoundSynth::effect(int nIndex, const std::string& name)
{
    int nRate = 22050, nChannels = 1;
    formatOfName(name, nRate, nChannels);
    const uint32_t nSeed = 0x51D0u + static_cast<uint32_t>(nIndex) * 7919u;
    for (const VoiceLook& look : kVoices)
        if (name.rfind(look.pFamily, 0) == 0)
            return voice(look, name, nRate, nChannels);
    if (name.rfind("death_", 0) == 0) {
        for (const DeathLook& look : kDeaths)
            if (has(name, (std::string("death_") + look.pPart).c_str())) {
                Mono m(nRate, 0.7);
                syllable(m, 0.0, 0.6, look.fPitch, look.fPitch * 0.55, 0.6f * (1.0f - look.fNoise), 0.8);
                noise(m, 0.0, 0.5, 0.5f, 0.1f, look.fNoise + 0.1f, 4.0, nSeed);
                return toSound(m, nChannels);
            }
    }
    // Interface and battle effects, by what the name says.
    if (has(name, "PositiveLight")) { // a light rising chime
        Mono m(nRate, 0.25);
        tone(m, 0.0, 0.12, midi(84), midi(84), 0.5f, 3, 8);
        tone(m, 0.07, 0.18, midi(91), midi(91), 0.5f, 3, 8);
        return toSound(m, nChannels);
    }
    if (has(name, "PositiveHeavy")) { // a full major chord
        Mono m(nRate, 0.4);
        for (double n : {60.0, 64.0, 67.0, 72.0})
            tone(m, 0.0, 0.38, midi(n), midi(n), 0.3f, 4, 5);
        noise(m, 0.0, 0.05, 0.6f, 0.2f, 0.3f, 30, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "Negative")) { // a low falling buzz of two notes
        Mono m(nRate, 0.35);
        tone(m, 0.0, 0.15, midi(55), midi(53), 0.5f, 8, 3);
        tone(m, 0.16, 0.18, midi(49), midi(47), 0.5f, 8, 3);
        return toSound(m, nChannels);
    }
    if (has(name, "BackButton")) { // a falling two-tone
        Mono m(nRate, 0.22);
        tone(m, 0.0, 0.1, midi(79), midi(79), 0.5f, 2, 10);
        tone(m, 0.09, 0.12, midi(72), midi(72), 0.5f, 2, 10);
        return toSound(m, nChannels);
    }
    if (has(name, "LiveLost")) { // a slow falling minor third with a thud
        Mono m(nRate, 0.8);
        tone(m, 0.0, 0.75, midi(64), midi(52), 0.5f, 5, 2);
        noise(m, 0.0, 0.2, 0.2f, 0.05f, 0.6f, 10, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "HutBuilt") || has(name, "HutUpgraded") || has(name, "BuildHut") || has(name, "HutSold")) {
        // hammer knocks, then an arpeggio: up when built or upgraded, down when sold
        Mono m(nRate, 0.9);
        for (int k = 0; k < 3; ++k)
            noise(m, k * 0.09, 0.07, 0.7f, 0.3f, 0.7f, 25, nSeed + static_cast<uint32_t>(k));
        const bool bDown = has(name, "HutSold");
        const double base = has(name, "Upgraded") ? 67 : (has(name, "BuildHut") ? 72 : 60);
        const double steps[] = {0, 4, 7, 12};
        for (int k = 0; k < 4; ++k)
            tone(m, 0.3 + k * 0.1, 0.4, midi(base + steps[bDown ? 3 - k : k]), midi(base + steps[bDown ? 3 - k : k]), 0.35f, 3, 4);
        return toSound(m, nChannels);
    }
    if (has(name, "ArrowReleased") || has(name, "SwordSwing")) { // a swoosh
        Mono m(nRate, 0.3);
        noise(m, 0.0, 0.28, 0.05f, 0.6f, 0.9f, 3, nSeed);
        tone(m, 0.0, 0.2, has(name, "Arrow") ? 900 : 300, has(name, "Arrow") ? 500 : 150, 0.15f, 1, 6);
        return toSound(m, nChannels);
    }
    if (has(name, "ArrowHit")) { // a dull knock, higher and ringing when the target is immune
        Mono m(nRate, 0.25);
        noise(m, 0.0, 0.12, 0.5f, 0.1f, 0.8f, 25, nSeed);
        tone(m, 0.0, 0.2, has(name, "Immune") ? 1800 : 180, has(name, "Immune") ? 1750 : 120, 0.4f, 2, 12);
        return toSound(m, nChannels);
    }
    if (has(name, "SwordHit")) { // metal: inharmonic partials, each hit at its own pitch
        Mono m(nRate, 0.45);
        const double f = 700 + 180 * (nIndex - 47);
        for (double r : {1.0, 2.76, 5.40})
            tone(m, 0.0, 0.44, f * r, f * r * 0.99, 0.25f, 1, 7);
        noise(m, 0.0, 0.06, 0.9f, 0.5f, 0.6f, 40, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "IcePillar")) { // high glassy shimmer
        Mono m(nRate, 0.8);
        for (int k = 0; k < 6; ++k)
            tone(m, k * 0.08, 0.4, midi(88 + 3 * k), midi(88 + 3 * k), 0.2f, 1, 5);
        noise(m, 0.0, 0.6, 0.9f, 0.9f, 0.08f, 3, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "Footstep")) { // a low thud
        Mono m(nRate, 0.3);
        tone(m, 0.0, 0.28, 70, 45, 0.8f, 2, 12);
        noise(m, 0.0, 0.1, 0.15f, 0.05f, 0.5f, 30, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "DrinkPotion")) { // gulps: short rising blips
        Mono m(nRate, 0.7);
        for (int k = 0; k < 4; ++k)
            tone(m, k * 0.16, 0.1, 300 + 40 * k, 600 + 40 * k, 0.5f, 2, 10);
        return toSound(m, nChannels);
    }
    if (has(name, "MagicalEnergyReleased") || has(name, "MagicalEnergyHit")) {
        const bool bHit = has(name, "Hit");
        Mono m(nRate, bHit ? 0.4 : 0.6);
        tone(m, 0.0, bHit ? 0.38 : 0.58, bHit ? 1200 : 300, bHit ? 300 : 1400, 0.4f, 3, 2, 0.02);
        noise(m, 0.0, bHit ? 0.3 : 0.5, 0.4f, 0.8f, 0.25f, 4, nSeed);
        return toSound(m, nChannels);
    }
    if (has(name, "MagicHealing")) { // a rising arpeggio with a shimmer
        Mono m(nRate, 1.0);
        for (int k = 0; k < 6; ++k)
            tone(m, k * 0.1, 0.45, midi(72 + 2 * k + (k > 2 ? 1 : 0)), midi(72 + 2 * k + (k > 2 ? 1 : 0)), 0.3f, 2, 4, 0.01);
        return toSound(m, nChannels);
    }
    if (has(name, "Armageddon") || has(name, "MeteorShower")) { // rumble with falling whistles
        const bool bMeteor = has(name, "Meteor");
        Mono m(nRate, 1.5);
        noise(m, 0.0, 1.45, 0.02f, 0.08f, 1.0f, 1.0, nSeed);
        for (int k = 0; k < (bMeteor ? 5 : 3); ++k)
            tone(m, k * 0.25, 0.5, bMeteor ? 1500 - 100 * k : 600, bMeteor ? 300 : 60, 0.2f, 1, 2);
        return toSound(m, nChannels);
    }
    // Any other effect: a short neutral blip.
    Mono m(nRate, 0.2);
    tone(m, 0.0, 0.18, 660, 660, 0.5f, 2, 8);
    return toSound(m, nChannels);
}

namespace {

// A plucked string: harmonics that die away, the upper ones faster.
void pluck(Mono& m, double t0, double len, double f, float amp)
{
    const size_t a = m.at(t0), b = m.at(t0 + len);
    for (size_t i = a; i < b; ++i) {
        const double u = static_cast<double>(i - a) / m.nRate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * kPi * f * h * u) * std::exp(-u * (2.5 + 1.5 * h)) / h;
        m.s[i] += static_cast<float>(amp * v * envelope(u, len, 0.003, 0.05));
    }
}

// A distorted power chord (root and fifth through a soft clip).
void powerChord(Mono& m, double t0, double len, double f, float amp)
{
    const size_t a = m.at(t0), b = m.at(t0 + len);
    for (size_t i = a; i < b; ++i) {
        const double u = static_cast<double>(i - a) / m.nRate;
        const double saw = std::fmod(f * u, 1.0) * 2 - 1 + std::fmod(f * 1.5 * u, 1.0) * 2 - 1 + std::fmod(f * 0.5 * u, 1.0) * 2 - 1;
        m.s[i] += static_cast<float>(amp * std::tanh(2.5 * saw) * envelope(u, len, 0.005, 0.05) * std::exp(-u * 1.5));
    }
}

void kick(Mono& m, double t0, float amp) { tone(m, t0, 0.2, 120, 45, amp, 1, 14); }
void snare(Mono& m, double t0, float amp, uint32_t nSeed) { noise(m, t0, 0.15, 0.7f, 0.5f, amp, 20, nSeed); }

// Stereo from two mono layers panned apart; the mix is scaled once for both.
PcmSound stereo(Mono& left, Mono& right)
{
    float fPeak = 0.0f;
    for (size_t i = 0; i < left.s.size(); ++i)
        fPeak = std::max({fPeak, std::fabs(left.s[i]), std::fabs(right.s[i])});
    PcmSound out;
    out.nRate = left.nRate;
    out.nChannels = 2;
    out.frames.reserve(left.s.size() * 2);
    const float g = fPeak > 0.0f ? kPeak / fPeak : 0.0f;
    for (size_t i = 0; i < left.s.size(); ++i) {
        out.frames.push_back(left.s[i] * g);
        out.frames.push_back(right.s[i] * g);
    }
    return out;
}

} // namespace

PcmSound SoundSynth::music(int nIndex, const std::string& name, bool bLoop)
{
    const uint32_t nSeed = 0xB0A7u + static_cast<uint32_t>(nIndex) * 104729u;
    Dice dice(nSeed);
    if (bLoop) {
        // Two bars of four beats, twice, at a tempo per track; every note ends inside the
        // loop, so its end joins its start without a click.
        const bool bRock = has(name, "rock");
        const double beat = bRock ? 0.3 : 0.42 + 0.02 * (nIndex % 4);
        const int nBeats = 16;
        const double len = beat * nBeats;
        Mono left(44100, len), right(44100, len);
        // Dorian (medieval) or minor pentatonic (rock) over a root that differs per track.
        const double root = 50 + (nIndex * 5) % 12;
        const double dorian[] = {0, 2, 3, 5, 7, 9, 10, 12};
        const double penta[] = {0, 3, 5, 7, 10, 12, 15, 17};
        const double* scale = bRock ? penta : dorian;
        for (int k = 0; k < nBeats; ++k) {
            const double t = k * beat;
            const double note = root + 12 + scale[dice.below(8)];
            const double noteLen = std::min(beat * 0.95, len - t - 0.01);
            if (bRock) {
                powerChord(left, t, noteLen, midi(root - 12 + (k / 4 % 2 ? 5 : 0)), 0.25f);
                powerChord(right, t, noteLen, midi(root - 12 + (k / 4 % 2 ? 5 : 0)), 0.25f);
                kick(left, t, k % 2 == 0 ? 0.6f : 0.0f);
                kick(right, t, k % 2 == 0 ? 0.6f : 0.0f);
                if (k % 2 == 1) {
                    snare(left, t, 0.4f, nSeed + static_cast<uint32_t>(k));
                    snare(right, t, 0.4f, nSeed + static_cast<uint32_t>(k));
                }
                pluck(left, t, noteLen, midi(note + 12), 0.25f);
            } else {
                pluck(left, t, noteLen, midi(note), 0.4f);
                if (k % 2 == 0)
                    pluck(right, t, std::min(beat * 1.9, len - t - 0.01), midi(note - 12 + (k % 4 ? 7 : 0)), 0.3f);
                // the drone: root and fifth, one per bar
                if (k % 4 == 0) {
                    tone(left, t, std::min(beat * 4 - 0.02, len - t - 0.01), midi(root - 12), midi(root - 12), 0.12f, 3, 0.3);
                    tone(right, t, std::min(beat * 4 - 0.02, len - t - 0.01), midi(root - 5), midi(root - 5), 0.12f, 3, 0.3);
                }
            }
        }
        return stereo(left, right);
    }
    // 22,050 Hz mono pieces of 1-6 seconds.
    const bool bVictory = has(name, "victory") || has(name, "Unlock") || has(name, "ending") || has(name, "Ending");
    const bool bDefeat = has(name, "defeat") || has(name, "Defeat");
    const bool bNarration = has(name, "Narator");
    double len = 3.0;
    if (has(name, "gamevictory") || has(name, "gamedefeat") || has(name, "NewFeatureUnlock"))
        len = 2.0;
    else if (has(name, "StartofInvasion"))
        len = 1.5;
    else if (bNarration || has(name, "Chapter"))
        len = 5.0;
    Mono m(22050, len);
    if (bNarration) {
        // a storyteller: syllables in phrases
        for (int k = 0; k < 12; ++k)
            syllable(m, 0.2 + k * 0.38, 0.28, 110 + 10 * (k % 3), 100 + 8 * (k % 4), 0.5f, std::fmod(0.3 * k, 1.0));
    } else if (has(name, "StartofInvasion")) {
        // war horn: a low swelling note and a drum
        tone(m, 0.0, 1.4, midi(43), midi(45), 0.5f, 8, 0.3, 0.01);
        kick(m, 0.0, 0.6f);
        kick(m, 0.5, 0.6f);
    } else {
        // fanfare: up in major for victories and endings, down in minor for defeats, per map a
        // different key
        const double root = 55 + (nIndex * 3) % 12;
        const double major[] = {0, 4, 7, 12, 7, 12};
        const double minor[] = {12, 10, 7, 3, 2, 0};
        const double intro[] = {0, 7, 5, 7, 12, 7};
        const double* steps = bDefeat ? minor : (bVictory ? major : intro);
        const int nNotes = 6;
        const double step = (len - 0.6) / nNotes;
        for (int k = 0; k < nNotes; ++k)
            tone(m, k * step, std::min(step * 1.8, len - k * step - 0.01), midi(root + steps[k]), midi(root + steps[k]), 0.4f, 5, 1.5);
        tone(m, 0.0, len - 0.05, midi(root - 12), midi(root - 12), 0.15f, 3, 0.5);
    }
    PcmSound out;
    out.nRate = 22050;
    out.nChannels = 1;
    finish(m.s, 22050);
    out.frames = m.s;
    return out;
}

std::vector<uint8_t> SoundSynth::wavBytes(const PcmSound& sound)
{
    const uint32_t nDataBytes = static_cast<uint32_t>(sound.frames.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + nDataBytes);
    const auto text = [&](const char* p) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(p[i]));
    };
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + nDataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(static_cast<uint16_t>(sound.nChannels));
    u32(static_cast<uint32_t>(sound.nRate));
    u32(static_cast<uint32_t>(sound.nRate * sound.nChannels * 2));
    u16(static_cast<uint16_t>(sound.nChannels * 2));
    u16(16);
    text("data");
    u32(nDataBytes);
    for (float v : sound.frames)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return out;
}
