// The blob container and the cloud storage service's two compression forms, judged by Python's
// zlib: containers made by either side unpack on the other, the space rule, raw bytes, damaged
// and oversized containers, the disable switch and the legacy headerless form.
#include "../../support/CommandOutput.h"
#include "BlobTestSupport.h"
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRCompressableData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using blobtest::bytesOf;

// Feeds the same bytes to the container code and to a Python child process and compares the
// results in both directions. The helpers above the fixture move bytes through temporary files.
// The samples give the tests a few inputs that shrink by different amounts. Failures come back as
// an empty optional, with the reason in the static lastError(), which must be read before the next
// call replaces it. The compression switches and the storage service are static or shared, so the
// fixture resets them after each test, and a test may count on starting with compression on and
// the container form chosen.
std::string textOf(const VRData& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Runs a Python program with the bytes on its standard input; its standard output.
std::string python(const std::string& program, const VRData& input)
{
    // mkstemp writes the generated name over the six X characters, so these must be writable
    // arrays and not pointers to literals.
    char inPath[] = "/tmp/ravelmoor-blob-in-XXXXXX";
    char scriptPath[] = "/tmp/ravelmoor-blob-py-XXXXXX";
    // mkstemp also opens the file. The descriptor is closed at once because the streams below open
    // the file again by name.
    close(mkstemp(inPath));
    close(mkstemp(scriptPath));
    // The stream is a temporary that dies at the end of the statement, so the bytes are flushed
    // and the file closed before Python reads it.
    std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                  static_cast<std::streamsize>(input.size()));
    // The prelude puts the whole standard input into data, so a program passed in only has to work
    // on that name and write to sys.stdout.buffer, which leaves bytes as they are.
    std::ofstream(scriptPath) << "import struct, sys, zlib\ndata = sys.stdin.buffer.read()\n" << program;
    // The input is redirected from the file, so zero bytes and quotes in it never reach the
    // command line.
    const std::string output = capture(std::string("/usr/bin/python3 ") + scriptPath + " < " + inPath);
    std::remove(inPath);
    std::remove(scriptPath);
    return output;
}

// The layout is 8 bytes of magic, the raw size as a little-endian 32-bit number, and the zlib
// stream from byte 12 on.
const char kPythonContainer[] =
    "sys.stdout.buffer.write(b'VRZLHDR0' + struct.pack('<I', len(data)) + zlib.compress(data))\n";
// A failed assert ends the program before it writes anything to standard output, so the caller
// compares an empty text with the raw bytes and the test fails.
const char kPythonUnpack[] =
    "assert data[:8] == b'VRZLHDR0', 'no magic'\n"
    "size = struct.unpack('<I', data[8:12])[0]\n"
    "raw = zlib.decompress(data[12:])\n"
    "assert len(raw) == size, 'size %d, inflated %d' % (size, len(raw))\n"
    "sys.stdout.buffer.write(raw)\n";

using blobtest::randomBytes;

