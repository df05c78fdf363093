// Keyed archives: what goes in comes out, keys of the wrong kind read as empty answers, objects
// are made only of allowed classes, and a damaged block reads as nothing.
#include "coding/KeyedArchive.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace platform;

// A small coding object with every kind of key and an optional nested one of its own class.
class Card final : public Object, public KeyedCoding {
    PLATFORM_OBJECT_CLASS()
public:
    // Encoding "next" leads into the nested card's own encodeWithCoder, so a chain of cards is
    // written recursively until a null next or the depth limit ends it. The keys must match those
    // in initWithCoder.
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeObject("title", m_pTitle.get());
        coder.encodeBool("flag", m_bFlag);
        coder.encodeInteger("count", m_nCount);
        coder.encodeDouble("ratio", m_fRatio);
        coder.encodeObject("next", m_pNext.get());
        coder.encodeObject("extras", m_pExtras.get());
    }
    bool initWithCoder(const KeyedUnarchiver& coder) override
    {
        // Returning false refuses the object, and the reader then gives null in its place. The
        // title "refuse" lets a test trigger this. A missing title decodes to an empty optional,
        // which does not equal "refuse", so such a card is still read.
        if (coder.decodeString("title") == "refuse")
            return false;
        // The temporary Ref from decodeObject lives until the end of the statement, so the object
        // is still there when the member's Ref is built from the raw pointer. A value of another
        // class makes the cast null and leaves the title null without refusing the card.
        m_pTitle = Ref<String>(dynamic_cast<String*>(coder.decodeObject("title").get()));
        m_bFlag = coder.decodeBool("flag");
        m_nCount = coder.decodeInteger("count");
        m_fRatio = coder.decodeDouble("ratio");
        m_pNext = Ref<Card>(dynamic_cast<Card*>(coder.decodeObject("next").get()));
        m_pExtras = coder.decodeObject("extras");
        return true;
    }

    Ref<String> m_pTitle;
    bool m_bFlag = false;
    int64_t m_nCount = 0;
    double m_fRatio = 0.0;
    Ref<Card> m_pNext;
    Ref<Object> m_pExtras;
};

const ClassInfo& Card::staticClass()
{
    // The "object key twice" block below spells this name by hand with its length of 20. Change
    // both together, or that block is turned down for its class name and no longer tests the
    // repeated key.
    return defineClassOnce<Card, Object>("KeyedArchiveTestCard");
}

