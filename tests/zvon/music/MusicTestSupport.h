// Test support for the tracker codecs: writers that build MOD and S3M files byte by byte from
// tables of samples, orders and cells, and a song opened over such bytes on a silent system,
// with its sequencer reachable for row-by-row checks.
#pragma once

#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "SystemI.h"
#include "music/MusicSong.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace musictest {

using Bytes = std::vector<uint8_t>;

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

// A silent system that renders only when read, released at the end.
class MusicSystem {
public:
    explicit MusicSystem(int rate = 48000)
    {
        EXPECT_EQ(ZVON_System_Create(&m_pSystem), ZVON_OK);
        EXPECT_EQ(m_pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        EXPECT_EQ(m_pSystem->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1), ZVON_OK);
        EXPECT_EQ(m_pSystem->init(16, 0, nullptr), ZVON_OK);
    }
    ~MusicSystem() { m_pSystem->release(); }
    MusicSystem(const MusicSystem&) = delete;
    MusicSystem& operator=(const MusicSystem&) = delete;
    ZVON::System* operator->() const { return m_pSystem; }
    ZVON::SystemI* impl() const { return static_cast<ZVON::SystemI*>(m_pSystem); }

private:
    ZVON::System* m_pSystem = nullptr;
};

// A codec of one kind opened over bytes in memory on a system.
class OpenSong {
public:
    OpenSong(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes,
             ZVON_MODE mode = 0, ZVON_CREATESOUNDEXINFO* exinfo = nullptr)
        : m_aBytes(bytes)
    {
        if (m_aBytes.empty()) {
            m_aBytes.push_back(0);
        }
        if (ZVON::Codec::create(description, system, &m_pCodec) != ZVON_OK) {
            return;
        }
        m_pCodec->m_nMode = mode;
        ZVON::MemoryFile* file = ZVON_Object_Alloc(ZVON::MemoryFile);
        if (file->open(m_aBytes.data(), unsigned(bytes.size()), false, nullptr) != ZVON_OK) {
            file->close();
            ZVON_Object_Free(file);
            m_nOpen = ZVON_ERR_FILE_BAD;
            return;
        }
        m_pCodec->setFile(file);
        const int64_t before = ZVON::memPool().getCurrentBytes();
        m_nOpen = m_pCodec->m_oDescription.open(&m_pCodec->m_oState, mode, exinfo);
        m_nBytesKept = ZVON::memPool().getCurrentBytes() - before;
    }
    ~OpenSong()
    {
        if (m_pCodec) {
            m_pCodec->release();
        }
    }
    OpenSong(const OpenSong&) = delete;
    OpenSong& operator=(const OpenSong&) = delete;

    ZVON_RESULT result() const { return m_nOpen; }
    // Pool bytes the open left allocated (tags included).
    int64_t bytesKept() const { return m_nBytesKept; }
    ZVON::Codec* codec() const { return m_pCodec; }
    ZVON::MusicSong* song() const
    {
        return m_nOpen == ZVON_OK ? static_cast<ZVON::MusicSong*>(m_pCodec->m_oState.plugindata) : nullptr;
    }
    const ZVON_CODEC_WAVEFORMAT& format() const { return *m_pCodec->m_oState.waveformat; }

    // Interleaved stereo 16-bit frames from the song's read.
    std::vector<int16_t> render(unsigned int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        unsigned int got = 0;
        EXPECT_EQ(m_pCodec->m_oDescription.read(&m_pCodec->m_oState, out.data(), frames * 4, &got), ZVON_OK);
        EXPECT_EQ(got, frames * 4);
        return out;
    }

private:
    Bytes m_aBytes;
    ZVON::Codec* m_pCodec = nullptr;
    ZVON_RESULT m_nOpen = ZVON_ERR_INTERNAL;
    int64_t m_nBytesKept = 0;
};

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
        vc = &ZVON::gDummyVirtualChannel;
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
