// The binary keyed writers' exact bytes, and the readers' round trips and refusals.
#include "Kernel/IO/VRBinaryKeyedReader.h"
#include "Kernel/IO/VRBinaryKeyedWriter.h"
#include "SampleProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace {

using Bytes = std::string; // compared as text so that failures print readably

// Runs fill against a new writer over a memory sink and returns the bytes it produced. The sink is
// declared outside the inner block because it has to outlive the writer: the root's closing marker
// is still to come when fill returns, and reading the sink before the writer is gone would miss
// it.
template <class Writer>
Bytes write(const std::function<void(VRISerializer*)>& fill)
{
    VRPointer<VRBinaryMemorySink> sink(new VRBinaryMemorySink);
    {
        VRPointer<VRISerializer> writer;
        // The two writers are set up differently: the hashed one takes its sink in the
        // constructor, the plain one through initialize, which has to run before fill writes. Any
        // other Writer type would land in the plain branch.
        if constexpr (std::is_same_v<Writer, VRBinarySdbmKeyedWriter>) {
            writer = new VRBinarySdbmKeyedWriter(sink, false);
        } else {
            auto* plain = new VRBinaryKeyedWriter(false);
            plain->initialize(sink);
            writer = plain;
        }
        fill(writer.get());
    } // the root end marker is written when the writer goes
    return Bytes(sink->getData().begin(), sink->getData().end());
}

