// The social client's stand-in pictures. Sizes follow how the screens use them: stretchable
// pictures are one column (or row) wider than twice their caps, badge parts are at most 29
// pixels high, button pictures are as high as their buttons, segments are wider than their
// 27-pixel left cap, and patterns repeat with periods that divide their size, so they tile
// without seams.
#include "DashboardPainter.h"
#include "HubPainter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace DashboardPainter {

namespace {

constexpr Rgba kDarkGreen = rgb(24, 81, 80);
constexpr Rgba kMiddleGreen = rgb(60, 110, 81);
constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr float kPi = 3.14159265f;

// A rounded body with a one-pixel border, transparent outside its corners.
Canvas pill(int w, int h, Rgba body, Rgba border, int nRadius)
{
    Canvas canvas(w, h);
    canvas.panel(0, 0, w, h, body, border, 1, nRadius);
    return canvas;
}

// The columns [x, x + w) of a picture.
Canvas columns(const Canvas& source, int x, int w)
{
    Canvas part(w, source.height());
    for (int j = 0; j < source.height(); ++j)
        for (int i = 0; i < w; ++i)
            part.set(i, j, source.get(x + i, j));
    return part;
}

// A vertical gradient with a light top line and a dark bottom line.
Canvas bar(int w, int h, Rgba top, Rgba bottom)
{
    Canvas canvas(w, h);
    canvas.gradientRect(0, 0, w, h, top, bottom);
    canvas.fillRect(0, 0, w, 1, shade(top, 1.3f));
    canvas.fillRect(0, h - 1, w, 1, shade(bottom, 0.6f));
    return canvas;
}

// The three parts of a badge pill: left cap, centre strip, right cap (14, 4 and 14 pixels). Caps
// 14 wide leave a one-digit value room for its 29-point minimum width.
void badge(std::vector<Picture>& out, const char* colourName, Rgba body)
{
    constexpr int kCap = 14, kCentre = 4, kHeight = 26;
    Canvas whole(2 * kCap + kCentre, kHeight);
    whole.panel(0, 0, whole.width(), kHeight, body, kWhite, 2, kHeight / 2);
    const std::string colour = colourName;
    out.push_back({"VRBadgeLeft" + colour + ".png", columns(whole, 0, kCap)});
    out.push_back({"VRBadgeCenter" + colour + ".png", columns(whole, kCap, kCentre)});
    out.push_back({"VRBadgeRight" + colour + ".png", columns(whole, kCap + kCentre, kCap)});
}

// A bordered button 21 pixels wide (stretched about its middle column), pressed darker.
Canvas button(int h, Rgba body, bool bHit)
{
    const Rgba fill = bHit ? shade(body, 0.7f) : body;
    Canvas canvas = pill(21, h, fill, shade(body, 0.45f), 8);
    // A gloss over the upper half.
    for (int j = 2; j < h / 2; ++j)
        for (int i = 2; i < 19; ++i)
            canvas.blend(i, j, rgb(255, 255, 255, bHit ? 18 : 40));
    return canvas;
}

// A button over a soft shadow, 41 x 44: caps of 20 each way.
Canvas shadowedButton(Rgba body)
{
    Canvas canvas(41, 44);
    for (int k = 4; k >= 1; --k)
        canvas.panel(0, k, 41, 44 - k, rgb(0, 0, 0, 28), rgb(0, 0, 0, 28), 1, 12);
    canvas.panel(1, 0, 39, 40, body, shade(body, 0.5f), 1, 10);
    return canvas;
}

// An overlapping segment: its left edge leans over the segment before it; the left 27 columns
// are the cap that keeps its shape.
Canvas segment(int h, bool bActive)
{
    constexpr int kWidth = 64;
    const Rgba body = bActive ? rgb(236, 242, 236) : rgb(170, 180, 174);
    const Rgba edge = bActive ? rgb(120, 140, 128) : rgb(96, 110, 102);
    Canvas canvas(kWidth, h);
    const float slant = 14.0f;  // pixels the left edge leans over its height
    std::vector<float> shape = {slant, 0.0f, static_cast<float>(kWidth), 0.0f, static_cast<float>(kWidth),
                                static_cast<float>(h), 0.0f, static_cast<float>(h)};
    canvas.polygon(shape, edge);
    std::vector<float> inner = {slant + 1.5f, 1.0f, static_cast<float>(kWidth), 1.0f, static_cast<float>(kWidth),
                                static_cast<float>(h - 1), 1.5f, static_cast<float>(h - 1)};
    Canvas fill(kWidth, h);
    fill.gradientRect(0, 0, kWidth, h, shade(body, 1.1f), shade(body, 0.9f));
    Canvas mask(kWidth, h);
    mask.polygon(inner, kWhite);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < kWidth; ++i)
            if (mask.get(i, j).a > 0)
                canvas.set(i, j, fill.get(i, j));
    if (bActive)
        canvas.fillRect(static_cast<int>(slant) + 2, 1, kWidth - static_cast<int>(slant) - 2, 1, kWhite);
    return canvas;
}

