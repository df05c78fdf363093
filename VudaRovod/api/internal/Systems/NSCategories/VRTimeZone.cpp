// Time zones from the compiled zone files.
#include "NSCategories/VRTimeZone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

// Answers what offset from GMT a zone has at an instant, and the reverse for a wall time. A zone
// comes from a compiled zone file, parsed into sorted transitions and types, or from a POSIX rule
// text, parsed by a small cursor-based reader. offsetAt searches the transitions first and hands
// instants from the last one onwards to the rule, if there is one. The two date conversions
// underneath place the rule's yearly changes. Zones are shared as const pointers, and named keeps
// those it has looked up in a cache guarded by a mutex.
int64_t VRDaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that the leap day comes last; January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306: era 4, year 369 of the era, 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted to round down: year -1 gives
    // era -1 and year 399 of it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void VRCivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365; the last term keeps the final
    // day of a 400-year era in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool isLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(int64_t y, unsigned m)
{
    static const unsigned s_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : s_days[m - 1];
}

} // namespace

// A POSIX rule: standard and daylight names and offsets, and when daylight time starts and ends.
struct VRTimeZone::Rule {
    struct When {
        char kind = 'M';  // 'M' month.week.day, 'J' Julian day 1-365 without Feb 29, 'D' day 0-365
        int month = 0, week = 0, weekday = 0, day = 0;
        int64_t time = 7200;  // seconds after local midnight
    };
    std::string stdName, dstName;
    int stdOffset = 0;  // local minus GMT
    int dstOffset = 0;
    bool bDaylight = false;
    When start, end;

    // Local seconds since 1970 of the rule's moment in a year.
    static int64_t localMoment(const When& w, int64_t year)
    {
        int64_t days = 0;
        if (w.kind == 'M') {
            const int64_t first = VRDaysFromCivil(year, static_cast<unsigned>(w.month), 1);
            // The remainder may be negative, so 11 (4 plus a week) keeps the sum positive. Day 0
            // gives 4, with Sunday as 0.
            const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
            int dayOfMonth = 1 + (w.weekday - firstWeekday + 7) % 7 + 7 * (w.week - 1);
            // Week 5 means the last such weekday, so a day past the month's end steps back a week.
            // M10.5.0 in 2024: the 1st is a Tuesday, which gives day 34, then 27.
            while (dayOfMonth > static_cast<int>(daysInMonth(year, static_cast<unsigned>(w.month))))
                dayOfMonth -= 7;
            days = first + dayOfMonth - 1;
        } else if (w.kind == 'J') {
            days = VRDaysFromCivil(year, 1, 1) + w.day - 1;
            // Day 60 is 1 March in every year under this form, so leap years need one more day
            // from there on.
            if (isLeap(year) && w.day >= 60)
                ++days;
        } else {
            days = VRDaysFromCivil(year, 1, 1) + w.day;
        }
        return days * kSecondsPerDay + w.time;
    }

    Offset at(int64_t utc) const
    {
        if (!bDaylight)
            return {stdOffset, stdName, false};
        int64_t year = 0;
        unsigned m = 0, d = 0;
        const int64_t localStd = utc + stdOffset;
        VRCivilFromDays(localStd >= 0 ? localStd / kSecondsPerDay : (localStd - kSecondsPerDay + 1) / kSecondsPerDay, year, m, d);
        // Each change is written in the local time in force just before it: standard time for the
        // start, daylight time for the end. For PST8PDT, 02:00 is 10:00 GMT in spring and 09:00
        // GMT in autumn.
        const int64_t startUtc = localMoment(start, year) - stdOffset;
        const int64_t endUtc = localMoment(end, year) - dstOffset;
        // When the start falls later in the year than the end, as in the southern hemisphere,
        // daylight time is everything outside the gap between end and start.
        const bool bDst = startUtc < endUtc ? (utc >= startUtc && utc < endUtc) : !(utc >= endUtc && utc < startUtc);
        return bDst ? Offset{dstOffset, dstName, true} : Offset{stdOffset, stdName, false};
    }
};