// Shifting puts the lowest byte first whatever the byte order of the host, so 258 (0x0102) gives
// 02 01 00 00. The casts are spelled out because a braced list refuses implicit narrowing.
Bytes le32(uint32_t v)
{
    return Bytes{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A string key is one length byte and then the name with no terminator, so "id" becomes 02 'i'
// 'd'. This holds for names up to 255 characters; a length of 300 would wrap to 44, which is why
// the overlong key test builds its bytes by hand.
Bytes key(const std::string& name)
{
    return Bytes(1, char(name.size())) + name;
}

// Pins the record layout. '$' and a key open a scope, '&' and a key start a value followed by its
// four-byte size and its payload, and '*' closes the innermost scope. A change here makes streams
// already stored unreadable.
TEST(VRBinaryKeyedWriterTest, KnownRecordBytes)
{
    const Bytes out = write<VRBinaryKeyedWriter>([](VRISerializer* s) {
        VRISerializer::Scope scope(s, "user");
        int id = 258;
        bool online = true;
        std::string name = "Ida";
        s->io("id", id);
        s->io("on", online);
        s->io("name", name);
    });
    // The int takes four payload bytes, the bool one, and the string its three characters without
    // a terminator. The first '*' comes from the scope guard at the end of the lambda, the second
    // from the writer's destruction.
    const Bytes expected = "$" + key("root") + "$" + key("user") +
        "&" + key("id") + le32(4) + le32(258) +
        "&" + key("on") + le32(1) + Bytes(1, '\x01') +
        "&" + key("name") + le32(3) + "Ida" + "*" + "*";
    EXPECT_EQ(out, expected);
}

// The count is written as an ordinary int value under the key "num_elements", ahead of the
// elements. With no elements it is still there, and the element name "id" leaves no trace in the
// stream.
TEST(VRBinaryKeyedWriterTest, EmptySeriesWritesItsCountOfZero)
{
    const Bytes out = write<VRBinaryKeyedWriter>([](VRISerializer* s) {
        std::vector<std::string> none;
        s->serialize("ids", "id", none);
    });
    const Bytes expected = "$" + key("root") + "$" + key("ids") + "&" + key("num_elements") + le32(4) + le32(0) + "*" + "*";
    EXPECT_EQ(out, expected);
}

// Hashed keys have a fixed width, so there is no length byte in front of them. The hash of a
// single character is its own code, which makes the key "a" the number 97; all other parts of the
// record match the string-keyed layout.
TEST(VRBinaryKeyedWriterTest, SdbmKeysAreTheFourByteHash)
{
    const Bytes out = write<VRBinarySdbmKeyedWriter>([](VRISerializer* s) {
        int one = 1;
        s->io("a", one);
    });
    const Bytes expected = "$" + le32(VRSdbmHashedString("root").getHash()) + "&" + le32(97) + le32(4) + le32(1) + "*";
    EXPECT_EQ(out, expected);

    // A hashed key's text form is the hash in lower-case hex, without prefix or padding. Eight
    // digits and the terminator fit easily in the sixteen-byte buffer.
    VRSdbmSerializerKey rootKey("root");
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", VRSdbmHashedString("root").getHash());
    EXPECT_STREQ(rootKey.getAsString(), hex);
}

// One length byte can say 255 at most, so a name of 300 characters loses its last 45. Length byte
// and characters have to be cut together, or the size that follows would be read from the wrong
// place.
TEST(VRBinaryKeyedWriterTest, OverlongKeyIsCutAtTheLengthByte)
{
    const std::string longName(300, 'k');
    const Bytes out = write<VRBinaryKeyedWriter>([&](VRISerializer* s) {
        int zero = 0;
        s->io(longName.c_str(), zero);
    });
    const Bytes expected = "$" + key("root") + "&" + Bytes(1, char(255)) + std::string(255, 'k') + le32(4) + le32(0) + "*";
    EXPECT_EQ(out, expected);
}

// A guard built with a null name must neither open a scope nor close one when it is destroyed. An
// unbalanced close would show up as a third '*'. The bytes of a series scope look like those of a
// plain scope; only the serializer's own scope stack knows the difference.
TEST(VRBinaryKeyedWriterTest, NullScopeGuardWritesNothing)
{
    const Bytes out = write<VRBinaryKeyedWriter>([](VRISerializer* s) {
        VRISerializer::Scope none(s, nullptr);
        EXPECT_TRUE(s->getActiveScopes().empty());
        EXPECT_FALSE(s->isCurrentScopeASeries());
        VRISerializer::Scope series(s, "list", true);
        EXPECT_TRUE(s->isCurrentScopeASeries());
    });
    EXPECT_EQ(out, "$" + key("root") + "$" + key("list") + "*" + "*");
}

// Profile::io serves both directions, so the same calls that wrote the stream read it back. Reader
// and Writer must use the same key form. The fields are compared one by one, so a field added to
// Profile needs its own line here.
template <class Reader, class Writer>
void expectRoundTrip()
{
    Profile written = sampleProfile();
    const Bytes stream = write<Writer>([&](VRISerializer* s) { written.io(s); });

    VRPointer<Reader> reader(new Reader);
    ASSERT_TRUE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    Profile read;
    // An entry left from before has to disappear: reading a series replaces the vector and does
    // not append to it.
    read.m_friends = {"stale"};
    read.io(reader.get());
    EXPECT_TRUE(reader->isValid());
    EXPECT_EQ(read.m_nLevel, written.m_nLevel);
    EXPECT_EQ(read.m_bOnline, written.m_bOnline);
    EXPECT_EQ(read.m_sName, written.m_sName);
    EXPECT_EQ(read.m_fRating, written.m_fRating);
    EXPECT_EQ(read.m_nScore, written.m_nScore);
    EXPECT_EQ(read.m_nFlags, written.m_nFlags);
    EXPECT_EQ(read.m_fRatio, written.m_fRatio);
    EXPECT_EQ(read.m_avatar, written.m_avatar);
    EXPECT_EQ(read.m_friends, written.m_friends);
}

TEST(VRBinaryKeyedReaderTest, RoundTripWithStringKeys)
{
    expectRoundTrip<VRBinaryKeyedReader, VRBinaryKeyedWriter>();
}

TEST(VRBinaryKeyedReaderTest, RoundTripWithSdbmKeys)
{
    expectRoundTrip<VRBinarySdbmKeyedReader, VRBinarySdbmKeyedWriter>();
}

// Values are found by key within the current scope, not by position, so b can be read before a. A
// key that is absent leaves the variable as it was, which is how callers supply defaults, and does
// not make the reader invalid.
TEST(VRBinaryKeyedReaderTest, FieldsReadOutOfOrderAndMissingOnesKeepTheirValue)
{
    const Bytes stream = write<VRBinaryKeyedWriter>([](VRISerializer* s) {
        int a = 1, b = 2;
        s->io("a", a);
        s->io("b", b);
    });
    VRPointer<VRBinaryKeyedReader> reader(new VRBinaryKeyedReader);
    ASSERT_TRUE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    int a = 0, b = 0, c = 42;
    reader->io("b", b);
    reader->io("a", a);
    reader->io("c", c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 42);
    {
        // Inside a scope the stream lacks, lookups must find nothing. If they fell back to the
        // enclosing scope, "a" would yield the root's 1 instead of leaving 5.
        VRISerializer::Scope missing(reader.get(), "nowhere");
        int inside = 5;
        reader->io("a", inside);
        EXPECT_EQ(inside, 5);
    }
    EXPECT_TRUE(reader->isValid());
}

// The stream itself is well formed, so initialize accepts it. The mismatch shows only at the read,
// where the stored size of a long long is larger than the four bytes an int wants. The variable
// stays at 9 and the reader turns invalid, unlike the case of a missing key.
TEST(VRBinaryKeyedReaderTest, ValueOfTheWrongSizeIsRefusedAndFlagged)
{
    const Bytes stream = write<VRBinaryKeyedWriter>([](VRISerializer* s) {
        long long wide = 5;
        s->io("n", wide);
    });
    VRPointer<VRBinaryKeyedReader> reader(new VRBinaryKeyedReader);
    ASSERT_TRUE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    int narrow = 9;
    reader->io("n", narrow);
    EXPECT_EQ(narrow, 9);
    EXPECT_FALSE(reader->isValid());
}

// Each proper prefix, the empty one included, lacks at least the root's closing '*', so initialize
// has to notice an unfinished structure wherever the cut falls: in a key, a size, a payload or
// between records.
TEST(VRBinaryKeyedReaderTest, EveryTruncationAndTrailingByteIsRefused)
{
    Profile profile = sampleProfile();
    const Bytes stream = write<VRBinaryKeyedWriter>([&](VRISerializer* s) { profile.io(s); });
    for (size_t length = 0; length < stream.size(); ++length) {
        VRPointer<VRBinaryKeyedReader> reader(new VRBinaryKeyedReader);
        EXPECT_FALSE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), length)) << length;
        EXPECT_FALSE(reader->isValid());
        // A reader that refused its input can still be used by io calls; it finds nothing, so the
        // fields keep their defaults.
        Profile untouched;
        untouched.io(reader.get());
        EXPECT_EQ(untouched.m_nLevel, 0);
    }
    // The whole stream is valid up to its end, and the extra '*' closes a scope that is not open.
    // Bytes after the root's end are refused too.
    const Bytes longer = stream + "*";
    VRPointer<VRBinaryKeyedReader> reader(new VRBinaryKeyedReader);
    EXPECT_FALSE(reader->initialize(reinterpret_cast<const uint8_t*>(longer.data()), longer.size()));
}