// A cell background: a gradient with a separator line at the bottom.
Canvas cell(Rgba top, Rgba bottom, Rgba separator)
{
    Canvas canvas(320, 44);
    canvas.gradientRect(0, 0, 320, 43, top, bottom);
    canvas.fillRect(0, 43, 320, 1, separator);
    return canvas;
}

// A head and shoulders on a rounded square.
Canvas profileIcon(Rgba backdrop, Rgba figure)
{
    Canvas canvas = pill(48, 48, backdrop, shade(backdrop, 0.7f), 5);
    canvas.fillCircle(24.0f, 18.0f, 9.0f, figure);
    canvas.fillEllipse(24.0f, 44.0f, 17.0f, 14.0f, figure);
    // The shoulders end at the picture's edge.
    canvas.setClip(Box{0, 47, 48, 1});
    canvas.fillRect(0, 47, 48, 1, shade(backdrop, 0.7f));
    canvas.resetClip();
    return canvas;
}

// A round icon with a mark drawn by the caller.
Canvas disc(int nSize, Rgba body)
{
    Canvas canvas(nSize, nSize);
    const float c = nSize / 2.0f;
    canvas.fillCircle(c, c, c, shade(body, 0.6f));
    canvas.fillCircle(c, c, c - 1.0f, body);
    canvas.fillEllipse(c, c * 0.7f, c * 0.6f, c * 0.35f, rgb(255, 255, 255, 50));
    return canvas;
}

// A round icon marked with white strokes: four coordinates a stroke, all of one width.
Canvas markedDisc(int nSize, Rgba body, float fWidth, std::initializer_list<float> strokes)
{
    Canvas canvas = disc(nSize, body);
    for (auto it = strokes.begin(); it != strokes.end(); it += 4)
        canvas.line(it[0], it[1], it[2], it[3], fWidth, kWhite);
    return canvas;
}

// The social network's "f" on a blue square.
Canvas socialMark(int nSize)
{
    Canvas canvas = pill(nSize, nSize, rgb(59, 89, 152), rgb(40, 60, 110), std::max(2, nSize / 6));
    const float s = nSize / 14.0f;
    canvas.line(7.5f * s, 3.5f * s, 7.5f * s, 12.5f * s, 2.0f * s, kWhite);  // the stem
    canvas.line(7.5f * s, 4.0f * s, 10.0f * s, 3.0f * s, 1.6f * s, kWhite);  // the hook
    canvas.line(5.5f * s, 7.0f * s, 10.0f * s, 7.0f * s, 1.6f * s, kWhite);  // the bar
    return canvas;
}

