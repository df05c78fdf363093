// Dates in fixed patterns.
#include "NSCategories/VRDateFormatter.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

using platform::Ref;

namespace {

// Every day counts as 86400 seconds, with no leap seconds; dateFromString accordingly refuses a
// second of 60.
constexpr int64_t kDay = 86400;
// The last year read or written: its seconds stay whole in a double.
constexpr int64_t kLastYear = 99999999;

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// One piece of a pattern: a run of one letter, or literal text.
struct Piece {
    char letter = 0;  // 0 for literal text
    // Set for letter runs only; a literal piece uses text instead.
    int count = 0;
    std::string text;
};

// Walks the pattern once, left to right. "dd',' yyyy" becomes a run of two d, the literal ", "
// (quoted comma and bare space joined) and a run of four y. Both stringFromDate and dateFromString
// work from these pieces.
std::vector<Piece> split(const std::string& pattern)
{
    std::vector<Piece> pieces;
    auto literal = [&](char c) {
        // A new piece starts only after a letter run, so neighbouring literal characters share one
        // piece.
        if (pieces.empty() || pieces.back().letter != 0)
            pieces.push_back({});
        pieces.back().text.push_back(c);
    };
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal('\'');
                i += 2;
                continue;
            }
            ++i;
            // Copies up to the closing quote, with a doubled quote standing for one. If no closing
            // quote comes, the rest of the pattern is literal.
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        literal('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(pattern[i++]);
            }
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // Only the same letter extends a run, so "MMdd" gives two pieces; upper and lower case
            // are different letters.
            size_t j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            pieces.push_back({c, static_cast<int>(j - i), {}});
            i = j;
            continue;
        }
        literal(c);
        ++i;
    }
    return pieces;
}

