// UTF-8 helpers for text that is edited and laid out by whole characters, never bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// The characters of the text; invalid sequences (overlong forms, surrogates, values past
// U+10FFFF, cut-off sequences, stray continuation bytes) are dropped.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
// The text with every invalid sequence dropped.
inline std::string sanitizeUtf8(std::string_view text) { return encodeUtf8(decodeUtf8(text)); }

} // namespace platform::ui