// A pattern: f(x, y) gives each pixel; the callers' f repeat with periods dividing 32.
template <class F>
Canvas pattern(F f)
{
    Canvas canvas(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            canvas.set(x, y, f(x, y));
    return canvas;
}

// The distance (in pixels, wrapping every period) from x to the nearest multiple of period.
int wrapped(int x, int period)
{
    const int r = ((x % period) + period) % period;
    return std::min(r, period - r);
}

void notices(std::vector<Picture>& out)
{
    Canvas notice = pill(320, 48, rgb(28, 40, 36, 230), kMiddleGreen, 8);
    notice.fillRect(8, 2, 304, 1, rgb(255, 255, 255, 60));
    out.push_back({"VRNotificationBackground.png", notice});
    Canvas achievement = pill(320, 48, rgb(44, 36, 20, 235), rgb(214, 176, 64), 8);
    achievement.fillRect(8, 2, 304, 1, rgb(255, 236, 160, 80));
    out.push_back({"VRAchievementNotificationBackground.png", achievement});
    out.push_back({"VudaRovodDashboardNotificationBackground.png", bar(320, 21, rgb(60, 70, 66), rgb(20, 26, 24))});

    Canvas failure = disc(24, rgb(200, 40, 36));
    failure.line(12.0f, 6.0f, 12.0f, 14.0f, 3.0f, kWhite);
    failure.fillCircle(12.0f, 18.5f, 1.7f, kWhite);
    out.push_back({"VudaRovodStatusIconNotificationFailure.png", failure});

    Canvas points(16, 16);
    points.ring(8.0f, 8.0f, 7.5f, 1.5f, kWhite);
    points.line(4.5f, 4.5f, 8.0f, 11.5f, 1.6f, kWhite);
    points.line(11.5f, 4.5f, 8.0f, 11.5f, 1.6f, kWhite);
    out.push_back({"VRVarodPointsWhite.png", points});

    // A medal on a ribbon.
    Canvas medal(42, 42);
    medal.polygon({13, 0, 20, 0, 24, 18, 17, 18}, rgb(180, 40, 40));
    medal.polygon({22, 0, 29, 0, 25, 18, 18, 18}, rgb(40, 70, 170));
    medal.fillCircle(21.0f, 28.0f, 13.0f, rgb(150, 110, 30));
    medal.fillCircle(21.0f, 28.0f, 11.0f, rgb(230, 190, 70));
    medal.polygon({21, 20, 23.5f, 26, 29, 26, 24.5f, 29.5f, 26.5f, 35, 21, 31.5f, 15.5f, 35, 17.5f, 29.5f, 13, 26, 18.5f, 26},
                  rgb(255, 240, 170));
    out.push_back({"VRUnlockedAchievementIcon.png", medal});

    // Two crossed blades.
    Canvas swords = pill(42, 42, kMiddleGreen, kDarkGreen, 6);
    swords.line(9.0f, 9.0f, 33.0f, 33.0f, 3.0f, rgb(220, 224, 230));
    swords.line(33.0f, 9.0f, 9.0f, 33.0f, 3.0f, rgb(220, 224, 230));
    swords.line(10.0f, 26.0f, 16.0f, 32.0f, 3.0f, rgb(150, 100, 40));
    swords.line(32.0f, 26.0f, 26.0f, 32.0f, 3.0f, rgb(150, 100, 40));
    out.push_back({"VRDefaultChallengeIcon.png", swords});

    Canvas arrow(10, 14);
    arrow.line(2.5f, 2.0f, 7.5f, 7.0f, 2.2f, kWhite);
    arrow.line(7.5f, 7.0f, 2.5f, 12.0f, 2.2f, kWhite);
    out.push_back({"VudaRovodNotificationDisclosureArrow.png", arrow});
}

// The dashboard's frame: the content frame around pages (caps 25, square and rounded), the player
// banner's background, separator and picture frames, the offline banner, the dashboard's shadow
// on a large screen (caps 30), the resume tab, the loading strip (a 16-pixel edge tile and its
// centre) and the plain table header's background (caps 11 and 22).
void framePictures(std::vector<Picture>& out)
{
    for (const bool bRound : {false, true}) {
        Canvas border(51, 51);
        const int nRadius = bRound ? 12 : 0;
        // Sides 6 thick, top and bottom 8: the page insets; clear inside (and outside round corners).
        border.panel(0, 0, 51, 51, rgb(0, 0, 0, 0), kDarkGreen, 6, nRadius);
        border.fillRect(nRadius, 0, 51 - 2 * nRadius, 8, kDarkGreen);
        border.fillRect(nRadius, 43, 51 - 2 * nRadius, 8, kDarkGreen);
        border.frameRect(5, 7, 41, 37, 1, kMiddleGreen);  // the inner bevel
        out.push_back({bRound ? "VRContentFrameBorderRound.png" : "VRContentFrameBorder.png", border});
    }
    out.push_back({"VRPlayerBanner.png", bar(21, 43, rgb(60, 110, 81), rgb(18, 52, 48))});
    Canvas separator(2, 3);
    separator.fillRect(0, 0, 1, 3, rgb(10, 30, 28, 200));
    separator.fillRect(1, 0, 1, 3, rgb(174, 242, 184, 120));
    out.push_back({"VRPlayerVarodPts.png", separator});
    for (const int nSide : {42, 58}) {
        Canvas ring(nSide, nSide);
        ring.panel(0, 0, nSide, nSide, rgb(0, 0, 0, 0), rgb(230, 236, 232), 3, 5);
        ring.frameRect(3, 3, nSide - 6, nSide - 6, 1, rgb(40, 60, 54, 160));
        out.push_back({nSide == 42 ? "VRPlayerFrame.png" : "VRPlayerFrameIPad.png", ring});
    }
    Canvas offline = bar(320, 58, rgb(96, 104, 100), rgb(46, 52, 50));
    offline.fillCircle(29, 29, 18, rgb(70, 76, 74));
    offline.ring(29, 29, 18, 2, rgb(140, 146, 144));
    offline.line(17, 41, 41, 17, 3, rgb(140, 146, 144));
    out.push_back({"VRNowPlayingBannerOffline.png", offline});
    // The featured games banner: 42 high (62 on a large screen), greyed when offline (the plain
    // offline one is the player banner's above).
    for (const char* kind : {"", "Landscape", "IPad"}) {
        const int nHeight = std::string(kind) == "IPad" ? 62 : 42;
        for (const bool bOffline : {false, true}) {
            if (bOffline && *kind == '\0')
                continue;
            Canvas strip = bOffline ? bar(320, nHeight, rgb(96, 104, 100), rgb(46, 52, 50)) : bar(320, nHeight, kMiddleGreen, kDarkGreen);
            strip.fillRect(0, nHeight - 2, 320, 2, bOffline ? rgb(140, 146, 144) : rgb(174, 242, 184, 200));
            out.push_back({std::string("VRNowPlayingBanner") + kind + (bOffline ? "Offline.png" : ".png"), strip});
        }
    }
    Canvas shadow(61, 61);
    for (int j = 0; j < 61; ++j)
        for (int i = 0; i < 61; ++i) {
            const int edge = std::min(std::min(i, j), std::min(60 - i, 60 - j));
            shadow.set(i, j, rgb(0, 0, 0, std::min(edge, 4) * 40));
        }
    out.push_back({"VRDashboardShadow.png", shadow});
    Canvas resume = pill(80, 44, kMiddleGreen, kDarkGreen, 10);
    resume.polygon({32, 12, 32, 32, 50, 22}, kWhite);
    out.push_back({"VudaRovodResumeButtonBackground.png", resume});
    Canvas edge = bar(16, 64, rgb(40, 64, 58, 235), rgb(14, 30, 28, 235));
    edge.fillRect(0, 0, 16, 2, rgb(174, 242, 184, 200));
    out.push_back({"VRLoadingScreenEdge.png", edge});
    Canvas centre = bar(128, 64, rgb(40, 64, 58, 235), rgb(14, 30, 28, 235));
    centre.fillRect(0, 0, 128, 2, rgb(174, 242, 184, 200));
    centre.panel(8, 6, 112, 54, kDarkGreen, rgb(174, 242, 184), 2, 12);
    out.push_back({"VRLoadingScreenCenter.png", centre});
    Canvas header = bar(23, 45, rgb(60, 110, 81), rgb(24, 81, 80));
    header.fillRect(0, 43, 23, 2, rgb(254, 241, 97, 160));
    out.push_back({"VRPlainTableHeaderBackground.png", header});
}

// The tabbed dashboard: the three tabs' pictures (normal, hit and, for the two online tabs,
// disabled) for each layout (a third of the bar's width, 36 high), the tabs' divider, and the
// ticker's stretchable bar (cap 40) and close button, plain and large-screen.
void tabbedDashboardPictures(std::vector<Picture>& out)
{
    struct Layout {
        const char* name;
        int w;
    };
    const Layout layouts[] = {{"Portrait", 107}, {"Landscape", 160}, {"IPad", 160}};
    const char* tabs[] = {"NowPlaying", "MyVarod", "Discovery"};
    for (const Layout& layout : layouts)
        for (int t = 0; t < 3; ++t)
            for (int state = 0; state < 3; ++state) {
                if (state == 2 && t == 0)
                    continue;  // the game's tab is never disabled
                const bool bHit = state == 1, bDisabled = state == 2;
                Canvas tab = bDisabled ? bar(layout.w, 36, rgb(150, 152, 150), rgb(110, 112, 110))
                             : bHit    ? bar(layout.w, 36, rgb(112, 176, 124), rgb(36, 96, 70))
                                       : bar(layout.w, 36, rgb(72, 110, 92), rgb(24, 60, 54));
                const Rgba ink = bDisabled ? rgb(186, 188, 186) : bHit ? rgb(255, 250, 210) : rgb(225, 255, 230);
                const float cx = layout.w / 2.0f, cy = 18.0f;
                if (t == 0) {  // a tower
                    tab.fillRect(int(cx) - 6, 10, 12, 20, ink);
                    for (int i = 0; i < 3; ++i)
                        tab.fillRect(int(cx) - 8 + i * 6, 6, 4, 5, ink);
                } else if (t == 1) {  // a player
                    tab.fillCircle(cx, cy - 6, 5, ink);
                    tab.fillEllipse(cx, cy + 9, 10, 7, ink);
                } else {  // a grid of games
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                            tab.fillRect(int(cx) - 11 + i * 12, 7 + j * 12, 10, 10, ink);
                }
                if (bDisabled)
                    tab.line(cx - 14, cy + 12, cx + 14, cy - 12, 2.5f, rgb(90, 92, 90));
                out.push_back({std::string("VRDashboardTab") + tabs[t] + layout.name + (bHit ? "Hit" : bDisabled ? "Disabled" : "") +
                                   ".png",
                               tab});
            }
    Canvas divider(2, 36);
    divider.fillRect(0, 0, 1, 36, rgb(10, 30, 28, 220));
    divider.fillRect(1, 0, 1, 36, rgb(174, 242, 184, 140));
    out.push_back({"VRTabBarDivider.png", divider});
    for (const char* suffix : {"", "IPad"}) {
        Canvas ticker = bar(100, 24, rgb(44, 60, 56), rgb(14, 26, 24));
        ticker.fillCircle(12, 12, 7, rgb(254, 241, 97));
        ticker.fillRect(11, 7, 2, 7, rgb(44, 60, 56));
        ticker.fillRect(11, 15, 2, 2, rgb(44, 60, 56));
        out.push_back({std::string("VRTickerBar") + suffix + ".png", ticker});
        Canvas close = bar(29, 24, rgb(60, 40, 40), rgb(30, 14, 14));
        close.line(9, 6, 20, 17, 2.5f, kWhite);
        close.line(20, 6, 9, 17, 2.5f, kWhite);
        out.push_back({std::string("VRTickerClose") + suffix + ".png", close});
    }
}

// The account forms' pictures: the buttons that link Twitter and Facebook (the network's mark on
// its coloured pill, then its words) and the logged-in status mark. The profile picture page shows
// a button picture as the logo of its network's row, drawn at its size from the row's left in a
// view that the page's 308-point table leaves 188 points wide, with the check mark after it: so
// the picture is 180 wide, and the account-type form centres it on its 200-point button.
void accountPictures(const TextPainter& text, std::vector<Picture>& out)
{
    constexpr int kButtonWidth = 180;
    // The words right of the mark, the longest that fits the pill, centred in the room left.
    const auto words = [&text](Canvas& button, std::initializer_list<const char*> choices) {
        constexpr int kLeft = 40;
        const int room = button.width() - kLeft - 6;
        const char* chosen = *std::prev(choices.end());
        for (const char* choice : choices) {
            if (text.width(TextPainter::FONT_TEXT, choice) <= room) {
                chosen = choice;
                break;
            }
        }
        text.drawCentred(button, TextPainter::FONT_TEXT, kLeft + room / 2, button.height() / 2, chosen, kWhite);
    };
    Canvas twitter = pill(kButtonWidth, 40, rgb(64, 153, 255), rgb(32, 110, 200), 8);
    twitter.fillCircle(22.0f, 20.0f, 12.0f, kWhite);
    twitter.line(18.0f, 12.0f, 18.0f, 26.0f, 3.0f, rgb(64, 153, 255));  // a "t"
    twitter.line(18.0f, 26.0f, 26.0f, 27.0f, 3.0f, rgb(64, 153, 255));
    twitter.line(13.0f, 17.0f, 26.0f, 17.0f, 3.0f, rgb(64, 153, 255));
    words(twitter, {"Connect with Twitter", "Connect Twitter", "Twitter"});
    out.push_back({"VudaRovodAccountSetupTwitterConnectButton.png", twitter});

    Canvas facebook = pill(kButtonWidth, 40, rgb(59, 89, 152), rgb(40, 60, 110), 8);
    facebook.paste(socialMark(28), 8, 6);
    words(facebook, {"Connect with Facebook", "Connect Facebook", "Facebook"});
    out.push_back({"VudaRovodAccountSetupFBLinkButton.png", facebook});

    out.push_back({"VudaRovodStatusIconNotificationSuccess.png", markedDisc(24, rgb(44, 150, 64), 3.0f, {6.5f, 12.5f, 10.5f, 17, 10.5f, 17, 18, 7.5f})});
}

} // namespace

