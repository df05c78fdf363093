// The inbox's and the conversations' stand-in pictures.
#include "InboxPainter.h"

namespace InboxPainter {

namespace {

using DashboardPainter::Picture;

constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr Rgba kClear = rgb(0, 0, 0, 0);
constexpr Rgba kGreenBubble = rgb(176, 226, 150);
constexpr Rgba kGreyBubble = rgb(232, 234, 232);

// A rounded tile the three inbox rows' icons stand on.
Canvas tile(Rgba body)
{
    Canvas canvas(32, 32);
    canvas.panel(0, 0, 32, 32, body, shade(body, 0.6f), 1, 6);
    return canvas;
}

// A speech bubble of the given size with its tail at the lower left.
void speechBubble(Canvas& canvas, float x, float y, float w, float h, Rgba body)
{
    canvas.panel(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), body, shade(body, 0.6f), 1,
                 static_cast<int>(h / 3));
    canvas.polygon({x + 4, y + h - 2, x + 10, y + h - 2, x + 2, y + h + 5}, body);
}

// A page of a thread: lines of text, with a padlock when it is locked.
Canvas thread(bool bLocked)
{
    Canvas canvas(48, 54);
    canvas.panel(8, 4, 32, 44, rgb(250, 248, 238), rgb(150, 146, 130), 1, 3);
    for (int line = 0; line < 6; ++line)
        canvas.fillRect(13, 11 + line * 6, line == 5 ? 12 : 22, 2, rgb(150, 160, 150));
    if (bLocked) {
        canvas.ring(34.0f, 36.0f, 5.0f, 2.2f, rgb(90, 90, 96));
        canvas.fillRect(27, 37, 14, 11, rgb(200, 160, 60));
        canvas.frameRect(27, 37, 14, 11, 1, rgb(120, 90, 30));
        canvas.fillCircle(34.0f, 42.0f, 1.8f, rgb(90, 60, 20));
    }
    return canvas;
}

// An arrow in a disc pointing up or down.
Canvas arrow(bool bUp)
{
    Canvas canvas(34, 34);
    canvas.fillCircle(17.0f, 17.0f, 13.0f, rgb(60, 120, 84));
    canvas.ring(17.0f, 17.0f, 13.0f, 1.5f, rgb(30, 70, 48));
    if (bUp)
        canvas.polygon({9, 21, 25, 21, 17, 11}, kWhite);
    else
        canvas.polygon({9, 13, 25, 13, 17, 23}, kWhite);
    return canvas;
}

// A bubble stretched with caps of 8 and 16: 17 x 33.
Canvas bubble(Rgba body)
{
    Canvas canvas(17, 33);
    canvas.panel(0, 0, 17, 33, body, shade(body, 0.7f), 1, 7);
    canvas.fillRect(2, 1, 13, 1, shade(body, 1.08f));
    return canvas;
}

// The bubble's tail, pointing left (turned for the local player's posts).
Canvas tail(Rgba body)
{
    Canvas canvas(11, 16);
    canvas.polygon({11, 1, 11, 15, 0, 8}, shade(body, 0.7f));
    canvas.polygon({11, 2.5f, 11, 13.5f, 2, 8}, body);
    return canvas;
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;

    // My Inbox: an envelope with a tick, a speech bubble, a starred page.
    Canvas invite = tile(rgb(236, 226, 180));
    invite.fillRect(5, 9, 22, 15, kWhite);
    invite.frameRect(5, 9, 22, 15, 1, rgb(130, 120, 90));
    invite.line(5.5f, 9.5f, 16.0f, 18.0f, 1.2f, rgb(130, 120, 90));
    invite.line(26.5f, 9.5f, 16.0f, 18.0f, 1.2f, rgb(130, 120, 90));
    invite.fillCircle(24.0f, 23.0f, 6.0f, rgb(60, 160, 80));
    invite.line(21.0f, 23.0f, 23.3f, 25.5f, 1.6f, kWhite);
    invite.line(23.3f, 25.5f, 27.0f, 20.5f, 1.6f, kWhite);
    out.push_back({"VRInboxAcceptInviteIcon.png", invite});
    Canvas im = tile(rgb(190, 220, 236));
    speechBubble(im, 4, 6, 24, 15, kWhite);
    for (int dot = 0; dot < 3; ++dot)
        im.fillCircle(10.0f + dot * 6.0f, 13.5f, 1.6f, rgb(70, 110, 140));
    out.push_back({"VRInboxIMIcon.png", im});
    Canvas forums = tile(rgb(220, 236, 200));
    forums.panel(6, 5, 17, 22, rgb(250, 248, 238), rgb(150, 146, 130), 1, 2);
    for (int line = 0; line < 4; ++line)
        forums.fillRect(9, 9 + line * 4, 11, 1, rgb(150, 160, 150));
    forums.polygon({23, 14, 25, 19, 30, 19.3f, 26, 22.5f, 27.5f, 27.5f, 23, 24.6f, 18.5f, 27.5f, 20, 22.5f, 16, 19.3f, 21, 19},
                   rgb(236, 186, 40));
    out.push_back({"VRInboxForumsIcon.png", forums});

    out.push_back({"VRForumThreadNormalIcon.png", thread(false)});
    out.push_back({"VRForumThreadLockedIcon.png", thread(true)});

    // The frame around a conversation's picture (the picture shows through its window at
    // 11, 6, 42 x 42), with a small bubble at its lower right.
    Canvas frame(65, 54);
    frame.panel(0, 0, 65, 54, rgb(70, 104, 88), rgb(30, 56, 44), 2, 7);
    for (int y = 6; y < 48; ++y)
        for (int x = 11; x < 53; ++x)
            frame.set(x, y, kClear);
    frame.frameRect(10, 5, 44, 44, 1, rgb(220, 230, 224));
    speechBubble(frame, 50, 36, 13, 10, kWhite);
    out.push_back({"VRPlayerFrameIM.png", frame});

    out.push_back({"VRButtonArrowUp.png", arrow(true)});
    out.push_back({"VRButtonArrowDown.png", arrow(false)});

    // The action row's inlay: a sunken strip with a notch under the entry above (caps 15, 35).
    Canvas inlay(31, 50);
    inlay.panel(2, 4, 27, 44, rgb(46, 78, 64), rgb(24, 44, 36), 1, 6);
    inlay.polygon({9, 5, 21, 5, 15, 0}, rgb(46, 78, 64));
    inlay.fillRect(3, 5, 25, 2, rgb(20, 36, 30, 160));
    out.push_back({"VRIMActionInlay.png", inlay});

    out.push_back({"VRConversationBubbleGreen.png", bubble(kGreenBubble)});
    out.push_back({"VRConversationBubbleGrey.png", bubble(kGreyBubble)});
    out.push_back({"VRConversationBubbleArrowGreen.png", tail(kGreenBubble)});
    out.push_back({"VRConversationBubbleArrowGrey.png", tail(kGreyBubble)});

    Canvas box(4, 43);
    box.gradientRect(0, 0, 4, 43, rgb(246, 246, 246), rgb(214, 214, 214));
    box.fillRect(0, 0, 4, 1, rgb(160, 160, 160));
    out.push_back({"VRConversationMessageBoxBackground.png", box});
    return out;
}

} // namespace InboxPainter