// The count is just a value as far as the structure goes, so initialize succeeds. The loop over
// elements must therefore stop when the elements run out and not trust the number, here
// 4294967280. The bound of two leaves room for one entry beyond the real one.
TEST(VRBinaryKeyedReaderTest, GarbledCountDoesNotRunAway)
{
    // A series that claims four billion elements but holds one.
    const Bytes stream = "$" + key("root") + "$" + key("ids") + "&" + key("num_elements") + le32(4) +
        le32(0xFFFFFFF0u) + "&" + key("id") + le32(1) + "x" + "*" + "*";
    VRPointer<VRBinaryKeyedReader> reader(new VRBinaryKeyedReader);
    ASSERT_TRUE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    std::vector<std::string> ids;
    reader->serialize("ids", "id", ids);
    ASSERT_LE(ids.size(), 2u);
    EXPECT_EQ(ids.front(), "x");
}

// Many damaged streams still parse, with odd values in them, so nothing is expected of the
// results; the test passes if every round comes back. Each round starts from the intact stream, so
// damage does not add up.
TEST(VRBinaryKeyedReaderTest, RandomCorruptionNeverCrashes)
{
    Profile profile = sampleProfile();
    const Bytes stream = write<VRBinarySdbmKeyedWriter>([&](VRISerializer* s) { profile.io(s); });
    // A fixed seed makes the sequence the same in each run, so a failing round can be repeated.
    std::mt19937 rng(1403);
    for (int round = 0; round < 2000; ++round) {
        Bytes garbled = stream;
        garbled[rng() % garbled.size()] = static_cast<char>(rng());
        VRPointer<VRBinarySdbmKeyedReader> reader(new VRBinarySdbmKeyedReader);
        if (reader->initialize(reinterpret_cast<const uint8_t*>(garbled.data()), garbled.size())) {
            Profile read;
            read.io(reader.get());
        }
    }
}