std::vector<Picture> pictures(const TextPainter& text)
{
    std::vector<Picture> out;

    // The navigation bar (stretched about column 5) and the table cells.
    out.push_back({"VRNavBar.png", bar(11, 44, rgb(104, 128, 112), rgb(36, 56, 48))});
    out.push_back({"VRLeadingCellBackground.png", cell(rgb(80, 120, 96), rgb(44, 82, 64), rgb(24, 50, 40))});
    out.push_back({"VRTableCellDefaultBackground.png", cell(rgb(240, 242, 240), rgb(222, 226, 222), rgb(188, 194, 188))});
    out.push_back({"VRTableCellDefaultBackgroundOdd.png", cell(rgb(228, 232, 228), rgb(212, 218, 212), rgb(188, 194, 188))});
    out.push_back({"VRTableCellDefaultBackgroundSelected.png", cell(rgb(132, 190, 142), rgb(64, 128, 84), rgb(40, 90, 60))});
    out.push_back({"VRTableCellDefaultBackgroundOddSelected.png", cell(rgb(120, 178, 130), rgb(56, 118, 76), rgb(40, 90, 60))});

    tabbedDashboardPictures(out);
    badge(out, "Red", rgb(204, 32, 32));
    badge(out, "Green", rgb(44, 150, 64));
    accountPictures(text, out);

    // Buttons: the bordered ones by style word, with and without the large-screen suffix.
    const Rgba green = rgb(70, 150, 88), red = rgb(190, 48, 40), grey = rgb(150, 156, 152);
    for (const char* suffix : {"", "IPad"}) {
        const int h = *suffix ? 44 : 37;
        const std::string s = suffix;
        out.push_back({"VRButtonGreen" + s + ".png", button(h, green, false)});
        out.push_back({"VRButtonGreenHit" + s + ".png", button(h, green, true)});
        out.push_back({"VRButtonRed" + s + ".png", button(h, red, false)});
        out.push_back({"VRButtonRedHit" + s + ".png", button(h, red, true)});
    }
    out.push_back({"VRButtonGrey.png", button(37, grey, false)});
    out.push_back({"VRButtonSmallGreen.png", button(30, green, false)});
    out.push_back({"VRButtonSmallGreenHit.png", button(30, green, true)});
    out.push_back({"VRButtonSmallGrey.png", button(30, grey, false)});
    out.push_back({"VRButtonSmallGreyHit.png", button(30, grey, true)});
    out.push_back({"VRButtonShadowGreen.png", shadowedButton(green)});
    out.push_back({"VRButtonShadowGrey.png", shadowedButton(grey)});
    // The bevel is stretched across and keeps its rows (caps 0 and 1).
    out.push_back({"VRButtonBevel.png", bar(8, 40, rgb(120, 132, 126), rgb(64, 74, 70))});
    out.push_back({"VRButtonBevelHit.png", bar(8, 40, rgb(72, 84, 78), rgb(40, 48, 44))});

    // Segments of the segmented tab bar: 33 and 40 pixels high, as the bar.
    for (const char* suffix : {"", "IPad"}) {
        const int h = *suffix ? 40 : 33;
        out.push_back({std::string("VRTabBarOverlappingSegment") + suffix + ".png", segment(h, false)});
        out.push_back({std::string("VRTabBarOverlappingSegmentActive") + suffix + ".png", segment(h, true)});
    }

    // The photo frame around a picture view: 7 pixels left, 5 right and top, 9 below (a shadow),
    // so a 48 x 48 picture is framed by a 60 x 62 one.
    Canvas frame(60, 62);
    frame.panel(0, 2, 60, 60, rgb(0, 0, 0, 60), rgb(0, 0, 0, 40), 1, 6);
    frame.panel(0, 0, 58, 58, rgb(236, 232, 220), rgb(150, 140, 120), 1, 5);
    frame.clearRect(7, 5, 48, 48);
    frame.frameRect(6, 4, 50, 50, 1, rgb(120, 110, 96));
    out.push_back({"VRProfilePhotoFrame.png", frame});

    out.push_back({"VRProfilePictureFacebookIcon.png", socialMark(14)});
    out.push_back({"VRFacebookIcon.png", socialMark(29)});
    Canvas twitter = pill(29, 29, rgb(64, 170, 230), rgb(30, 120, 180), 5);
    twitter.line(11.0f, 6.0f, 11.0f, 19.0f, 3.0f, kWhite);
    twitter.line(11.0f, 19.0f, 14.0f, 22.5f, 3.0f, kWhite);
    twitter.line(14.0f, 22.5f, 20.0f, 22.5f, 3.0f, kWhite);
    twitter.line(7.0f, 11.0f, 19.0f, 11.0f, 3.0f, kWhite);
    out.push_back({"VRTwitterIcon.png", twitter});

    out.push_back({"VRProfileIconDefault.png", profileIcon(rgb(196, 200, 198), rgb(120, 126, 124))});
    out.push_back({"VRProfileIconDefaultSelf.png", profileIcon(rgb(170, 214, 180), kMiddleGreen)});
    // The map pins' marker: a blank point under the player's picture.
    out.push_back({"VRBlankIcon.png", Canvas(1, 1)});

    // Patterns. The intro pattern lies over a gradient, so it is mostly transparent.
    out.push_back({"VRIntroPattern.png", pattern([](int x, int y) {
                       const int diagonal = wrapped(x + y, 16);
                       const bool bDot = wrapped(x, 16) <= 1 && wrapped(y - 8, 16) <= 1;
                       const int a = bDot ? 70 : (diagonal == 0 ? 34 : (diagonal == 1 ? 14 : 0));
                       return rgb(255, 255, 255, a);
                   })});
    out.push_back({"VRButtonPanelBackgroundPattern.png", pattern([](int x, int y) {
                       const int d = wrapped(x, 16) + wrapped(y, 16);  // 0 at the diamonds' centres
                       return shade(rgb(40, 74, 62), d <= 2 ? 1.25f : (d >= 14 ? 0.85f : 1.0f - d * 0.008f));
                   })});
    out.push_back({"VRProfileBackgroundPattern.png", pattern([](int x, int y) {
                       const float wave = std::sin(2 * kPi * x / 32.0f) + std::sin(2 * kPi * (y + x) / 16.0f);
                       return shade(rgb(72, 88, 80), 1.0f + 0.05f * wave);
                   })});

    // Borders: the rounded box's (caps 10) and the text view's frame (caps 7).
    Canvas rounded(21, 21);
    rounded.panel(0, 0, 21, 21, rgb(0, 0, 0, 0), rgb(255, 255, 255, 190), 2, 10);
    out.push_back({"VRRoundedRectBorder.png", rounded});
    Canvas textFrame = pill(15, 15, kWhite, rgb(120, 128, 124), 5);
    textFrame.fillRect(2, 1, 11, 1, rgb(200, 204, 202));  // an inset shadow along the top
    out.push_back({"VRTextViewFrame.png", textFrame});

    out.push_back({"VRFriendshipIndicatorFollowedByLocalUser.png", markedDisc(16, rgb(60, 160, 80), 2.0f, {4.5f, 8.5f, 7, 11, 7, 11, 11.5f, 5})});

    // Challenge results: won, lost, tied.
    Canvas won = disc(24, rgb(220, 180, 50));
    won.polygon({12, 4, 14.4f, 9.5f, 20, 9.8f, 15.6f, 13.4f, 17, 19, 12, 15.8f, 7, 19, 8.4f, 13.4f, 4, 9.8f, 9.6f, 9.5f}, kWhite);
    out.push_back({"VRChallengeIconWon.png", won});
    out.push_back({"VRChallengeIconLost.png", markedDisc(24, rgb(190, 52, 44), 2.6f, {8, 8, 16, 16, 16, 8, 8, 16})});
    out.push_back({"VRChallengeIconTied.png", markedDisc(24, rgb(140, 146, 144), 2.4f, {7.5f, 9.5f, 16.5f, 9.5f, 7.5f, 14.5f, 16.5f, 14.5f})});

    framePictures(out);
    notices(out);
    HubPainter::pictures(out);
    return out;
}

} // namespace DashboardPainter
