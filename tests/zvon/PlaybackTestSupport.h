// Test support for playback: a system rendering through the non-real-time WAV writer into a
// temporary file, sounds made from samples in memory, and the rendered samples read back.
#pragma once

#include "ChannelI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zvontest {

// A path in the test folder that belongs to the running test alone (ctest runs the cases of one
// binary side by side, and two suites may have cases of one name): prefix, the suite's and the
// test's names with '/' made '_', then name.
inline std::string testFilePath(const std::string& prefix, const std::string& name)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : test) {
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + prefix + test + "_" + name;
}

// The whole of a file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The engine's own object behind a channel handle; null for a stale handle.
inline ZVON::ChannelI* internalChannel(ZVON::Channel* channel)
{
    ZVON::ChannelI* c = nullptr;
    ZVON::ChannelI::validate(channel, &c);
    return c;
}

// Whether a shell command succeeds, its output discarded; what it says on its error output goes
// to the test's, so that a tool that fails says why beside the failure.
inline bool shellSucceeds(const std::string& command)
{
    return std::system((command + " >/dev/null").c_str()) == 0;
}

// The level of the constant test signal: half of full scale.
constexpr int16_t kConstantLevel = 16384;

// A constant signal: every rendered frame shows at once whether the sound was heard.
inline std::vector<int16_t> constant(int frames)
{
    return std::vector<int16_t>(static_cast<size_t>(frames), kConstantLevel);
}

// Creates a sound of a whole file held in memory, `mode` added to the memory flag; the caller
// releases it.
inline void createFromMemory(ZVON::System* system, const std::vector<uint8_t>& file, ZVON_MODE mode,
                             ZVON::Sound** sound)
{
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(file.size());
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(file.data()), ZVON_MODE_OPEN_MEMORY | mode, &info, sound),
              ZVON_OK);
}

// A WAVE file of interleaved samples of `bits` bits (little-endian, as the samples' own bytes
// are on this machine) in the format of `tag`: 1 integer PCM, 3 IEEE float.
template <class Sample>
inline std::vector<uint8_t> makeWav(const std::vector<Sample>& samples, int tag, int channels, int rate)
{
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            b.push_back(uint8_t(v >> (8 * i)));
        }
    };
    const uint32_t bytes = uint32_t(sizeof(Sample));
    const uint32_t data = uint32_t(samples.size() * bytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(uint32_t(tag), 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels) * bytes, 4);
    put(uint32_t(channels) * bytes, 2);
    put(8 * bytes, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
    b.insert(b.end(), raw, raw + data);
    return b;
}

// A 16-bit PCM WAVE file of the interleaved samples.
inline std::vector<uint8_t> makeWav16(const std::vector<int16_t>& samples, int channels, int rate)
{
    return makeWav(samples, 1, channels, rate);
}

// The samples of a 16-bit PCM WAVE file, or none.
inline std::vector<int16_t> readWav16(const std::string& path, int* channels = nullptr)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    auto le32 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && channels) {
            *channels = b[at + 10] | b[at + 11] << 8;
        }
        if (std::memcmp(&b[at], "data", 4) == 0) {
            for (size_t i = at + 8; i + 1 < b.size() && i < at + 8 + size; i += 2) {
                out.push_back(int16_t(b[i] | b[i + 1] << 8));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// A system mixing 16-bit audio at `rate` into a WAV file, block by block on update().
class Renderer {
public:
    static constexpr unsigned int kBlock = 256;  // frames mixed per update, unless given

    // speakerMode RAW: mono for one output channel, else stereo.
    Renderer(const std::string& name, int rate, int outputChannels, int channels = 100, int voices = 64,
             ZVON_INITFLAGS flags = 0, ZVON_SPEAKERMODE speakerMode = ZVON_SPEAKERMODE_RAW,
             unsigned int block = kBlock)
        : m_sPath(testFilePath("zvon_playback_", name + ".wav"))
    {
        EXPECT_EQ(ZVON_System_Create(&m_pSystem), ZVON_OK);
        EXPECT_EQ(m_pSystem->setOutput(ZVON_OUTPUTTYPE_WAVWRITER_NRT), ZVON_OK);
        EXPECT_EQ(m_pSystem->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCM16, outputChannels, 6, 1), ZVON_OK);
        if (speakerMode == ZVON_SPEAKERMODE_RAW) {
            speakerMode = outputChannels == 1 ? ZVON_SPEAKERMODE_MONO : ZVON_SPEAKERMODE_STEREO;
        }
        EXPECT_EQ(m_pSystem->setSpeakerMode(speakerMode), ZVON_OK);
        EXPECT_EQ(m_pSystem->setSoftwareChannels(voices), ZVON_OK);
        EXPECT_EQ(m_pSystem->setDSPBufferSize(block, 4), ZVON_OK);
        EXPECT_EQ(m_pSystem->init(channels, flags, const_cast<char*>(m_sPath.c_str())), ZVON_OK);
    }
    ~Renderer()
    {
        for (ZVON::Sound* s : m_apSounds) {
            s->release();
        }
        if (m_pSystem) {
            m_pSystem->release();
        }
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    ZVON::System* operator->() const { return m_pSystem; }
    ZVON::System* system() const { return m_pSystem; }

    // A sample from interleaved 16-bit data (released with the renderer).
    ZVON::Sound* sound(const std::vector<int16_t>& samples, int channels, int rate, ZVON_MODE mode = 0)
    {
        m_aFiles.push_back(makeWav16(samples, channels, rate));
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(m_aFiles.back().size());
        ZVON::Sound* s = nullptr;
        EXPECT_EQ(m_pSystem->createSound(reinterpret_cast<const char*>(m_aFiles.back().data()),
                                         ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | mode, &info, &s),
                  ZVON_OK);
        if (s) {
            m_apSounds.push_back(s);
        }
        return s;
    }

    void update(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(m_pSystem->update(), ZVON_OK);
        }
    }

    // Closes the system (finishing the file) and reads back what was mixed.
    std::vector<int16_t> finish()
    {
        for (ZVON::Sound* s : m_apSounds) {
            s->release();
        }
        m_apSounds.clear();
        EXPECT_EQ(m_pSystem->release(), ZVON_OK);
        m_pSystem = nullptr;
        return readWav16(m_sPath);
    }

private:
    std::string m_sPath;
    ZVON::System* m_pSystem = nullptr;
    std::vector<std::vector<uint8_t>> m_aFiles;
    std::vector<ZVON::Sound*> m_apSounds;
};

} // namespace zvontest
