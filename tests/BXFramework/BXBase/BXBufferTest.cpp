// BXBuffer: the byte layout of saved items, growth, and clean failure on short or damaged data.
#include "BXBuffer.h"
#include "BXRandom.h"
#include "BXString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Pins down the bytes a BXBuffer writes and what it does when the data runs out. The same persist
// call writes an item when its second argument is false and reads it when true. Tests write into
// one buffer, copy its valid bytes into a second and read from there, or feed hand-made bytes
// straight to a reader. A failed read must leave the read position and the output as they were and
// set the failed flag. Growth and the hand-over of the block are checked as well.
std::vector<uint8_t> bytesOf(const BXBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getSize());
}

BXBuffer reader(const std::vector<uint8_t>& bytes)
{
    return BXBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(BXBufferTest, WritesTheSavedItemLayout)
{
    BXBuffer buffer;
    int nValue = 0x12345678;
    bool bFlag = true;
    BXRect rect(1, 2, 3, 4);
    BXString text("ab");
    // Items follow each other without tags or padding, 4 + 4 + 16 + 3 = 27 bytes here, so a reader
    // must ask for the same types in the same order.
    ASSERT_TRUE(buffer.persist(nValue, false));
    ASSERT_TRUE(buffer.persist(bFlag, false));
    ASSERT_TRUE(buffer.persist(rect, false));
    ASSERT_TRUE(buffer.persist(text, false));
    const std::vector<uint8_t> expected = {
        0x78, 0x56, 0x34, 0x12,                   // int, little-endian
        1, 0, 0, 0,                               // bool as the int 1
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, // rectangle x, y, width, height
        'a', 'b', 0,                              // string and its NUL, no length prefix
    };
    EXPECT_EQ(bytesOf(buffer), expected);
}

TEST(BXBufferTest, IntEncodingTable)
{
    // Each row is checked both ways. 65536 is 0x00010000, so its one set byte comes third; INT_MIN
    // has just the top bit set, which lands in the last byte.
    struct Case { int nValue; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {INT_MIN, {0, 0, 0, 0x80}},
        {INT_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {65536, {0, 0, 1, 0}},
        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        BXBuffer buffer;
        buffer.writeInt(c.nValue);
        EXPECT_EQ(bytesOf(buffer), c.bytes) << c.nValue;
        BXBuffer back = reader(c.bytes);
        int nRead = 0;
        ASSERT_TRUE(back.readInt(nRead));
        EXPECT_EQ(nRead, c.nValue);
    }
}

TEST(BXBufferTest, RoundTripRestoresEveryItem)
{
    BXBuffer writer;
    int nValue = -123456;
    bool bFlag = true, bOff = false;
    BXRect rect(-5, 6, 700, 80);
    BXString text("Archer of the North");
    BXString empty;
    writer.persist(nValue, false);
    writer.persist(bFlag, false);
    writer.persist(bOff, false);
    writer.persist(rect, false);
    writer.persist(text, false);
    writer.persist(empty, false);
    // In order: the int, the two bools, the rectangle, 19 characters with their NUL, and the lone
    // NUL of the empty string, 49 bytes in all.
    EXPECT_EQ(writer.getSize(), 4 + 4 + 4 + 16 + 20 + 1);

    BXBuffer back = BXBuffer::copyOf(writer.getData(), writer.getSize());
    // The targets start with values other than those expected, so a read that reports success but
    // stores nothing is caught.
    int nValue2 = 0;
    bool bFlag2 = false, bOff2 = true;
    BXRect rect2;
    BXString text2("x"), empty2("not empty");
    EXPECT_TRUE(back.persist(nValue2, true));
    EXPECT_TRUE(back.persist(bFlag2, true));
    EXPECT_TRUE(back.persist(bOff2, true));
    EXPECT_TRUE(back.persist(rect2, true));
    EXPECT_TRUE(back.persist(text2, true));
    EXPECT_TRUE(back.persist(empty2, true));
    EXPECT_EQ(nValue2, nValue);
    EXPECT_TRUE(bFlag2);
    EXPECT_FALSE(bOff2);
    EXPECT_TRUE(rect2.isEqual(rect));
    EXPECT_STREQ(text2.getText(), "Archer of the North");
    EXPECT_STREQ(empty2.getText(), "");
    EXPECT_EQ(back.getRemaining(), 0);
    EXPECT_FALSE(back.isFailed());
}

TEST(BXBufferTest, AnyNonzeroIntReadsAsTrue)
{
    // 256 and INT_MIN have a zero lowest byte: testing just the first stored byte would read them
    // as false.
    for (int nStored : {7, -1, 256, INT_MIN}) {
        BXBuffer writer;
        writer.writeInt(nStored);
        BXBuffer back = BXBuffer::copyOf(writer.getData(), writer.getSize());
        bool bValue = false;
        ASSERT_TRUE(back.persist(bValue, true));
        EXPECT_TRUE(bValue) << nStored;
    }
}

TEST(BXBufferTest, GrowsInStepsOf1024AndKeepsItsBytes)
{
    BXBuffer buffer;
    EXPECT_EQ(buffer.getCapacity(), 2048);
    std::vector<uint8_t> bytes(2049);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<uint8_t>(i * 7);
    buffer.writeBytes(bytes.data(), 2048);
    EXPECT_EQ(buffer.getCapacity(), 2048);
    buffer.writeBytes(bytes.data() + 2048, 1);
    EXPECT_EQ(buffer.getCapacity(), 3072);
    EXPECT_EQ(bytesOf(buffer), bytes);
    // The argument is the total wanted, not an addition: 5000 is rounded up to 5 * 1024 = 5120.
    buffer.expand(5000);
    EXPECT_EQ(buffer.getCapacity(), 5120);
    EXPECT_EQ(bytesOf(buffer), bytes);
}

TEST(BXBufferTest, ShortReadsFailWithoutMovingOrWriting)
{
    struct Case { const char* pName; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        BXBuffer buffer = reader(c.bytes);
        int nValue = 42;
        EXPECT_FALSE(buffer.readInt(nValue)) << c.pName;
        EXPECT_EQ(nValue, 42) << c.pName;
        EXPECT_EQ(buffer.getReadPos(), 0) << c.pName;
        EXPECT_TRUE(buffer.isFailed()) << c.pName;
    }

    // A rectangle cut after three of its four ints leaves the output untouched.
    std::vector<uint8_t> cut(12, 9);
    // Three of the fields could be read from these 12 bytes, but a rectangle needs 16. Storing
    // fields as they arrive would leave rect half changed.
    BXBuffer buffer = reader(cut);
    BXRect rect(1, 1, 1, 1);
    EXPECT_FALSE(buffer.persist(rect, true));
    EXPECT_TRUE(rect.isEqual(1, 1, 1, 1));
    EXPECT_EQ(buffer.getReadPos(), 0);
}

TEST(BXBufferTest, StringWithoutItsEndFails)
{
    const std::vector<uint8_t> bytes = {'a', 'b', 'c'};
    BXBuffer buffer = reader(bytes);
    BXString text("kept");
    EXPECT_FALSE(buffer.persist(text, true));
    EXPECT_STREQ(text.getText(), "kept");
    EXPECT_EQ(buffer.getReadPos(), 0);

    // The NUL must lie within the valid data, not just somewhere in memory after it.
    auto pBlock = std::make_unique<uint8_t[]>(4);
    std::memcpy(pBlock.get(), "xyz", 4);
    // The block ends in a NUL at index 3, but just 3 bytes are declared valid. An unbounded search
    // such as strlen would find that NUL and let the read succeed.
    BXBuffer shortened(std::move(pBlock), 3);
    EXPECT_FALSE(shortened.readString(text));
}

TEST(BXBufferTest, FailureIsStickyAcrossARecord)
{
    BXBuffer writer;
    writer.writeInt(5);
    BXBuffer back = BXBuffer::copyOf(writer.getData(), writer.getSize());
    int a = 0, b = 0;
    EXPECT_TRUE(back.readInt(a));
    EXPECT_FALSE(back.isFailed());
    EXPECT_FALSE(back.readInt(b));
    EXPECT_TRUE(back.isFailed());
    EXPECT_EQ(a, 5);
}

TEST(BXBufferTest, NegativeCountIsRefused)
{
    BXBuffer buffer = reader({1, 2, 3, 4});
    uint8_t out[4] = {};
    // -1 is less than the 4 bytes left, so a plain comparison with the remaining size would let it
    // through, and as an unsigned length it would be huge.
    EXPECT_FALSE(buffer.readBytes(out, -1));
    EXPECT_EQ(buffer.getReadPos(), 0);
}

// Garbage of every length read as a mixed record: every read either succeeds within the data or
// fails, and the cursor never passes the end. Run under the address sanitizer this also proves
// that no byte past the block is touched.
TEST(BXBufferTest, GarbageNeverReadsPastTheEnd)
{
    BXRandom random;
    // The fixed seed repeats the same trials on each run, so a failure can be reproduced.
    random.seed(2024);
    for (int nTrial = 0; nTrial < 2000; nTrial++) {
        int nSize = random.generate(0, 64);
        auto pBytes = std::make_unique<uint8_t[]>(static_cast<size_t>(nSize));
        // Some bytes are forced to 0 so that string reads meet a NUL more often and do not nearly
        // always fail.
        for (int i = 0; i < nSize; i++)
            pBytes[i] = static_cast<uint8_t>(random.generateBit(3) == 0 ? 0 : random.generate(256));
        BXBuffer buffer(std::move(pBytes), nSize);
        // Steps go on after a failure, so the end is tried with other types too: with 3 bytes left
        // an int fails, while a short string may still fit.
        for (int nStep = 0; nStep < 20; nStep++) {
            int nBefore = buffer.getReadPos();
            bool bOk = false;
            // The results are left uninitialised and are not looked at, since a failed read does
            // not write them; success and the position are what count.
            switch (random.generate(4)) {
            case 0: { int n; bOk = buffer.readInt(n); break; }
            case 1: { bool b; bOk = buffer.readBool(b); break; }
            case 2: { BXRect r; bOk = buffer.readRect(r); break; }
            default: { BXString s; bOk = buffer.readString(s); break; }
            }
            ASSERT_LE(buffer.getReadPos(), buffer.getSize());
            if (!bOk) {
                ASSERT_EQ(buffer.getReadPos(), nBefore);
            }
        }
    }
}

TEST(BXBufferTest, ReleaseHandsTheBlockOver)
{
    BXBuffer buffer;
    buffer.writeInt(1);
    // Taken before the release: afterwards the buffer reports 0, and the bare block does not carry
    // its length.
    int nSize = buffer.getSize();
    std::unique_ptr<uint8_t[]> pBlock = buffer.release();
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(nSize, 4);
    EXPECT_EQ(pBlock[0], 1);
    EXPECT_EQ(buffer.getSize(), 0);
    int n;
    EXPECT_FALSE(buffer.readInt(n));
}

} // namespace
