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
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Two seconds of a tone sweep on the left, pink noise on the right and sharp bursts on both
// (so that encoders switch to short blocks), below full scale; at 44.1 kHz.
inline std::string makeSignal(const std::string& name, int channels = 2, int seconds = 2, bool withBursts = true)
{
    if (!withBursts) {
        const std::string smooth = mpegTemp(name + ".wav");
        run("sox -R -n -r 44100 -c " + std::to_string(channels) + " '" + smooth + "' synth " + std::to_string(seconds) +
            " sine 300-3000 sine 440 gain -10");
        return smooth;
    }
    const std::string base = mpegTemp(name + "_base.wav");
    const std::string bursts = mpegTemp(name + "_bursts.wav");
    const std::string out = mpegTemp(name + ".wav");
    const std::string c = std::to_string(channels);
    const std::string s = std::to_string(seconds);
    run("sox -R -n -r 44100 -c " + c + " '" + base + "' synth " + s + " sine 300-3000 pinknoise gain -10");
    run("sox -R -n -r 44100 -c " + c + " '" + bursts + "' synth 0.02 square 900 gain -4 pad 0 0.23 repeat " +
        std::to_string(seconds * 4 - 1));
    run("sox -R -m '" + base + "' '" + bursts + "' '" + out + "' trim 0 " + s);
    return out;
}

// makeSignal's `seconds` of sound on `channels` channels, encoded by `encoder`: a command line to
// which the input and the output file are added.
inline std::string encoded(const std::string& name, const std::string& encoder, int channels = 2, int seconds = 2)
{
    const std::string out = mpegTemp(name + ".mp3");
    run(encoder + " '" + makeSignal(name, channels, seconds) + "' '" + out + "'");
    return out;
}

