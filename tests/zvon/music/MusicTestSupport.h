// Test support for the tracker codecs: writers that build MOD and S3M files byte by byte from
// tables of samples, orders and cells, and a song opened over such bytes on a silent system,
// with its sequencer reachable for row-by-row checks.
#pragma once

#include "../../support/CommandOutput.h"
#include "../MemoryFileTestSupport.h"

#include "Codec.h"
#include "Global.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "SystemI.h"
#include "music/MusicSong.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace musictest {

using Bytes = std::vector<uint8_t>;

// Little-endian writers for the fixture files.
inline void put16(Bytes& b, unsigned int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

// For the fuzz targets: base with the input applied as patches of three bytes each (offset high,
// offset low, value; the offset wraps at base's size), so that mutations keep a valid header.
inline Bytes patched(const Bytes& base, const uint8_t* data, size_t size)
{
    Bytes out = base;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const size_t at = (size_t(data[i]) << 8 | data[i + 1]) % out.size();
        out[at] = data[i + 2];
    }
    return out;
}

// Amiga period of a note: octave 1..3 (as trackers show them) and semitone 0..11.
inline int amigaPeriod(int octave, int semitone)
{
    static const int kOctave1[12] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
    return kOctave1[semitone] >> (octave - 1);
}

// One signed 8-bit cycle of a sine, repeated: a looping tone for the samples.
inline std::vector<int8_t> sineData(int frames, int period, int amplitude = 100)
{
    std::vector<int8_t> data(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        data[size_t(i)] = int8_t(std::lround(amplitude * std::sin(2.0 * M_PI * i / period)));
    }
    return data;
}

struct ModSample {
    std::string sName;
    std::vector<int8_t> aData;     // even length
    int nFineTune = 0;
    int nVolume = 64;
    int nLoopStartWords = 0;       // in 2-byte words, as stored
    int nLoopLengthWords = 1;      // 1: no loop
    int nLengthWords = -1;         // -1: from aData; otherwise the header's claim
};

// Two identical looping tone samples for a MOD song: 256 frames of a 32-frame sine cycle, looping
// over 128 frames from frame 32.
inline std::vector<ModSample> twoLoopedTones()
{
    ModSample s;
    s.aData = sineData(256, 32);
    s.nLoopStartWords = 16;
    s.nLoopLengthWords = 64;
    return {s, s};
}

struct ModCell {
    int nPeriod = 0;
    int nSample = 0;  // 1-based
    int nEffect = 0;
    int nParam = 0;
};

struct ModFile {
    std::string sName = "fixture";
    std::string sSignature = "M.K.";
    int nChannels = 4;
    std::vector<ModSample> aSamples;   // up to 31
    std::vector<int> aOrders = {0};
    int nOrderCount = -1;              // -1: the orders' size
    // patterns[p][row][channel]; missing rows and channels are empty.
    std::vector<std::vector<std::vector<ModCell>>> aPatterns = {{}};

    ModCell& cell(int pattern, int row, int channel)
    {
        while (int(aPatterns.size()) <= pattern) {
            aPatterns.emplace_back();
        }
        auto& rows = aPatterns[size_t(pattern)];
        while (int(rows.size()) <= row) {
            rows.emplace_back();
        }
        auto& cells = rows[size_t(row)];
        while (int(cells.size()) <= channel) {
            cells.emplace_back();
        }
        return cells[size_t(channel)];
    }

