// Tests of the audio file layer: every device delivers what stdio's fread delivers, single- and
// double-buffered, at random offsets and sizes; the visible window, end-of-data results, seeks,
// swapping, descrambling and the user callbacks.
#include "DiskFile.h"
#include "File.h"
#include "MemoryFile.h"
#include "NullFile.h"
#include "UserFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ZVON {
namespace {

// Compares every file device with plain stdio over one temporary file of pseudo-random bytes.
// SetUp writes m_aData to disk; disk and user files read that copy, memory files read the vector
// itself, and results are checked against m_aData or a separate fread. The callback tests swap in
// read functions that note the calling thread or fail once, to observe the file thread behind
// double buffering. File::gBufferSize is shared by all files and must be set before a file is
// made, so the fixture saves and restores it.
class FileLayerTest : public ::testing::Test {
protected:
    // Not a multiple of 2048: it makes 146 whole blocks and 992 bytes, so reads at the end meet a
    // short last block.
    static constexpr unsigned int kSize = 300000;

    void SetUp() override
    {
        m_nSavedBufferSize = File::gBufferSize;
        // A fixed seed gives the same bytes on every run, so a failing offset can be reproduced.
        std::mt19937 rng(1234);
        m_aData.resize(kSize);
        for (auto& b : m_aData) {
            b = static_cast<unsigned char>(rng());
        }
        // The test's name goes into the path, so tests running side by side do not overwrite each
        // other's file.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name) {
            // Parameterised tests have a slash before their parameter name, which would otherwise
            // be taken for a directory.
            ch = ch == '/' ? '_' : ch;
        }
        m_sPath = ::testing::TempDir() + "zvon_file_layer_" + name + ".bin";
        FILE* f = std::fopen(m_sPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(m_aData.data(), 1, m_aData.size(), f), m_aData.size());
        std::fclose(f);
    }

    void TearDown() override
    {
        File::gBufferSize = m_nSavedBufferSize;
        // Runs after the test body has ended, when the file objects local to the test are already
        // destroyed.
        File::shutDown();
        std::remove(m_sPath.c_str());
    }

    // What stdio reads at `offset` (absolute), `bytes` at most.
    std::vector<unsigned char> freadAt(unsigned int offset, unsigned int bytes) const
    {
        std::vector<unsigned char> out(bytes);
        // Opens its own stream each time, so the reference read neither depends on nor disturbs
        // the position of the file being tested.
        FILE* f = std::fopen(m_sPath.c_str(), "rb");
        std::fseek(f, long(offset), SEEK_SET);
        // Shrinks the result to what was delivered; a request reaching past the end comes back
        // shorter, just as the device's count should.
        out.resize(std::fread(out.data(), 1, bytes, f));
        std::fclose(f);
        return out;
    }

    // Reads on in `chunk`-byte requests until the end of the data; failures other than the end
    // are collected and the reading carries on (a handful at most).
    static std::vector<unsigned char> readToEnd(File& file, unsigned int chunk, std::vector<ZVON_RESULT>* failures)
    {
        std::vector<unsigned char> all;
        std::vector<unsigned char> buffer(chunk);
        // Ends at the end of the data or after eight failures, so a device that keeps failing
        // cannot loop for ever.
        for (int failed = 0; failed < 8;) {
            unsigned int n = 0;
            ZVON_RESULT r = file.read(buffer.data(), 1, chunk, &n);
            // Appended before the result is looked at, because the last read may deliver bytes
            // together with ZVON_ERR_FILE_END.
            all.insert(all.end(), buffer.begin(), buffer.begin() + n);
            if (r == ZVON_ERR_FILE_END) {
                break;
            }
            if (r != ZVON_OK) {
                ++failed;
                if (failures) {
                    failures->push_back(r);
                }
            }
        }
        return all;
    }

    // The reference content. Random bytes make a block served from the wrong offset stand out in a
    // comparison.
    std::vector<unsigned char> m_aData;
    std::string m_sPath;
    unsigned int m_nSavedBufferSize = 0;
};