// FFmpeg's decoding: every frame whole, or with `gapless` as it plays the file, without the
// encoder's delay and padding that an encoder's tag gives.
inline Pcm ffmpegDecode(const std::string& path, bool gapless = false)
{
    Pcm pcm;
    const std::string info =
        capture("ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate -of csv=p=0 '" + path + "'");
    std::sscanf(info.c_str(), "%d,%d", &pcm.nChannels, &pcm.nRate);
    if (pcm.nRate == 0) {
        std::sscanf(info.c_str(), "%d,%d", &pcm.nRate, &pcm.nChannels);
    }
    const std::string raw = path + ".ffmpeg.raw";
    run(std::string("ffmpeg -y -v error ") + (gapless ? "" : "-flags2 +skip_manual ") + "-i '" + path +
        "' -f s16le -acodec pcm_s16le '" + raw + "'");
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

// A system that only opens sounds (on the non-real-time silent output), released with the holder.
struct OpeningSystem {
    ZVON::System* pSystem = nullptr;
    OpeningSystem()
    {
        EXPECT_EQ(ZVON_System_Create(&pSystem), ZVON_OK);
        EXPECT_EQ(pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        EXPECT_EQ(pSystem->init(4, 0, nullptr), ZVON_OK);
    }
    ~OpeningSystem() { pSystem->release(); }
    OpeningSystem(const OpeningSystem&) = delete;
    OpeningSystem& operator=(const OpeningSystem&) = delete;
    ZVON::System* operator->() const { return pSystem; }
};

// The 16-bit samples of a WAV the render tool wrote, interleaved; the WAV is removed (a render
// of a long file is tens of megabytes twice over: only what was read is kept).
inline std::vector<int16_t> takeRenderedWav(const std::string& wav)
{
    const std::string raw = wav + ".raw";
    run("sox '" + wav + "' -t raw -e signed-integer -b 16 '" + raw + "'");
    const Bytes bytes = readFile(raw);
    std::remove(wav.c_str());
    std::remove(raw.c_str());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return out;
}

// Renders a file with zvon-render at its own rate and channels; the samples, empty on failure.
inline std::vector<int16_t> rendered(const std::string& file, const std::string& options)
{
    const std::string render = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";
    std::string tag = options.empty() ? "sample" : options;
    std::replace_if(tag.begin(), tag.end(), [](char c) { return c == ' ' || c == '-' || c == '/'; }, '_');
    const std::string wav = file + "." + tag + ".render.wav";
    if (!run("'" + render + "' " + options + " -o '" + wav + "' '" + file + "'")) {
        return {};
    }
    return takeRenderedWav(wav);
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

// Where `part` (read after a seek to `position`) lies in the continuous decode `all`: its offset
// from `position` in samples, the nearest within `frames` frames either way whose samples are
// within `lsb` of part's, else INT_MAX.
inline long landing(const Pcm& all, const Pcm& part, long position, long frames, int lsb = 0)
{
    const long count = long(part.frames());
    const long channels = all.nChannels;
    for (long distance = 0; distance <= frames * 1152; ++distance) {
        for (const long lag : {distance, -distance}) {
            const long at = position + lag;
            if (at < 0 || at + count > long(all.frames())) {
                continue;
            }
            const std::vector<int16_t> there(all.aSamples.begin() + at * channels,
                                             all.aSamples.begin() + (at + count) * channels);
            if (compare(part.aSamples, there).nMax <= lsb) {
                return lag;
            }
        }
    }
    return INT_MAX;
}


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

// Where a file's "Xing" frame holds its frame count and its encoder's tag.
struct XingPlaces {
    size_t nCountAt = 0;  // offset of the frame count; 0: none
    size_t nBytesAt = 0;  // offset of the byte count; 0: none
    size_t nTocAt = 0;    // offset of the 100-entry seek table; 0: none
    size_t nTagAt = 0;    // offset of the encoder's tag; 0: none
};

inline XingPlaces findXing(const Bytes& bytes)
{
    XingPlaces places;
    for (size_t i = 0; i + 12 < std::min<size_t>(bytes.size(), 200); ++i) {
        if (std::memcmp(&bytes[i], "Xing", 4) == 0 || std::memcmp(&bytes[i], "Info", 4) == 0) {
            const unsigned flags = bytes[i + 7];
            size_t p = i + 8;
            places.nCountAt = (flags & 1) ? p : 0;
            p += (flags & 1) ? 4 : 0;
            places.nBytesAt = (flags & 2) ? p : 0;
            p += (flags & 2) ? 4 : 0;
            places.nTocAt = (flags & 4) ? p : 0;
            p += (flags & 4) ? 100 : 0;
            p += (flags & 8) ? 4 : 0;
            places.nTagAt = p + 36 <= bytes.size() && std::memcmp(&bytes[p], "LAME", 4) == 0 ? p : 0;
            break;
        }
    }
    return places;
}

inline uint32_t xingWord(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

inline uint32_t xingCount(const Bytes& bytes, const XingPlaces& places)
{
    return xingWord(bytes, places.nCountAt);
}

// Writes `value` as the word of the "Xing" frame at `at` (its frame count or byte count). With
// `vouched`, the encoder's tag's checksum (CRC-16 of the frame up to it, the file's first frame)
// is made to match, as when the encoder wrote the word.
inline void setXingWord(Bytes& bytes, const XingPlaces& places, size_t at, uint32_t value, bool vouched)
{
    for (int k = 0; k < 4; ++k) {
        bytes[at + size_t(k)] = uint8_t(value >> (24 - 8 * k));
    }
    if (vouched && places.nTagAt) {
        uint16_t crc = 0;
        for (size_t i = 0; i < places.nTagAt + 34; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
            }
        }
        bytes[places.nTagAt + 34] = uint8_t(crc >> 8);
        bytes[places.nTagAt + 35] = uint8_t(crc);
    }
}

inline void setXingCount(Bytes& bytes, const XingPlaces& places, uint32_t count, bool vouched)
{
    setXingWord(bytes, places, places.nCountAt, count, vouched);
}

} // namespace mpegtest
