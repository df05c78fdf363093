// A tag's text as UTF-8, for callers that show tags: 8-bit text as Latin-1, except Vorbis
// comments (UTF-8 by their format); 16-bit text by its byte-order mark; every text ends at its
// first zero.
#pragma once

#include "ZvonTypes.h"

#include <string>

namespace ZVON {

// False for tags that hold no text (binary and integer data); text is then left empty.
bool tagText(const ZVON_TAG& tag, std::string* text);

} // namespace ZVON