    Bytes write() const
    {
        Bytes out(1084, 0);
        std::memcpy(out.data(), sName.data(), std::min<size_t>(sName.size(), 20));
        for (size_t i = 0; i < aSamples.size() && i < 31; ++i) {
            const ModSample& s = aSamples[i];
            uint8_t* h = out.data() + 20 + i * 30;
            std::memcpy(h, s.sName.data(), std::min<size_t>(s.sName.size(), 22));
            const int words = s.nLengthWords >= 0 ? s.nLengthWords : int(s.aData.size() / 2);
            h[22] = uint8_t(words >> 8);
            h[23] = uint8_t(words);
            h[24] = uint8_t(s.nFineTune);
            h[25] = uint8_t(s.nVolume);
            h[26] = uint8_t(s.nLoopStartWords >> 8);
            h[27] = uint8_t(s.nLoopStartWords);
            h[28] = uint8_t(s.nLoopLengthWords >> 8);
            h[29] = uint8_t(s.nLoopLengthWords);
        }
        out[950] = uint8_t(nOrderCount >= 0 ? nOrderCount : int(aOrders.size()));
        out[951] = 127;
        int patterns = 0;
        for (size_t i = 0; i < aOrders.size() && i < 128; ++i) {
            out[952 + i] = uint8_t(aOrders[i]);
            patterns = std::max(patterns, aOrders[i] + 1);
        }
        std::memcpy(out.data() + 1080, sSignature.data(), 4);
        for (int p = 0; p < patterns; ++p) {
            for (int row = 0; row < 64; ++row) {
                for (int c = 0; c < nChannels; ++c) {
                    ModCell cell;
                    if (size_t(p) < aPatterns.size() && size_t(row) < aPatterns[size_t(p)].size() &&
                        size_t(c) < aPatterns[size_t(p)][size_t(row)].size()) {
                        cell = aPatterns[size_t(p)][size_t(row)][size_t(c)];
                    }
                    out.push_back(uint8_t((cell.nSample & 0xF0) | ((cell.nPeriod >> 8) & 0x0F)));
                    out.push_back(uint8_t(cell.nPeriod));
                    out.push_back(uint8_t(((cell.nSample & 0x0F) << 4) | (cell.nEffect & 0x0F)));
                    out.push_back(uint8_t(cell.nParam));
                }
            }
        }
        for (size_t i = 0; i < aSamples.size() && i < 31; ++i) {
            for (int8_t v : aSamples[i].aData) {
                out.push_back(uint8_t(v));
            }
        }
        return out;
    }
};

struct S3mSample {
    std::vector<uint8_t> aData;   // as stored: unsigned values, all left then all right when stereo
    bool bSixteen = false;
    bool bStereo = false;
    bool bLoop = false;
    unsigned int nLoopStart = 0;
    unsigned int nLoopEnd = 0;
    int nVolume = 64;
    unsigned int nRate = 8363;
    long nLengthClaim = -1;       // -1: frames of aData
    unsigned int frames() const
    {
        return unsigned(aData.size() / ((bSixteen ? 2 : 1) * (bStereo ? 2 : 1)));
    }
};

// One packed cell: a negative field is absent. Notes are (octave << 4) | semitone, 254 cut.
struct S3mCell {
    int nChannel = 0;      // file channel 0..31
    int nNote = -1;
    int nInstrument = 0;
    int nVolume = -1;
    int nEffect = -1;      // 1 = A .. 26 = Z
    int nParam = 0;
};

// An unsigned 8-bit looping tone of one cycle of `period` frames, `cycles` times.
inline std::vector<uint8_t> unsignedSine(int period, int cycles, int amplitude = 100)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < period * cycles; ++i) {
        out.push_back(uint8_t(128 + std::lround(amplitude * std::sin(2.0 * M_PI * i / period))));
    }
    return out;
}

struct S3mFile {
    std::string sName = "fixture";
    std::vector<int> aOrders = {0};
    uint8_t aSettings[32];
    int nSpeed = 6;
    int nTempo = 125;
    int nMasterVolume = 0xB0;       // bit 7: stereo
    int nFlags = 0;
    int nVersion = 0x1320;
    std::vector<int> aPans;         // 32 bytes of the pan table when not empty
    std::vector<S3mSample> aSamples;
    std::vector<std::vector<std::vector<S3mCell>>> aPatterns = {{}};  // [pattern][row] cells
    int nSampleCountClaim = -1;
    int nPatternCountClaim = -1;
    int nOrderCountClaim = -1;

    S3mFile()
    {
        std::memset(aSettings, 255, sizeof(aSettings));
        const uint8_t lrlr[4] = {0, 8, 1, 9};
        std::memcpy(aSettings, lrlr, 4);
    }

    S3mCell& cell(int pattern, int row, int channel)
    {
        while (int(aPatterns.size()) <= pattern) {
            aPatterns.emplace_back();
        }
        auto& rows = aPatterns[size_t(pattern)];
        while (int(rows.size()) <= row) {
            rows.emplace_back();
        }
        S3mCell c;
        c.nChannel = channel;
        rows[size_t(row)].push_back(c);
        return rows[size_t(row)].back();
    }

    // Places a cell on a file channel of a row.
    void put(int pattern, int row, int channel, S3mCell c)
    {
        cell(pattern, row, channel) = c;
        aPatterns[size_t(pattern)][size_t(row)].back().nChannel = channel;
    }