namespace {

// Parsing helpers over a rule text.
struct RuleReader {
    std::string_view s;
    // The next unread character. A failed read may leave it part way, so callers give up on the
    // whole text instead of trying another form.
    size_t i = 0;
    bool name(std::string& out)
    {
        // The bracketed form allows digits and signs in a name: "<+03>-3" gives "+03".
        if (i < s.size() && s[i] == '<') {
            const size_t close = s.find('>', i);
            if (close == std::string_view::npos)
                return false;
            out = std::string(s.substr(i + 1, close - i - 1));
            i = close + 1;
            return out.size() >= 3;
        }
        const size_t start = i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
            ++i;
        out = std::string(s.substr(start, i - start));
        return out.size() >= 3;
    }
    bool number(int& out, int max)
    {
        const size_t start = i;
        int v = 0;
        // At most three digits are taken, so the value cannot overflow; a fourth stays unread and
        // fails the parse further on.
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 3)
            v = v * 10 + (s[i++] - '0');
        out = v;
        return i > start && v <= max;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    bool time(int64_t& out, int maxHours)
    {
        int sign = 1;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            sign = s[i++] == '-' ? -1 : 1;
        int h = 0, m = 0, sec = 0;
        if (!number(h, maxHours))
            return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!number(m, 59))
                return false;
            if (i < s.size() && s[i] == ':') {
                ++i;
                if (!number(sec, 59))
                    return false;
            }
        }
        // The sign covers the whole time: "-3:30" is -(10800 + 1800) = -12600.
        out = sign * (h * 3600 + m * 60 + sec);
        return true;
    }
    bool when(VRTimeZone::Rule::When& w)
    {
        if (i < s.size() && s[i] == 'M') {
            ++i;
            w.kind = 'M';
            if (!number(w.month, 12) || w.month < 1 || i >= s.size() || s[i++] != '.' || !number(w.week, 5) || w.week < 1 ||
                i >= s.size() || s[i++] != '.' || !number(w.weekday, 6))
                return false;
        } else if (i < s.size() && s[i] == 'J') {
            ++i;
            w.kind = 'J';
            if (!number(w.day, 365) || w.day < 1)
                return false;
        } else {
            w.kind = 'D';
            if (!number(w.day, 365))
                return false;
        }
        // Without a "/time" part the default of 7200, 02:00 local, stays.
        if (i < s.size() && s[i] == '/') {
            ++i;
            if (!time(w.time, 167))
                return false;
        }
        return true;
    }
};