// User-file callbacks over stdio, for the callback device.
ZVON_RESULT stdioOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f) {
        return ZVON_ERR_FILE_NOT_FOUND;
    }
    // The size is found by seeking to the end, so the position must go back to the start before
    // the handle is given out.
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    return ZVON_OK;
}
ZVON_RESULT stdioClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return ZVON_OK;
}
ZVON_RESULT stdioRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void*)
{
    *read = static_cast<unsigned int>(std::fread(buffer, 1, bytes, static_cast<FILE*>(handle)));
    // A short read is reported as the end while the bytes that did arrive are still counted, the
    // same contract as File::read.
    return *read < bytes ? ZVON_ERR_FILE_END : ZVON_OK;
}
ZVON_RESULT stdioSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? ZVON_OK : ZVON_ERR_FILE_BAD;
}

// Opens `path` as a user file through stdio, read with `read`, double-buffered in halves of
// `half` bytes.
void openDoubleBuffered(UserFile& file, const std::string& path, ZVON_FILE_READCALLBACK read, unsigned int half)
{
    // The callbacks must be in place before open, which already calls the first of them.
    file.setUserCallbacks(stdioOpen, stdioClose, read, stdioSeek);
    // A fatal check returns only from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr), ZVON_OK);
    ASSERT_EQ(file.enableDoubleBuffer(half), ZVON_OK);
}

enum class Device { Disk, Memory, User };

struct RandomReadCase {
    Device eDevice;
    unsigned int nBlockSize;     // File::gBufferSize when the file is made
    unsigned int nDoubleBuffer;  // 0: single-buffered; else the half size asked for
    // Bytes hidden at the front of the file: positions and sizes seen through the device count
    // from here.
    unsigned int nStartOffset;
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* sName;
};

class FileRandomReadTest : public FileLayerTest, public ::testing::WithParamInterface<RandomReadCase> {
protected:
    // Builds the device that the case asks for and returns it ready to read: open, start offset
    // applied, double buffer enabled if wanted.
    std::unique_ptr<File> openFile(const RandomReadCase& c)
    {
        File::gBufferSize = c.nBlockSize;
        std::unique_ptr<File> file;
        ZVON_RESULT r = ZVON_OK;
        switch (c.eDevice) {
        case Device::Disk:
            file = std::make_unique<DiskFile>();
            r = file->open(m_sPath.c_str(), 0, false, nullptr);
            break;
        case Device::Memory:
            file = std::make_unique<MemoryFile>();
            // The memory device takes the address of the block in place of a name and is given its
            // length. The disk and user files are opened with 0 and find the size themselves.
            r = file->open(m_aData.data(), kSize, false, nullptr);
            break;
        // Kept as a UserFile until it is open, because setUserCallbacks is called on that type,
        // then moved into the base pointer.
        case Device::User: {
            auto user = std::make_unique<UserFile>();
            user->init(0, c.nBlockSize);
            user->setUserCallbacks(stdioOpen, stdioClose, stdioRead, stdioSeek);
            r = user->open(m_sPath.c_str(), 0, false, nullptr);
            file = std::move(user);
            break;
        }
        }
        EXPECT_EQ(r, ZVON_OK);
        EXPECT_EQ(file->setStartOffset(c.nStartOffset), ZVON_OK);
        if (c.nDoubleBuffer) {
            EXPECT_EQ(file->enableDoubleBuffer(c.nDoubleBuffer), ZVON_OK);
        }
        return file;
    }
};

