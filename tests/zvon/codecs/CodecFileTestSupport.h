// Test support for the file codecs (AIFF, FLAC, Ogg Vorbis, playlists, sound banks): files made
// by the reference tools at test time, a codec object opened straight over bytes, and raw reads
// through the codec base.
#pragma once

#include "../../support/CommandOutput.h"
#include "../MemoryFileTestSupport.h"

#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace filetest {

using Bytes = std::vector<uint8_t>;

// A path in the test's temporary folder, unique to the running test (tests run in parallel);
// `family` begins the file's name.
inline std::string temp(const std::string& name, const std::string& family = "zvon_file_")
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = family;
    if (info) {
        prefix += std::string(info->test_suite_name()) + "_" + info->name() + "_";
    }
    for (char& c : prefix) {
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + prefix + name;
}

inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status of the shell command; -1 when it did not exit.
inline int status(const std::string& command)
{
    const int s = std::system(command.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// Creates a system on no output, mixed only when asked, with 4 channels; the caller releases it.
inline void createSilentSystem(ZVON::System** system)
{
    ASSERT_EQ(ZVON_System_Create(system), ZVON_OK);
    ASSERT_EQ((*system)->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
    ASSERT_EQ((*system)->init(4, 0, nullptr), ZVON_OK);
}

// The engine's command-line tools, built beside the tests.
inline const std::string kInfo = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info";
inline const std::string kRender = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";

inline bool have(const std::string& tool)
{
    return run("command -v " + tool);
}

// A test signal for sox, different on every channel: the noise named (e.g. "whitenoise") on the
// channels i where i % noiseEvery == noiseAt, elsewhere a sweep from low + lowStep x i Hz to
// high + highStep x i Hz.
struct SoxSignal {
    const char* sNoise;
    int nNoiseEvery;
    int nNoiseAt;
    int nLow, nLowStep;
    int nHigh, nHighStep;
};

// Writes `seconds` of the signal on `channels` channels at `rate` Hz and `gain` dB into path with
// sox; `encoding` gives the file's sample size, encoding and type (e.g. "-b 16"). False when sox
// failed.
inline bool writeSoxSignal(const std::string& path, const SoxSignal& signal, int channels, int rate,
                           const std::string& encoding, double seconds, int gain)
{
    std::string synth;
    for (int i = 0; i < channels; ++i) {
        synth += i % signal.nNoiseEvery == signal.nNoiseAt
                     ? std::string(" ") + signal.sNoise
                     : " sine " + std::to_string(signal.nLow + signal.nLowStep * i) + "-" +
                           std::to_string(signal.nHigh + signal.nHighStep * i);
    }
    return run("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + encoding + " '" +
               path + "' synth " + std::to_string(seconds) + synth + " gain " + std::to_string(gain));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file `name` + `extension` in the test's folder: `seconds` of the sox signal written as a
// WAV file (as writeSoxSignal does), encoded by `encoder`, a command line to which "-o OUT IN" is
// added.
inline std::string encodedSoxSignal(const std::string& name, const std::string& extension, const SoxSignal& signal,
                                    int channels, int rate, const std::string& encoding, double seconds, int gain,
                                    const std::string& encoder)
{
    const std::string wav = temp(name + ".wav");
    const std::string out = temp(name + extension);
    writeSoxSignal(wav, signal, channels, rate, encoding, seconds, gain);
    run(encoder + " -o '" + out + "' '" + wav + "'");
    return out;
}

// The raw samples `decoder`, a command line to which "-o OUT IN" is added, writes of the file.
inline Bytes decodedRaw(const std::string& decoder, const std::string& file)
{
    const std::string raw = file + ".raw";
    run(decoder + " -o '" + raw + "' '" + file + "'");
    return readFile(raw);
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bytes of a WAV file's data chunk (as much of it as the file holds).
inline Bytes wavData(const Bytes& wav)
{
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        const uint32_t size = uint32_t(wav[at + 4]) | uint32_t(wav[at + 5]) << 8 | uint32_t(wav[at + 6]) << 16 |
                              uint32_t(wav[at + 7]) << 24;
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            const size_t bytes = std::min<size_t>(size, wav.size() - at - 8);
            return Bytes(wav.begin() + long(at) + 8, wav.begin() + long(at + 8 + bytes));
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, not reflected, from 0, over the page
// with its checksum field zero.
inline uint32_t oggCrc(const uint8_t* page, size_t bytes)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < bytes; ++i) {
        crc ^= uint32_t(page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// An Ogg page: where it begins, its bytes, whether it begins a logical stream, its granule.
struct OggPage {
    size_t nAt;
    size_t nBytes;
    bool bFirst;
    int64_t nGranule;
};

// The whole pages of an Ogg file, in order.
inline std::vector<OggPage> oggPages(const Bytes& b)
{
    std::vector<OggPage> pages;
    for (size_t at = 0; at + 27 <= b.size() && std::memcmp(&b[at], "OggS", 4) == 0;) {
        const size_t segments = b[at + 26];
        size_t bytes = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < b.size(); ++i) {
            bytes += b[at + 27 + i];
        }
        if (at + bytes > b.size()) {
            break;
        }
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i) {
            granule = granule << 8 | b[at + 6 + size_t(i)];
        }
        pages.push_back({at, bytes, (b[at + 5] & 2) != 0, int64_t(granule)});
        at += bytes;
    }
    return pages;
}

// The page's granule set to `granule`, its checksum made to match.
inline void setGranule(Bytes& b, const OggPage& page, uint64_t granule)
{
    for (int i = 0; i < 8; ++i) {
        b[page.nAt + 6 + size_t(i)] = uint8_t(granule >> (8 * i));
    }
    std::fill(b.begin() + long(page.nAt + 22), b.begin() + long(page.nAt + 26), uint8_t(0));
    const uint32_t crc = oggCrc(&b[page.nAt], page.nBytes);
    for (int i = 0; i < 4; ++i) {
        b[page.nAt + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
}

inline void putLe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void putLe32(Bytes& b, uint32_t v)
{
    putLe16(b, v & 0xFFFF);
    putLe16(b, v >> 16);
}

inline void putBe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void putBe32(Bytes& b, uint32_t v)
{
    putBe16(b, v >> 16);
    putBe16(b, v & 0xFFFF);
}

inline void putText(Bytes& b, const char* text)
{
    b.insert(b.end(), text, text + std::char_traits<char>::length(text));
}

// A codec object of one kind over bytes in memory (named `name`, for codecs that look at it),
// opened with `mode` and the codec flags `flags` besides a known length.
class OpenCodec : public zvontest::CodecOverBytes {
public:
    OpenCodec(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes, ZVON_MODE mode = 0,
              const char* name = nullptr, ZVON_CREATESOUNDEXINFO* exinfo = nullptr, unsigned int flags = 0)
        : CodecOverBytes(nullptr, description, bytes, mode, flags | ZVON::Codec::kFlagLengthKnown, name, exinfo)
    {
    }

    ZVON::Codec* operator->() const { return m_pCodec; }
    ZVON::Codec* get() const { return m_pCodec; }

    // Bytes of decoded PCM through the codec base, `piece` bytes a call, up to `limit` bytes (0:
    // to the end of the data); `last` gets the final call's result.
    Bytes read(size_t limit = 0, ZVON_RESULT* last = nullptr, unsigned int piece = 4096)
    {
        Bytes out;
        Bytes buffer(piece);
        ZVON_RESULT result = ZVON_OK;
        for (int guard = 0; guard < 4000000; ++guard) {
            unsigned int want = piece;
            if (limit) {
                if (out.size() >= limit) {
                    break;
                }
                want = unsigned(std::min<size_t>(limit - out.size(), piece));
            }
            unsigned int got = 0;
            result = m_pCodec->read(buffer.data(), want, &got);
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            if (result != ZVON_OK || got == 0) {
                break;
            }
        }
        if (last) {
            *last = result;
        }
        return out;
    }
};

// A PCM file that reference tools make at test time, as a case of a table: its name (the case's
// name in the test list), sample width in bits, channels and rate, and what its maker is told
// besides (a file type, encoder options).
struct PcmFileCase {
    const char* sName;
    int nBits;
    int nChannels;
    int nRate;
    const char* sMaker;
    unsigned frameBytes() const { return unsigned(nChannels * nBits / 8); }
};

inline std::string pcmFileCaseName(const ::testing::TestParamInfo<PcmFileCase>& info)
{
    return info.param.sName;
}

// A fixture (on `Base`) whose tests are skipped where one of the tools they run is not installed.
template <typename Base = ::testing::Test>
class ToolTest : public Base {
protected:
    explicit ToolTest(std::initializer_list<const char*> tools) : m_aTools(tools.begin(), tools.end()) {}

    void SetUp() override
    {
        for (const std::string& tool : m_aTools) {
            if (!have(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
    }

private:
    std::vector<std::string> m_aTools;
};

// A table of PCM file cases, with the tools that make or judge their files.
using PcmFileTest = ToolTest<::testing::TestWithParam<PcmFileCase>>;

// The codec opened over the case's file gives the case's format, and the length of `reference`
// (its decoded PCM).
inline void expectPcmFormat(const OpenCodec& codec, const PcmFileCase& c, const Bytes& reference)
{
    EXPECT_EQ(codec.format().channels, c.nChannels);
    EXPECT_EQ(codec.format().frequency, c.nRate);
    EXPECT_EQ(int(codec.format().format), c.nBits / 8);
    EXPECT_EQ(codec.format().blockalign, c.frameBytes());
    EXPECT_EQ(codec.format().lengthpcm, reference.size() / c.frameBytes());
}

// Bytes a codec is opened over, and the result the opening gives.
struct OpenCase {
    const char* sName;
    Bytes aBytes;
    ZVON_RESULT eResult;
};

// Each case opened by the codec gives its result.
inline void expectOpenResults(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const std::vector<OpenCase>& cases)
{
    for (const OpenCase& c : cases) {
        OpenCodec codec(description, c.aBytes);
        EXPECT_EQ(codec.result(), c.eResult) << c.sName;
    }
}

// Read to its end `piece` bytes a call, the codec gives `reference` (frames of `frameBytes`);
// set to each of `frames`, its next `count` frames (fewer at the end) are the reference's there.
inline void expectReadsAndSeeksLike(OpenCodec& codec, const Bytes& reference, unsigned frameBytes, unsigned piece,
                                    std::initializer_list<unsigned> frames, unsigned count)
{
    ZVON_RESULT last = ZVON_OK;
    const Bytes ours = codec.read(0, &last, piece);
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_TRUE(ours == reference);

    for (unsigned frame : frames) {
        SCOPED_TRACE(frame);
        const size_t at = size_t(frame) * frameBytes;
        ASSERT_LT(at, reference.size());
        ASSERT_EQ(codec->setPosition(0, frame, ZVON_TIMEUNIT_PCM), ZVON_OK);
        const Bytes got = codec.read(size_t(frameBytes) * count);
        ASSERT_EQ(got.size(), std::min(size_t(frameBytes) * count, reference.size() - at));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + long(at)));
    }
}

// The tags of a codec's list, in order, as "TYPE NAME=VALUE" (text values up to their first zero,
// integers in decimal, empty data as nothing).
inline std::vector<std::string> tagLines(ZVON::Codec* codec)
{
    std::vector<std::string> lines;
    ZVON::Metadata* metadata = codec->getMetadata();
    if (!metadata) {
        return lines;
    }
    for (ZVON::ZVON_TAG tag; metadata->getTag(nullptr, int(lines.size()), &tag) == ZVON_OK;) {
        std::string value;
        if (tag.datatype == ZVON::ZVON_TAGDATATYPE_INT) {
            int32_t v = 0;
            std::memcpy(&v, tag.data, std::min<unsigned int>(tag.datalen, 4));
            value = std::to_string(v);
        } else if (tag.data) {
            const char* text = static_cast<const char*>(tag.data);
            value.assign(text, strnlen(text, tag.datalen));
        }
        lines.push_back(std::to_string(int(tag.type)) + " " + tag.name + "=" + value);
    }
    return lines;
}

} // namespace filetest
