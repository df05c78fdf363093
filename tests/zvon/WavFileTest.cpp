// The WAV header the writing outputs produce, byte for byte, the writer's errors (a full disk
// among them), and appending: a file of the same format goes on after its samples, any other
// file is started anew. Nothing the writer does waits: by name it opens only a regular file, and
// through a descriptor handed in it never reads a device nor waits for one to take the bytes.
#include "PlaybackTestSupport.h"
#include "WavFile.h"

#include "../support/ChildStatus.h"
#include "../support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ZVON;

TEST(WavFileTest, HeaderFieldsPerFormat)
{
    struct Case {
        const char* what;
        ZVON_SOUND_FORMAT format;
        int channels;
        int rate;
        int bits;
        uint32_t data;
        uint16_t tag;
        bool floatSubformat;
    };
    const Case cases[] = {
        {"1 s of 16-bit stereo at 48 kHz", ZVON_SOUND_FORMAT_PCM16, 2, 48000, 16, 192000, 1, false},
        {"8-bit mono", ZVON_SOUND_FORMAT_PCM8, 1, 22050, 8, 100, 1, false},
        {"float stereo", ZVON_SOUND_FORMAT_PCMFLOAT, 2, 24000, 32, 800, 3, false},
        {"float six channels", ZVON_SOUND_FORMAT_PCMFLOAT, 6, 24000, 32, 2400, 0xFFFE, true},
    };
    for (const Case& c : cases) {
        WavFileHeader h = WavFileHeader::forFormat(c.format, c.channels, c.rate, c.bits);
        h.m_nDataBytes = c.data;
        uint8_t b[WavFileHeader::kSize];
        h.encode(b);
        auto u16 = [&](int at) { return uint16_t(b[at] | b[at + 1] << 8); };
        auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "RIFF") << c.what;
        EXPECT_EQ(u32(4), c.data + 60) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 8), 8), "WAVEfmt ") << c.what;
        EXPECT_EQ(u32(16), 40u) << c.what;
        EXPECT_EQ(u16(20), c.tag) << c.what;
        EXPECT_EQ(u16(22), c.channels) << c.what;
        EXPECT_EQ(u32(24), uint32_t(c.rate)) << c.what;
        EXPECT_EQ(u32(28), uint32_t(c.rate * c.channels * c.bits / 8)) << c.what;
        EXPECT_EQ(u16(32), c.channels * c.bits / 8) << c.what;
        EXPECT_EQ(u16(34), c.bits) << c.what;
        EXPECT_EQ(u16(36), c.floatSubformat ? 22 : 0) << c.what;
        EXPECT_EQ(u16(38), c.floatSubformat ? c.bits : 0) << c.what;
        EXPECT_EQ(u32(40), 0u) << c.what;
        const uint8_t floatGuid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        const uint8_t zeros[16] = {};
        EXPECT_EQ(std::memcmp(b + 44, c.floatSubformat ? floatGuid : zeros, 16), 0) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 60), 4), "data") << c.what;
        EXPECT_EQ(u32(64), c.data) << c.what;

        WavFileHeader back;
        ASSERT_TRUE(WavFileHeader::decode(b, &back)) << c.what;
        EXPECT_EQ(back.m_nDataBytes, c.data);
        EXPECT_EQ(back.m_nFormatTag, c.tag);
        b[4] ^= 1;  // a RIFF size that disagrees with the data size
        EXPECT_FALSE(WavFileHeader::decode(b, &back)) << c.what;
    }
}