// Made by name but not a coding object.
class Plain final : public Object {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& Plain::staticClass()
{
    return defineClassOnce<Plain, Object>("KeyedArchiveTestPlain");
}

// Builds a card whose values are easy to lose on the way: the smallest 64-bit integer, a negative
// count in the nested card, a fraction with no exact binary form, a null inside an array and bytes
// that are not text.
Ref<Card> sampleCard()
{
    Ref<Card> inner = makeRef<Card>();
    inner->m_pTitle = String::make("inner");
    inner->m_nCount = -7;
    Ref<Card> card = makeRef<Card>();
    card->m_pTitle = String::make("Ünïcode\0text");
    card->m_bFlag = true;
    card->m_nCount = std::numeric_limits<int64_t>::min();
    card->m_fRatio = -0.1;
    card->m_pNext = inner;
    Ref<Dictionary> extras = Dictionary::make();
    Ref<Array> list = Array::make();
    list->add(Number::fromInteger(1));
    // The null must keep its place, so the array comes back with three elements and the data still
    // at index 2.
    list->add(nullptr);
    // The length is given because the first byte is zero: a view made from the bare literal would
    // end there and be empty.
    list->add(Data::make(std::string_view("\0\xff", 2)));
    extras->set("list", list);
    extras->set("yes", Number::fromBool(true));
    extras->set("pi", Number::fromDouble(3.25));
    extras->set("", String::make(""));
    card->m_pExtras = extras;
    return card;
}

TEST(KeyedArchiveTest, ACodingObjectComesBackWithEveryKindOfValue)
{
    const std::string block = KeyedArchiver::archivedDataWithRootObject(sampleCard().get());
    // Only Card has to be allowed. The text, numbers, data, array and dictionary inside it come
    // back without being listed.
    Ref<Object> root = KeyedUnarchiver::unarchiveObjectWithData(block, {&Card::staticClass()});
    auto* card = dynamic_cast<Card*>(root.get());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->m_pTitle, nullptr);
    EXPECT_EQ(card->m_pTitle->value(), "Ünïcode\0text");
    EXPECT_TRUE(card->m_bFlag);
    EXPECT_EQ(card->m_nCount, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(card->m_fRatio, -0.1);
    ASSERT_NE(card->m_pNext, nullptr);
    EXPECT_EQ(card->m_pNext->m_pTitle->value(), "inner");
    EXPECT_EQ(card->m_pNext->m_nCount, -7);
    EXPECT_EQ(card->m_pNext->m_pNext, nullptr);
    auto* extras = dynamic_cast<Dictionary*>(card->m_pExtras.get());
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->size(), 4u);
    auto* list = dynamic_cast<Array*>(extras->get("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    // The kind is checked as well as the value, so an integer 1 that came back as a boolean, or
    // the reverse for "yes" below, would fail.
    EXPECT_EQ(dynamic_cast<Number*>(list->at(0))->kind(), Number::Kind::Integer);
    EXPECT_EQ(list->at(1), nullptr);
    EXPECT_EQ(dynamic_cast<Data*>(list->at(2))->view(), std::string_view("\0\xff", 2));
    EXPECT_EQ(dynamic_cast<Number*>(extras->get("yes"))->kind(), Number::Kind::Boolean);
    EXPECT_EQ(dynamic_cast<Number*>(extras->get("pi"))->doubleValue(), 3.25);
    ASSERT_NE(extras->string(""), nullptr);
    EXPECT_EQ(*extras->string(""), "");

    // Written again, the block is the same bytes.
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(card), block);
}

TEST(KeyedArchiveTest, DoublesKeepEveryBit)
{
    // Values that a detour through text or a flush to zero would spoil: the sign of -0.0, the
    // subnormal 1e-310, infinity, and 1/3, which needs 17 significant digits.
    for (double value : {0.0, -0.0, 1e-310, std::numeric_limits<double>::infinity(), 1.0 / 3.0}) {
        Ref<Card> card = makeRef<Card>();
        card->m_fRatio = value;
        Ref<Object> back =
            KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(card.get()), {&Card::staticClass()});
        const double read = dynamic_cast<Card&>(*back).m_fRatio;
        // Compares the bytes because -0.0 == 0.0 is true, so a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(std::memcmp(&read, &value, sizeof value), 0) << value;
    }
}

TEST(KeyedArchiveTest, PlainValuesAreRootsToo)
{
    EXPECT_EQ(dynamic_cast<String&>(*KeyedUnarchiver::unarchiveObjectWithData(
                  KeyedArchiver::archivedDataWithRootObject(String::make("x").get()))).value(), "x");
    // A null root reads back as null, the same answer a damaged block gives, so a caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(nullptr)), nullptr);
    // An object that does not code itself is written as null.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(makeRef<Plain>().get()),
                                                       {&Plain::staticClass()}),
              nullptr);
}

// Reads one key of a card written with another kind of value under it.
class Probe final : public Object, public KeyedCoding {
    PLATFORM_OBJECT_CLASS()
public:
    // Writes nothing, because a Probe is only ever read here: the Writer in the test below
    // produces the blocks that name its class.
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(const KeyedUnarchiver& coder) override
    {
        // Every decoder is asked for the same key, so one stored value shows both the answer of
        // the matching decoder and the empty answers of the others.
        m_bHas = coder.containsValueForKey("title");
        m_pObject = coder.decodeObject("title");
        m_bBool = coder.decodeBool("title");
        m_nInteger = coder.decodeInteger("title");
        m_fDouble = coder.decodeDouble("title");
        m_sText = coder.decodeString("title");
        return true;
    }
    bool m_bHas = false;
    Ref<Object> m_pObject;
    // This and the two numbers below start as something other than the empty answer, so a decoder
    // that left them alone would be noticed in the missing-key case.
    bool m_bBool = true;
    int64_t m_nInteger = 1;
    double m_fDouble = 1;
    std::optional<std::string> m_sText;
};

const ClassInfo& Probe::staticClass()
{
    return defineClassOnce<Probe, Object>("KeyedArchiveTestProbe");
}

// One stored value and what each of Probe's decoders must answer for it.
struct KeyCase {
    const char* what;
    Ref<Object> stored;  // under "title"; null writes nothing (the missing key)
    bool asObject;       // decodeObject gives something
    bool boolean;
    int64_t integer;
    double real;
    std::optional<std::string> text;
};

