// BXString: growth steps, appending, comparisons, file-name parsing and percent formatting.
#include "BXString.h"
#include "../../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

namespace {

TEST(BXStringTest, CapacityGrowsInStepsOf30AndNeverShrinks)
{
    // The capacities run 20, 50, 80, 110 and so on. A text of 200 needs 201 places with its NUL,
    // passes over 200 and ends at 230.
    struct Case { int nLength; int nCapacity; };
    // A default string holds 20 characters besides the NUL, but a text exactly that long
    // does not fit: the length plus one must stay within the capacity.
    const Case cases[] = {{0, 20}, {19, 20}, {20, 50}, {49, 50}, {50, 80}, {200, 230}};
    for (const Case& c : cases) {
        BXString text;
        text.set(std::string(static_cast<size_t>(c.nLength), 'x').c_str());
        EXPECT_EQ(text.getCapacity(), c.nCapacity) << c.nLength;
        EXPECT_EQ(text.getLength(), c.nLength);
        EXPECT_EQ(std::string(text.getText()), std::string(static_cast<size_t>(c.nLength), 'x'));
    }
    BXString text;
    text.set(std::string(100, 'y').c_str());
    text.set("short");
    // 100 characters and the NUL need 101 places, so the capacity became 110. The shorter text
    // reuses that room.
    EXPECT_EQ(text.getCapacity(), 110);
    EXPECT_STREQ(text.getText(), "short");
}

TEST(BXStringTest, ConstructedFromTextHas30Spare)
{
    BXString text("Archer");
    // Six characters plus 30, a size that is not in the series a default string grows through.
    EXPECT_EQ(text.getCapacity(), 36);
    EXPECT_STREQ(text.getText(), "Archer");
    BXString copy(text);
    EXPECT_STREQ(copy.getText(), "Archer");
    // The copy has a buffer of its own, so changing it leaves the source as it was.
    copy.set("changed");
    EXPECT_STREQ(text.getText(), "Archer");
}

TEST(BXStringTest, AppendAddsTheSeparatorOnlyAfterText)
{
    struct Case { const char* pStart; const char* pText; const char* pSeparator; const char* pExpected; };
    const Case cases[] = {
        {"", "a", ", ", "a"},
        {"x", "a", ", ", "x, a"},
        {"x", "a", nullptr, "xa"},
        {"", "", "|", ""},
    };
    for (const Case& c : cases) {
        BXString text;
        text.set(c.pStart);
        text.append(c.pText, c.pSeparator);
        EXPECT_STREQ(text.getText(), c.pExpected) << c.pStart << "+" << c.pText;
    }
}

TEST(BXStringTest, FormattedAppendsAndSet)
{
    BXString text;
    text.set("Gold %d", 250);
    EXPECT_STREQ(text.getText(), "Gold 250");
    // The last argument is the separator and not a value for the format. It has to be given even
    // when none is wanted, as the nullptr further down shows.
    text.append("%d/%d", 3, 7, "|");
    EXPECT_STREQ(text.getText(), "Gold 250|3/7");
    text.append("<%s>", "name", " ");
    EXPECT_STREQ(text.getText(), "Gold 250|3/7 <name>");
    text.append("+%d", -4, nullptr);
    EXPECT_STREQ(text.getText(), "Gold 250|3/7 <name>+-4");
}

TEST(BXStringTest, LongResultsGrowRatherThanOverflow)
{
    BXString text;
    std::string sLong(1000, 'q');
    text.append(sLong.c_str(), nullptr);
    // The long text goes in as a value for "%s", because the format itself must stay under 100
    // characters. The result may be of any length here: 1000 + 1 + 1000 = 2001.
    text.append("%s", sLong.c_str(), "-");
    EXPECT_EQ(text.getLength(), 2001);
    EXPECT_EQ(std::string(text.getText()), sLong + "-" + sLong);
    text.insertPrefix(sLong.c_str(), true);
    EXPECT_EQ(text.getLength(), 3002);
}

TEST(BXStringTest, SettingFromItsOwnTextIsSafe)
{
    BXString text;
    text.set("abcdefghij");
    // The source lies inside the string's own buffer and overlaps the destination, so the text
    // must survive being moved onto itself.
    text.set(text.getText() + 3);
    EXPECT_STREQ(text.getText(), "defghij");
    text.append(text.getText(), "+");
    EXPECT_STREQ(text.getText(), "defghij+defghij");
}

TEST(BXStringTest, InsertSuffixAndPrefix)
{
    struct Case { bool bSuffix; bool bSpace; const char* pExpected; };
    const Case cases[] = {{true, true, "Iron Sword"}, {true, false, "IronSword"},
                          {false, true, "Sword Iron"}, {false, false, "SwordIron"}};
    for (const Case& c : cases) {
        BXString text("Iron");
        if (c.bSuffix)
            text.insertSuffix("Sword", c.bSpace);
        else
            text.insertPrefix("Sword", c.bSpace);
        EXPECT_STREQ(text.getText(), c.pExpected);
    }
}

TEST(BXStringTest, ComparisonsAndContains)
{
    BXString text("Archer");
    struct Case { const char* pOther; bool bEqual; };
    const Case cases[] = {{"aRCHER", true}, {"Archer", true}, {"Archers", false}, {"Arche", false},
                          {"", false}, {"Arch3r", false}};
    for (const Case& c : cases)
        EXPECT_EQ(text.isEqualCaseInsensitive(c.pOther), c.bEqual) << c.pOther;
    // Only ASCII letters fold: '@' and '`' sit next to the letter ranges.
    BXString symbols("@[`{");
    EXPECT_FALSE(symbols.isEqualCaseInsensitive("`{@["));
    EXPECT_TRUE(symbols.isEqualCaseInsensitive("@[`{"));

    EXPECT_TRUE(text.contains("che"));
    EXPECT_TRUE(text.contains(""));
    // Unlike the comparison above, the search respects case; an empty text counts as contained.
    EXPECT_FALSE(text.contains("Che"));
    EXPECT_TRUE(text.isEqual("Archer"));
    EXPECT_FALSE(text.isEqual("archer"));
}

TEST(BXStringTest, ParseToFileName)
{
    struct Case { const char* pText; const char* pName; const char* pExtension; };
    // The text is split at the first dot, so "a.b.c" gives "a" and "b.c", and a leading dot gives
    // an empty name.
    const Case cases[] = {{"extra.png", "extra", "png"}, {"noextension", "noextension", ""},
                          {"a.b.c", "a", "b.c"}, {".hidden", "", "hidden"}, {"", "", ""}};
    for (const Case& c : cases) {
        BXString text(c.pText);
        // The old contents show that both results are overwritten even when the parsed part is
        // empty.
        BXString name("old"), extension("old");
        text.parseToFileName(name, extension);
        EXPECT_STREQ(name.getText(), c.pName) << c.pText;
        EXPECT_STREQ(extension.getText(), c.pExtension) << c.pText;

        char sName[64], sExtension[8];
        text.parseToFileName(sName, sizeof(sName), sExtension, sizeof(sExtension));
        EXPECT_STREQ(sName, c.pName);
        EXPECT_STREQ(sExtension, c.pExtension);
    }
    // Areas that are too small receive a cut, terminated text and nothing beyond.
    BXString text("longname.extension");
    char sName[5] = {'?', '?', '?', '?', '?'};
    char sExtension[4];
    // The array has five places but the call is told four. The last '?' is a guard that must
    // survive, and the NUL takes one of the four, leaving "lon".
    text.parseToFileName(sName, 4, sExtension, sizeof(sExtension));
    EXPECT_STREQ(sName, "lon");
    EXPECT_EQ(sName[4], '?');
    EXPECT_STREQ(sExtension, "ext");
}

TEST(BXStringTest, FormatPercent)
{
    struct Case { int nValue; const char* pExpected; };
    // Values are hundredths. Trailing zeros go, so 150 gives 1.5, but 305 keeps its inner zero as
    // 3.05. For -5 the whole part is 0 and carries no sign, so the minus must be written
    // separately. INT_MIN has no positive counterpart in an int.
    const Case cases[] = {{0, "0%"}, {150, "1.5%"}, {305, "3.05%"}, {700, "7%"}, {1250, "12.5%"},
                          {1201, "12.01%"}, {99, "0.99%"}, {-150, "-1.5%"}, {-5, "-0.05%"},
                          {INT_MIN, "-21474836.48%"}};
    for (const Case& c : cases) {
        char sOut[64];
        BXString::formatPercent(sOut, sizeof(sOut), "%s%%", c.nValue);
        EXPECT_STREQ(sOut, c.pExpected) << c.nValue;
    }
    char sSmall[4];
    // 12345 would give "+123.45". Four places leave room for three characters and the NUL.
    BXString::formatPercent(sSmall, sizeof(sSmall), "+%s", 12345);
    EXPECT_STREQ(sSmall, "+12");
    BXString text;
    BXString::formatPercent(text, "Crit %s", 1201);
    EXPECT_STREQ(text.getText(), "Crit 12.01");
}

TEST(BXStringTest, FormattingIgnoresANonCLocale)
{
    const char* pOld = std::setlocale(LC_ALL, nullptr);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    std::string sOld = pOld != nullptr ? pOld : "C";
    if (!useDecimalCommaLocale(LC_ALL))
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    char sOut[32];
    BXString::formatPercent(sOut, sizeof(sOut), "%s", 1250);
    BXString text;
    text.set("%d", 1234567);
    // The old locale is put back before the expectations, so a failed one cannot leave the comma
    // locale to later tests.
    std::setlocale(LC_ALL, sOld.c_str());
    EXPECT_STREQ(sOut, "12.5");
    EXPECT_STREQ(text.getText(), "1234567");
}

TEST(BXStringDeathTest, FormatOfHundredCharactersIsAProgrammingError)
{
    BXString text;
    std::string sFormat(100, 'f');
    // The extra argument selects the formatting version of set. The limit applies to the format
    // and not to the result, and 100 is the first length that is refused.
    EXPECT_DEATH(text.set(sFormat.c_str(), 1), "strlen\\(pStr\\) < 100");
}

} // namespace