// The type goes into the stream as a mark and is resolved on reading through the type registry.
// The comparison is by address: the reader must hand back the registered record itself, not an
// equal one.
TEST(VRBinaryKeyedReaderTest, DecodesTheTypeWrittenWithTheStream)
{
    const Bytes stream = write<VRBinarySdbmKeyedWriter>([](VRISerializer* s) {
        s->beginEncodeType(&VRBinaryMemorySink::s_RTTI);
        s->endEncodeType();
    });
    VRPointer<VRBinarySdbmKeyedReader> reader(new VRBinarySdbmKeyedReader);
    ASSERT_TRUE(reader->initialize(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    EXPECT_EQ(reader->beginDecodeType(), &VRBinaryMemorySink::s_RTTI);
}

} // namespace

namespace {

// Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
// gives an empty string, which the reader then refuses, so a missing seed fails the test at
// initialize.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fuzz seeds are written by hand; they must be streams the readers take, or the fuzzer
// starts from nothing.
TEST(VRBinaryKeyedReaderTest, FuzzSeedsAreValidStreams)
{
    const std::string dir = std::string(RAVELMOOR_TEST_DIR) + "/fuzz-corpus/binary-keyed/";
    const std::string plain = readFile(dir + "string-keys.bin");
    const std::string hashed = readFile(dir + "sdbm-keys.bin");
    Profile expected = sampleProfile();
    // The seeds carry their own two friends but share the name and score of the sample profile.
    // Changing those in sampleProfile means the seed files must change with it.
    expected.m_friends = {"ann", "bo"};

    VRPointer<VRBinaryKeyedReader> a(new VRBinaryKeyedReader);
    ASSERT_TRUE(a->initialize(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
    VRPointer<VRBinarySdbmKeyedReader> b(new VRBinarySdbmKeyedReader);
    ASSERT_TRUE(b->initialize(reinterpret_cast<const uint8_t*>(hashed.data()), hashed.size()));
    // The cast gives both list entries one pointer type, without which the braced list has no type
    // to deduce. Reading the hashed stream through the base pointer also shows that key lookup
    // follows the object's real class.
    for (VRBinaryKeyedReader* reader : {a.get(), static_cast<VRBinaryKeyedReader*>(b.get())}) {
        Profile read;
        read.io(reader);
        EXPECT_EQ(read.m_sName, expected.m_sName);
        EXPECT_EQ(read.m_nScore, expected.m_nScore);
        EXPECT_EQ(read.m_friends, expected.m_friends);
        EXPECT_TRUE(reader->isValid());
    }
}

} // namespace
