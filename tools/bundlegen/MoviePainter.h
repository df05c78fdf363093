// The promotion screen's trailers as stand-ins: for each movie a title card drawn here (the
// map's name in the game's title font between a red band at the top and a blue band at the
// bottom, so a picture shows which way is up), which the encoder turns into a movie of a few
// seconds with a white bar growing along the bottom band and a steady tone.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "TextPainter.h"

namespace MoviePainter {

constexpr int kWidth = 320;  // pixels of the movies' pictures (16:9, letterboxed on the 3:2 screen)
constexpr int kHeight = 180;
constexpr int kBand = 20;         // rows of the red top band and of the blue bottom band
constexpr int kBarHeight = 8;     // rows of the growing bar, within the bottom band
constexpr int kBarTop = kHeight - 14;
constexpr int kFramesPerSecond = 30;
constexpr Rgba kTopBand = rgb(192, 48, 32);
constexpr Rgba kBottomBand = rgb(32, 64, 192);

struct Movie {
    std::string name;    // the bundle name
    Canvas card;         // kWidth x kHeight
    double fSeconds;     // length
    int nToneHz;         // the tone under it
};

// The two trailers the promotion screen plays, in a fixed order.
std::vector<Movie> movies(const TextPainter& text);

} // namespace MoviePainter
