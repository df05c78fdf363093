// The hub's stand-in pictures.
#include "HubPainter.h"

namespace HubPainter {

namespace {

constexpr Rgba kWhite = rgb(255, 255, 255);

Canvas box(bool bTicked)
{
    Canvas canvas(28, 28);
    canvas.panel(2, 2, 24, 24, bTicked ? rgb(70, 160, 90) : rgb(236, 240, 236), rgb(40, 70, 56), 2, 5);
    if (bTicked) {
        canvas.line(7.0f, 14.5f, 12.0f, 20.0f, 3.2f, kWhite);
        canvas.line(12.0f, 20.0f, 21.0f, 8.0f, 3.2f, kWhite);
    }
    return canvas;
}

} // namespace

void pictures(std::vector<DashboardPainter::Picture>& out)
{
    out.push_back({"VRCheckBox.png", box(false)});
    out.push_back({"VRCheckBoxSelected.png", box(true)});

    // A padlock on a grey medal: the achievement not unlocked yet.
    Canvas locked(42, 42);
    locked.panel(0, 0, 42, 42, rgb(120, 126, 124), rgb(70, 76, 74), 1, 6);
    locked.ring(21.0f, 17.0f, 7.0f, 3.0f, rgb(210, 214, 212));
    locked.fillRect(11, 18, 20, 15, rgb(210, 214, 212));
    locked.fillCircle(21.0f, 24.5f, 2.5f, rgb(70, 76, 74));
    locked.fillRect(20, 25, 2, 5, rgb(70, 76, 74));
    out.push_back({"VRLockedAchievementIcon.png", locked});

    // The leaderboard row's icon: three bars of a podium.
    Canvas board(32, 32);
    board.panel(0, 0, 32, 32, rgb(250, 236, 170), rgb(170, 130, 40), 1, 5);
    board.fillRect(5, 16, 6, 11, rgb(170, 170, 180));
    board.fillRect(13, 8, 6, 19, rgb(220, 180, 60));
    board.fillRect(21, 20, 6, 7, rgb(190, 120, 70));
    out.push_back({"VRLeaderboardIcon.png", board});
}

} // namespace HubPainter
