// Dates in the client's fixed patterns: formatted against Python's datetime and zoneinfo for a
// table of instants (both daylight-saving changes in Los Angeles, a leap day, midnight and noon,
// years beyond the zone file's table), read back, the same under a German locale, and garbage
// refused.
#include "NSCategories/VRDateFormatter.h"

#include "../../support/CommandOutput.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Instants, seconds since 1970 GMT.
const int64_t kInstants[] = {
    1741514399,  // 2025-03-09 01:59:59 PST, the second before Los Angeles springs forward
    1741514400,  // 2025-03-09 03:00:00 PDT
    1762073999,  // 2025-11-02 01:59:59 PDT
    1762074000,  // 2025-11-02 01:00:00 PST, the hour that comes twice
    1709210096,  // 2024-02-29 12:34:56 GMT, a leap day
    1748761200,  // 2025-06-01 00:00 PDT, midnight
    1748804400,  // 2025-06-01 12:00 PDT, noon
    1143972000,  // 2006-04-02 10:00 GMT, daylight time under the older rule (first Sunday of April)
    2224051200,  // 2040-06-23, past the last change the zone file lists: its rule
    -1,          // 1969-12-31 23:59:59 GMT
    951782400,   // 2000-02-29 00:00 GMT
};

struct Expected {
    std::string normal, rails, local, http, server;
    int64_t normalReadBack = 0;  // the instant Python reads the normal text as (earlier of two)
};

// Python's answers, one line per instant: five texts and the read-back, tab-separated.
std::vector<Expected> pythonExpectations(const char* localZone)
{
    std::ostringstream script;
    script << "import datetime, zoneinfo\n"
              "la = zoneinfo.ZoneInfo('America/Los_Angeles')\n"
              "loc = zoneinfo.ZoneInfo('" << localZone << "')\n"
              "for t in [";
    for (int64_t t : kInstants)
        script << t << ",";
    script << "]:\n"
              "    u = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)\n"
              "    n = u.astimezone(la).strftime('%b %d, %Y %I:%M%p')\n"
              "    back = datetime.datetime.strptime(n, '%b %d, %Y %I:%M%p').replace(tzinfo=la).timestamp()\n"
              "    print('\\t'.join([n, u.strftime('%Y-%m-%dT%H:%M:%SZ'), u.astimezone(loc).strftime('%Y-%m-%d'),\n"
              "        u.strftime('%a, %d %b %Y %H:%M:%S +0000'), u.strftime('%Y-%m-%d %H:%M:%S GMT'), str(int(back))]))\n";
    // A file of its own: the test cases run side by side as separate processes.
    char dir[] = "/tmp/vrdatesXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {};
    const std::string path = std::string(dir) + "/expected.py";
    FILE* file = fopen(path.c_str(), "w");
    fputs(script.str().c_str(), file);
    fclose(file);
    std::istringstream lines(capture("LC_ALL=C python3 " + path));
    std::filesystem::remove_all(dir);
    std::vector<Expected> out;
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            f.push_back(field);
        if (f.size() == 6)
            out.push_back({f[0], f[1], f[2], f[3], f[4], std::stoll(f[5])});
    }
    return out;
}

class DateFormatterTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_sSavedTz = tz != nullptr ? tz : "";
        m_bHadTz = tz != nullptr;
        setenv("TZ", "Asia/Kolkata", 1);  // the system zone of these tests: +05:30, no daylight time
    }
    void TearDown() override
    {
        if (m_bHadTz)
            setenv("TZ", m_sSavedTz.c_str(), 1);
        else
            unsetenv("TZ");
    }
    void checkAgainstPython()
    {
        const std::vector<Expected> expected = pythonExpectations("Asia/Kolkata");
        ASSERT_EQ(expected.size(), std::size(kInstants)) << "python3 with zoneinfo answers";
        const auto normal = VRDateFormatter::normalFormatter();
        const auto rails = VRDateFormatter::railsFormatter();
        const auto local = VRDateFormatter::railsLocalDateFormatter();
        const auto http = VRDateFormatter::httpFormatter();
        const auto server = VRDateFormatter::serverFormatter();
        for (size_t i = 0; i < expected.size(); ++i) {
            const double t = static_cast<double>(kInstants[i]);
            const Expected& e = expected[i];
            EXPECT_EQ(normal->stringFromDate(t), e.normal) << kInstants[i];
            EXPECT_EQ(rails->stringFromDate(t), e.rails) << kInstants[i];
            EXPECT_EQ(local->stringFromDate(t), e.local) << kInstants[i];
            EXPECT_EQ(http->stringFromDate(t), e.http) << kInstants[i];
            EXPECT_EQ(server->stringFromDate(t), e.server) << kInstants[i];
            // Read back: the GMT texts to the instant, the normal one to Python's reading of it.
            EXPECT_EQ(rails->dateFromString(e.rails), t) << e.rails;
            EXPECT_EQ(http->dateFromString(e.http), t) << e.http;
            EXPECT_EQ(server->dateFromString(e.server), t) << e.server;
            EXPECT_EQ(VRDateFormatter::dateFromServerString(e.server.substr(0, 19)), t) << e.server;
            EXPECT_EQ(normal->dateFromString(e.normal), static_cast<double>(e.normalReadBack)) << e.normal;
        }
    }
    std::string m_sSavedTz;
    bool m_bHadTz = false;
};

TEST_F(DateFormatterTest, TheFourFormattersAndTheServerFormatMatchPython)
{
    checkAgainstPython();
}

TEST_F(DateFormatterTest, AGermanLocaleChangesNothing)
{
    // A German locale built for this test, so the machine needs no generated locales.
    char made[] = "/tmp/vrlocaleXXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::filesystem::path dir = made;
    capture("localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " 2>/dev/null");
    setenv("LOCPATH", dir.c_str(), 1);
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "localedef could not build de_DE (Debian package locales)";
    char month[32];
    std::tm march{};
    march.tm_mon = 2;
    std::strftime(month, sizeof month, "%B", &march);
    EXPECT_STREQ(month, "M\xC3\xA4rz");  // the locale is really German
    checkAgainstPython();
    EXPECT_EQ(VRDateFormatter::httpFormatter()->dateFromString("Mon, 01 Mar 2010 10:00:00 +0100"), 1267434000.0);
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
}

TEST_F(DateFormatterTest, ZonesAndNamesInTextsAreRead)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"2010-03-14 09:30:00 GMT", 1268559000},
        {"2010-03-14 09:30:00 UTC", 1268559000},
        {"2010-03-14 01:30:00 PST", 1268559000},
        {"2010-03-14 02:30:00 PDT", 1268559000},
        {"2010-03-14 09:30:00 gmt", 1268559000},
        {"2010-03-14 11:30:00 GMT+02:00", 1268559000},
        {"0999-01-01 00:00:00 GMT", -30641760000},
        {"0000-01-01 00:01:00 +0001", -62167219200},
        {"99999999-12-31 23:59:59 GMT", 3155633032780799},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRDateFormatter::serverFormatter()->dateFromString(c.text), c.expected) << c.text;
    EXPECT_EQ(VRDateFormatter::httpFormatter()->dateFromString("sun, 14 MAR 2010 09:30:00 -0000"), 1268559000.0);
    EXPECT_EQ(VRDateFormatter::normalFormatter()->dateFromString("Mar 14, 2010 01:30am"), 1268559000.0);
    // 19 characters are GMT; anything else goes to the format as it is.
    EXPECT_EQ(VRDateFormatter::dateFromServerString("2010-03-14 09:30:00"), 1268559000.0);
    EXPECT_EQ(VRDateFormatter::dateFromServerString("2010-03-14 01:30:00 PST"), 1268559000.0);
    EXPECT_EQ(VRDateFormatter::dateFromServerString("2010-03-14 9:30:00"), std::nullopt);
}

