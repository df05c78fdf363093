// The game pages' stand-in pictures. The profile's buttons are stretched with caps of 1 each way:
// the first column and row stay, the second of each is stretched, the rest stay as drawn, so
// the button keeps a one-pixel light top edge and side borders and its lower 38 rows shade
// towards the bottom whatever its size.
#include "GamePagePainter.h"

namespace GamePagePainter {

namespace {

using DashboardPainter::Picture;

// A game-profile button background: the row's tint, pressed darker.
Canvas profileButton(Rgba body, bool bHit)
{
    constexpr int kWidth = 3, kHeight = 40;
    const Rgba fill = bHit ? shade(body, 0.65f) : body;
    Canvas canvas(kWidth, kHeight);
    canvas.fillRect(0, 0, kWidth, kHeight, fill);
    // The kept lower rows darken towards the bottom edge.
    canvas.gradientRect(0, 2, kWidth, kHeight - 3, fill, shade(fill, 0.7f));
    canvas.fillRect(0, 0, kWidth, 1, shade(fill, bHit ? 1.1f : 1.45f));
    canvas.fillRect(0, kHeight - 1, kWidth, 1, shade(fill, 0.4f));
    canvas.fillRect(0, 0, 1, kHeight, shade(fill, 0.55f));
    canvas.fillRect(kWidth - 1, 0, 1, kHeight, shade(fill, 0.55f));
    return canvas;
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;
    // The profile's rows: the top row light, the middle one (portrait) between, the bottom darker.
    const struct {
        const char* name;
        Rgba body;
    } rows[] = {{"Top", rgb(78, 136, 104)}, {"Middle", rgb(62, 116, 96)}, {"Bottom", rgb(48, 96, 86)}};
    for (const auto& row : rows) {
        out.push_back({std::string("VRGameProfileButton") + row.name + ".png", profileButton(row.body, false)});
        out.push_back({std::string("VRGameProfileButton") + row.name + "Hit.png", profileButton(row.body, true)});
    }
    return out;
}

} // namespace GamePagePainter