std::string zoneDirectory()
{
    const char* dir = std::getenv("TZDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool safeZoneName(const std::string& name)
{
    // The name is joined to the zone directory as a path, so absolute names and ".." are refused.
    // Commas are refused too, which sends a full POSIX rule in TZ on to fromRule.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' && c != '+')
            return false;
    return true;
}

} // namespace

std::shared_ptr<const VRTimeZone> VRTimeZone::fromRule(std::string_view text, std::string zoneName)
{
    auto rule = std::make_shared<Rule>();
    RuleReader r{text};
    int64_t offset = 0;
    if (!r.name(rule->stdName) || !r.time(offset, 24))
        return nullptr;
    // POSIX counts hours west of GMT as positive, the opposite of this class: "PST8" reads as
    // 28800 and is stored as -28800.
    rule->stdOffset = static_cast<int>(-offset);
    if (r.i < text.size()) {
        if (!r.name(rule->dstName))
            return nullptr;
        rule->bDaylight = true;
        // Daylight time is one hour ahead unless the text gives its own offset.
        rule->dstOffset = rule->stdOffset + 3600;
        if (r.i < text.size() && text[r.i] != ',') {
            if (!r.time(offset, 24))
                return nullptr;
            rule->dstOffset = static_cast<int>(-offset);
        }
        if (r.i >= text.size()) {
            // No dates given: the United States' rule of today.
            rule->start = {'M', 3, 2, 0, 0, 7200};
            rule->end = {'M', 11, 1, 0, 0, 7200};
        } else if (text[r.i++] != ',' || !r.when(rule->start) || r.i >= text.size() || text[r.i++] != ',' ||
                   !r.when(rule->end)) {
            return nullptr;
        }
    }
    // Leftover text makes the whole rule invalid.
    if (r.i != text.size())
        return nullptr;
    auto zone = std::make_shared<VRTimeZone>();
    zone->m_sName = std::move(zoneName);
    zone->m_pRule = std::move(rule);
    return zone;
}

std::shared_ptr<const VRTimeZone> VRTimeZone::fromZoneFile(std::string_view bytes, std::string zoneName)
{
    // Reads a big-endian number. Four-byte values go through int32_t so that offsets and times
    // before 1970 keep their sign.
    auto be = [&](size_t at, int size) -> int64_t {
        uint64_t v = 0;
        for (int k = 0; k < size; ++k)
            v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)]);
        if (size == 4)
            return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    };
    if (bytes.size() < 44 || bytes.substr(0, 4) != "TZif")
        return nullptr;
    auto counts = [&](size_t header, int64_t c[6]) {
        for (int k = 0; k < 6; ++k)
            c[k] = be(header + 20 + static_cast<size_t>(k) * 4, 4);
    };
    int64_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    counts(0, c);
    // Bounding the counts keeps the size sums below from overflowing or going negative.
    for (int64_t v : c)
        if (v < 0 || v > 100000)
            return nullptr;
    auto blockSize = [&](const int64_t n[6], int timeSize) {
        return static_cast<size_t>(n[3] * timeSize + n[3] + n[4] * 6 + n[5] + n[2] * (timeSize + 4) + n[1] + n[0]);
    };
    size_t header = 0;
    int timeSize = 4;
    // From version 2 on, the file repeats its header and data with 8-byte times after the 4-byte
    // block, so the first block is skipped and the counts are read again.
    if (bytes[4] >= '2') {
        const size_t second = 44 + blockSize(c, 4);
        if (bytes.size() < second + 44 || bytes.substr(second, 4) != "TZif")
            return nullptr;
        header = second;
        timeSize = 8;
        counts(header, c);
        for (int64_t v : c)
            if (v < 0 || v > 100000)
                return nullptr;
    }
    const size_t data = header + 44;
    // This one size check covers the table reads below. At least one type is required because
    // offsetAt takes the first one for instants before every transition.
    if (bytes.size() < data + blockSize(c, timeSize) || c[4] == 0)
        return nullptr;
    auto zone = std::make_shared<VRTimeZone>();
    zone->m_sName = std::move(zoneName);
    size_t at = data;
    for (int64_t k = 0; k < c[3]; ++k, at += static_cast<size_t>(timeSize))
        zone->m_transitions.push_back(be(at, timeSize));
    for (int64_t k = 0; k < c[3]; ++k, ++at) {
        const uint8_t type = static_cast<uint8_t>(bytes[at]);
        if (type >= c[4])
            return nullptr;
        zone->m_transitionTypes.push_back(type);
    }
    // Computed before the loop moves the position: the abbreviation text starts right after the
    // 6-byte type records.
    const size_t chars = at + static_cast<size_t>(c[4]) * 6;
    for (int64_t k = 0; k < c[4]; ++k, at += 6) {
        Type type;
        type.seconds = static_cast<int>(be(at, 4));
        type.bDaylight = bytes[at + 4] != 0;
        const size_t index = static_cast<uint8_t>(bytes[at + 5]);
        if (index >= static_cast<size_t>(c[5]))
            return nullptr;
        const std::string_view text = bytes.substr(chars + index, static_cast<size_t>(c[5]) - index);
        type.abbreviation = std::string(text.substr(0, text.find('\0')));
        zone->m_types.push_back(std::move(type));
    }
    // offsetAt does a binary search over these, which needs ascending order.
    if (!std::is_sorted(zone->m_transitions.begin(), zone->m_transitions.end()))
        return nullptr;
    if (timeSize == 8) {
        const size_t footer = data + blockSize(c, 8);
        // The footer is a POSIX rule between two newlines. If it is absent or does not parse, the
        // zone is still returned and the last transition's type stays in force.
        if (footer < bytes.size() && bytes[footer] == '\n') {
            const size_t close = bytes.find('\n', footer + 1);
            if (close != std::string_view::npos && close > footer + 1)
                if (auto ruled = fromRule(bytes.substr(footer + 1, close - footer - 1), ""))
                    zone->m_pRule = ruled->m_pRule;
        }
    }
    return zone;
}

