// UTF-8 helpers for text that is edited and laid out by whole characters, never bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// The characters of the text; invalid sequences (overlong forms, surrogates, values past
// U+10FFFF, cut-off sequences, stray continuation bytes) are dropped.
std::u32string decodeUtf8(std::string_view text);
// One step of that reading: the byte after the sequence that starts at byte at (< the text's
// size), its character in ch, or kNoCharacter when the sequence is one decodeUtf8 drops.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
size_t decodeUtf8At(std::string_view text, size_t at, char32_t& ch);
std::string encodeUtf8(std::u32string_view text);
// The text with every invalid sequence dropped.
inline std::string sanitizeUtf8(std::string_view text) { return encodeUtf8(decodeUtf8(text)); }

} // namespace platform::ui