    Bytes write() const
    {
        auto put16 = [](Bytes& b, size_t at, unsigned int v) {
            b[at] = uint8_t(v);
            b[at + 1] = uint8_t(v >> 8);
        };
        auto put32 = [&](Bytes& b, size_t at, unsigned int v) {
            put16(b, at, v & 0xFFFF);
            put16(b, at + 2, v >> 16);
        };
        auto align = [](Bytes& b) {
            while (b.size() % 16) {
                b.push_back(0);
            }
        };
        const size_t samples = aSamples.size();
        const size_t patterns = aPatterns.size();
        Bytes out(96, 0);
        std::memcpy(out.data(), sName.data(), std::min<size_t>(sName.size(), 28));
        out[28] = 0x1A;
        out[29] = 16;
        put16(out, 32, unsigned(nOrderCountClaim >= 0 ? nOrderCountClaim : int(aOrders.size())));
        put16(out, 34, unsigned(nSampleCountClaim >= 0 ? nSampleCountClaim : int(samples)));
        put16(out, 36, unsigned(nPatternCountClaim >= 0 ? nPatternCountClaim : int(patterns)));
        put16(out, 38, unsigned(nFlags));
        put16(out, 40, unsigned(nVersion));
        put16(out, 42, 2);
        std::memcpy(out.data() + 44, "SCRM", 4);
        out[48] = 64;
        out[49] = uint8_t(nSpeed);
        out[50] = uint8_t(nTempo);
        out[51] = uint8_t(nMasterVolume);
        out[53] = aPans.empty() ? 0 : 252;
        std::memcpy(out.data() + 64, aSettings, 32);
        for (int o : aOrders) {
            out.push_back(uint8_t(o));
        }
        const size_t pointerAt = out.size();
        out.resize(out.size() + 2 * (samples + patterns), 0);
        for (size_t i = 0; i < aPans.size() && i < 32; ++i) {
            out.push_back(uint8_t(aPans[i]));
        }
        std::vector<size_t> headerAt(samples);
        for (size_t i = 0; i < samples; ++i) {
            align(out);
            headerAt[i] = out.size();
            put16(out, pointerAt + 2 * i, unsigned(out.size() / 16));
            out.resize(out.size() + 80, 0);
            const S3mSample& s = aSamples[i];
            uint8_t* h = out.data() + headerAt[i];
            h[0] = 1;
            put32(out, headerAt[i] + 16, unsigned(s.nLengthClaim >= 0 ? unsigned(s.nLengthClaim) : s.frames()));
            put32(out, headerAt[i] + 20, s.nLoopStart);
            put32(out, headerAt[i] + 24, s.nLoopEnd);
            out[headerAt[i] + 28] = uint8_t(s.nVolume);
            out[headerAt[i] + 31] = uint8_t((s.bLoop ? 1 : 0) | (s.bStereo ? 2 : 0) | (s.bSixteen ? 4 : 0));
            put32(out, headerAt[i] + 32, s.nRate);
            std::memcpy(out.data() + headerAt[i] + 76, "SCRS", 4);
            (void)h;
        }
        for (size_t p = 0; p < patterns; ++p) {
            align(out);
            put16(out, pointerAt + 2 * (samples + p), unsigned(out.size() / 16));
            const size_t start = out.size();
            out.resize(out.size() + 2, 0);
            for (int row = 0; row < 64; ++row) {
                if (size_t(row) < aPatterns[p].size()) {
                    for (const S3mCell& c : aPatterns[p][size_t(row)]) {
                        uint8_t flag = uint8_t(c.nChannel & 31);
                        flag |= c.nNote >= 0 || c.nInstrument ? 0x20 : 0;
                        flag |= c.nVolume >= 0 ? 0x40 : 0;
                        flag |= c.nEffect >= 0 ? 0x80 : 0;
                        out.push_back(flag);
                        if (flag & 0x20) {
                            out.push_back(uint8_t(c.nNote >= 0 ? c.nNote : 255));
                            out.push_back(uint8_t(c.nInstrument));
                        }
                        if (flag & 0x40) {
                            out.push_back(uint8_t(c.nVolume));
                        }
                        if (flag & 0x80) {
                            out.push_back(uint8_t(c.nEffect));
                            out.push_back(uint8_t(c.nParam));
                        }
                    }
                }
                out.push_back(0);
            }
            put16(out, start, unsigned(out.size() - start));
        }
        for (size_t i = 0; i < samples; ++i) {
            align(out);
            const unsigned int at = unsigned(out.size() / 16);
            out[headerAt[i] + 13] = uint8_t(at >> 16);
            put16(out, headerAt[i] + 14, at & 0xFFFF);
            out.insert(out.end(), aSamples[i].aData.begin(), aSamples[i].aData.end());
        }
        return out;
    }
};

