// Screen pictures: gradients, a frame, a scene of simple shapes, a title and a line of text.
#include "ScreenPainter.h"

#include <cmath>

#include "FigurePainter.h"

Canvas ScreenPainter::page(int nWidth, int nHeight, Rgba base, const std::string& title, const std::string& line,
                           uint32_t nSeed, const TextPainter& text)
{
    Canvas c(nWidth, nHeight, rgb(0, 0, 0));
    c.gradientRect(0, 0, nWidth, nHeight, shade(base, 1.3f), shade(base, 0.5f));
    // a landscape: hills on a horizon, a sun, and scattered shapes drawn from the seed
    Dice dice(nSeed);
    const float horizon = nHeight * 0.62f;
    c.fillCircle(nWidth * (0.2f + 0.6f * dice.unit()), nHeight * 0.25f, nHeight * 0.08f, rgb(250, 230, 150));
    for (int k = 0; k < 7; ++k)
        c.fillEllipse(nWidth * (k + dice.unit()) / 6.0f, horizon + nHeight * 0.1f, nWidth / 5.0f, nHeight * (0.1f + 0.1f * dice.unit()),
                      mix(shade(base, 0.6f), rgb(60, 100, 50), 0.6f));
    c.fillRect(0, static_cast<int>(horizon + nHeight * 0.1f), nWidth, nHeight, rgb(50, 80, 40));
    for (int k = 0; k < 12; ++k) {
        const float x = nWidth * dice.unit(), y = horizon + nHeight * (0.12f + 0.25f * dice.unit());
        c.fillCircle(x, y - 14, 10, rgb(30, 70, 30));
        c.fillRect(static_cast<int>(x) - 2, static_cast<int>(y) - 6, 4, 10, rgb(90, 60, 30));
    }
    c.frameRect(6, 6, nWidth - 12, nHeight - 12, 4, rgb(200, 170, 90));
    text.drawCentred(c, TextPainter::FONT_TITLE, nWidth / 2, nHeight / 6, title);
    if (!line.empty()) {
        const int w = text.width(TextPainter::FONT_TEXT, line) + 20;
        c.panel(nWidth / 2 - w / 2, nHeight - 70, w, 30, rgb(240, 225, 190), rgb(110, 70, 30), 2, 6);
        text.drawCentred(c, TextPainter::FONT_TEXT, nWidth / 2, nHeight - 55, line);
    }
    return c;
}

Canvas ScreenPainter::bestiary(bool bEnemies, const TextPainter& text)
{
    // Portrait origins of the bestiary pages and the type each shows.
    struct Portrait {
        int nX, nY, nType;
    };
    const Portrait empire[] = {{0, 0, 4}, {0, 128, 5}, {128, 0, 11}, {128, 128, 12}, {256, 0, 15}, {384, 0, 21}, {384, 128, 24}};
    const Portrait orcs[] = {{0, 0, 0},     {384, 256, 21}, {0, 256, 36},  {128, 0, 3},    {384, 0, 8},
                             {384, 128, 10}, {256, 256, 19}, {256, 0, 38},  {0, 384, 15},   {256, 128, 25},
                             {128, 256, 17}, {256, 384, 30}, {0, 512, 27},  {128, 128, 34}, {0, 128, 31}};
    Canvas c(512, bEnemies ? 640 : 512);
    const auto draw = [&](const Portrait& p) {
        const Box cell{p.nX, p.nY, 128, 128};
        c.panel(cell.x, cell.y, cell.w, cell.h, bEnemies ? rgb(120, 60, 50) : rgb(60, 80, 130), rgb(30, 20, 15), 3, 10);
        const FigureLook look = bEnemies ? FigurePainter::enemyLook(p.nType) : FigurePainter::unitLook(p.nType, false);
        FigurePainter::draw(c, Box{cell.x + 4, cell.y + 4, cell.w - 8, cell.h - 8}, cell.x + 64, cell.y + 118, look, POSE_STAND, 0, 1);
    };
    if (bEnemies)
        for (const Portrait& p : orcs)
            draw(p);
    else
        for (const Portrait& p : empire)
            draw(p);
    // Level badges: the Empire's six in a row at y 475, the Orc Hordes' five in two rows.
    for (int k = 0; k < (bEnemies ? 5 : 6); ++k) {
        const int x = bEnemies ? 385 + 41 * (k % 3) : 1 + 41 * k;
        const int y = bEnemies ? (k <= 2 ? 433 : 476) : 475;
        c.panel(x, y, 40, 31, bEnemies ? rgb(150, 40, 30) : rgb(40, 80, 160), rgb(240, 210, 110), 2, 6);
        text.drawCentred(c, TextPainter::FONT_TITLE, x + 20, y + 15, std::to_string(k + 1));
    }
    return c;
}