TEST(KeyedArchiveTest, MissingAndMistypedKeysReadAsEmptyAnswers)
{
    // No decoder converts between kinds: the text "12" is not the integer 12, true is not 1, the
    // integer 12 is not 12.0, and the bytes "12" are not text. Only decodeObject answers for each
    // stored kind.
    const KeyCase cases[] = {
        {"missing", nullptr, false, false, 0, 0, std::nullopt},
        {"text", String::make("12"), true, false, 0, 0, "12"},
        {"true", Number::fromBool(true), true, true, 0, 0, std::nullopt},
        {"integer", Number::fromInteger(12), true, false, 12, 0, std::nullopt},
        {"double", Number::fromDouble(2.5), true, false, 0, 2.5, std::nullopt},
        {"bytes", Data::make("12"), true, false, 0, 0, std::nullopt},
        {"array", Array::make(), true, false, 0, 0, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An object written under the probe's class name whose title key holds the value.
        class Writer final : public Object, public KeyedCoding {
        public:
            explicit Writer(Object* value) : m_pValue(value) {}
            // The archive records the class this returns, so the block names Probe, and the reader
            // makes a Probe rather than a Writer.
            const ClassInfo& classInfo() const override { return Probe::staticClass(); }
            void encodeWithCoder(KeyedArchiver& coder) const override
            {
                // Skipping the call leaves the key out altogether, which is why
                // containsValueForKey must answer false in the "missing" case.
                if (m_pValue != nullptr)
                    coder.encodeObject("title", m_pValue);
            }
            bool initWithCoder(const KeyedUnarchiver&) override { return true; }
            // Not owned: the case's stored Ref keeps the value alive while the writer is in use.
            Object* m_pValue;
        };
        Writer writer(c.stored.get());
        Ref<Object> back =
            KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(&writer), {&Probe::staticClass()});
        auto* probe = dynamic_cast<Probe*>(back.get());
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->m_bHas, c.stored != nullptr);
        EXPECT_EQ(probe->m_pObject != nullptr, c.asObject);
        EXPECT_EQ(probe->m_bBool, c.boolean);
        EXPECT_EQ(probe->m_nInteger, c.integer);
        EXPECT_EQ(probe->m_fDouble, c.real);
        EXPECT_EQ(probe->m_sText, c.text);
    }
}

TEST(KeyedArchiveTest, OnlyAllowedCodingClassesAreMade)
{
    const std::string block = KeyedArchiver::archivedDataWithRootObject(sampleCard().get());
    // An undamaged block still gives null when its root class is not allowed, whether the list is
    // left out, as here, or names another class, as on the next line.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(block), nullptr);
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(block, {&Plain::staticClass()}), nullptr);

    // A refused nested object reads as null; its parent stays.
    Ref<Card> card = sampleCard();
    // Makes the nested card's initWithCoder return false, while the outer card, with its own
    // title, is accepted.
    card->m_pNext->m_pTitle = String::make("refuse");
    Ref<Object> back =
        KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(card.get()), {&Card::staticClass()});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<Card&>(*back).m_pNext, nullptr);
}

TEST(KeyedArchiveTest, NestingDeeperThanAReaderTakesIsCutOffWhenWritten)
{
    Ref<Card> root = makeRef<Card>();
    Card* last = root.get();
    for (int i = 0; i < 200; ++i) {
        last->m_pNext = makeRef<Card>();
        last = last->m_pNext.get();
    }
    // A cycle, too: the writer stops at the depth limit instead of recursing for ever.
    last->m_pNext = root;
    Ref<Object> back =
        KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(root.get()), {&Card::staticClass()});
    // Breaks the cycle, since reference-counted cards that hold each other would never be freed.
    // It comes before the ASSERT because a failing ASSERT leaves the test at once.
    last->m_pNext = nullptr;
    ASSERT_NE(back, nullptr);
    int depth = 0;
    // The root counts as level one, so a limit of kMaxDepth means that many cards in all, the root
    // included.
    for (Card* card = dynamic_cast<Card*>(back.get()); card != nullptr; card = card->m_pNext.get())
        ++depth;
    EXPECT_EQ(depth, keyed::kMaxDepth);
}

// A body written by hand, behind a correct header, so that the reader's own checks are reached.
std::string block(const std::string& body)
{
    // The header is computed from the given body, so its size and checksum fit and a refusal comes
    // from the body itself.
    return keyed::headerFor(body) + body;
}