// A sample of each kind of blob the client stores.
std::vector<std::pair<std::string, VRData>> samples()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "wave " + std::to_string(i) + ": goblins 12, wolves 3, gold 250\n";
    // The text is 1,590 bytes (10 lines of 39 and 30 of 40). With 500 bytes of noise behind it the
    // blob still shrinks as a whole, though its tail does not.
    VRData mixed = bytesOf(text);
    const VRData noise = randomBytes(3000, 7);
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 500);
    // The order matters: the verbose logging test takes the text sample by its index, 1.
    return {{"run of one byte", VRData(100'000, 0x41)}, {"text", bytesOf(text)}, {"text and noise", mixed}};
}

class CompressableDataTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops halfway cannot leave compression
    // disabled or the legacy form chosen for the next one.
    void TearDown() override
    {
        VRCompressableData::setDisableCompression(false);
        VRCompressableData::setVerbose(false);
        VRCloudStorageService::shutdownService();
    }
};

TEST_F(CompressableDataTest, ContainersMadeByPythonUnpackAndOursInflateInPython)
{
    for (const auto& [name, raw] : samples()) {
        const VRData theirs = bytesOf(python(kPythonContainer, raw));
        // More than 12 bytes shows that Python ran and wrote a stream behind the header.
        ASSERT_GT(theirs.size(), 12u) << name;
        // The result is an optional compared with plain bytes: an empty one, meaning a refusal, is
        // unequal to them and fails here as well.
        EXPECT_EQ(VRCompressableData::uncompressedDataFromSerializedData(theirs), raw) << name;

        const VRData ours = VRCompressableData::serializedDataFromData(raw);
        ASSERT_EQ(textOf(ours).substr(0, 8), "VRZLHDR0") << name;
        EXPECT_EQ(python(kPythonUnpack, ours), textOf(raw)) << name;
        EXPECT_LT(ours.size(), raw.size()) << name;
    }
}

TEST_F(CompressableDataTest, AContainerIsWrittenOnlyWhenItSavesSpace)
{
    // Ten bytes cannot save the 12 the header costs; noise does not compress.
    for (const VRData& raw : {bytesOf("0123456789"), randomBytes(4096, 3), bytesOf("A")}) {
        EXPECT_EQ(VRCompressableData::serializedDataFromData(raw), raw);
        EXPECT_FALSE(VRCompressableData::dataWithData(raw, true).isCompressed());
    }
    // Empty input stays empty and does not turn into a header with nothing behind it.
    EXPECT_EQ(VRCompressableData::serializedDataFromData({}), VRData());

    const VRData run(1000, 'z');
    const VRCompressableData container = VRCompressableData::dataWithData(run, true);
    ASSERT_TRUE(container.isCompressed());
    EXPECT_EQ(container.uncompressedSize(), 1000u);
    // length() counts the raw bytes even while the object holds them compressed, so it agrees with
    // uncompressedSize() and not with the stored size.
    EXPECT_EQ(container.length(), 1000u);
    const VRData serialized = container.serializedData();
    // 1000 is 0x03e8, stored low byte first in bytes 8 to 11.
    EXPECT_EQ(VRData(serialized.begin() + 8, serialized.begin() + 12), (VRData{0xe8, 0x03, 0x00, 0x00}));
    // The stream is what zlib's compress writes.
    EXPECT_EQ(VRData(serialized.begin() + 12, serialized.end()),
              bytesOf(python("sys.stdout.buffer.write(zlib.compress(data))\n", run)));
    EXPECT_FALSE(VRCompressableData::dataWithData(run, false).isCompressed());
}

TEST_F(CompressableDataTest, BytesWithoutTheMagicOrAWholeHeaderComeBackUnchanged)
{
    const VRData cases[] = {
        {},
        bytesOf("hello"),
        bytesOf("VRZLHDR1\x05\x00\x00\x00xxxxx"),
        bytesOf("vrzlhdr0\x05\x00\x00\x00xxxxx"),
        bytesOf("VRZLHDR"),
        bytesOf("VRZLHDR0"),              // the magic alone
        bytesOf("VRZLHDR0\x01\x02\x03"),  // 11 bytes: a header cut short
        randomBytes(777, 11),
    };
    for (const VRData& raw : cases) {
        const std::optional<VRData> back = VRCompressableData::uncompressedDataFromSerializedData(raw);
        // These inputs count as plain data, not as damaged containers, so a value must come back.
        // The dereference in the next check depends on it.
        ASSERT_TRUE(back) << textOf(raw);
        EXPECT_EQ(*back, raw) << textOf(raw);
        EXPECT_FALSE(VRCompressableData::dataWithSerializedData(raw).isCompressed());
    }
}

TEST_F(CompressableDataTest, ADeclaredSizeMustMatchWhatTheStreamInflatesTo)
{
    const VRData raw(4000, 'k');
    const VRData good = VRCompressableData::serializedDataFromData(raw);
    // Overwrites only the declared size in bytes 8 to 11, low byte first: 3999 is 0x0f9f and
    // becomes 9f 0f 00 00. The stream still inflates to 4000 bytes.
    const auto withSize = [&](uint32_t size) {
        VRData changed = good;
        for (int i = 0; i < 4; ++i)
            changed[8 + i] = static_cast<uint8_t>(size >> (8 * i));
        return changed;
    };
    // A zlib stream ends in a 4-byte checksum, so dropping 5 bytes also takes the last byte of the
    // compressed data.
    VRData truncated = good;
    truncated.resize(good.size() - 5);
    // Byte 13 is the second byte of the zlib header. The first two bytes, read as one number, must
    // divide by 31; turning 78 9c into 78 63 gives 30819, which leaves 5.
    VRData damaged = good;
    damaged[13] ^= 0xff;
    VRData trailing = good;
    trailing.push_back('!');
    VRData secondStream = good;
    secondStream.insert(secondStream.end(), good.begin() + 12, good.end());  // a whole stream again
    // Each reason is a part of the expected lastError() text. For the last row: deflate expands by
    // roughly 1032 to 1 at most, so a stream of a few dozen bytes cannot yield 40,000,000, and the
    // size can be refused without inflating up to it.
    const struct {
        const char* name;
        VRData serialized;
        const char* reason;
    } cases[] = {
        {"declares one byte fewer", withSize(3999), "more than the declared"},
        {"declares one byte more", withSize(4001), "not the declared"},
        {"stream cut short", truncated, "cut short"},
        {"stream damaged", damaged, "damaged"},
        {"a byte after the stream", trailing, "1 bytes follow the end of the zlib stream"},
        {"a second stream after the first", secondStream, "follow the end of the zlib stream"},
        {"declares 4 GB", withSize(0xffffffffu), "more than any stored blob holds"},
        {"declares more than its stream can hold", withSize(40'000'000), "can hold"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(VRCompressableData::uncompressedDataFromSerializedData(c.serialized)) << c.name;
        EXPECT_NE(VRCompressableData::lastError().find(c.reason), std::string::npos)
            << c.name << ": " << VRCompressableData::lastError();
        VRCompressableData container = VRCompressableData::dataWithSerializedData(c.serialized);
        // A failed uncompress() must leave the object as it was, still holding the compressed
        // form.
        EXPECT_FALSE(container.uncompress()) << c.name;
        EXPECT_TRUE(container.isCompressed()) << c.name;  // unchanged
    }
    // A success after all those failures must also clear the reason, or a caller would read a
    // stale one.
    EXPECT_EQ(VRCompressableData::uncompressedDataFromSerializedData(good), raw);
    EXPECT_EQ(VRCompressableData::lastError(), "");
}

TEST_F(CompressableDataTest, WithCompressionDisabledBytesPassUntouched)
{
    VRCompressableData::setDisableCompression(true);
    const VRData run(5000, 'r');
    EXPECT_EQ(VRCompressableData::serializedDataFromData(run), run);
    VRCompressableData::setDisableCompression(false);
    const VRData container = VRCompressableData::serializedDataFromData(run);
    // The container was made with compression on. With the switch set again, reading it must
    // return it whole, header included, because the switch governs both directions.
    VRCompressableData::setDisableCompression(true);
    EXPECT_EQ(VRCompressableData::uncompressedDataFromSerializedData(container), container);
}

TEST_F(CompressableDataTest, TheSelfCheckPasses)
{
    EXPECT_TRUE(VRCompressableData::runTests());
    // The self check has to pass with the switch in either position.
    VRCompressableData::setDisableCompression(true);
    EXPECT_TRUE(VRCompressableData::runTests());
}

TEST_F(CompressableDataTest, CompressBlobUsesTheContainerOrTheLegacyBareStream)
{
    EXPECT_FALSE(VRCloudStorageService::compressBlob(std::nullopt));
    EXPECT_FALSE(VRCloudStorageService::compressBlob(VRData()));
    EXPECT_FALSE(VRCloudStorageService::uncompressBlob(VRData()));
    const VRData run(20'000, 'x');
    const std::optional<VRData> container = VRCloudStorageService::compressBlob(run);
    ASSERT_TRUE(container);
    EXPECT_EQ(textOf(*container).substr(0, 8), "VRZLHDR0");
    EXPECT_EQ(VRCloudStorageService::uncompressBlob(container), run);

    // From here on the shared service writes bare zlib streams with no magic and no size, so the
    // reader must find the end from the stream itself.
    VRCloudStorageService::sharedInstance().useLegacyHeaderlessCompression();
    for (const auto& [name, raw] : samples()) {
        const std::optional<VRData> bare = VRCloudStorageService::compressBlob(raw);
        ASSERT_TRUE(bare) << name;
        EXPECT_EQ(python("sys.stdout.buffer.write(zlib.decompress(data))\n", *bare), textOf(raw)) << name;
        // Python's stream through the growing inflate (100,000 bytes from a few hundred: many growths).
        const VRData theirs = bytesOf(python("sys.stdout.buffer.write(zlib.compress(data, 9))\n", raw));
        EXPECT_EQ(VRCloudStorageService::uncompressBlob(theirs), raw) << name;
    }
    // Losing 6 bytes takes the 4-byte checksum and 2 bytes before it. With no declared size to
    // compare, the missing end of the stream is what shows the loss.
    VRData cut = *VRCloudStorageService::compressBlob(run);
    cut.resize(cut.size() - 6);
    EXPECT_FALSE(VRCloudStorageService::uncompressBlob(cut)) << "a stream without its end";
    EXPECT_NE(VRCompressableData::lastError().find("cut short"), std::string::npos) << VRCompressableData::lastError();
    // The text starts with 6e 6f, and 0x6e6f is not a multiple of 31, so it fails as a zlib
    // header.
    EXPECT_FALSE(VRCloudStorageService::uncompressBlob(bytesOf("not zlib at all")));
    EXPECT_NE(VRCompressableData::lastError().find("damaged"), std::string::npos) << VRCompressableData::lastError();
    VRData followed = *VRCloudStorageService::compressBlob(run);
    followed.push_back(0);
    EXPECT_FALSE(VRCloudStorageService::uncompressBlob(followed)) << "a stream with a byte after its end";
    EXPECT_EQ(VRCompressableData::lastError(), "1 bytes follow the end of the zlib stream");
}

// An empty blob holds no stream to inflate: refused with a reason in either form.
TEST_F(CompressableDataTest, AnEmptyBlobGivesNothingAndSaysWhy)
{
    // The container form must come first, since nothing inside the loop switches the service back
    // from the legacy form.
    for (bool legacy : {false, true}) {
        if (legacy)
            VRCloudStorageService::sharedInstance().useLegacyHeaderlessCompression();
        // Leaves a different reason behind, so the check below proves that the empty blob sets its
        // own. The length 13 is given because the literal holds zero bytes: 8 of magic, 4 of size
        // and 1 of stream.
        EXPECT_FALSE(VRCloudStorageService::uncompressBlob(bytesOf(std::string("VRZLHDR0\x05\x00\x00\x00x", 13))));  // an earlier failure
        EXPECT_FALSE(VRCloudStorageService::uncompressBlob(VRData())) << legacy;
        EXPECT_EQ(VRCompressableData::lastError(), "the blob is empty") << legacy;
    }
}

TEST_F(CompressableDataTest, VerboseLegacyCompressionLogsTheRatio)
{
    VRCloudStorageService& service = VRCloudStorageService::sharedInstance();
    service.useLegacyHeaderlessCompression();
    service.enableVeboseCompression();
    const VRData raw = samples()[1].second;
    ::testing::internal::CaptureStderr();
    // Nothing between starting and ending the capture can leave the test early, so the captured
    // standard error is handed back in either outcome.
    const std::optional<VRData> bare = VRCloudStorageService::compressBlob(raw);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bare);
    // The percentage is cut, not rounded: 300 bytes out of 1,590 is 18.87 and is logged as 18.
    const int percent = static_cast<int>(static_cast<double>(bare->size()) / static_cast<double>(raw.size()) * 100.0);
    EXPECT_EQ(log, "VudaRovod: BLOB compressed. Compressed size is " + std::to_string(percent) +
                       " percent of original size.\n");
}

} // namespace