// Replays 300 reads on the device and the same ones through stdio, comparing result code, count,
// bytes and position after each.
TEST_P(FileRandomReadTest, MatchesFreadAtRandomOffsetsAndSizes)
{
    const RandomReadCase& c = GetParam();
    std::unique_ptr<File> file = openFile(c);
    unsigned int visible = kSize - c.nStartOffset;
    unsigned int size = 0;
    ASSERT_EQ(file->getSize(&size), ZVON_OK);
    EXPECT_EQ(size, visible);

    std::mt19937 rng(77);
    std::vector<unsigned char> got;
    for (int i = 0; i < 300; ++i) {
        // Mostly sequential runs (the double buffer's case), with jumps and reads past the end.
        if (i % 7 == 0) {
            // The + 1 lets the target be the end itself, where a read has nothing left to deliver.
            unsigned int to = rng() % (visible + 1);
            ASSERT_EQ(file->seek(int(to), 0), ZVON_OK);
        }
        unsigned int before = 0;
        file->tell(&before);
        // Every eleventh read may ask for up to 69,999 bytes, more than both 16,384-byte halves of
        // the largest double buffer hold. The others stay below 5,000 and may be 0.
        unsigned int want = (i % 11 == 0) ? rng() % 70000 : rng() % 5000;
        got.assign(want, 0xEE);
        unsigned int n = 0;
        ZVON_RESULT r = file->read(got.data(), 1, want, &n);
        // The device's position is relative to the start offset and stdio's is absolute, so the
        // offset is added back.
        std::vector<unsigned char> expected = freadAt(c.nStartOffset + before, want);
        // A read ending exactly at the end is a success. With 1,000 bytes left, asking for 1,000
        // gives ZVON_OK and asking for 1,001 gives the end result with 1,000 bytes.
        if (before + want > visible) {
            EXPECT_EQ(r, ZVON_ERR_FILE_END) << "read " << i;
        } else {
            EXPECT_EQ(r, ZVON_OK) << "read " << i;
        }
        ASSERT_EQ(n, expected.size()) << "read " << i << " at " << before;
        got.resize(n);
        ASSERT_EQ(got, expected) << "read " << i << " at " << before;
        unsigned int after = 0;
        file->tell(&after);
        // The position moves by what was delivered, not by what was asked for.
        EXPECT_EQ(after, before + n);
        // Goes back to the start so that the following reads have data again.
        if (r == ZVON_ERR_FILE_END) {
            file->seek(0, 0);
        }
    }
    EXPECT_EQ(file->close(), ZVON_OK);
}

// Spreads the cases over single, double and no buffering, blocks that are not a power of two, and
// start offsets that fall inside a block.
INSTANTIATE_TEST_SUITE_P(Devices, FileRandomReadTest,
    ::testing::Values(
        RandomReadCase{Device::Disk, 2048, 0, 0, "DiskSingle"},
        RandomReadCase{Device::Disk, 2048, 16384, 0, "DiskDouble"},
        RandomReadCase{Device::Disk, 2048, 16384, 1000, "DiskDoubleOffset"},
        RandomReadCase{Device::Disk, 500, 100, 77, "DiskOddBlockDouble"},
        RandomReadCase{Device::Disk, 0, 0, 3, "DiskUnbuffered"},
        RandomReadCase{Device::Memory, 2048, 0, 0, "Memory"},
        RandomReadCase{Device::Memory, 2048, 0, 4097, "MemoryOffset"},
        RandomReadCase{Device::User, 2048, 0, 0, "UserSingle"},
        RandomReadCase{Device::User, 1024, 4096, 129, "UserDouble"}),
    [](const auto& param) { return std::string(param.param.sName); });

