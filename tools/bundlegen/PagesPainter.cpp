// The pages' pictures.
#include "PagesPainter.h"

#include <algorithm>
#include <cmath>

namespace PagesPainter {

namespace {

using Picture = DashboardPainter::Picture;

constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr Rgba kGold = rgb(250, 204, 64);
constexpr Rgba kDarkGold = rgb(150, 110, 20);
constexpr Rgba kGreen = rgb(60, 110, 81);

// A five-pointed star filling a square of side n, filled or outlined.
Canvas star(int n, bool bFilled)
{
    Canvas canvas(n, n);
    const float c = static_cast<float>(n) / 2.0f;
    const float outer = c - 1.0f;
    const float inner = outer * 0.42f;
    std::vector<float> points;
    for (int k = 0; k < 10; ++k) {
        const float angle = -1.5707963f + static_cast<float>(k) * 0.6283185f;
        const float r = (k % 2 == 0) ? outer : inner;
        points.push_back(c + r * std::cos(angle));
        points.push_back(c + r * std::sin(angle));
    }
    if (bFilled) {
        canvas.polygon(points, kGold);
    } else {
        for (size_t k = 0; k < 10; ++k) {
            const size_t next = (k + 1) % 10;
            canvas.line(points[2 * k], points[2 * k + 1], points[2 * next], points[2 * next + 1],
                        std::max(1.2f, static_cast<float>(n) / 14.0f), kDarkGold);
        }
    }
    return canvas;
}

// A rounded tile with a light border: the icons' ground.
Canvas tile(int n, Rgba body)
{
    Canvas canvas(n, n);
    canvas.panel(0, 0, n, n, body, rgb(230, 240, 232), 1, n / 6);
    return canvas;
}

// A speech bubble with its tail at the lower left.
void bubble(Canvas& canvas, float cx, float cy, float rx, float ry, Rgba colour)
{
    canvas.fillEllipse(cx, cy, rx, ry, colour);
    canvas.polygon({cx - rx * 0.5f, cy + ry * 0.6f, cx - rx * 0.9f, cy + ry * 1.4f, cx - rx * 0.1f, cy + ry * 0.8f}, colour);
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;

    // The forum topic: a page of lines.
    Canvas topic = tile(32, kGreen);
    topic.fillRect(8, 6, 16, 20, kWhite);
    for (int y = 10; y <= 22; y += 4)
        topic.fillRect(10, y, 12, 2, rgb(120, 140, 128));
    out.push_back({"VRForumTopicSmall.png", topic});

    // Chat: two bubbles.
    Canvas chat = tile(32, rgb(40, 90, 140));
    bubble(chat, 13.0f, 12.0f, 8.0f, 6.0f, kWhite);
    bubble(chat, 20.0f, 19.0f, 7.0f, 5.0f, rgb(200, 224, 250));
    out.push_back({"VRIconChat.png", chat});

    // A closed lock for a locked thread.
    Canvas lock(20, 20);
    lock.ring(10.0f, 8.0f, 5.0f, 2.0f, rgb(90, 90, 96));
    lock.panel(3, 8, 14, 11, rgb(200, 160, 60), rgb(110, 80, 20), 1, 2);
    lock.fillCircle(10.0f, 13.0f, 1.6f, rgb(60, 40, 10));
    out.push_back({"VRForumThreadLocked.png", lock});

    // The reply bar button: an arrow curving back.
    Canvas replyArrow(30, 20);
    replyArrow.line(12.0f, 10.0f, 26.0f, 10.0f, 3.0f, kWhite);
    replyArrow.line(26.0f, 10.0f, 26.0f, 17.0f, 3.0f, kWhite);
    replyArrow.polygon({4, 10, 13, 3, 13, 17}, kWhite);
    out.push_back({"VRButtonReplyToThread.png", replyArrow});

    // Stars: small ones for the subscribe button, large ones for the favourite.
    out.push_back({"VRButtonStarFilledSmall.png", star(18, true)});
    out.push_back({"VRButtonStarEmptySmall.png", star(18, false)});
    out.push_back({"VRButtonStarFilled.png", star(60, true)});
    out.push_back({"VRButtonStarEmpty.png", star(60, false)});
    out.push_back({"VRFavoriteThisGameIconRateOn.png", star(96, true)});
    out.push_back({"VRFavoriteThisGameIconRateOff.png", star(96, false)});

    // The fan club's rows: a star, an envelope going out, a megaphone, a newsletter, a light bulb
    // and a stack of game boxes, each on a tile.
    Canvas favourite = tile(32, kGreen);
    favourite.paste(star(24, true), 4, 4);
    out.push_back({"VRFanClubIconStar.png", favourite});
    Canvas invite = tile(32, rgb(150, 80, 40));
    invite.fillRect(6, 9, 20, 14, kWhite);
    invite.line(6.0f, 9.0f, 16.0f, 17.0f, 1.5f, rgb(150, 80, 40));
    invite.line(26.0f, 9.0f, 16.0f, 17.0f, 1.5f, rgb(150, 80, 40));
    out.push_back({"VRFanClubIconSendInvite.png", invite});
    Canvas megaphone = tile(32, rgb(40, 90, 140));
    megaphone.polygon({8, 13, 20, 6, 20, 26, 8, 19}, kWhite);
    megaphone.fillRect(5, 13, 4, 6, kWhite);
    megaphone.line(23.0f, 12.0f, 27.0f, 10.0f, 1.5f, kWhite);
    megaphone.line(23.0f, 20.0f, 27.0f, 22.0f, 1.5f, kWhite);
    out.push_back({"VRFanClubIconDevAnnouncements.png", megaphone});
    Canvas letter = tile(32, rgb(110, 70, 140));
    letter.fillRect(8, 6, 16, 20, kWhite);
    letter.fillRect(10, 8, 12, 4, rgb(110, 70, 140));
    for (int y = 15; y <= 23; y += 4)
        letter.fillRect(10, y, 12, 2, rgb(150, 150, 160));
    out.push_back({"VRFanClubIconNewsLetter.png", letter});
    Canvas idea = tile(32, rgb(60, 60, 70));
    idea.fillCircle(16.0f, 13.0f, 7.0f, kGold);
    idea.fillRect(13, 20, 6, 5, rgb(200, 200, 210));
    out.push_back({"VRFanClubIconIdea.png", idea});
    Canvas games = tile(32, kGreen);
    games.panel(5, 12, 12, 14, rgb(220, 120, 60), kWhite, 1, 2);
    games.panel(15, 7, 12, 14, rgb(80, 150, 220), kWhite, 1, 2);
    out.push_back({"VRFanClubIconMoreGames.png", games});

    // The invitation's default icon: an envelope with a gold seal, framed.
    Canvas inviteIcon(57, 57);
    inviteIcon.panel(0, 0, 57, 57, rgb(240, 236, 220), rgb(150, 120, 60), 2, 9);
    inviteIcon.fillRect(10, 16, 37, 26, kWhite);
    inviteIcon.line(10.0f, 16.0f, 28.5f, 31.0f, 2.0f, rgb(150, 120, 60));
    inviteIcon.line(47.0f, 16.0f, 28.5f, 31.0f, 2.0f, rgb(150, 120, 60));
    inviteIcon.fillCircle(28.5f, 31.0f, 5.0f, kGold);
    out.push_back({"VRDefaultInviteIcon.png", inviteIcon});
    // The frame around an invitation's icon (stretched around its middle).
    Canvas iconFrame(44, 40);
    iconFrame.panel(0, 0, 44, 40, rgb(0, 0, 0, 0), rgb(230, 230, 220), 3, 8);
    out.push_back({"VRInviteIconFrame.png", iconFrame});
    // The mark of an invitation not seen yet.
    Canvas fresh(12, 12);
    fresh.fillCircle(6.0f, 6.0f, 5.0f, rgb(70, 160, 230));
    out.push_back({"VRInviteFreshIndicator.png", fresh});
    // The invitation notice's ground (stretched around its middle).
    Canvas noticeGround(40, 40);
    noticeGround.panel(0, 0, 40, 40, rgb(28, 40, 36, 235), rgb(214, 176, 64), 2, 8);
    out.push_back({"VRInviteNotificationBackground.png", noticeGround});

    return out;
}

} // namespace PagesPainter