TEST_F(DateFormatterTest, GarbageGivesNothing)
{
    const char* serverTexts[] = {
        "", "2010", "2010-03-14", "2010-03-14 09:30:00", "2010-03-14 09:30:00 GMT ", " 2010-03-14 09:30:00 GMT",
        "2010-02-29 09:30:00 GMT", "2010-13-01 09:30:00 GMT", "2010-00-01 09:30:00 GMT", "2010-01-00 09:30:00 GMT",
        "2010-01-32 09:30:00 GMT", "2010-01-01 24:00:00 GMT", "2010-01-01 23:60:00 GMT", "2010-01-01 23:00:60 GMT",
        "2010-01-01 23:00:00 XYZ", "2010-01-01 23:00:00 GMT+25:00", "2010/01/01 23:00:00 GMT", "1e3-01-01 00:00:00 GMT",
        "2010-01-01T23:00:00 GMT", "20-01-01 00:00:00 GMT", "2010-01-01 23:00:00 +01", "\xff\xfe-01-01 00:00:00 GMT",
        // Moments outside years 0..99999999 in GMT, which the formatter could not write back.
        "000-1-1 9:5:49 +0909", "0000-01-01 00:00:00 +0001", "100000000-01-01 00:00:00 GMT",
        "99999999-12-31 23:59:59 -0001",
    };
    for (const char* text : serverTexts)
        EXPECT_EQ(VRDateFormatter::serverFormatter()->dateFromString(text), std::nullopt) << text;
    const char* httpTexts[] = {"Sun, 14 Mar 2010 09:30:00", "Sunday, 14 Mar 2010 09:30:00 +0000",
                               "Sun, 14 Maz 2010 09:30:00 +0000", "Sun 14 Mar 2010 09:30:00 +0000"};
    for (const char* text : httpTexts)
        EXPECT_EQ(VRDateFormatter::httpFormatter()->dateFromString(text), std::nullopt) << text;
    const char* normalTexts[] = {"Mar 14, 2010 13:30PM", "Mar 14, 2010 00:30AM", "Mar 14, 2010 01:30", "Mar 14 2010 01:30AM"};
    for (const char* text : normalTexts)
        EXPECT_EQ(VRDateFormatter::normalFormatter()->dateFromString(text), std::nullopt) << text;
}

TEST(TimeZones, RulesAndNamesFromTheDatabase)
{
    const auto la = VRTimeZone::named("America/Los_Angeles");
    ASSERT_NE(la, nullptr) << "the time-zone database (Debian package tzdata)";
    EXPECT_EQ(VRTimeZone::named("PST")->offsetAt(1741514400).abbreviation, "PDT");
    EXPECT_EQ(la->offsetAt(1741514399).seconds, -8 * 3600);
    EXPECT_EQ(VRTimeZone::named("GMT")->offsetAt(0).abbreviation, "GMT");
    for (const char* bad : {"../../etc/passwd", "/etc/localtime", "No/Such_Zone", ""})
        EXPECT_EQ(VRTimeZone::named(bad), nullptr) << bad;
    // A rule alone, as $TZ may give it; a southern one wraps the year.
    const auto rule = VRTimeZone::fromRule("PST8PDT,M3.2.0,M11.1.0", "rule");
    ASSERT_NE(rule, nullptr);
    for (int64_t t : {1741514399LL, 1741514400LL, 1762073999LL, 1762074000LL, 2224051200LL})
        EXPECT_EQ(rule->offsetAt(t).seconds, la->offsetAt(t).seconds) << t;
    const auto south = VRTimeZone::fromRule("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "Lord Howe like");
    ASSERT_NE(south, nullptr);
    EXPECT_EQ(south->offsetAt(1736942400).seconds, 11 * 3600);   // 2025-01-15, summer there
    EXPECT_EQ(south->offsetAt(1750000000).seconds, 10 * 3600 + 1800);  // June
    for (const char* bad : {"", "P8", "PST", "PST8PDT,M13.1.0,M11.1.0", "PST8PDT,M3.2.0", "PST8PDT,M3.2.0,M11.1.0x"})
        EXPECT_EQ(VRTimeZone::fromRule(bad, "bad"), nullptr) << bad;
    EXPECT_EQ(VRTimeZone::fromZoneFile("TZif2", "short"), nullptr);
}

} // namespace
