// The keyed XML reader: typed values from element text, scopes, series, type decoding.
#include "Kernel/Xml/VRXmlReader.h"
#include "Kernel/Xml/VRXmlText.h"
#include "../../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// One text with the answer expected from each conversion. The columns differ on purpose: the same
// text may be out of range for one type and exact for another.
struct NumberCase {
    const char* text;
    int asInt;
    long long asLongLong;
    double asDouble;
    unsigned long long asCount;  // no sign: a negative number is 0
    bool asBool;
};

TEST(VRXmlTextTest, NumbersAndTruthValues)
{
    // Integers are read from the leading digits and stop at the first other character, so "1e3" is
    // 1 as an integer but 1000 as a double. Out-of-range values saturate: 99999999999 gives
    // INT_MAX as an int and is exact as a long long. Truth follows the integer part or a word such
    // as "true" or "YES", which is why ".5" is false although its double is 0.5.
    const NumberCase cases[] = {
        {"42", 42, 42, 42.0, 42, true},
        {"  -17 apples", -17, -17, -17.0, 0, true},
        {"+3.75", 3, 3, 3.75, 3, true},
        {"0", 0, 0, 0.0, 0, false},
        {"007", 7, 7, 7.0, 7, true},
        {"", 0, 0, 0.0, 0, false},
        {"abc", 0, 0, 0.0, 0, false},
        {"true", 0, 0, 0.0, 0, true},
        {"YES", 0, 0, 0.0, 0, true},
        {"no", 0, 0, 0.0, 0, false},
        {"false", 0, 0, 0.0, 0, false},
        {"1e3", 1, 1, 1000.0, 1, true},
        {"99999999999", INT_MAX, 99999999999LL, 99999999999.0, 99999999999, true},
        {"-99999999999", INT_MIN, -99999999999LL, -99999999999.0, 0, true},
        {"99999999999999999999", INT_MAX, LLONG_MAX, 1e20, ULLONG_MAX, true},
        {"-9223372036854775808", INT_MIN, LLONG_MIN, -9223372036854775808.0, 0, true},
        {"9223372036854775808", INT_MAX, LLONG_MAX, 9223372036854775808.0, 9223372036854775808ULL, true},
        {"18446744073709551615", INT_MAX, LLONG_MAX, 18446744073709551615.0, ULLONG_MAX, true},
        {"18446744073709551616", INT_MAX, LLONG_MAX, 18446744073709551616.0, ULLONG_MAX, true},
        {"-0", 0, 0, -0.0, 0, false},
        {"\n\t 12", 12, 12, 12.0, 12, true},
        {".5", 0, 0, 0.5, 0, false},
        // One sign only: a second one makes the text no number at all.
        {"--5", 0, 0, 0.0, 0, false},
        {"+-5", 0, 0, 0.0, 0, false},
        {"-+5", 0, 0, 0.0, 0, false},
        {"- 5", 0, 0, 0.0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VRXmlText::intValue(c.text), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(VRXmlText::longLongValue(c.text), c.asLongLong) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(VRXmlText::doubleValue(c.text), c.asDouble) << '"' << c.text << '"';
        EXPECT_EQ(VRXmlText::unsignedLongLongValue(c.text), c.asCount) << '"' << c.text << '"';
        EXPECT_EQ(VRXmlText::boolValue(c.text), c.asBool) << '"' << c.text << '"';
    }
    // Doubles have no saturation to a largest finite value: too large an exponent gives infinity,
    // too small a one gives zero.
    EXPECT_TRUE(std::isinf(VRXmlText::doubleValue("1e999")));
    EXPECT_LT(VRXmlText::doubleValue("-1e999"), 0.0);
    EXPECT_EQ(VRXmlText::doubleValue("1e-999"), 0.0);
}

TEST(VRXmlTextTest, DecimalPointDoesNotFollowTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the string setlocale returns may be overwritten by the next call
    // to it.
    const std::string saved = previous ? previous : "C";
    if (!useDecimalCommaLocale(LC_NUMERIC))
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    // Without a comma really in force, the checks below would also pass for a parser that follows
    // the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_DOUBLE_EQ(VRXmlText::doubleValue("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(VRXmlText::doubleValue("-1234.125e-1"), -123.4125);
    // The locale belongs to the whole process, so tests that run later would inherit the comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// A data class that reads itself.
struct Player {
    // Starting values such as -1 and "default" differ from what an empty or malformed text would
    // give, so a test can tell a field that was left alone from one that was read as zero.
    int m_nLevel = -1;
    unsigned int m_nCoins = 0;
    long long m_nScore = 0;
    float m_fRatio = 0;
    double m_fRating = 0;
    bool m_bOnline = false;
    std::string m_sName = "default";
    std::vector<std::string> m_badges;

    // Takes the serializer's base class, so the fields are named here once and the reader passed
    // in decides how they are filled. The scope object keeps "player" current for the whole
    // method; all keys below are looked up inside it.
    void io(VRISerializer* s)
    {
        VRISerializer::Scope scope(s, "player");
        s->io("level", m_nLevel);
        s->io("coins", m_nCoins);
        s->io("score", m_nScore);
        s->io("ratio", m_fRatio);
        s->io("rating", m_fRating);
        s->io("online", m_bOnline);
        s->io("name", m_sName);
        s->serialize("badges", "badge", m_badges);
    }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If parsing fails,
// the reader is still made, over a null document, and then finds no values.
VRPointer<VRXmlReader> readerFor(const std::string& xml, VRXmlReader::StringDecoder decoder = nullptr)
{
    auto document = VRXmlDocument::xmlDocumentWithString(xml);
    EXPECT_TRUE(document);
    return VRPointer<VRXmlReader>(new VRXmlReader(document, std::move(decoder)));
}

TEST(VRXmlReaderTest, DataClassReadsItsFields)
{
    auto reader = readerFor(
        "<reply><player><level>12</level><coins>4000000000</coins><score>123456789012</score>"
        "<ratio>0.5</ratio><rating>1234.25</rating><online>true</online><name>Ida</name>"
        "<badges><num_elements>3</num_elements><badge>a</badge><badge>b</badge><badge>c</badge></badges>"
        "</player></reply>");
    reader->pushScope("reply", false);
    Player player;
    player.io(reader.get());
    reader->popScope();
    EXPECT_EQ(player.m_nLevel, 12);
    // 4000000000 is above INT_MAX (2147483647), so reading it through a signed int would saturate
    // and lose the value.
    EXPECT_EQ(player.m_nCoins, 4000000000u); // above the signed range, and still right
    EXPECT_EQ(player.m_nScore, 123456789012LL);
    EXPECT_FLOAT_EQ(player.m_fRatio, 0.5f);
    EXPECT_DOUBLE_EQ(player.m_fRating, 1234.25);
    EXPECT_TRUE(player.m_bOnline);
    EXPECT_EQ(player.m_sName, "Ida");
    // The num_elements child sits beside the badges but must not turn up as one of them.
    EXPECT_EQ(player.m_badges, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(VRXmlReaderTest, MissingValuesKeepTheirDefaults)
{
    auto reader = readerFor("<reply><player><level>3</level></player></reply>");
    reader->pushScope("reply", false);
    Player player;
    player.io(reader.get());
    EXPECT_EQ(player.m_nLevel, 3);
    EXPECT_EQ(player.m_sName, "default");
    EXPECT_TRUE(player.m_badges.empty());

    // A reader over no document at all behaves like one whose elements are all missing: the scope
    // and every lookup inside it find nothing, and the fields keep their values.
    VRPointer<VRXmlReader> empty(new VRXmlReader(platform::Ref<VRXmlDocument>()));
    Player untouched;
    untouched.io(empty.get());
    EXPECT_EQ(untouched.m_nLevel, -1);
}

TEST(VRXmlReaderTest, SeriesCountCannotOutrunTheElements)
{
    // The reply claims a billion ids and holds one. The series has to end when the elements run
    // out; trusting the count would grow the vector to a billion strings.
    auto reader = readerFor("<r><ids><num_elements>1000000000</num_elements><id>x</id></ids></r>");
    reader->pushScope("r", false);
    std::vector<std::string> ids;
    reader->serialize("ids", "id", ids);
    ASSERT_LE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "x");
}

TEST(VRXmlReaderTest, HashedStringSurvivesTheQueryWriterAndTheReader)
{
    // A hash above 2^31, as the query writer prints it, read back through the unsigned slot.
    VRHashedString hash("root");
    // Guards the point of the test: a hash that fits in 31 bits would pass even through a signed
    // slot.
    ASSERT_GT(hash.getHash(), 0x80000000u);
    auto reader = readerFor("<r><h>" + std::to_string(hash.getHash()) + "</h><m>-1</m></r>");
    reader->pushScope("r", false);
    VRHashedString read;
    reader->io("h", read);
    EXPECT_EQ(read, hash);
    unsigned int minusOne = 0;
    reader->io("m", minusOne);
    EXPECT_EQ(minusOne, 0xFFFFFFFFu);
}

TEST(VRXmlReaderTest, UnsignedValuesSaturateBeyondThirtyTwoBits)
{
    // Positive numbers stop at 4294967295. Negative ones are held to the signed 32-bit range first
    // and then taken as unsigned: -1 becomes 0xFFFFFFFF, while -99999999999 is held at -2147483648
    // and becomes 0x80000000.
    const struct {
        const char* text;
        unsigned int expected;
    } cases[] = {
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu}, // wrapped to 0 before
        {"99999999999999999999", 0xFFFFFFFFu},
        {"3000000000", 3000000000u},
        {"-1", 0xFFFFFFFFu},         // the writer's signed form of the largest value
        {"-2147483648", 0x80000000u},
        {"-99999999999", 0x80000000u},
        {"--5", 0u},
    };
    for (const auto& c : cases) {
        auto reader = readerFor(std::string("<r><n>") + c.text + "</n></r>");
        reader->pushScope("r", false);
        // Starts at 7, which no case expects, so the 0 for "--5" proves that the value was written
        // and not merely left alone.
        unsigned int value = 7;
        reader->io("n", value);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // An element that is present but holds no number overwrites the variable with 0, unlike a
    // missing element, which keeps the default. Both variables start at 1 to show the difference.
    auto reader = readerFor("<r><f>--5</f><d>-+2.5</d></r>");
    reader->pushScope("r", false);
    float f = 1;
    double d = 1;
    reader->io("f", f);
    reader->io("d", d);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(d, 0.0);
}

TEST(VRXmlReaderTest, StringDecoderIsApplied)
{
    auto reader = readerFor("<r><name>a%20b</name></r>", [](const std::string& s) {
        // Replaces only the first "%20", which is enough for the one name in this reply.
        std::string out = s;
        const size_t at = out.find("%20");
        if (at != std::string::npos)
            out.replace(at, 3, " ");
        return out;
    });
    reader->pushScope("r", false);
    std::string name;
    reader->io("name", name);
    EXPECT_EQ(name, "a b");
}

TEST(VRXmlReaderTest, TypeDecodingUsesTheRegistry)
{
    auto reader = readerFor("<r><VRXmlReader/><NoSuchType/></r>");
    reader->pushScope("r", false);
    // The element's name is the type's name. Each begin moves on to the next child, so the second
    // call sees NoSuchType.
    EXPECT_EQ(reader->beginDecodeType(), &VRXmlReader::s_RTTI);
    reader->endDecodeType();
    EXPECT_EQ(reader->beginDecodeType(), nullptr);
    // The end call is paired with its begin even when the type was unknown and the answer was
    // null.
    reader->endDecodeType();
    EXPECT_EQ(VRRTTIRepository::Instance()->getType("VRXmlReader"), &VRXmlReader::s_RTTI);
}

} // namespace
