// Texts whose drawing is much work for little room, for the tests of what drawing a page may cost
// the frame: runs of faces one glyph long in 1 px type, glyphs each of its own in huge type,
// letters of several scripts; and the letters of ordinary pages in those scripts.
#pragma once

#include <string>

namespace testing_support {

inline const std::string kHanLetter = "\xE4\xB8\xAD";          // 中
inline const std::string kGrinningFace = "\xF0\x9F\x98\x80";   // an emoji
inline const std::string kCyrillicLetter = "\xD0\xB1";         // б
inline const std::string kArabicLetter = "\xD8\xB9";           // ع

inline std::string repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// count characters of Han, each a different one from U+4E00 on: each a glyph of its own to make.
inline std::string distinctHan(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const char32_t ch = 0x4E00 + static_cast<char32_t>(i);
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

// count words, each the text given, in a box of the screen's width at the left, 40 px down, styled.
inline std::string wordsBox(const std::string& word, int count, const std::string& style)
{
    return "<div style=\"position:absolute;left:0;top:40px;width:320px;" + style + "\">" + repeated(word + " ", count) +
           "</div>";
}

// count boxes of the screen's width, each holding the text, styled, stacked at heights spread over
// the screen from 40 px down (the text's own box is small).
inline std::string stackedTexts(const std::string& text, int count, const std::string& style)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<div style=\"position:absolute;left:0;top:" + std::to_string(40 + i * 53 % 560) + "px;width:320px;" + style +
               "\">" + text + "</div>";
    return out;
}

// 300 words of a Latin letter and the letter given, 150 times each, in 1 px type: 90,000 runs of
// two faces, each one glyph, over the screen.
inline std::string runsOfTwoFaces(const std::string& letter)
{
    return wordsBox(repeated("a" + letter, 150), 300, "font-size:1px");
}

} // namespace testing_support