// Four bytes, lowest first, whatever the machine's own byte order: u32(20) gives 14 00 00 00 in
// hexadecimal.
std::string u32(uint32_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
                       static_cast<char>(v >> 24)};
}

TEST(KeyedArchiveTest, DamagedBlocksReadAsNothing)
{
    // The copies below each change one header byte: offset 0 for the magic, 4 for the version, 6
    // for the reserved field, 8 for the size and 12 for the checksum. They must follow the
    // header's layout if it changes.
    const std::string good = KeyedArchiver::archivedDataWithRootObject(sampleCard().get());
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badVersion = good;
    badVersion[4] = 2;
    std::string badReserved = good;
    badReserved[6] = 1;
    std::string badSize = good;
    // Flipping the lowest bit always gives a different byte, whereas a fixed value might happen to
    // equal the one already there.
    badSize[8] ^= 1;
    std::string badCrc = good;
    badCrc[12] ^= 1;
    std::string deep;
    // Runs from 0 through kMaxDepth + 1, so it nests kMaxDepth + 2 arrays of one element around a
    // single null.
    for (int i = 0; i <= keyed::kMaxDepth + 1; ++i)
        deep += "a" + u32(1);
    deep += "n";

    // Hand-written bodies start each value with a tag letter: "n" is null, "s" a length and text,
    // "a" a count and elements, "m" a count and entries of key length, key and value, "o" a class
    // name with its length, then a count and entries like those of "m". The huge counts promise
    // far more elements than the remaining bytes could hold.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header only, cut", good.substr(0, 15)},
        {"magic", badMagic},
        {"version", badVersion},
        {"reserved", badReserved},
        {"size", badSize},
        {"checksum", badCrc},
        {"cut body", good.substr(0, good.size() - 1)},
        {"empty body", block("")},
        {"unknown tag", block("q")},
        {"trailing byte", block("nn")},
        {"cut integer", block("i1234567")},
        {"text longer than the body", block("s" + u32(5) + "abc")},
        {"huge array count", block("a" + u32(0xffffffff) + "n")},
        {"huge dictionary count", block("m" + u32(1000) + u32(0) + "n")},
        {"dictionary out of order", block("m" + u32(2) + u32(1) + "b" + "n" + u32(1) + "a" + "n")},
        {"dictionary key twice", block("m" + u32(2) + u32(1) + "a" + "n" + u32(1) + "a" + "n")},
        {"object key twice", block("o" + u32(20) + "KeyedArchiveTestCard" + u32(2) + u32(1) + "a" + "n" + u32(1) + "a" + "n")},
        {"object without a class name", block("o" + u32(0) + u32(0))},
        {"too deep", block(deep)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Card is allowed here so that the block with the repeated object key is not refused
        // merely for its class.
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(bytes, {&Card::staticClass()}), nullptr);
    }
    // Just inside the limits is read.
    std::string deepEnough;
    for (int i = 0; i < keyed::kMaxDepth; ++i)
        deepEnough += "a" + u32(1);
    deepEnough += "n";
    // Exactly kMaxDepth arrays are accepted, and the null in the innermost one does not count as a
    // further level.
    EXPECT_NE(KeyedUnarchiver::unarchiveObjectWithData(block(deepEnough)), nullptr);
    // The counterpart of the "dictionary out of order" case: the same two entries with "a" before
    // "b" are accepted, which shows that the order alone made the other one fail.
    EXPECT_NE(KeyedUnarchiver::unarchiveObjectWithData(block("m" + u32(2) + u32(1) + "a" + "n" + u32(1) + "b" + "n")), nullptr);
}

TEST(KeyedArchiveTest, EveryCutAndEveryFlippedBitOfABlockReadsAsNothing)
{
    const std::string good = KeyedArchiver::archivedDataWithRootObject(sampleCard().get());
    // Without this check the loops below would also pass if the undamaged block itself could not
    // be read.
    ASSERT_NE(KeyedUnarchiver::unarchiveObjectWithData(good, {&Card::staticClass()}), nullptr);
    // Stops one byte short of the full size, because the whole block is the one length that must
    // be read.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(good.substr(0, size), {&Card::staticClass()}), nullptr) << size;
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
        std::string flipped = good;
        // Bit 13, for example, lies in byte 1 and is flipped with the mask 1 << 5, which is 32. A
        // fresh copy each round keeps the damage to a single bit.
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(flipped, {&Card::staticClass()}), nullptr) << bit;
    }
}

} // namespace
