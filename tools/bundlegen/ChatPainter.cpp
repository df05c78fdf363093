// The chat pages' pictures.
#include "ChatPainter.h"

namespace ChatPainter {

namespace {

constexpr Rgba kWhite = rgb(255, 255, 255);

// The keyboard button: a small key board with an arrow pointing up (show) or down (hide).
Canvas keyboardButton(bool bDown)
{
    Canvas canvas(40, 32);
    canvas.panel(1, 1, 38, 30, rgb(70, 84, 96), rgb(200, 214, 222), 1, 6);
    for (int row = 0; row < 2; ++row)
        for (int key = 0; key < 5; ++key)
            canvas.fillRect(6 + key * 6, 6 + row * 6, 4, 4, rgb(226, 232, 236));
    canvas.fillRect(10, 18, 20, 3, rgb(226, 232, 236));
    const float tip = bDown ? 29.0f : 23.0f;
    const float base = bDown ? 24.0f : 28.0f;
    canvas.polygon({16.0f, base, 24.0f, base, 20.0f, tip}, rgb(250, 204, 64));
    return canvas;
}

} // namespace

std::vector<DashboardPainter::Picture> pictures()
{
    std::vector<DashboardPainter::Picture> out;

    // A full room: a red tile crowded with three heads.
    Canvas full(32, 32);
    full.panel(0, 0, 32, 32, rgb(170, 40, 36), rgb(240, 214, 210), 1, 5);
    for (int k = 0; k < 3; ++k) {
        const float cx = 8.0f + 8.0f * static_cast<float>(k);
        full.fillCircle(cx, 12.0f, 3.5f, kWhite);
        full.fillEllipse(cx, 23.0f, 4.5f, 5.0f, kWhite);
    }
    out.push_back({"VRIconChatFull.png", full});

    // The message box's ground (stretched around its middle): dark glass with a light top edge.
    Canvas ground(24, 24);
    ground.gradientRect(0, 0, 24, 24, rgb(58, 72, 66), rgb(24, 32, 28));
    ground.fillRect(0, 0, 24, 1, rgb(150, 170, 160));
    out.push_back({"VRChatRoomMessageBoxBackground.png", ground});
    // The same on a large screen, with rounded ends.
    Canvas large(40, 43);
    large.panel(0, 0, 40, 43, rgb(36, 48, 42), rgb(150, 170, 160), 1, 8);
    out.push_back({"VRCustomBottomViewBackgroundIPad.png", large});

    out.push_back({"VRKeyboardUp.png", keyboardButton(false)});
    out.push_back({"VRKeyboardDown.png", keyboardButton(true)});
    return out;
}

} // namespace ChatPainter