TEST(WavFileTest, ErrorsAreResultsNotCrashes)
{
    WavFile file;
    EXPECT_EQ(file.writeHeader(), ZVON_ERR_INVALID_PARAM) << "never opened";
    EXPECT_EQ(file.write("x", 1), ZVON_ERR_INVALID_PARAM);
    file.setUp((testing::TempDir() + "no/such/folder/out.wav").c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_EQ(file.open(), ZVON_ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.isOpen());
    file.close();

    WavFile unnamed;
    unnamed.setUp(nullptr, ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_STREQ(unnamed.getName(), "zvonoutput.wav");
    const std::string longName(400, 'a');
    unnamed.setUp(longName.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_EQ(std::strlen(unnamed.getName()), 255u);
}

TEST(WavFileTest, AppendingGoesOnAfterTheSamplesOfAFileOfTheSameFormatOnly)
{
    const std::string path = testing::TempDir() + "zvon-append-" + std::to_string(::getpid()) + ".wav";
    struct Case {
        const char* what;
        ZVON_SOUND_FORMAT format;  // of the second writer; the first writes 16-bit stereo at 48 kHz
        int channels;
        int rate;
        bool append;
        bool damageHeader;
        uint32_t expectedData;     // bytes of samples afterwards: 8 + 4 when continued
    };
    const Case cases[] = {
        {"same format", ZVON_SOUND_FORMAT_PCM16, 2, 48000, true, false, 12},
        {"not asked to", ZVON_SOUND_FORMAT_PCM16, 2, 48000, false, false, 4},
        {"another rate", ZVON_SOUND_FORMAT_PCM16, 2, 24000, true, false, 4},
        {"another channel count", ZVON_SOUND_FORMAT_PCM16, 1, 48000, true, false, 4},
        {"another sample format", ZVON_SOUND_FORMAT_PCMFLOAT, 2, 48000, true, false, 4},
        {"a damaged header", ZVON_SOUND_FORMAT_PCM16, 2, 48000, true, true, 4},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        {
            WavFile first;
            first.setUp(path.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000, true);  // nothing there yet: made
            ASSERT_EQ(first.open(), ZVON_OK) << c.what;
            ASSERT_EQ(first.write("ABCDEFGH", 8), ZVON_OK) << c.what;
        }
        if (c.damageHeader) {
            std::fstream damage(path, std::ios::in | std::ios::out | std::ios::binary);
            damage.seekp(4);
            damage.put('\x7F');
        }
        WavFile second;
        second.setUp(path.c_str(), c.format, c.channels, c.rate, c.append);
        ASSERT_EQ(second.open(), ZVON_OK) << c.what;
        EXPECT_EQ(second.getDataBytes(), c.expectedData - 4) << c.what;
        ASSERT_EQ(second.write("IJKL", 4), ZVON_OK) << c.what;
        second.close();
        const std::vector<uint8_t> bytes = zvontest::readFile(path);
        ASSERT_EQ(bytes.size(), WavFileHeader::kSize + c.expectedData) << c.what;
        WavFileHeader header;
        ASSERT_TRUE(WavFileHeader::decode(bytes.data(), &header)) << c.what;
        EXPECT_EQ(header.m_nDataBytes, c.expectedData) << c.what;
        EXPECT_EQ(header.m_nChannels, c.channels) << c.what;
        EXPECT_EQ(header.m_nRate, uint32_t(c.rate)) << c.what;
        const std::string samples(bytes.begin() + WavFileHeader::kSize, bytes.end());
        EXPECT_EQ(samples, c.expectedData == 12 ? "ABCDEFGHIJKL" : "IJKL") << c.what;
    }
    std::remove(path.c_str());
}

} // namespace

namespace {

// A block the disk will not take (a file-size limit stands in for a full disk) fails when it is
// written, not at close; the file is then not whole, and nothing more goes into it.
TEST(WavFileTest, AWriteTheDiskRefusesFailsAtOnceAndNothingMoreIsWritten)
{
    const std::string path = testing::TempDir() + "zvon-full-" + std::to_string(::getpid()) + ".wav";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for the header and two blocks of 4096 bytes, not for a third.
        const bool limited = testing_support::limitFileSize(WavFileHeader::kSize + 2 * 4096 + 100);
        WavFile file;
        file.setUp(path.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
        const std::vector<char> block(4096, 1);
        const bool ok = limited && file.open() == ZVON_OK && file.write(block.data(), 4096) == ZVON_OK &&
                        file.write(block.data(), 4096) == ZVON_OK && !file.hasFailed() &&
                        file.write(block.data(), 4096) == ZVON_ERR_FILE_BAD && file.hasFailed() &&
                        file.write("x", 1) == ZVON_ERR_FILE_BAD && file.close() == ZVON_ERR_FILE_BAD;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // What reached the disk is no more than the limit: the refused block and the byte after it
    // were not written (the header counts what the file holds).
    const std::vector<uint8_t> bytes = zvontest::readFile(path);
    EXPECT_LE(bytes.size(), WavFileHeader::kSize + 2 * 4096 + 100u);
    uint32_t data = 0;
    EXPECT_TRUE(WavFile::isWhole(path.c_str(), &data));
    EXPECT_EQ(WavFileHeader::kSize + data, bytes.size());
    std::remove(path.c_str());
}

TEST(WavFileTest, IsWholeOnlyWhenTheHeaderAgreesWithTheLength)
{
    const std::string path = testing::TempDir() + "zvon-whole-" + std::to_string(::getpid()) + ".wav";
    {
        WavFile file;
        file.setUp(path.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
        ASSERT_EQ(file.open(), ZVON_OK);
        ASSERT_EQ(file.write("ABCDEFGH", 8), ZVON_OK);
        ASSERT_EQ(file.close(), ZVON_OK);
    }
    uint32_t data = 0;
    EXPECT_TRUE(WavFile::isWhole(path.c_str(), &data));
    EXPECT_EQ(data, 8u);
    {
        std::ofstream more(path, std::ios::binary | std::ios::app);
        more << "IJ";  // bytes the header does not count
    }
    EXPECT_FALSE(WavFile::isWhole(path.c_str()));
    EXPECT_FALSE(WavFile::isWhole((path + ".missing").c_str()));
    std::remove(path.c_str());
}

// Anything but a regular file at the name is refused at once and left as it was, appending or
// not: a pipe (opening it would wait for a reader, writing to it for room), a device (a terminal
// would wait there for a line nobody types). Each open runs in a child, so a wait fails the case
// instead of holding the test.
TEST(WavFileTest, ByNameOnlyARegularFileIsOpenedAndNothingElseWaits)
{
    const std::string folder = testing::TempDir() + "zvon-special-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string pipe = folder + "/pipe";
    const std::string held = folder + "/held";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    const int reader = ::open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int terminal = -1, device = -1;
    ASSERT_EQ(::openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    const std::string typedInto = ::ttyname(device);
    for (const std::string& path : {pipe, held, std::string("/dev/null"), typedInto, std::string("/dev/ptmx")}) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(path + (append ? ", appending" : ""));
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const std::optional<int> status = testing_support::statusOfChild([&] {
                WavFile file;
                file.setUp(path.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000, append);
                return file.open() == ZVON_ERR_FILE_NOT_FOUND && !file.isOpen() ? 0 : 1;
            });
            ASSERT_TRUE(status.has_value()) << "the open still waited";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "not refused";
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe's reader found bytes in it";
    ASSERT_EQ(::fcntl(terminal, F_SETFL, O_NONBLOCK), 0);
    EXPECT_LE(::read(terminal, &byte, 1), 0) << "the terminal's reader found bytes in it";
    ::close(reader);
    ::close(device);
    ::close(terminal);
    std::remove(pipe.c_str());
    std::remove(held.c_str());
    ::rmdir(folder.c_str());
}

// Through a descriptor the caller opened, the name is only what messages say (here a folder that
// does not exist: opening it would fail): two writers in turn make one whole file of a regular
// file, and leave the descriptor open. A terminal nobody reads is never read (its header is not
// looked for) and, once full, fails the write at once instead of waiting for room.
TEST(WavFileTest, ThroughADescriptorTheNameIsNeverOpenedAndADeviceNeitherReadNorWaitedFor)
{
    const std::string missing = testing::TempDir() + "no/such/folder/given.wav";
    const std::string path = testing::TempDir() + "zvon-given-" + std::to_string(::getpid()) + ".wav";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (const char* samples : {"ABCDEFGH", "IJKL"}) {
        WavFile writer;
        writer.setUp(missing.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000, true);
        writer.setDescriptor(fd);
        ASSERT_EQ(writer.open(), ZVON_OK) << samples;
        ASSERT_EQ(writer.write(samples, unsigned(std::strlen(samples))), ZVON_OK) << samples;
        ASSERT_EQ(writer.close(), ZVON_OK) << samples;
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the writer closed the caller's descriptor";
    uint32_t data = 0;
    EXPECT_TRUE(WavFile::isWhole(fd, &data));
    EXPECT_EQ(data, 12u);
    const std::vector<uint8_t> bytes = zvontest::readFile(path);
    ASSERT_EQ(bytes.size(), WavFileHeader::kSize + 12u);
    EXPECT_EQ(std::string(bytes.begin() + WavFileHeader::kSize, bytes.end()), "ABCDEFGHIJKL");
    ::close(fd);
    std::remove(path.c_str());

    int terminal = -1, device = -1;
    termios raw {};
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&terminal, &device, nullptr, &raw, nullptr), 0);
    const int given = ::open(::ttyname(device), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(given, 0);
    const std::optional<int> status = testing_support::statusOfChild([&] {
        WavFile writer;
        writer.setUp("terminal", ZVON_SOUND_FORMAT_PCM16, 2, 48000, true);
        writer.setDescriptor(given);
        if (writer.open() != ZVON_OK)
            return 1;
        // Far more than a terminal holds: the write that finds it full fails, and so does all after.
        const std::vector<char> block(4096, 1);
        int blocks = 0;
        while (blocks < 1000 && writer.write(block.data(), unsigned(block.size())) == ZVON_OK)
            ++blocks;
        return blocks < 1000 && writer.hasFailed() && writer.write("x", 1) == ZVON_ERR_FILE_BAD &&
                       writer.close() == ZVON_ERR_FILE_BAD && ::fcntl(given, F_GETFD) != -1
                   ? 0
                   : 2;
    });
    ASSERT_TRUE(status.has_value()) << "the writer still waited";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    // What reached the terminal begins with the header: nothing was read from it first.
    uint8_t header[WavFileHeader::kSize];
    ASSERT_EQ(::read(terminal, header, sizeof header), ssize_t(sizeof header));
    WavFileHeader decoded;
    EXPECT_TRUE(WavFileHeader::decode(header, &decoded));
    ::close(given);
    ::close(device);
    ::close(terminal);
}

} // namespace
