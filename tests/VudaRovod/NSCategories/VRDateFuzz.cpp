// Date reading over arbitrary text with every formatter: a text is read or refused, never a
// crash; a date read back from the GMT formats writes out and reads again to the same instant.
#include "NSCategories/VRDateFormatter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const platform::Ref<VRDateFormatter> s_formatters[] = {
        VRDateFormatter::normalFormatter(), VRDateFormatter::railsFormatter(), VRDateFormatter::railsLocalDateFormatter(),
        VRDateFormatter::httpFormatter(), VRDateFormatter::serverFormatter(),
    };
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& formatter : s_formatters) {
        const std::optional<double> date = formatter->dateFromString(text);
        if (!date)
            continue;
        const std::string again = formatter->stringFromDate(*date);
        if (&formatter->timeZone() == VRTimeZone::gmt().get() && formatter->dateFromString(again) != date)
            std::abort();
    }
    VRDateFormatter::dateFromServerString(text);
    return 0;
}
