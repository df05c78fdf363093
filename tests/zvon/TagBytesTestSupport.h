// Tags of audio files laid out as their writers lay them out, for tests that put them after a
// file's last frame or between files joined one after another: an APE tag (version 2, with its
// header and footer), an ID3v1 block and an ID3v2 tag of text frames (with or without a footer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tagbytes {

using Bytes = std::vector<uint8_t>;

inline void putLe32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

inline void putText(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// An APE tag of text items: the header (unless `header` is false, as taggers often leave one at
// a file's end), the items (value length, flags, key, 0, value), the footer; the size both give
// counts the items and the footer.
inline Bytes ape(const std::vector<std::pair<std::string, std::string>>& items, bool header = true)
{
    Bytes body;
    for (const auto& [key, value] : items) {
        putLe32(body, uint32_t(value.size()));
        putLe32(body, 0);
        putText(body, key);
        body.push_back(0);
        putText(body, value);
    }
    const auto frame = [&](bool isHeader) {
        Bytes b;
        putText(b, "APETAGEX");
        putLe32(b, 2000);
        putLe32(b, uint32_t(body.size() + 32));
        putLe32(b, uint32_t(items.size()));
        putLe32(b, (header ? 0x80000000u : 0u) | (isHeader ? 0x20000000u : 0u));  // has a header; this is it
        b.resize(b.size() + 8, 0);
        return b;
    };
    Bytes tag = header ? frame(true) : Bytes();
    tag.insert(tag.end(), body.begin(), body.end());
    const Bytes footer = frame(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// An ID3v1 block: "TAG", title, artist, album (30 bytes each), year (4), comment (30), genre.
inline Bytes id3v1(const std::string& title, const std::string& artist)
{
    Bytes tag;
    putText(tag, "TAG");
    for (const std::string& field : {title, artist, std::string("Album")}) {
        Bytes f(30, 0);
        std::copy(field.begin(), field.begin() + long(std::min<size_t>(field.size(), 30)), f.begin());
        tag.insert(tag.end(), f.begin(), f.end());
    }
    putText(tag, "2024");
    tag.resize(tag.size() + 30, 0);
    tag.push_back(12);
    return tag;
}

// An ID3v2.4 tag of text frames (an encoding byte 3, UTF-8, then the text), its sizes synchsafe,
// with a footer ("3DI") where asked.
inline Bytes id3v2(const std::vector<std::pair<std::string, std::string>>& frames, bool footer = false)
{
    const auto synchsafe = [](Bytes& b, uint32_t v) {
        for (int shift = 21; shift >= 0; shift -= 7) {
            b.push_back(uint8_t((v >> shift) & 0x7F));
        }
    };
    Bytes body;
    for (const auto& [id, text] : frames) {
        putText(body, id);
        synchsafe(body, uint32_t(text.size() + 1));
        body.push_back(0);
        body.push_back(0);
        body.push_back(3);
        putText(body, text);
    }
    const auto head = [&](const char* magic) {
        Bytes b;
        putText(b, magic);
        b.push_back(4);
        b.push_back(0);
        b.push_back(footer ? 0x10 : 0x00);
        synchsafe(b, uint32_t(body.size()));
        return b;
    };
    Bytes tag = head("ID3");
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer) {
        const Bytes f = head("3DI");
        tag.insert(tag.end(), f.begin(), f.end());
    }
    return tag;
}

} // namespace tagbytes
