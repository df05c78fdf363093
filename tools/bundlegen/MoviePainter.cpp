// The trailers' title cards.
#include "MoviePainter.h"

namespace MoviePainter {

namespace {

// Builds the two movie entries, each a bundle name, a drawn title card, a length of three seconds
// and a tone.
Movie trailer(const TextPainter& text, const std::string& name, const std::string& title, Rgba background, int nToneHz)
{
    Canvas card(kWidth, kHeight, background);
    card.fillRect(0, 0, kWidth, kBand, kTopBand);
    card.fillRect(0, kHeight - kBand, kWidth, kBand, kBottomBand);
    // The title is centred on row 78 and the word below on row 106, both between the bands, which
    // leave rows 20-159 free.
    text.drawCentred(card, TextPainter::FONT_TITLE, kWidth / 2, kHeight / 2 - 12, title);
    text.drawCentred(card, TextPainter::FONT_TEXT, kWidth / 2, kHeight / 2 + 16, "Trailer");
    return {name, std::move(card), 3.0, nToneHz};
}

} // namespace

std::vector<Movie> movies(const TextPainter& text)
{
    std::vector<Movie> list;
    list.push_back(trailer(text, "promo_helegom.m4v", "Helegom", rgb(32, 64, 32), 440));
    list.push_back(trailer(text, "promo_breewich.m4v", "Breewich", rgb(64, 32, 72), 660));
    return list;
}

} // namespace MoviePainter
