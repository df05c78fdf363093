// Time zones from the system's time-zone database (the compiled zone files under
// /usr/share/zoneinfo, or $TZDIR): the offset from GMT and its abbreviation at any instant,
// with the daylight-saving changes of the zone's history and its rule for later years.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VRTimeZone {
public:
    struct Offset {
        int seconds = 0;            // local time minus GMT
        std::string abbreviation;   // "PST", "PDT", "GMT"
        bool bDaylight = false;
    };

    // GMT: offset 0, abbreviation "GMT".
    static std::shared_ptr<const VRTimeZone> gmt();
    // A zone of the database by name ("America/Los_Angeles"); "GMT" and "UTC" are GMT, and "PST"
    // is Los Angeles time. Null when the database has no such zone (or the file is damaged).
    static std::shared_ptr<const VRTimeZone> named(const std::string& name);
    // The process's zone: $TZ (a zone name, ":name" or a POSIX rule), else /etc/localtime, else GMT.
    static std::shared_ptr<const VRTimeZone> system();

    // Reads a compiled zone file's bytes; null when they are not one.
    static std::shared_ptr<const VRTimeZone> fromZoneFile(std::string_view bytes, std::string name);
    // A zone given by a POSIX rule ("PST8PDT,M3.2.0,M11.1.0"); null when it does not parse.
    static std::shared_ptr<const VRTimeZone> fromRule(std::string_view rule, std::string name);

    const std::string& name() const { return m_sName; }
    // The offset at an instant (seconds since 1970 GMT).
    Offset offsetAt(int64_t utc) const;
    // The instant of a local wall time (seconds since 1970 as if local were GMT). A time that
    // occurs twice takes the earlier instant; one skipped by a change is read with the offset in
    // force before the change.
    int64_t utcFromLocal(int64_t local) const;

    struct Rule;  // a POSIX rule, parsed

private:
    struct Type {
        int seconds = 0;
        bool bDaylight = false;
        std::string abbreviation;
    };
    std::string m_sName;
    std::vector<int64_t> m_transitions;  // instants, ascending
    std::vector<uint8_t> m_transitionTypes;
    std::vector<Type> m_types;
    std::shared_ptr<const Rule> m_pRule;  // after the last transition (or always); may be null
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t VRDaysFromCivil(int64_t year, unsigned month, unsigned day);
void VRCivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
