// The stand-in sounds: every WAV of the sound table synthesised by kind, and the PCM of every
// MP3 (music, narration, jingles) before it is encoded.
#pragma once

#include <string>
#include <vector>

struct PcmSound {
    int nRate = 22050;         // Hz
    int nChannels = 1;         // 1 or 2
    std::vector<float> frames; // interleaved, -1..1, peaks below -3 dBFS
    double seconds() const { return nChannels > 0 && nRate > 0 ? static_cast<double>(frames.size()) / nChannels / nRate : 0.0; }
};

namespace SoundSynth {

// Rate and channels a WAV name says: "11k" 11,025 Hz, "12k" 12,000, "16k" 16,000, "22k" 22,050;
// "S" stereo, "M", "m" or "Mono" mono; a name that says neither is 22,050 Hz mono.
void formatOfName(const std::string& name, int& nRate, int& nChannels);

// The effect, voice or death sound of a sound-table row (a .wav name).
PcmSound effect(int nIndex, const std::string& name);
// The music of a sound-table row (a .mp3 name): looped tracks at 44,100 Hz stereo, the rest at
// 22,050 Hz mono.
PcmSound music(int nIndex, const std::string& name, bool bLoop);

// 16-bit PCM WAV bytes.
std::vector<uint8_t> wavBytes(const PcmSound& sound);

} // namespace SoundSynth
