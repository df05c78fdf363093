// Keeps the HTML parser's stack of open elements shallow. The parser looks down that stack for
// most tags it reads (is a p open? a list item? an element of this name in scope?), so a page of
// n tags nested n deep costs it n squared: 20,000 nested lists took it seconds. The guard reads the
// page's tags once, following the parser's rules for what opens and closes elements closely
// enough to count from above how many it holds open, and where a start tag would open more than
// the limit it first writes the end tag of the innermost open element, so that the new element
// becomes its sibling, as browsers place elements past their depth limit. The parser also looks
// for each attribute of a tag among those before it: a tag keeps its first 256 attributes, the
// others left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// The page with end tags written where more than maxOpen elements (besides html, head and body,
// and the table parts the parser adds itself) would be open, and without the attributes of a tag
// past its 256th; nullopt when it needs neither, as every page nested less deeply than that with
// fewer attributes to a tag. Time and the result's size are linear in the page.
std::optional<std::string> boundNesting(std::string_view html, int maxOpen);

// The bytes the guards run on this thread have searched through so far, for tests counting the
// guard's work.
size_t nestingGuardBytesSearched();

} // namespace platform::ui
