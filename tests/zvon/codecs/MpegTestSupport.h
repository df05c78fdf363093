// Test support for the MPEG codec: files made by sox, lame and twolame at test time, FFmpeg's
// decoding of them as the reference, and our decoding through the codec and the public API.
#pragma once

#include "../../support/CommandOutput.h"

#include "CodecFileTestSupport.h"
#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecTag.h"
#include "codecs/MpegDecoder.h"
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
inline std::string mpegTemp(const std::string& name)
{
    return filetest::temp(name, "zvon_mpeg_");
}

struct Pcm {
    std::vector<int16_t> aSamples;  // interleaved
    int nChannels = 0;
    int nRate = 0;
    size_t frames() const { return nChannels ? aSamples.size() / size_t(nChannels) : 0; }
};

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

// A codec object of one kind over bytes in memory, opened with `mode`, read as 16-bit PCM.
class MpegCodec : public filetest::OpenCodec {
public:
    MpegCodec(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes, ZVON_MODE mode,
              unsigned int flags = 0)
        : filetest::OpenCodec(description, bytes, mode, nullptr, nullptr, flags)
    {
    }

    // Reads `frames` frames (or to the end of the data when 0), through the codec base.
    Pcm read(size_t frames = 0, ZVON_RESULT* last = nullptr)
    {
        Pcm pcm;
        pcm.nChannels = format().channels;
        pcm.nRate = format().frequency;
        const Bytes bytes = filetest::OpenCodec::read(frames * size_t(pcm.nChannels) * 2, last, 8192);
        pcm.aSamples.resize(bytes.size() / 2);
        for (size_t i = 0; i < pcm.aSamples.size(); ++i) {
            pcm.aSamples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        return pcm;
    }
};

// A sound's samples as 16-bit interleaved stereo, read through the public interface (empty when
// the lock fails); length, when given, gets its length in frames.
inline std::vector<int16_t> soundSamples(ZVON::Sound* sound, unsigned int* length = nullptr)
{
    unsigned int frames = 0;
    EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
    if (length) {
        *length = frames;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    if (sound->lock(0, frames * 4, &p1, &p2, &l1, &l2) != ZVON_OK) {
        return {};
    }
    std::vector<int16_t> data(static_cast<int16_t*>(p1), static_cast<int16_t*>(p1) + l1 / 2);
    sound->unlock(p1, p2, l1, l2);
    return data;
}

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

// Calls `visit(at, header)` for every frame a decoder finds in `bytes`, stepping a byte at a time
// over what is not a frame header.
template <typename Visit>
void forEachFrame(const Bytes& bytes, Visit visit)
{
    ZVON::MpegDecoder decoder;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        ZVON::MpegDecoder::Header h;
        decoder.clearLayerLock();
        if (decoder.decodeHeader(&bytes[at], &h) != ZVON_OK) {
            ++at;
            continue;
        }
        visit(at, h);
        at += size_t(h.nFrameSize) + 4;
    }
}

} // namespace mpegtest