std::shared_ptr<const VRTimeZone> VRTimeZone::gmt()
{
    static const std::shared_ptr<const VRTimeZone> s_gmt = fromRule("GMT0", "GMT");
    return s_gmt;
}

std::shared_ptr<const VRTimeZone> VRTimeZone::named(const std::string& name)
{
    if (name == "GMT" || name == "UTC")
        return gmt();
    const std::string file = name == "PST" ? "America/Los_Angeles" : name;
    if (!safeZoneName(file))
        return nullptr;
    static std::mutex s_mutex;
    static std::map<std::string, std::shared_ptr<const VRTimeZone>> s_zones;
    std::lock_guard lock(s_mutex);
    auto it = s_zones.find(file);
    if (it != s_zones.end())
        return it->second;
    std::string bytes;
    std::shared_ptr<const VRTimeZone> zone;
    if (readFile(zoneDirectory() + "/" + file, bytes))
        zone = fromZoneFile(bytes, name);
    // A failed lookup is stored as null too, so the file is not tried again.
    s_zones[file] = zone;
    return zone;
}

std::shared_ptr<const VRTimeZone> VRTimeZone::system()
{
    const char* tz = std::getenv("TZ");
    if (tz != nullptr && *tz != '\0') {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        // A database name is tried before the rule syntax. A TZ that is neither gives GMT without
        // looking at /etc/localtime.
        if (auto zone = named(name))
            return zone;
        if (auto zone = fromRule(name, name))
            return zone;
        return gmt();
    }
    std::string bytes;
    if (readFile("/etc/localtime", bytes))
        if (auto zone = fromZoneFile(bytes, "localtime"))
            return zone;
    return gmt();
}

VRTimeZone::Offset VRTimeZone::offsetAt(int64_t utc) const
{
    if (m_transitions.empty() || utc >= m_transitions.back()) {
        if (m_pRule)
            return m_pRule->at(utc);
        if (m_types.empty())
            return {0, "GMT", false};
        const Type& t = m_transitions.empty() ? m_types.front() : m_types[m_transitionTypes.back()];
        return {t.seconds, t.abbreviation, t.bDaylight};
    }
    // Finds the first transition after the instant; the one before it is in force, so an instant
    // exactly on a transition gets the new offset.
    const auto it = std::upper_bound(m_transitions.begin(), m_transitions.end(), utc);
    const Type* t = nullptr;
    if (it == m_transitions.begin()) {
        t = &m_types.front();
        // Before the first transition the first standard-time type applies, or the first type if
        // all are daylight.
        for (const Type& type : m_types)
            if (!type.bDaylight) {
                t = &type;
                break;
            }
    } else {
        t = &m_types[m_transitionTypes[static_cast<size_t>(it - m_transitions.begin() - 1)]];
    }
    return {t->seconds, t->abbreviation, t->bDaylight};
}

int64_t VRTimeZone::utcFromLocal(int64_t local) const
{
    const int before = offsetAt(local - kSecondsPerDay).seconds;
    const int after = offsetAt(local + kSecondsPerDay).seconds;
    // An offset fits if the instant it gives has that same offset. On the autumn change of
    // PST8PDT, 01:30 fits the earlier offset first, giving 08:30 GMT. In spring 02:30 fits neither
    // and falls through to the standard offset, 10:30 GMT, which is 03:30 daylight time.
    for (int offset : {before, after})
        if (offsetAt(local - offset).seconds == offset)
            return local - offset;
    return local - before;
}
