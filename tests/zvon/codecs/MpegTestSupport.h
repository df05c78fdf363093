// Test support for the MPEG codec: files made by sox, lame and twolame at test time, FFmpeg's
// decoding of them as the reference, and our decoding through the codec and the public API.
#pragma once

#include "CodecFileTestSupport.h"
#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecTag.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mpegtest {

using filetest::Bytes;
using filetest::readFile;
using filetest::run;
using filetest::writeFile;

// A path in the test's temporary folder, unique to the running test (tests run in parallel).
inline std::string temp(const std::string& name)
{
    return filetest::temp(name, "zvon_mpeg_");
}

inline bool haveTools()
{
    return run("command -v sox") && run("command -v lame") && run("command -v ffmpeg") && run("command -v ffprobe");
}

struct Pcm {
    std::vector<int16_t> aSamples;  // interleaved
    int nChannels = 0;
    int nRate = 0;
    size_t frames() const { return nChannels ? aSamples.size() / size_t(nChannels) : 0; }
};

inline std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) {
            out.append(buffer, n);
        }
        pclose(p);
    }
    return out;
}

// FFmpeg's decoding, every frame whole (no trimming of the encoder delay and padding).
inline Pcm ffmpegDecode(const std::string& path)
{
    Pcm pcm;
    const std::string info =
        capture("ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate -of csv=p=0 '" + path + "'");
    std::sscanf(info.c_str(), "%d,%d", &pcm.nChannels, &pcm.nRate);
    if (pcm.nRate == 0) {
        std::sscanf(info.c_str(), "%d,%d", &pcm.nRate, &pcm.nChannels);
    }
    const std::string raw = path + ".ffmpeg.raw";
    run("ffmpeg -y -v error -flags2 +skip_manual -i '" + path + "' -f s16le -acodec pcm_s16le '" + raw + "'");
    const Bytes bytes = readFile(raw);
    pcm.aSamples.resize(bytes.size() / 2);
    for (size_t i = 0; i < pcm.aSamples.size(); ++i) {
        pcm.aSamples[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    std::remove(raw.c_str());
    // ffprobe lists sample_rate before channels.
    if (pcm.nChannels > 8) {
        std::swap(pcm.nChannels, pcm.nRate);
    }
    return pcm;
}

// A codec object of one kind over bytes in memory, opened with `mode`.
class OpenCodec {
public:
    OpenCodec(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes, ZVON_MODE mode,
              unsigned int flags = 0)
        : m_aBytes(bytes)
    {
        if (m_aBytes.empty()) {
            m_aBytes.push_back(0);
            m_aBytes.clear();
        }
        if (ZVON::Codec::create(description, nullptr, &m_pCodec) != ZVON_OK) {
            return;
        }
        m_pCodec->m_nMode = mode;
        m_pCodec->m_nFlags = flags | ZVON::Codec::kFlagLengthKnown;
        static const uint8_t kEmpty = 0;
        ZVON::MemoryFile* file = ZVON_Object_Alloc(ZVON::MemoryFile);
        if (file->open(m_aBytes.empty() ? &kEmpty : m_aBytes.data(), unsigned(m_aBytes.size()), false, nullptr) !=
            ZVON_OK) {
            file->close();
            ZVON_Memory_Free(file);
            m_nOpen = ZVON_ERR_FILE_BAD;
            return;
        }
        m_pCodec->setFile(file);
        m_nOpen = m_pCodec->m_oDescription.open(&m_pCodec->m_oState, mode, nullptr);
    }
    ~OpenCodec()
    {
        if (m_pCodec) {
            m_pCodec->release();
        }
    }
    OpenCodec(const OpenCodec&) = delete;
    OpenCodec& operator=(const OpenCodec&) = delete;

    ZVON_RESULT result() const { return m_nOpen; }
    ZVON::Codec* operator->() const { return m_pCodec; }
    ZVON::Codec* get() const { return m_pCodec; }
    const ZVON_CODEC_WAVEFORMAT& format() const { return *m_pCodec->m_oState.waveformat; }

    // Reads `frames` frames (or to the end of the data when 0), through the codec base.
    Pcm read(size_t frames = 0, ZVON_RESULT* last = nullptr)
    {
        Pcm pcm;
        pcm.nChannels = format().channels;
        pcm.nRate = format().frequency;
        std::vector<int16_t> buffer(4096);
        ZVON_RESULT result = ZVON_OK;
        for (int guard = 0; guard < 1000000; ++guard) {
            unsigned int want = unsigned(buffer.size() * 2);
            if (frames) {
                const size_t left = frames * size_t(pcm.nChannels) - pcm.aSamples.size();
                if (left == 0) {
                    break;
                }
                want = unsigned(std::min<size_t>(left, buffer.size()) * 2);
            }
            unsigned int got = 0;
            result = m_pCodec->read(buffer.data(), want, &got);
            pcm.aSamples.insert(pcm.aSamples.end(), buffer.begin(), buffer.begin() + got / 2);
            if (result != ZVON_OK || got == 0) {
                break;
            }
        }
        if (last) {
            *last = result;
        }
        return pcm;
    }

private:
    Bytes m_aBytes;
    ZVON::Codec* m_pCodec = nullptr;
    ZVON_RESULT m_nOpen = ZVON_ERR_INTERNAL;
};

struct Difference {
    int nMax = 0;
    double fRms = 0.0;
};

// Sample by sample over the length both hold.
inline Difference compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    Difference d;
    const size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int e = int(a[i]) - int(b[i]);
        d.nMax = std::max(d.nMax, std::abs(e));
        sum += double(e) * e;
    }
    d.fRms = n ? std::sqrt(sum / double(n)) : 0.0;
    return d;
}

// The bounds a correct single-precision decoder keeps against FFmpeg's on 16-bit output.
constexpr int kMaxLsb = 4;
constexpr double kMaxRmsLsb = 1.5;

} // namespace mpegtest
