// The challenge pages' pictures.
#include "ChallengePainter.h"

namespace ChallengePainter {

namespace {

using Picture = DashboardPainter::Picture;

constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr Rgba kPaper = rgb(246, 242, 226);
constexpr Rgba kInk = rgb(60, 82, 70);

// A head and shoulders centred at x.
void person(Canvas& canvas, float x, float top, float scale, Rgba colour)
{
    canvas.fillCircle(x, top + 6.0f * scale, 5.0f * scale, colour);
    canvas.fillEllipse(x, top + 20.0f * scale, 9.0f * scale, 7.0f * scale, colour);
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;

    // The frame of a challenge: light paper with a green border; stretched around its corners.
    Canvas panel(32, 32);
    panel.panel(0, 0, 32, 32, kPaper, kInk, 2, 8);
    out.push_back({"VRChallengeFramePanel.png", panel});
    Canvas frameArrow(20, 10);
    frameArrow.polygon({0, 0, 20, 0, 10, 10}, kInk);
    frameArrow.polygon({3, 0, 17, 0, 10, 7}, kPaper);
    out.push_back({"VRChallengeFrameArrow.png", frameArrow});

    // The sender's speech bubble, stretched from 8 pixels on the left and 16 on top, and its
    // arrow (drawn pointing right; the page turns it to point at the sender's picture).
    Canvas bubble(24, 40);
    bubble.panel(0, 0, 24, 40, kWhite, rgb(170, 180, 174), 1, 7);
    out.push_back({"VRChallengeSpeechBubble.png", bubble});
    Canvas bubbleArrow(12, 16);
    bubbleArrow.polygon({0, 0, 12, 8, 0, 16}, rgb(170, 180, 174));
    bubbleArrow.polygon({0, 2, 10, 8, 0, 14}, kWhite);
    out.push_back({"VRChallengeSpeechBubbleArrow.png", bubbleArrow});

    // A new challenge: a bright badge with an exclamation mark.
    Canvas fresh(24, 24);
    fresh.fillCircle(12.0f, 12.0f, 11.5f, rgb(40, 120, 200));
    fresh.line(12.0f, 5.5f, 12.0f, 14.0f, 3.0f, kWhite);
    fresh.fillCircle(12.0f, 18.0f, 1.8f, kWhite);
    out.push_back({"VRChallengeIconNew.png", fresh});

    // Sent by the player: an arrow leaving a tray.
    Canvas sent(20, 20);
    sent.line(3.0f, 16.0f, 17.0f, 16.0f, 2.0f, kInk);
    sent.line(10.0f, 13.0f, 10.0f, 3.0f, 2.4f, kInk);
    sent.polygon({5, 7, 10, 2, 15, 7}, kInk);
    out.push_back({"VRChallengeSentMarker.png", sent});

    // The winner of a comparison: a small crown.
    Canvas crown(16, 16);
    crown.polygon({1, 13, 2, 4, 5.5f, 8, 8, 2, 10.5f, 8, 14, 4, 15, 13}, rgb(230, 180, 40));
    crown.fillRect(1, 12, 14, 3, rgb(180, 130, 20));
    out.push_back({"VRChallengeWinnerIcon.png", crown});

    // A challenge sent to several people: three figures on the challenge tile.
    Canvas many(48, 48);
    many.panel(0, 0, 48, 48, rgb(60, 110, 81), rgb(30, 60, 44), 2, 8);
    person(many, 13.0f, 12.0f, 0.9f, rgb(190, 210, 196));
    person(many, 35.0f, 12.0f, 0.9f, rgb(190, 210, 196));
    person(many, 24.0f, 8.0f, 1.1f, kWhite);
    out.push_back({"VRMultiPeopleChallengeIcon.png", many});
    return out;
}

} // namespace ChallengePainter
