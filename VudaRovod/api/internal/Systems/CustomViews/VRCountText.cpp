// Counts as drawn.
#include "CustomViews/VRCountText.h"

#include "Kernel/Xml/VRXmlText.h"

namespace VRCountText {

// Turns 64-bit counts into text through a few interchangeable writers of the same signature. The
// fitting functions try those writers from longest to shortest, measuring each result in the given
// font, and show feeds them a label's own font and width.
std::string whole(uint64_t count)
{
    return std::to_string(count);
}

namespace {

std::string abbreviatedIn(uint64_t count, bool bTenths)
{
    struct Unit {
        uint64_t size;
        const char* name;
    };
    static const Unit s_units[] = {{1'000'000'000'000'000'000ull, "Qi"}, {1'000'000'000'000'000ull, "Qa"},
                                   {1'000'000'000'000ull, "T"},          {1'000'000'000ull, "B"},
                                   {1'000'000ull, "M"},                  {1'000ull, "K"}};
    // Largest unit first, so the first one not above the count is the right one: 999,999 fails at
    // M and becomes "999K".
    for (const Unit& unit : s_units) {
        if (count < unit.size)
            continue;
        const uint64_t units = count / unit.size;
        std::string text = std::to_string(units);
        // 1,234 has 1 unit and a remainder of 234, and 234 / 100 gives "1.2K". A zero tenth is
        // dropped, so 12,000 is "12K", and 123,456 skips this step as "123K".
        if (bTenths && units < 100) {
            // Tenths, cut: 1,999,999 is "1.9M", never "2.0M".
            const uint64_t tenths = count % unit.size / (unit.size / 10);
            if (tenths != 0)
                text += "." + std::to_string(tenths);
        }
        return text + unit.name;
    }
    return whole(count);
}

} // namespace

std::string abbreviated(uint64_t count)
{
    return abbreviatedIn(count, true);
}

std::string abbreviatedWhole(uint64_t count)
{
    return abbreviatedIn(count, false);
}

std::string badge(uint64_t count)
{
    return count > kBadgeLimit ? whole(kBadgeLimit) + "+" : whole(count);
}

namespace {

// The first of the forms (each writing a count) whose text fits, else the last form's.
template <class Text>
std::string firstFitting(const platform::ui::Font& font, double width, Text text)
{
    // Only these two forms are measured; the last is returned whatever its width, so a caller
    // always gets text.
    for (std::string (*form)(uint64_t) : {whole, abbreviated})
        if (std::string written = text(form); font.lineExtent(written).width <= width)
            return written;
    return text(abbreviatedWhole);
}

} // namespace

std::string fitting(uint64_t count, const platform::ui::Font& font, double width)
{
    return firstFitting(font, width, [count](std::string (*form)(uint64_t)) { return form(count); });
}

std::string fittingOutOf(uint64_t count, uint64_t total, const platform::ui::Font& font, double width)
{
    // One form writes both numbers, so "950/1.2K" can appear: below 1000 the abbreviated form is
    // still the whole number.
    return firstFitting(font, width, [count, total](std::string (*form)(uint64_t)) { return form(count) + "/" + form(total); });
}

void show(platform::ui::Label& label, uint64_t count)
{
    // Uses the label's width at this moment, so the label needs its final size and font before the
    // call.
    label.setText(fitting(count, label.font(), label.bounds().size.width));
}

uint64_t parse(const std::string& text)
{
    return VRXmlText::unsignedLongLongValue(text);
}

} // namespace VRCountText
