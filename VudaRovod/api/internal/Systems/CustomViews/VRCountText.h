// How the dashboard writes a count where it is drawn: the whole number where it fits, else a
// short form that still reads as a number ("99+" on a badge, "1.2M" beside a name). Counts are
// unsigned 64-bit: nothing on the way to the screen narrows them to an int.
#pragma once

#include "ui/Font.h"
#include "ui/Label.h"

#include <cstdint>
#include <string>

namespace VRCountText {

// The count in decimal digits.
std::string whole(uint64_t count);
// Thousands and up with a unit, cut (never rounded up) to one decimal below 100 of the unit:
// "1.2K", "12.3M", "123B", "4.2B", "18Qi". Below 1000, the whole number.
std::string abbreviated(uint64_t count);
// A badge's text: the whole number up to kBadgeLimit, else "99+".
constexpr uint64_t kBadgeLimit = 99;
std::string badge(uint64_t count);
// The same without the tenths: "1K", "12M", "18Qi".
std::string abbreviatedWhole(uint64_t count);
// The whole number when it fits in width points in the font, else the abbreviated form, else
// that without its tenths (which may still be wider: the label then shortens it as it does any
// text).
std::string fitting(uint64_t count, const platform::ui::Font& font, double width);
// "count/total" (users in a room of so many), both counts in the same form: whole when that fits
// in width points in the font, else both abbreviated, else both without their tenths.
std::string fittingOutOf(uint64_t count, uint64_t total, const platform::ui::Font& font, double width);
// The label shows the count as fits its width (fitting, in the label's font).
void show(platform::ui::Label& label, uint64_t count);
// A count read from a text of digits (a badge's value as the service or a page gives it): 0 for
// no number, the largest count for one too large; anything after the digits is ignored.
uint64_t parse(const std::string& text);

} // namespace VRCountText
