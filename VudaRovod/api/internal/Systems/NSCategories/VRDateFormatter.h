// Dates as text in the fixed patterns the client uses, with English month and weekday names
// whatever the process locale: the dashboard's normal format in Los Angeles time, the Rails and
// HTTP formats in GMT, dates in the system zone, and the server's "yyy-MM-dd HH:mm:ss zzz".
//
// Pattern letters: y (yyyy four digits or more, yyy three or more, yy the last two), M and L
// (MM two digits, MMM/LLL "Jan", MMMM/LLLL "January"), d, H (0-23), h (1-12), m, s (doubled: two
// digits), a ("AM"/"PM"), E and c (EEE/ccc "Mon", EEEE/cccc "Monday"), Z ("-0800"), z ("PST",
// "GMT"). Text in single quotes is literal ('' is a quote); other characters stand for themselves.
// Dates are seconds since 1970 GMT.
#pragma once

#include "NSCategories/VRTimeZone.h"
#include "objects/Object.h"
#include "objects/Ref.h"

#include <optional>
#include <string>
#include <string_view>

class VRDateFormatter final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRDateFormatter() : VRDateFormatter("yyyy-MM-dd'T'HH:mm:ss'Z'", VRTimeZone::gmt()) {}
    VRDateFormatter(std::string pattern, std::shared_ptr<const VRTimeZone> zone)
        : m_sPattern(std::move(pattern)), m_pZone(zone ? std::move(zone) : VRTimeZone::gmt()) {}

    // "LLL dd',' yyyy hh:mma" in Los Angeles time (the zone the client calls "PST").
    static platform::Ref<VRDateFormatter> normalFormatter();
    // "yyyy-MM-dd'T'HH:mm:ss'Z'" in GMT.
    static platform::Ref<VRDateFormatter> railsFormatter();
    // "yyyy-MM-dd" in the system's zone.
    static platform::Ref<VRDateFormatter> railsLocalDateFormatter();
    // "ccc',' dd LLL yyyy HH:mm:ss ZZ" in GMT.
    static platform::Ref<VRDateFormatter> httpFormatter();
    // "yyy-MM-dd HH:mm:ss zzz" in GMT: the server's date texts.
    static platform::Ref<VRDateFormatter> serverFormatter();

    const std::string& dateFormat() const { return m_sPattern; }
    const VRTimeZone& timeZone() const { return *m_pZone; }

    std::string stringFromDate(double secondsSince1970) const;
    // The date of a text in the pattern, or nothing when the text does not match it whole or
    // names an impossible date or time, or a moment outside years 0..99999999 in the formatter's
    // zone. A zone in the text is used; else the formatter's.
    std::optional<double> dateFromString(std::string_view text) const;

    // A server date text: one of exactly 19 characters ("2010-03-14 09:30:00") is read as GMT
    // (" GMT" appended), any other through the server format as it is.
    static std::optional<double> dateFromServerString(std::string_view text);

private:
    std::string m_sPattern;
    std::shared_ptr<const VRTimeZone> m_pZone;
};