std::string padded(int64_t value, int width)
{
    char buffer[32];
    // The width is a minimum, filled with zeros: 7 at width 2 gives "07", while 2010 at width 3
    // stays "2010".
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

std::string offsetText(int seconds)
{
    // The sign is taken off first so that the division works on a positive number: -28800 gives
    // 480 minutes, written "-0800". Seconds short of a full minute are dropped.
    const int minutes = std::abs(seconds) / 60;
    return std::string(seconds < 0 ? "-" : "+") + padded(minutes / 60, 2) + padded(minutes % 60, 2);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Reads one of the names (full, or the first three letters when abbreviated); the index or -1.
int readName(std::string_view text, size_t& at, const char* const* names, int n, bool bAbbreviated)
{
    // The position moves only on a match. An abbreviated read takes three letters, so "March"
    // under LLL leaves "ch" behind for the next piece to refuse.
    for (int k = 0; k < n; ++k) {
        const std::string_view name = bAbbreviated ? std::string_view(names[k], 3) : std::string_view(names[k]);
        if (at + name.size() <= text.size() && equalsIgnoringCase(text.substr(at, name.size()), name)) {
            at += name.size();
            return k;
        }
    }
    return -1;
}

// Reads 1 to maxDigits digits.
bool readNumber(std::string_view text, size_t& at, int maxDigits, int64_t& out)
{
    const size_t start = at;
    int64_t v = 0;
    // Stops at maxDigits even if more digits follow, which lets fields stand side by side. The
    // largest limit used here is 9 digits, far from overflowing 64 bits.
    while (at < text.size() && at - start < static_cast<size_t>(maxDigits) && std::isdigit(static_cast<unsigned char>(text[at])))
        v = v * 10 + (text[at++] - '0');
    out = v;
    return at > start;
}

// "+0800", "-08:00", or a zone name ("GMT", "UTC", "PST", "GMT-08:00"); offset in seconds.
bool readZone(std::string_view text, size_t& at, int& offset)
{
    auto signedOffset = [&]() {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
            return false;
        const int sign = text[at++] == '-' ? -1 : 1;
        int64_t h = 0, m = 0;
        const size_t start = at;
        // Hours and minutes need exactly two digits each, with an optional colon between them:
        // "-08:00" gives -(8 * 3600), or -28800.
        if (!readNumber(text, at, 2, h) || at - start != 2)
            return false;
        if (at < text.size() && text[at] == ':')
            ++at;
        const size_t minutes = at;
        if (!readNumber(text, at, 2, m) || at - minutes != 2 || h > 23 || m > 59)
            return false;
        offset = sign * static_cast<int>(h * 3600 + m * 60);
        return true;
    };
    if (signedOffset())
        return true;
    // The first match wins, so "UTC" must stand before "UT"; otherwise "UT" would match and leave
    // a stray "C".
    static const struct {
        const char* name;
        int offset;
    } s_names[] = {{"GMT", 0}, {"UTC", 0}, {"UT", 0}, {"PST", -8 * 3600}, {"PDT", -7 * 3600}, {"MST", -7 * 3600},
                   {"MDT", -6 * 3600}, {"CST", -6 * 3600}, {"CDT", -5 * 3600}, {"EST", -5 * 3600}, {"EDT", -4 * 3600}};
    for (const auto& z : s_names) {
        const std::string_view name = z.name;
        if (at + name.size() <= text.size() && equalsIgnoringCase(text.substr(at, name.size()), name)) {
            at += name.size();
            offset = z.offset;
            // A sign after GMT or UTC replaces the zero offset, so "GMT-08:00" gives -28800. If
            // the digits after the sign are malformed, the whole zone is refused.
            if ((name == "GMT" || name == "UTC") && at < text.size() && (text[at] == '+' || text[at] == '-'))
                return signedOffset();
            return true;
        }
    }
    return false;
}

Ref<VRDateFormatter> make(const char* pattern, std::shared_ptr<const VRTimeZone> zone)
{
    return platform::makeRef<VRDateFormatter>(pattern, std::move(zone));
}

} // namespace

const platform::ClassInfo& VRDateFormatter::staticClass()
{
    return platform::defineClassOnce<VRDateFormatter, platform::Object>("VRDateFormatter");
}

Ref<VRDateFormatter> VRDateFormatter::normalFormatter()
{
    // The pattern has no zone piece, so a text read back is placed in this formatter's own zone.
    return make("LLL dd',' yyyy hh:mma", VRTimeZone::named("PST"));
}

Ref<VRDateFormatter> VRDateFormatter::railsFormatter()
{
    // The Z is quoted and therefore plain text, not the zone letter; the GMT zone given here is
    // what makes it true.
    return make("yyyy-MM-dd'T'HH:mm:ss'Z'", VRTimeZone::gmt());
}

Ref<VRDateFormatter> VRDateFormatter::railsLocalDateFormatter()
{
    return make("yyyy-MM-dd", VRTimeZone::system());
}

Ref<VRDateFormatter> VRDateFormatter::httpFormatter()
{
    return make("ccc',' dd LLL yyyy HH:mm:ss ZZ", VRTimeZone::gmt());
}

Ref<VRDateFormatter> VRDateFormatter::serverFormatter()
{
    return make("yyy-MM-dd HH:mm:ss zzz", VRTimeZone::gmt());
}

std::string VRDateFormatter::stringFromDate(double secondsSince1970) const
{
    // Rounds down, so half a second before 1970 becomes -1 and not 0.
    const int64_t utc = static_cast<int64_t>(std::floor(secondsSince1970));
    // Looked up for this very moment, as a zone's offset can change with daylight saving; Z and z
    // below write from the same result.
    const VRTimeZone::Offset offset = m_pZone->offsetAt(utc);
    const int64_t local = utc + offset.seconds;
    // Rounds down before 1970 as well: local -1 gives day -1 and second 86399, which is 23:59:59.
    // Plain division would give day 0 and a negative second.
    const int64_t days = local >= 0 ? local / kDay : (local - kDay + 1) / kDay;
    const int64_t second = local - days * kDay;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    VRCivilFromDays(days, year, month, day);
    // Day 0 was a Thursday, index 4, and 11 is 7 + 4: day 0 gives 4, and day -1 gives 10 % 7 = 3,
    // Wednesday. The extra 7 keeps the sum positive for negative days.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);
    const int hour = static_cast<int>(second / 3600);
    std::string out;
    for (const Piece& p : split(m_sPattern)) {
        switch (p.letter) {
        case 0: out += p.text; break;
        case 'y':
            // The second remainder keeps the two digits positive for years below zero.
            out += p.count == 2 ? padded(((year % 100) + 100) % 100, 2) : padded(year, p.count);
            break;
        case 'M':
        case 'L':
            if (p.count >= 4)
                out += kMonths[month - 1];
            else if (p.count == 3)
                out += std::string(kMonths[month - 1], 3);
            else
                out += padded(month, p.count);
            break;
        case 'd': out += padded(day, p.count); break;
        case 'H': out += padded(hour, p.count); break;
        // Midnight and noon are both written as 12, and 13 becomes 1; the a piece tells them
        // apart.
        case 'h': out += padded(hour % 12 == 0 ? 12 : hour % 12, p.count); break;
        case 'm': out += padded((second / 60) % 60, p.count); break;
        case 's': out += padded(second % 60, p.count); break;
        case 'a': out += hour < 12 ? "AM" : "PM"; break;
        case 'E':
        case 'c':
            out += p.count >= 4 ? std::string(kWeekdays[weekday]) : std::string(kWeekdays[weekday], 3);
            break;
        case 'Z': out += offsetText(offset.seconds); break;
        case 'z': out += offset.abbreviation; break;
        // An unknown letter is written out as it stands, though dateFromString refuses a pattern
        // that has one.
        default: out += std::string(static_cast<size_t>(p.count), p.letter); break;
        }
    }
    return out;
}

std::optional<double> VRDateFormatter::dateFromString(std::string_view text) const
{
    // Fields the pattern lacks keep these values, so a "yyyy-MM-dd" text means midnight at the
    // start of that day.
    int64_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Here and in pm, -1 means that the piece has not been read.
    int64_t hour12 = -1;
    int pm = -1;
    std::optional<int> zoneOffset;
    size_t at = 0;
    for (const Piece& p : split(m_sPattern)) {
        switch (p.letter) {
        case 0:
            for (char c : p.text) {
                if (at >= text.size() || text[at] != c)
                    return std::nullopt;
                ++at;
            }
            break;
        case 'y': {
            const size_t start = at;
            // Up to nine digits are taken, but at least as many as the run has letters, capped at
            // four: yyyy refuses "999" and yyy accepts it. A run of two reads at most two digits.
            if (!readNumber(text, at, p.count == 2 ? 2 : 9, year) || (p.count != 2 && at - start < static_cast<size_t>(std::min(p.count, 4))))
                return std::nullopt;
            // Two digits fall in 1970 to 2069: "69" gives 2069 and "70" gives 1970.
            if (p.count == 2)
                year += year < 70 ? 2000 : 1900;
            break;
        }
        case 'M':
        case 'L':
            if (p.count >= 3) {
                const int k = readName(text, at, kMonths, 12, p.count == 3);
                if (k < 0)
                    return std::nullopt;
                month = k + 1;
            } else if (!readNumber(text, at, 2, month)) {
                return std::nullopt;
            }
            break;
        case 'd':
            if (!readNumber(text, at, 2, day))
                return std::nullopt;
            break;
        case 'H':
            if (!readNumber(text, at, 2, hour))
                return std::nullopt;
            break;
        case 'h':
            if (!readNumber(text, at, 2, hour12) || hour12 < 1 || hour12 > 12)
                return std::nullopt;
            break;
        case 'm':
            if (!readNumber(text, at, 2, minute))
                return std::nullopt;
            break;
        case 's':
            if (!readNumber(text, at, 2, second))
                return std::nullopt;
            break;
        case 'a': {
            static const char* const s_marks[] = {"AM", "PM"};
            pm = readName(text, at, s_marks, 2, false);
            if (pm < 0)
                return std::nullopt;
            break;
        }
        case 'E':
        case 'c':
            // The name must be a weekday, but its index is dropped; the date comes from the other
            // fields alone.
            if (readName(text, at, kWeekdays, 7, p.count < 4) < 0)
                return std::nullopt;
            break;
        case 'Z':
        case 'z': {
            int offset = 0;
            if (!readZone(text, at, offset))
                return std::nullopt;
            zoneOffset = offset;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // Text left over after the last piece means no match.
    if (at != text.size())
        return std::nullopt;
    // 12 % 12 is 0, so 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13. Without a mark the hour
    // counts as morning, and a twelve-hour value overrides one read by H.
    if (hour12 >= 0)
        hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    // The month must pass here before it indexes s_days below. The time fields need no lower
    // bound, since readNumber takes no sign.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    static const unsigned s_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // By this rule 2000 is a leap year and 1900 is not, so February 29 passes only in the first.
    const bool bLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > static_cast<int64_t>(month == 2 && bLeap ? 29 : s_days[month - 1]))
        return std::nullopt;
    const int64_t local = VRDaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kDay +
        hour * 3600 + minute * 60 + second;
    // The offset is east of GMT, so it is subtracted: 09:30 at "-0800" is 34200 + 28800 = 63000
    // seconds, 17:30 GMT.
    const int64_t utc = zoneOffset ? local - *zoneOffset : m_pZone->utcFromLocal(local);
    // A text whose zone moves the moment before year 0 (or past what the pattern and a double's
    // whole seconds hold) in this formatter's own zone would be written back as a text it refuses.
    const int64_t zoned = utc + m_pZone->offsetAt(utc).seconds;
    int64_t zonedYear = 0;
    unsigned zonedMonth = 0, zonedDay = 0;
    // The same rounding down as in stringFromDate, so both methods agree on the day for moments
    // before 1970.
    VRCivilFromDays(zoned >= 0 ? zoned / kDay : (zoned - kDay + 1) / kDay, zonedYear, zonedMonth, zonedDay);
    if (zonedYear < 0 || zonedYear > kLastYear)
        return std::nullopt;
    return static_cast<double>(utc);
}

std::optional<double> VRDateFormatter::dateFromServerString(std::string_view text)
{
    // Built on the first call and shared by the later ones.
    static const Ref<VRDateFormatter> s_server = serverFormatter();
    // The server pattern ends in a zone piece, which would fail on a text that stops after the
    // seconds; the added name satisfies it.
    if (text.size() == 19)
        return s_server->dateFromString(std::string(text) + " GMT");
    return s_server->dateFromString(text);
}