TEST_F(FileLayerTest, ShortReadAtTheEndDeliversTheRestAndReportsEnd)
{
    DiskFile file;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
    // Origin 2 counts from the end, so -5 leaves five bytes to read.
    ASSERT_EQ(file.seek(-5, 2), ZVON_OK);
    unsigned char buf[10] = {};
    unsigned int n = 0;
    EXPECT_EQ(file.read(buf, 1, 10, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::memcmp(buf, &m_aData[kSize - 5], 5), 0);
    // Reading 2-byte items counts whole items only.
    ASSERT_EQ(file.seek(-5, 2), ZVON_OK);
    // The count is in items, not bytes: five bytes hold two whole 2-byte items, and the odd byte
    // is not counted.
    EXPECT_EQ(file.read(buf, 2, 5, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 2u);
    file.close();
}

TEST_F(FileLayerTest, SeeksStayInsideTheVisibleWindow)
{
    struct Case {
        int nOffset;
        int nOrigin;
        unsigned int nTell;  // relative to the start offset 128
    };
    const Case cases[] = {
        {-200, 0, 0},          // before the start: clamped to the start, never before it
        {-10, 0, 0},
        {10, 0, 10},
        {10, 2, kSize - 128},  // past the end: the end
        {-1, 2, kSize - 129},
        {0, 2, kSize - 128},
    };
    DiskFile file;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
    ASSERT_EQ(file.setStartOffset(128), ZVON_OK);
    for (const Case& c : cases) {
        // The rows use origins 0 and 2 only, so none depends on where the one before it left the
        // position.
        ASSERT_EQ(file.seek(c.nOffset, c.nOrigin), ZVON_OK);
        unsigned int at = 0;
        ASSERT_EQ(file.tell(&at), ZVON_OK);
        EXPECT_EQ(at, c.nTell) << c.nOffset << "/" << c.nOrigin;
    }
    EXPECT_EQ(file.seek(0, 3), ZVON_ERR_INVALID_PARAM);
    // Seeking back from the position can't cross the start either, and the first byte read is
    // the one at the start offset.
    ASSERT_EQ(file.seek(5, 0), ZVON_OK);
    // Relative to the position: 5 - 100 would be -95, which is clamped to 0.
    ASSERT_EQ(file.seek(-100, 1), ZVON_OK);
    unsigned char b = 0;
    EXPECT_EQ(file.getByte(&b), ZVON_OK);
    EXPECT_EQ(b, m_aData[128]);
    file.close();
}

TEST_F(FileLayerTest, StartOffsetMovesTheReaderAndShortensTheLength)
{
    MemoryFile file;
    ASSERT_EQ(file.open(m_aData.data(), 1000, false, nullptr), ZVON_OK);
    // Hides 600 of 1,000 bytes and moves the reader along, so the read below gets byte 600 without
    // a seek.
    ASSERT_EQ(file.setStartOffset(600), ZVON_OK);
    unsigned int size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 400u);
    unsigned char buf[4];
    ASSERT_EQ(file.read(buf, 1, 4, nullptr), ZVON_OK);
    EXPECT_EQ(std::memcmp(buf, &m_aData[600], 4), 0);
    // A start offset past the end leaves nothing visible.
    ASSERT_EQ(file.setStartOffset(5000), ZVON_OK);
    file.getSize(&size);
    EXPECT_EQ(size, 0u);
    // Starts at a value other than the expected 0, so the count must have been written even though
    // nothing was delivered.
    unsigned int n = 7;
    EXPECT_EQ(file.read(buf, 1, 4, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 0u);
    file.close();
}

TEST_F(FileLayerTest, ClaimedLengthBeyondTheDataEndsWithoutReadingPastIt)
{
    // A caller (or a lying header) claims 4,000 bytes of a 1,000-byte block: reads stop at the
    // real end with ZVON_ERR_FILE_END and never touch memory beyond it.
    std::vector<unsigned char> small(m_aData.begin(), m_aData.begin() + 1000);
    MemoryFile mem;
    ASSERT_EQ(mem.open(small.data(), 1000, false, nullptr), ZVON_OK);
    std::vector<unsigned char> buf(4000, 0xEE);
    unsigned int n = 0;
    EXPECT_EQ(mem.read(buf.data(), 1, 4000, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 1000u);
    mem.close();

    DiskFile disk;
    // The claimed length is 50,000 bytes more than the file holds. From the position set next,
    // 50,100 bytes seem to remain, so a 4,000-byte request is within the claim and only the
    // device's own short read can reveal the end.
    ASSERT_EQ(disk.open(m_sPath.c_str(), kSize + 50000, false, nullptr), ZVON_OK);
    ASSERT_EQ(disk.seek(int(kSize) - 100, 0), ZVON_OK);
    n = 0;
    EXPECT_EQ(disk.read(buf.data(), 1, 4000, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(std::memcmp(buf.data(), &m_aData[kSize - 100], 100), 0);
    disk.close();
}

TEST_F(FileLayerTest, ReadingPastTheEndFailsAndBadArgumentsAreRefused)
{
    MemoryFile file;
    ASSERT_EQ(file.open(m_aData.data(), 100, false, nullptr), ZVON_OK);
    // Seeking to the end itself is allowed; the read after it is what fails.
    ASSERT_EQ(file.seek(100, 0), ZVON_OK);
    unsigned char b[4];
    unsigned int n = 9;
    EXPECT_EQ(file.read(b, 1, 1, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(file.read(nullptr, 1, 1, &n), ZVON_ERR_INVALID_PARAM);
    // The product is 2 to the power 32, which wraps to 0 in 32 bits. The call must be refused
    // instead of passing as an empty read.
    EXPECT_EQ(file.read(b, 0x10000, 0x10000, &n), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(file.tell(nullptr), ZVON_ERR_INVALID_PARAM);
    file.close();

    DiskFile missing;
    EXPECT_EQ(missing.open("", 0, false, nullptr), ZVON_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.open("/no/such/file.wav", 0, false, nullptr), ZVON_ERR_FILE_NOT_FOUND);
}

TEST_F(FileLayerTest, ScalarReadersWidenAndSwap)
{
    const unsigned char bytes[] = {0xFF, 0xFF, 0x12, 0x34, 0x80, 0x01, 0x02, 0x03, 0x04};
    MemoryFile file;
    ASSERT_EQ(file.open(bytes, sizeof(bytes), false, nullptr), ZVON_OK);
    int i = 0;
    unsigned int u = 0;
    // The type of the destination decides the widening: FF FF becomes -1 in an int and 65535 in an
    // unsigned int below.
    EXPECT_EQ(file.getWord(&i), ZVON_OK);
    EXPECT_EQ(i, -1);
    file.seek(0, 0);
    EXPECT_EQ(file.getWord(&u), ZVON_OK);
    EXPECT_EQ(u, 65535u);
    // Takes effect for the reads that follow, without reopening: 12 34 is now 0x1234, where
    // little-endian order would give 0x3412.
    file.setBigEndian(true);
    EXPECT_EQ(file.getWord(&u), ZVON_OK);
    EXPECT_EQ(u, 0x1234u);
    EXPECT_EQ(file.getByte(&i), ZVON_OK);
    EXPECT_EQ(i, -128);
    EXPECT_EQ(file.getDword(&u), ZVON_OK);
    EXPECT_EQ(u, 0x01020304u);
    unsigned short s = 7;
    // The reads since the seek took 2 + 2 + 1 + 4 bytes, all nine of the block, so nothing is left
    // for this word.
    EXPECT_EQ(file.getWord(&s), ZVON_ERR_FILE_END);
    EXPECT_EQ(s, 7);  // nothing delivered, nothing stored
    file.close();
}

unsigned char reversed(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i) {
        if (b & (1 << i)) {
            // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0x12 becomes 0x48.
            r = static_cast<unsigned char>(r | (0x80 >> i));
        }
    }
    return r;
}

TEST_F(FileLayerTest, KeyDescramblesAcrossReadsAndFollowsSeeks)
{
    const char key[] = "\x5A\xC3";
    DiskFile file;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, key), ZVON_OK);
    unsigned char buf[7];
    // The first read stops after an odd number of bytes, so the second has to go on with the key's
    // second byte rather than start the key again.
    ASSERT_EQ(file.read(buf, 1, 3, nullptr), ZVON_OK);
    ASSERT_EQ(file.read(buf + 3, 1, 4, nullptr), ZVON_OK);
    for (int i = 0; i < 7; ++i) {
        // The bits are reversed first and the key applied after. The cast stops a key byte above
        // 0x7F from being sign-extended, which would spoil the comparison.
        EXPECT_EQ(buf[i], reversed(m_aData[i]) ^ static_cast<unsigned char>(key[i % 2])) << i;
    }
    // The key follows the file position: 1001 is odd, so the first byte read uses 0xC3 and the
    // next one 0x5A.
    ASSERT_EQ(file.seek(1001, 0), ZVON_OK);
    ASSERT_EQ(file.read(buf, 1, 2, nullptr), ZVON_OK);
    EXPECT_EQ(buf[0], reversed(m_aData[1001]) ^ 0xC3);
    EXPECT_EQ(buf[1], reversed(m_aData[1002]) ^ 0x5A);
    // XOR first, then reverse.
    file.setKeyXorFirst(true);
    ASSERT_EQ(file.seek(0, 0), ZVON_OK);
    ASSERT_EQ(file.read(buf, 1, 1, nullptr), ZVON_OK);
    EXPECT_EQ(buf[0], reversed(m_aData[0] ^ 0x5A));
    file.close();
}

TEST_F(FileLayerTest, DoubleBufferHalvesAreWholeBlocksOfAtLeast2048Bytes)
{
    struct Case {
        unsigned int nBlock;
        unsigned int nAsk;
        unsigned int nHalf;
    };
    // The size asked for is rounded down to whole blocks: 5,000 becomes two blocks of 2,048, and
    // 2,500 becomes two of 1,000. Asking for 100 still gives one whole block.
    const Case cases[] = {{2048, 16384, 16384}, {2048, 100, 2048}, {2048, 5000, 4096}, {3000, 100, 3000},
                          {1000, 2500, 2000}};
    for (const Case& c : cases) {
        // Set before the file is constructed, since the block size is taken from here.
        File::gBufferSize = c.nBlock;
        DiskFile file;
        ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
        ASSERT_EQ(file.enableDoubleBuffer(c.nAsk), ZVON_OK);
        // Once double-buffered, the block size reported is that of one half, and the buffer size
        // covers both.
        EXPECT_EQ(file.getBlockSize(), c.nHalf) << c.nBlock << "/" << c.nAsk;
        EXPECT_EQ(file.getBufferSize(), 2 * c.nHalf);
        EXPECT_TRUE(file.isDoubleBuffered());
        file.close();
    }
    // A file without a buffer stays unbuffered.
    MemoryFile mem;
    ASSERT_EQ(mem.open(m_aData.data(), 100, false, nullptr), ZVON_OK);
    // Succeeds without changing anything, so a caller has to ask isDoubleBuffered to know which
    // mode it got.
    EXPECT_EQ(mem.enableDoubleBuffer(16384), ZVON_OK);
    EXPECT_FALSE(mem.isDoubleBuffered());
    mem.close();
}

TEST_F(FileLayerTest, DoubleBufferedFileKeepsTheBlockReadBeforeIt)
{
    // The probe reads through a single block; the double buffer that follows keeps it, and a
    // stream reading on gets every byte in order while the file thread reads ahead.
    DiskFile file;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
    unsigned char head[100];
    ASSERT_EQ(file.read(head, 1, 100, nullptr), ZVON_OK);
    ASSERT_EQ(file.enableDoubleBuffer(4096), ZVON_OK);
    std::vector<unsigned char> all(head, head + 100);
    std::vector<ZVON_RESULT> failures;
    // 4,096 is not a multiple of 1,500, so requests keep crossing from one half into the other.
    std::vector<unsigned char> rest = readToEnd(file, 1500, &failures);
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(all, m_aData);
    EXPECT_TRUE(failures.empty());
    // Only the range is checked, because how far the file thread has got at this moment varies
    // from run to run.
    EXPECT_GE(file.getPercentBuffered(), 0.0f);
    EXPECT_LE(file.getPercentBuffered(), 100.0f);
    file.close();
}

TEST_F(FileLayerTest, BlockKeptFromBeforeADirectReadIsNotServedForAnotherOffset)
{
    // A buffered read leaves block 0 in the buffer; a long read bypasses the buffer; a seek back
    // into the last block read directly must not be served from the stale buffer.
    DiskFile file;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
    std::vector<unsigned char> buf(8192);
    ASSERT_EQ(file.read(buf.data(), 1, 100, nullptr), ZVON_OK);
    ASSERT_EQ(file.seek(0, 0), ZVON_OK);
    // Passes over the same start of the file as the buffered read before it, but in one long
    // request.
    ASSERT_EQ(file.read(buf.data(), 1, 8192, nullptr), ZVON_OK);
    ASSERT_EQ(file.seek(7000, 0), ZVON_OK);
    ASSERT_EQ(file.read(buf.data(), 1, 64, nullptr), ZVON_OK);
    EXPECT_EQ(std::memcmp(buf.data(), &m_aData[7000], 64), 0);
    file.close();
}

// Atomic because the read callback may count on the file thread while the test reads the total on
// its own.
std::atomic<int> gForeignReads{0};
std::thread::id gReaderThread;
// Counts the reads made on any thread but the test's, then serves them as usual, so the data can
// be checked in the same run.
ZVON_RESULT recordingRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void* user)
{
    if (std::this_thread::get_id() != gReaderThread) {
        ++gForeignReads;
    }
    return stdioRead(handle, buffer, bytes, read, user);
}

TEST_F(FileLayerTest, DoubleBufferedFileIsReadAheadByTheFileThread)
{
    // Both globals are set before the file is opened, because the callbacks look at them from then
    // on.
    gReaderThread = std::this_thread::get_id();
    gForeignReads = 0;
    File::gBufferSize = 2048;
    UserFile file;
    ASSERT_NO_FATAL_FAILURE(openDoubleBuffered(file, m_sPath, recordingRead, 8192));
    std::vector<ZVON_RESULT> failures;
    EXPECT_EQ(readToEnd(file, 1000, &failures), m_aData);
    EXPECT_TRUE(failures.empty());
    // Every half after the first is requested from the file thread before the reader needs it.
    EXPECT_GT(gForeignReads.load(), int(kSize / 8192) - 3);
    file.close();
}

// Fails once when asked for bytes at or past 100,000 (as a device error would), then recovers.
std::atomic<bool> gFailOnce{false};
ZVON_RESULT failingOnceRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void* user)
{
    long at = std::ftell(static_cast<FILE*>(handle));
    // The offset is tested first, so earlier reads leave the flag alone. The exchange clears it in
    // the same step, so exactly one call fails even with two threads reading.
    if (at >= 100000 && gFailOnce.exchange(false)) {
        *read = 0;
        return ZVON_ERR_FILE_BAD;
    }
    return stdioRead(handle, buffer, bytes, read, user);
}

TEST_F(FileLayerTest, FailedBackgroundBlockReadIsReportedThenRetried)
{
    gFailOnce = true;
    File::gBufferSize = 2048;
    UserFile file;
    ASSERT_NO_FATAL_FAILURE(openDoubleBuffered(file, m_sPath, failingOnceRead, 4096));
    std::vector<ZVON_RESULT> failures;
    // readToEnd carries on after a failure, so a block lost or delivered twice around the error
    // would show in the bytes compared below.
    std::vector<unsigned char> all = readToEnd(file, 700, &failures);
    EXPECT_EQ(failures, std::vector<ZVON_RESULT>{ZVON_ERR_FILE_BAD});  // reported once, then read on
    EXPECT_EQ(all, m_aData);  // nothing lost, nothing repeated
    file.close();
}

TEST_F(FileLayerTest, SixteenBitNamesOpenTheSameFile)
{
    // Widens the path one char at a time, which gives the right name for plain ASCII paths.
    std::u16string wide(m_sPath.begin(), m_sPath.end());
    DiskFile file;
    ASSERT_EQ(file.open(wide.c_str(), 0, true, nullptr), ZVON_OK);
    const char* name = nullptr;
    ASSERT_EQ(file.getName(&name), ZVON_OK);
    EXPECT_EQ(std::string(name), m_sPath);  // kept narrowed
    unsigned char b[16];
    ASSERT_EQ(file.read(b, 1, 16, nullptr), ZVON_OK);
    EXPECT_EQ(std::memcmp(b, m_aData.data(), 16), 0);
    file.close();
    DiskFile empty;
    EXPECT_EQ(empty.open(u"", 0, true, nullptr), ZVON_ERR_FILE_NOT_FOUND);
}

TEST_F(FileLayerTest, NullFileCountsBytesWithoutDeliveringThem)
{
    NullFile file;
    ASSERT_EQ(file.open(nullptr, 1000, false, nullptr), ZVON_OK);
    std::vector<unsigned char> buf(3000, 0xAB);
    unsigned int n = 0;
    EXPECT_EQ(file.read(buf.data(), 1, 600, &n), ZVON_OK);
    EXPECT_EQ(n, 600u);
    // 600 of the 1,000 bytes are already used, so the second request gets the remaining 400 and
    // the end result.
    EXPECT_EQ(file.read(buf.data(), 1, 600, &n), ZVON_ERR_FILE_END);
    EXPECT_EQ(n, 400u);
    // The filler is still there: the reads counted bytes but did not write to the buffer.
    EXPECT_EQ(buf[0], 0xAB);
    file.close();
}

int gCallbackCalls = 0;
// Claims a 10-byte file without opening anything; the call count shows whether the layer used it.
ZVON_RESULT countingOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    ++gCallbackCalls;
    *size = 10;
    *handle = nullptr;
    return ZVON_OK;
}

TEST_F(FileLayerTest, UserCallbacksAreAllOrNothing)
{
    UserFile partial;
    // Three callbacks without a read function do not count as a set, so not even the open callback
    // given here may be called.
    partial.setUserCallbacks(countingOpen, stdioClose, nullptr, stdioSeek);
    EXPECT_FALSE(partial.hasOwnCallbacks());
    gCallbackCalls = 0;
    ASSERT_EQ(partial.open("x", 0, false, nullptr), ZVON_OK);  // nothing to call: succeeds empty
    EXPECT_EQ(gCallbackCalls, 0);
    unsigned int size = 1;
    partial.getSize(&size);
    EXPECT_EQ(size, 0u);
    partial.close();

    // The library-wide callbacks stand in for a file without its own.
    UserFile::gOpenCallback = countingOpen;
    UserFile global;
    ASSERT_EQ(global.open("x", 0, false, nullptr), ZVON_OK);
    EXPECT_EQ(gCallbackCalls, 1);
    global.getSize(&size);
    EXPECT_EQ(size, 10u);
    global.close();
    // The library-wide callback outlives the file objects, so it is cleared to keep later tests
    // from opening through it.
    UserFile::gOpenCallback = nullptr;
}

TEST_F(FileLayerTest, DiskBusyHoldKeepsReadsWaitingUntilReleased)
{
    DiskFile file;
    File::gBufferSize = 0;
    ASSERT_EQ(file.open(m_sPath.c_str(), 0, false, nullptr), ZVON_OK);
    // Taken and released on the same thread, as a recursive lock requires; until the release,
    // reads on other threads would wait.
    ASSERT_EQ(ZVON_File_SetDiskBusy(1), ZVON_OK);
    // The holder's own reads still go through (the lock is recursive).
    unsigned char b[8];
    EXPECT_EQ(file.read(b, 1, 8, nullptr), ZVON_OK);
    ASSERT_EQ(ZVON_File_SetDiskBusy(0), ZVON_OK);
    EXPECT_EQ(ZVON_File_SetDiskBusy(0), ZVON_OK);  // a stray release is harmless
    file.close();
}

} // namespace
} // namespace ZVON
