// The game pages' stand-in pictures (the games tab's are sized as its cells show them). The profile's buttons are stretched with caps of 1 each way:
// the first column and row stay, the second of each is stretched, the rest stay as drawn, so
// the button keeps a one-pixel light top edge and side borders and its lower 38 rows shade
// towards the bottom whatever its size.
#include "GamePagePainter.h"

#include <string>
#include <utility>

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

// A 21 x 19 cap frame around a picture: 43 x 39, a light border and a shadow line.
Canvas iconFrame()
{
    Canvas canvas(43, 39);
    canvas.panel(0, 1, 43, 38, rgb(0, 0, 0, 70), rgb(0, 0, 0, 50), 1, 6);
    canvas.panel(0, 0, 42, 37, rgb(250, 248, 240), rgb(150, 146, 136), 1, 6);
    canvas.clearRect(4, 4, 34, 29);
    return canvas;
}

// The points mark: a coin, gold with a star for the winner.
Canvas pointsMark(bool bWinner)
{
    Canvas canvas(16, 16);
    const Rgba body = bWinner ? rgb(236, 186, 40) : rgb(120, 170, 130);
    canvas.fillCircle(8, 8, 7.5f, shade(body, 0.6f));
    canvas.fillCircle(8, 8, 6.2f, body);
    if (bWinner)
        canvas.polygon({8, 2.5f, 9.6f, 6.3f, 13.5f, 6.5f, 10.5f, 9.1f, 11.5f, 13, 8, 10.9f, 4.5f, 13, 5.5f, 9.1f, 2.5f, 6.5f, 6.4f, 6.3f},
                       rgb(255, 255, 255));
    else
        canvas.fillRect(7, 4, 2, 8, rgb(255, 255, 255));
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
    // The games tab: the grey ground of categories (tiled), its dividers, the disclosure marks,
    // the icon frame, the default game icon, the points marks (the winner's gold), the cart, the
    // favourite heart and the divider between two players' points.
    Canvas grey(8, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            grey.set(i, j, ((i + j) % 8 == 0) ? rgb(74, 78, 76) : rgb(62, 66, 64));
    out.push_back({"VRGameDiscoveryGreyBG.png", grey});
    Canvas greySelected(8, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            greySelected.set(i, j, ((i + j) % 8 == 0) ? rgb(90, 136, 104) : rgb(70, 118, 86));
    out.push_back({"VRGameDiscoveryGreyBGSelected.png", greySelected});
    Canvas dividerTop(4, 1);
    dividerTop.fillRect(0, 0, 4, 1, rgb(120, 126, 122));
    out.push_back({"VRGameDiscoveryDividerTop.png", dividerTop});
    Canvas dividerBottom(4, 1);
    dividerBottom.fillRect(0, 0, 4, 1, rgb(24, 26, 25));
    out.push_back({"VRGameDiscoveryDividerBottom.png", dividerBottom});
    for (const auto& [name, scale] : {std::pair{"VRCustomDisclosure.png", 1.0f}, std::pair{"VRCustomDisclosureIPad.png", 1.5f}}) {
        const int w = static_cast<int>(12 * scale), h = static_cast<int>(16 * scale);
        Canvas mark(w, h);
        mark.line(2.5f * scale, 2.5f * scale, 9.0f * scale, 8.0f * scale, 2.6f * scale, rgb(230, 236, 232));
        mark.line(9.0f * scale, 8.0f * scale, 2.5f * scale, 13.5f * scale, 2.6f * scale, rgb(230, 236, 232));
        out.push_back({name, mark});
    }
    out.push_back({"VRGameDiscoveryIconFrame.png", iconFrame()});
    Canvas gameIcon(57, 57);
    gameIcon.panel(0, 0, 57, 57, rgb(70, 110, 150), rgb(40, 70, 100), 1, 10);
    gameIcon.fillRect(22, 16, 13, 26, rgb(230, 236, 240));
    for (int i = 0; i < 3; ++i)
        gameIcon.fillRect(19 + i * 7, 11, 5, 6, rgb(230, 236, 240));
    out.push_back({"VRDefaultApplicationIcon.png", gameIcon});
    out.push_back({"VRTableVarodPoints.png", pointsMark(false)});
    out.push_back({"VRTableVarodPointsWin.png", pointsMark(true)});
    Canvas cart(30, 30);
    cart.panel(0, 0, 30, 30, rgb(70, 150, 88), rgb(30, 80, 40), 1, 7);
    cart.line(6, 9, 9, 9, 2.0f, rgb(255, 255, 255));
    cart.polygon({9, 10, 24, 10, 22, 18, 11, 18}, rgb(255, 255, 255));
    cart.fillCircle(12.5f, 22, 2.2f, rgb(255, 255, 255));
    cart.fillCircle(20.5f, 22, 2.2f, rgb(255, 255, 255));
    out.push_back({"VRShoppingCart.png", cart});
    Canvas heart(14, 13);
    heart.fillCircle(4, 4, 3.6f, rgb(214, 52, 70));
    heart.fillCircle(10, 4, 3.6f, rgb(214, 52, 70));
    heart.polygon({0.6f, 5, 13.4f, 5, 7, 12.5f}, rgb(214, 52, 70));
    out.push_back({"VRFavoritedIcon.png", heart});
    Canvas versus(2, 40);
    versus.fillRect(0, 0, 1, 40, rgb(20, 24, 22));
    versus.fillRect(1, 0, 1, 40, rgb(150, 160, 154));
    out.push_back({"VRComparisonDivider.png", versus});
    return out;
}

} // namespace GamePagePainter