// Songs for the seek's tests and benchmark.
// Four columns of looping tones on rows 0, 4, 8, ... of the patterns the orders name.
inline ModFile seekTones(std::vector<int> orders)
{
    ModFile mod;
    mod.aSamples = twoLoopedTones();
    mod.aOrders = std::move(orders);
    int patterns = 0;
    for (int o : mod.aOrders) {
        patterns = std::max(patterns, o + 1);
    }
    for (int p = 0; p < patterns; ++p) {
        for (int row = 0; row < 64; row += 4) {
            mod.cell(p, row, (row / 4) % 4) = {amigaPeriod(2, (row / 4 + p * 3) % 12), 1 + (row / 4) % 2, 0, 0};
        }
    }
    return mod;
}

// A speed change that stays: F03 on row 32, B00 on row 63 back to the only order. Its first pass
// differs from the rest; from the second on every pass starts alike, tones sounding across.
inline Bytes speedThatStaysMod()
{
    ModFile mod = seekTones({0});
    mod.cell(0, 32, 1) = {0, 0, 15, 3};
    mod.cell(0, 63, 1) = {0, 0, 11, 0};
    return mod.write();
}

// The second of two orders jumps to itself (B01 on row 63) and leaves its fourth column empty, so
// that the looping tone the first order left there sounds on through every pass: no two passes
// start in the same state (the tone is elsewhere in its loop each time).
inline Bytes heldToneMod()
{
    ModFile mod = seekTones({0, 1});
    for (int row = 0; row < 64; ++row) {
        mod.cell(1, row, 3) = {};
    }
    mod.cell(1, 63, 1) = {0, 0, 11, 1};
    return mod.write();
}

// Short unlooped notes only (every voice silent at each order's start), at one speed and tempo:
// a song whose passes all start in the same state once its first has played.
inline Bytes quietStartsMod()
{
    ModFile mod;
    ModSample s;
    s.aData = sineData(512, 32);
    mod.aSamples = {s};
    mod.aOrders = {0, 1};
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 48; row += 16) {
            mod.cell(p, row, row / 16) = {amigaPeriod(2, row / 16 + p), 1, 0, 0};
        }
    }
    return mod.write();
}

// A silent system that renders only when read (or updated), released at the end.
class MusicSystem {
public:
    explicit MusicSystem(int rate = 48000, ZVON_INITFLAGS flags = 0)
    {
        EXPECT_EQ(ZVON_System_Create(&m_pSystem), ZVON_OK);
        EXPECT_EQ(m_pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        EXPECT_EQ(m_pSystem->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1), ZVON_OK);
        EXPECT_EQ(m_pSystem->init(16, flags, nullptr), ZVON_OK);
    }
    ~MusicSystem() { m_pSystem->release(); }
    MusicSystem(const MusicSystem&) = delete;
    MusicSystem& operator=(const MusicSystem&) = delete;
    ZVON::System* operator->() const { return m_pSystem; }
    ZVON::SystemI* impl() const { return static_cast<ZVON::SystemI*>(m_pSystem); }

private:
    ZVON::System* m_pSystem = nullptr;
};

// A test with a music system of its own, for the songs it opens.
class MusicSystemTest : public ::testing::Test {
protected:
    MusicSystem m_oSystem;
};

// A song codec of one kind opened over bytes in memory on a system, with the song it made and its
// rendering at hand.
class OpenSong : public zvontest::CodecOverBytes {
public:
    OpenSong(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes,
             ZVON_MODE mode = 0, ZVON_CREATESOUNDEXINFO* exinfo = nullptr)
        : CodecOverBytes(system, description, bytes, mode, 0, nullptr, exinfo)
    {
    }

    ZVON::MusicSong* song() const
    {
        return m_nOpen == ZVON_OK ? static_cast<ZVON::MusicSong*>(m_pCodec->m_oState.plugindata) : nullptr;
    }

    // Interleaved stereo 16-bit frames from the song's read.
    std::vector<int16_t> render(unsigned int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        unsigned int got = 0;
        EXPECT_EQ(m_pCodec->m_oDescription.read(&m_pCodec->m_oState, out.data(), frames * 4, &got), ZVON_OK);
        EXPECT_EQ(got, frames * 4);
        return out;
    }
};

// Bytes a song codec is opened over, and the result the opening gives.
struct SongOpenCase {
    const char* sName;
    Bytes aBytes;
    ZVON_RESULT nResult;
    bool bSomethingKept = false;  // refused after the song made its first allocations
};

// Each case opened by the codec gives its result; a refusal leaves no pool bytes allocated unless
// the case says otherwise.
inline void expectSongOpenResults(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description,
                                  const std::vector<SongOpenCase>& cases)
{
    for (const SongOpenCase& c : cases) {
        SCOPED_TRACE(c.sName);
        OpenSong song(system, description, c.aBytes);
        EXPECT_EQ(song.result(), c.nResult);
        if (c.nResult != ZVON_OK && !c.bSomethingKept) {
            EXPECT_EQ(song.bytesKept(), 0);
        }
    }
}

// 4,000 bytes of MPEG audio frame headers, one every 417 bytes (the frame size of 128 kbit/s at
// 44.1 kHz), zeros between: a foreign file that a tracker codec must refuse.
inline Bytes mpegFrameHeaders()
{
    Bytes mp3(4000, 0);
    for (size_t i = 0; i + 2 < mp3.size(); i += 417) {
        mp3[i] = 0xFF;
        mp3[i + 1] = 0xFB;
        mp3[i + 2] = 0x90;
    }
    return mp3;
}

// What one column's note looks like after a tick.
struct NoteState {
    int nPeriod;
    int nPeriodDelta;
    int nVolume;
    int nVolumeDelta;
    int nPan;
};

inline NoteState noteState(ZVON::MusicSong& song, int column)
{
    ZVON::MusicVirtualChannel* vc = song.m_apChannels[column]->current();
    if (!vc) {
        vc = &song.m_oDummyVirtualChannel;
    }
    return {vc->period, vc->periodDelta, vc->volume, vc->volumeDelta, vc->pan};
}

// Runs `ticks` ticks (audible) and records column's note after each.
inline std::vector<NoteState> runTicks(ZVON::MusicSong& song, int ticks, int column = 0)
{
    std::vector<NoteState> out;
    for (int i = 0; i < ticks; ++i) {
        EXPECT_EQ(song.update(true), ZVON_OK);
        out.push_back(noteState(song, column));
    }
    return out;
}

// The tick-by-tick cases of the effect tables: a module opened with its codec runs `skip`
// ticks, then gives `field` of column 0's note after each of `count` more. With a seed, the
// engine's shared generator (the random waveform's) starts from it once the skipped ticks have
// run. Empty, with a failure, when the module does not open.
inline std::vector<int> fieldByTick(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description,
                                    const Bytes& module, int skip, int count, int NoteState::*field,
                                    std::optional<uint32_t> seed = std::nullopt)
{
    OpenSong song(system, description, module);
    EXPECT_EQ(song.result(), ZVON_OK);
    std::vector<int> out;
    if (!song.song()) {
        return out;
    }
    runTicks(*song.song(), skip);
    if (seed) {
        ZVON::gGlobal->m_nRandomSeed = *seed;
    }
    for (const NoteState& s : runTicks(*song.song(), count)) {
        out.push_back(s.*field);
    }
    return out;
}

// The (order, row) of every row tick over `ticks` ticks, run silently.
inline std::vector<std::pair<int, int>> rowsPlayed(ZVON::MusicSong& song, int ticks)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < ticks; ++i) {
        const bool rowTick = song.m_nTick == 0;
        EXPECT_EQ(song.update(false), ZVON_OK);
        if (rowTick) {
            out.emplace_back(song.m_nOrder, song.m_nRow);
        }
    }
    return out;
}

// The random waveform's vibrato (or tremolo) offsets over `ticks` effect ticks from phase 0, as
// the player's rule gives them for a seed of the engine's shared generator: each tick draws
// seed = seed x 214013 + 2531011 and takes bits 16..23; the offset is that times the depth,
// shifted right by `shift` (7 for vibrato, 6 for tremolo), times `factor`, negative while the
// phase is; the phase moves on by the speed, wrapping from 31 to -32.
inline std::vector<int> randomWave(uint32_t seed, int speed, int depth, int shift, int factor, int ticks)
{
    std::vector<int> out;
    int phase = 0;
    for (int i = 0; i < ticks; ++i) {
        seed = seed * 214013u + 2531011u;
        const int delta = ((int((seed >> 16) & 255u) * depth) >> shift) * factor;
        out.push_back(phase >= 0 ? delta : -delta);
        phase += speed;
        if (phase > 31) {
            phase -= 64;
        }
    }
    return out;
}

inline double rms(const std::vector<int16_t>& pcm, size_t from, size_t to, int channel = -1)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t f = from; f < to && f * 2 + 1 < pcm.size(); ++f) {
        for (int c = 0; c < 2; ++c) {
            if (channel < 0 || channel == c) {
                sum += double(pcm[f * 2 + size_t(c)]) * pcm[f * 2 + size_t(c)];
                ++n;
            }
        }
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

} // namespace musictest
