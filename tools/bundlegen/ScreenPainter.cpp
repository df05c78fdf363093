// Screen pictures: gradients, a frame, a scene of simple shapes, a title and a line of text.
#include "ScreenPainter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "FigurePainter.h"
#include "ResPainter.h"
#include "model/DataType.h"
#include "screens/FormWorldMap.h"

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
    // The unit pages put a 128-pixel cell at (16, 20), under the title banner (whose bottom is at
    // 47) and left of the header and quotation (from x 140): the framed portrait fills the cell's
    // lower left, 116 x 98, and the rest stays clear.
    const auto draw = [&](const Portrait& p) {
        const Box cell{p.nX, p.nY + 30, 116, 98};
        c.panel(cell.x, cell.y, cell.w, cell.h, bEnemies ? rgb(120, 60, 50) : rgb(60, 80, 130), rgb(30, 20, 15), 3, 10);
        const FigureLook look = bEnemies ? FigurePainter::enemyLook(p.nType) : FigurePainter::unitLook(p.nType, false);
        FigurePainter::draw(c, Box{cell.x + 4, cell.y + 4, cell.w - 8, cell.h - 8}, cell.x + cell.w / 2,
                            cell.bottom() - 8, look, POSE_STAND, 0, 1);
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

namespace {

constexpr float kPi = 3.14159265f;

// Draws a figure head and shoulders: the whole figure drawn on a tall scratch picture, its upper
// part laid over the box.
void bust(Canvas& c, const Box& b, const FigureLook& look)
{
    Canvas scratch(b.w * 2, b.h * 2);
    FigurePainter::draw(scratch, Box{0, 0, b.w * 2, b.h * 2}, b.w, b.h * 2 - 2, look, POSE_STAND, 0, 1);
    int nTop = 0; // the head's top: the first row the figure reaches
    while (nTop < scratch.height() - b.h && scratch.countVisible(Box{0, nTop, scratch.width(), 1}) == 0)
        ++nTop;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            c.blend(b.x + x, b.y + y, scratch.get(x + b.w / 2, y + std::max(0, nTop - b.h / 8)));
}

void tree(Canvas& c, float x, float y, float s, Rgba leaf)
{
    c.fillRect(static_cast<int>(x - s * 0.12f), static_cast<int>(y - s * 0.5f), std::max(2, static_cast<int>(s * 0.24f)), static_cast<int>(s * 0.5f), rgb(90, 60, 30));
    c.fillCircle(x, y - s * 0.8f, s * 0.5f, shade(leaf, 0.8f));
    c.fillCircle(x - s * 0.12f, y - s * 0.9f, s * 0.35f, leaf);
}

void mountain(Canvas& c, float x, float base, float w, float h)
{
    c.polygon({x - w / 2, base, x, base - h, x + w / 2, base}, rgb(120, 115, 120));
    c.polygon({x, base - h, x + w / 2, base, x + w * 0.1f, base}, rgb(95, 90, 100));
    c.polygon({x - w * 0.14f, base - h * 0.72f, x, base - h, x + w * 0.14f, base - h * 0.72f}, rgb(245, 245, 250));
}

// A castle on the skyline: walls, towers with battlements, a gate and banners.
void castle(Canvas& c, float x, float base, float s, Rgba stone, Rgba banner)
{
    c.fillRect(static_cast<int>(x - s), static_cast<int>(base - s * 0.6f), static_cast<int>(2 * s), static_cast<int>(s * 0.6f), stone);
    for (int k = -1; k <= 1; ++k) {
        const float tx = x + k * s * 0.85f, th = k == 0 ? s * 1.3f : s;
        c.fillRect(static_cast<int>(tx - s * 0.18f), static_cast<int>(base - th), static_cast<int>(s * 0.36f), static_cast<int>(th), shade(stone, 0.9f));
        c.polygon({tx - s * 0.24f, base - th, tx, base - th - s * 0.35f, tx + s * 0.24f, base - th}, rgb(120, 40, 40));
        c.line(tx, base - th - s * 0.35f, tx, base - th - s * 0.6f, 1.5f, rgb(60, 40, 30));
        c.polygon({tx, base - th - s * 0.6f, tx + s * 0.2f, base - th - s * 0.53f, tx, base - th - s * 0.46f}, banner);
    }
    for (float bx = x - s; bx < x + s; bx += s * 0.16f)
        c.fillRect(static_cast<int>(bx), static_cast<int>(base - s * 0.68f), std::max(2, static_cast<int>(s * 0.08f)), static_cast<int>(s * 0.08f) + 1, stone);
    c.fillEllipse(x, base - s * 0.12f, s * 0.16f, s * 0.22f, rgb(50, 30, 20));
}

// The campaign's land: mountains in the north, forests, a river, the roads between the cities in
// the order they open, and a clearing at each city (the screen draws the cities' markers).
void panorama(Canvas& c, const Box& b, const TextPainter& text)
{
    c.gradientRect(b.x, b.y, b.w, b.h, rgb(150, 175, 100), rgb(110, 140, 70));
    Dice dice(300);
    for (int k = 0; k < 400; ++k) // meadow speckle
        c.fillCircle(b.x + b.w * dice.unit(), b.y + b.h * dice.unit(), 2 + 3 * dice.unit(), rgb(130 + dice.below(30), 160 + dice.below(30), 80, 120));
    // the sea in the south-west corner
    c.fillEllipse(b.x - 40.0f, b.bottom() + 30.0f, 200, 110, rgb(70, 120, 180));
    c.fillEllipse(b.x - 40.0f, b.bottom() + 30.0f, 188, 98, rgb(90, 140, 200));
    // mountains along the north
    for (int k = 0; k < 22; ++k)
        mountain(c, b.x + k * 50.0f + 20 * dice.unit(), b.y + 40.0f + 10 * dice.unit(), 70 + 30 * dice.unit(), 40 + 25 * dice.unit());
    // the river, from the mountains to the sea in the south-east
    float rx = b.x + 620.0f, ry = b.y + 40.0f;
    while (ry < b.bottom()) {
        const float nx = rx + 18 * std::sin(ry / 40.0f), ny = ry + 8;
        c.line(rx, ry, nx, ny, 7, rgb(80, 130, 200));
        rx = nx;
        ry = ny;
    }
    const DataType types;
    const auto pos = [&](int m) { return std::pair<float, float>(b.x + types.m_MapTypes[m].m_WorldPos.m_nX, b.y + types.m_MapTypes[m].m_WorldPos.m_nY); };
    // forests, clear of the cities
    for (int k = 0; k < 160; ++k) {
        const float x = b.x + b.w * dice.unit(), y = b.y + 70 + (b.h - 80) * dice.unit();
        bool bClear = true;
        for (int m = 0; m < DataType::MAP_COUNT; ++m)
            bClear = bClear && std::hypot(x - pos(m).first, y - pos(m).second) > 45;
        if (bClear)
            tree(c, x, y, 9 + 6 * dice.unit(), rgb(50 + dice.below(30), 110 + dice.below(30), 50));
    }
    // roads: each city to the one it needs, the first to the free-standing ones
    for (int m = 0; m < DataType::MAP_COUNT; ++m) {
        const int nFrom = types.m_MapTypes[m].m_nReqCount > 0 ? types.m_MapTypes[m].m_nReq[0] : (m == 0 ? -1 : 0);
        if (nFrom < 0)
            continue;
        const auto [x0, y0] = pos(nFrom);
        const auto [x1, y1] = pos(m);
        const float mx = (x0 + x1) / 2 + (y1 - y0) * 0.15f, my = (y0 + y1) / 2 - (x1 - x0) * 0.15f;
        float px = x0, py = y0;
        for (int k = 1; k <= 24; ++k) {
            const float t = k / 24.0f;
            const float qx = (1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * mx + t * t * x1;
            const float qy = (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * my + t * t * y1;
            c.line(px, py, qx, qy, 6, rgb(150, 115, 70));
            c.line(px, py, qx, qy, 3, rgb(205, 175, 120));
            px = qx;
            py = qy;
        }
    }
    for (int m = 0; m < DataType::MAP_COUNT; ++m) // clearings where the cities stand
        c.fillEllipse(pos(m).first, pos(m).second + 4, 26, 12, rgb(190, 170, 120, 160));
    // Dark signboards under the names the world map writes in gold below each city and building,
    // so that they read against the meadow.
    const auto sign = [&](float x, float y, const char* pLabel) {
        const int w = text.width(TextPainter::FONT_TITLE, pLabel) + 10;
        const int top = static_cast<int>(y) + FormWorldMap::LABEL_BELOW;
        c.panel(static_cast<int>(x) - w / 2, top, w, 19, rgb(48, 34, 22, 235), rgb(120, 90, 50), 1, 4);
    };
    for (int m = 0; m < DataType::MAP_COUNT; ++m)
        sign(pos(m).first, pos(m).second, types.m_MapTypes[m].m_strName.getText());
    for (const FormWorldMap::Building& building : FormWorldMap::BUILDINGS)
        sign(static_cast<float>(b.x + building.x), static_cast<float>(b.y + building.y), building.pLabel);
}

// A sky from top to horizon, with a sun or moon.
void sky(Canvas& c, const Box& b, Rgba top, Rgba horizon, float fHorizon, bool bMoon)
{
    c.gradientRect(b.x, b.y, b.w, static_cast<int>(b.h * fHorizon), top, horizon);
    const float sx = b.x + b.w * 0.78f, sy = b.y + b.h * fHorizon * 0.35f;
    c.fillCircle(sx, sy, b.h * 0.07f, bMoon ? rgb(240, 240, 220) : rgb(255, 230, 150));
    if (bMoon) {
        Dice dice(7);
        for (int k = 0; k < 40; ++k)
            c.fillCircle(b.x + b.w * dice.unit(), b.y + b.h * fHorizon * 0.8f * dice.unit(), 0.8f, rgb(255, 255, 230, 200));
    }
}

void hills(Canvas& c, const Box& b, float fHorizon, Rgba near, uint32_t nSeed)
{
    Dice dice(nSeed);
    const float y = b.y + b.h * fHorizon;
    for (int k = 0; k < 6; ++k)
        c.fillEllipse(b.x + b.w * (k + dice.unit()) / 5.0f, y + b.h * 0.08f, b.w / 4.0f, b.h * (0.1f + 0.08f * dice.unit()), shade(near, 0.8f));
    c.fillRect(b.x, static_cast<int>(y + b.h * 0.08f), b.w, b.bottom() - static_cast<int>(y + b.h * 0.08f), near);
}

// Parchment: a warm sheet with darker, uneven edges.
void parchment(Canvas& c, const Box& b, uint32_t nSeed)
{
    c.gradientRect(b.x, b.y, b.w, b.h, rgb(240, 226, 190), rgb(222, 200, 156));
    for (int k = 0; k < 10; ++k)
        c.frameRect(b.x + k, b.y + k, b.w - 2 * k, b.h - 2 * k, 1, rgb(140, 100, 50, 90 - 9 * k));
    c.speckle(b, b.w * b.h / 80, rgb(180, 150, 100, 40), rgb(255, 250, 230, 40), nSeed);
}

// Vellum darkened with age, for the pages the screens write on in the gold title font (the story,
// the log book, the high scores): the gold stands well over 3:1 against it.
void darkVellum(Canvas& c, const Box& b, uint32_t nSeed)
{
    c.gradientRect(b.x, b.y, b.w, b.h, rgb(74, 54, 36), rgb(54, 38, 25));
    for (int k = 0; k < 10; ++k)
        c.frameRect(b.x + k, b.y + k, b.w - 2 * k, b.h - 2 * k, 1, rgb(20, 12, 6, 120 - 12 * k));
    c.speckle(b, b.w * b.h / 80, rgb(40, 28, 18, 60), rgb(110, 84, 56, 40), nSeed);
}

// A dark plaque let into a page, where the screen writes gold text on it.
void plaque(Canvas& c, const Box& b)
{
    c.panel(b.x, b.y, b.w, b.h, rgb(58, 40, 26), rgb(150, 110, 60), 1, 4);
}

} // namespace

void ScreenPainter::scene(Canvas& c, const Box& b, int nEntry, bool bMage, const TextPainter& text)
{
    switch (nEntry) {
    case 152: { // the castle at dusk behind the main menu
        sky(c, b, rgb(40, 30, 80), rgb(230, 120, 70), 0.62f, false);
        hills(c, b, 0.6f, rgb(40, 50, 40), 152);
        castle(c, b.x + b.w * 0.5f, b.y + b.h * 0.68f, 60, rgb(70, 60, 70), bMage ? rgb(150, 80, 220) : rgb(220, 60, 40));
        for (int k = 0; k < 9; ++k)
            tree(c, b.x + 20.0f + k * 55, b.bottom() - 10.0f - 6 * (k % 3), 22, rgb(30, 60, 35));
        return;
    }
    case 162:
    case 163: { // the heroes' portraits
        c.gradientRect(b.x, b.y, b.w, b.h, nEntry == 162 ? rgb(160, 70, 50) : rgb(90, 60, 150), rgb(30, 20, 30));
        bust(c, Box{b.x + 4, b.y + 4, b.w - 8, b.h - 8}, FigurePainter::unitLook(0, nEntry == 163));
        c.frameRect(b.x, b.y, b.w, b.h, 3, rgb(220, 180, 80));
        return;
    }
    case 304: // the storyteller: the old knight-commander
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(90, 100, 140), rgb(30, 30, 50));
        bust(c, Box{b.x + 4, b.y + 4, b.w - 8, b.h - 8}, FigurePainter::unitLook(10, false));
        c.frameRect(b.x, b.y, b.w, b.h, 3, rgb(200, 160, 80));
        return;
    case 300:
        panorama(c, b, text);
        return;
    case 301: { // the land, dimmed, behind the hero screens, the credits and the bestiary
        Canvas land(1024, 320);
        panorama(land, Box{0, 0, 1024, 320}, text);
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                const float dx = (x - b.w / 2.0f) / b.w, dy = (y - b.h / 2.0f) / b.h;
                const float f = 0.42f - 0.5f * (dx * dx + dy * dy);
                c.set(b.x + x, b.y + y, shade(mix(land.get(x + 300, y), rgb(40, 50, 80), 0.35f), std::max(0.15f, f)));
            }
        return;
    }
    case 303: // the story's page
        darkVellum(c, b, 303);
        c.fillRect(b.x + 30, b.y + 8, b.w - 60, 1, rgb(150, 110, 60));
        c.fillRect(b.x + 30, b.bottom() - 9, b.w - 60, 1, rgb(150, 110, 60));
        return;
    case 307:
    case 328: // the log book's and the high scores' pages
        darkVellum(c, b, static_cast<uint32_t>(nEntry));
        for (int y = b.y + 50; y < b.bottom() - 50; y += 44)
            c.fillRect(b.x + 24, y + 40, b.w - 48, 1, rgb(120, 90, 60, 120));
        return;
    case 348: { // the library's open book on a desk
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(90, 55, 30), rgb(50, 30, 15));
        c.panel(b.x + 8, b.y + 8, b.w - 16, b.h - 16, rgb(110, 30, 30), rgb(60, 15, 10), 3, 10);
        parchment(c, Box{b.x + 18, b.y + 16, b.w / 2 - 20, b.h - 32}, 348);
        parchment(c, Box{b.x + b.w / 2 + 2, b.y + 16, b.w / 2 - 20, b.h - 32}, 349);
        c.gradientRect(b.x + b.w / 2 - 6, b.y + 16, 12, b.h - 32, rgb(150, 120, 80), rgb(120, 90, 60));
        // Plaques where the screen writes in gold: the left page's page number (centred at 129,
        // 256), the right page's (344, 198), and the token labels and count (252..380, 246..280).
        plaque(c, Box{b.x + 107, b.y + 252, 44, 22});
        plaque(c, Box{b.x + 322, b.y + 194, 44, 22});
        plaque(c, Box{b.x + 246, b.y + 243, 134, 40});
        return;
    }
    case 371: // the promotion: a banner over the two cities of the new quests
        sky(c, b, rgb(30, 60, 110), rgb(130, 170, 200), 0.7f, false);
        hills(c, b, 0.7f, rgb(50, 90, 50), 371);
        castle(c, b.x + 70.0f, b.y + b.h * 0.75f, 40, rgb(150, 140, 130), rgb(60, 90, 200));
        castle(c, b.right() - 70.0f, b.y + b.h * 0.75f, 40, rgb(150, 140, 130), rgb(200, 60, 40));
        return;
    case 380:
    case 381: { // the promotion's pictures: Helegom in its forest, Breewich by its river
        const bool bForest = nEntry == 380;
        sky(c, b, bForest ? rgb(60, 90, 60) : rgb(90, 130, 190), bForest ? rgb(170, 200, 140) : rgb(220, 220, 200), 0.6f, false);
        hills(c, b, 0.58f, bForest ? rgb(40, 90, 40) : rgb(90, 140, 70), static_cast<uint32_t>(nEntry));
        if (!bForest)
            c.fillRect(b.x, b.y + b.h * 3 / 4, b.w, 10, rgb(80, 130, 200));
        castle(c, b.x + b.w / 2.0f, b.y + b.h * 0.66f, 34, bForest ? rgb(180, 190, 170) : rgb(170, 150, 120), rgb(230, 200, 60));
        for (int k = 0; k < (bForest ? 14 : 5); ++k)
            tree(c, b.x + 15.0f + k * (b.w - 30) / (bForest ? 13.0f : 4.0f), b.bottom() - 8.0f, bForest ? 30 : 20, rgb(40, 110, 40));
        return;
    }
    default:
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(120, 110, 100), rgb(70, 60, 55));
        return;
    }
}

namespace {

// A caption: the text in dark ink on a light scroll, centred at (cx, cy).
void caption(Canvas& c, const TextPainter& text, int cx, int cy, const std::string& line)
{
    const int w = text.width(TextPainter::FONT_TEXT, line) + 24;
    c.panel(cx - w / 2, cy - 14, w, 28, rgb(245, 232, 200), rgb(110, 70, 30), 2, 6);
    text.drawCentred(c, TextPainter::FONT_TEXT, cx, cy, line);
}

void figure(Canvas& c, float x, float y, float h, const FigureLook& look, FigurePose pose, int nPhase)
{
    const int w = static_cast<int>(h * 0.9f);
    FigurePainter::draw(c, Box{static_cast<int>(x) - w / 2, static_cast<int>(y - h), w, static_cast<int>(h) + 1}, static_cast<int>(x),
                        static_cast<int>(y), look, pose, nPhase, 4);
    c.resetClip();
}

// A battlefield: grass, a road from the left to the right edge, and stone pads beside it.
void field(Canvas& c, const Box& b, uint32_t nSeed)
{
    c.gradientRect(b.x, b.y, b.w, b.h, rgb(120, 160, 80), rgb(90, 130, 60));
    c.speckle(b, b.w * b.h / 90, rgb(70, 110, 50, 120), rgb(160, 190, 110, 120), nSeed);
    float px = static_cast<float>(b.x), py = b.y + b.h * 0.55f;
    for (int x = 4; x <= b.w; x += 4) {
        const float qx = static_cast<float>(b.x + x), qy = b.y + b.h * (0.55f + 0.12f * std::sin(x * kPi / b.w * 2));
        c.line(px, py, qx, qy, b.h * 0.16f, rgb(170, 140, 90));
        px = qx;
        py = qy;
    }
}

void pad(Canvas& c, float x, float y)
{
    c.fillEllipse(x, y, 26, 12, rgb(110, 100, 90));
    c.fillEllipse(x, y - 2, 22, 9, rgb(160, 150, 135));
}

void guildHouse(Canvas& c, float x, float y, float s, Rgba roof)
{
    c.fillRect(static_cast<int>(x - s * 0.4f), static_cast<int>(y - s * 0.55f), static_cast<int>(s * 0.8f), static_cast<int>(s * 0.55f), rgb(200, 180, 140));
    c.polygon({x - s * 0.55f, y - s * 0.5f, x, y - s, x + s * 0.55f, y - s * 0.5f}, roof);
    c.fillRect(static_cast<int>(x - s * 0.1f), static_cast<int>(y - s * 0.28f), static_cast<int>(s * 0.2f), static_cast<int>(s * 0.28f), rgb(90, 60, 30));
}

} // namespace

Canvas ScreenPainter::howToPlay(int nPage, const TextPainter& text)
{
    const char* pLines[4] = {"Build guilds at the flags", "Stop the enemies on the roads", "Upgrade and advance", "Use potions and spells"};
    Canvas c(480, 320, rgb(0, 0, 0));
    const Box b{0, 0, 480, 320};
    field(c, b, 10u + static_cast<uint32_t>(nPage));
    const float road = 176;
    switch (nPage) {
    case 0: // slots beside the road: one has its guild, one is being built, one waits with its flag
        pad(c, 110, 130);
        pad(c, 240, 120);
        ResPainter::buildingSite(c, Box{347, 174, 47, 71}, 0);
        guildHouse(c, 110, 130, 60, rgb(170, 60, 40));
        for (int k = 0; k < 3; ++k)
            c.line(225.0f + k * 15, 120, 225.0f + k * 15, 80, 2, rgb(150, 110, 60));
        c.line(220, 95, 260, 95, 2, rgb(170, 130, 70));
        c.ring(370, 212, 40, 3, rgb(255, 230, 90));
        figure(c, 60, 130, 40, FigurePainter::unitLook(4, false), POSE_STAND, 0);
        break;
    case 1: // enemies on the road, the guild's soldiers blocking it
        for (int k = 0; k < 4; ++k)
            figure(c, 40.0f + k * 48, road + 8 - 6 * (k % 2), 46, FigurePainter::enemyLook(k < 2 ? 3 : 8), POSE_WALK, k);
        for (int k = 0; k < 2; ++k)
            figure(c, 290.0f + k * 36, road + 4 + 8 * k, 48, FigurePainter::unitLook(4, false), POSE_ATTACK, k);
        guildHouse(c, 400, 120, 70, rgb(170, 60, 40));
        c.line(380, 100, 250, 150, 2, rgb(140, 100, 50)); // an arrow in flight
        break;
    case 2: { // a guild, then the same guild upgraded: larger, with its level's star
        pad(c, 130, 150);
        pad(c, 350, 150);
        guildHouse(c, 130, 150, 55, rgb(60, 90, 170));
        guildHouse(c, 350, 150, 80, rgb(60, 90, 170));
        c.polygon({205, 95, 255, 95, 255, 80, 285, 105, 255, 130, 255, 115, 205, 115}, rgb(250, 210, 50));
        for (int k = 0; k < 3; ++k)
            c.fillCircle(320.0f + k * 30, 50, 9, rgb(255, 215, 60));
        figure(c, 60, 240, 50, FigurePainter::unitLook(7, false), POSE_STAND, 0);
        break;
    }
    default: { // a potion for a soldier, a spell's lightning on the enemies
        for (int k = 0; k < 3; ++k)
            figure(c, 300.0f + k * 50, road + 8, 46, FigurePainter::enemyLook(8), POSE_WALK, k);
        for (int k = 0; k < 3; ++k) {
            float x = 320.0f + k * 50, y = 20;
            for (int s = 0; s < 6; ++s) {
                const float nx = x + (s % 2 ? 10 : -10), ny = y + 22;
                c.line(x, y, nx, ny, 3, rgb(220, 230, 255));
                x = nx;
                y = ny;
            }
        }
        figure(c, 120, road + 10, 52, FigurePainter::unitLook(4, false), POSE_STAND, 0);
        c.fillCircle(170, 110, 16, rgb(210, 30, 60));
        c.fillRect(164, 84, 12, 14, rgb(210, 225, 235));
        break;
    }
    }
    c.frameRect(0, 0, 480, 320, 4, rgb(200, 170, 90));
    text.drawCentred(c, TextPainter::FONT_TITLE, 240, 22, "How to play");
    caption(c, text, 240, 250, pLines[nPage]);
    return c;
}

Canvas ScreenPainter::comic(int nPage, const TextPainter& text)
{
    // Four panels a page: where the story stands, who acts, and its caption.
    const char* pCaptions[5][4] = {
        {"Siria, the last city of the west", "Its walls had stood for a hundred years", "Then smoke rose over the hills",
         "The orc hordes were coming"},
        {"The captain called the guilds", "Archers to the walls!", "Mages to the towers!", "The gate must hold"},
        {"They came at dusk", "Goblins, orcs and worse", "The first wave broke on the gate", "But more were coming"},
        {"The hero rode out", "Sword against axe", "The ogre chief fell", "The hordes wavered"},
        {"At dawn the road was clear", "Siria stood", "The guilds raised their banners", "The story goes on"},
    };
    Canvas c(960, 640, rgb(30, 20, 15));
    Dice dice(20u + static_cast<uint32_t>(nPage));
    for (int k = 0; k < 4; ++k) {
        const Box p{16 + (k % 2) * 472, 16 + (k / 2) * 312, 456, 296};
        const int nKind = (nPage * 4 + k) % 5;
        c.setClip(p);
        switch (nKind) {
        case 0: // the city
            sky(c, p, rgb(60, 80, 140), rgb(240, 170, 110), 0.65f, false);
            hills(c, p, 0.65f, rgb(60, 90, 50), static_cast<uint32_t>(k));
            castle(c, p.x + p.w / 2.0f, p.y + p.h * 0.75f, 70, rgb(170, 160, 150), rgb(60, 90, 200));
            break;
        case 1: // the enemy marching
            sky(c, p, rgb(90, 40, 40), rgb(200, 110, 60), 0.55f, false);
            hills(c, p, 0.55f, rgb(70, 60, 40), static_cast<uint32_t>(k) + 5);
            for (int n = 0; n < 6; ++n)
                figure(c, p.x + 40.0f + n * 70, p.y + p.h - 30.0f - 10 * (n % 2), 90, FigurePainter::enemyLook(dice.below(12)), POSE_WALK, n);
            break;
        case 2: // the defenders
            sky(c, p, rgb(70, 110, 170), rgb(200, 220, 230), 0.6f, false);
            hills(c, p, 0.6f, rgb(90, 130, 70), static_cast<uint32_t>(k) + 9);
            for (int n = 0; n < 4; ++n)
                figure(c, p.x + 70.0f + n * 100, p.y + p.h - 30.0f, 120, FigurePainter::unitLook(4 + 4 * n % 20, false), POSE_STAND, 0);
            break;
        case 3: // the clash
            sky(c, p, rgb(50, 40, 60), rgb(160, 100, 90), 0.5f, false);
            hills(c, p, 0.5f, rgb(80, 90, 60), static_cast<uint32_t>(k) + 13);
            figure(c, p.x + 150.0f, p.y + p.h - 30.0f, 170, FigurePainter::unitLook(0, false), POSE_ATTACK, 1);
            figure(c, p.x + 320.0f, p.y + p.h - 30.0f, 180, FigurePainter::enemyLook(dice.below(40)), POSE_ATTACK, 2);
            break;
        default: // the hero's face
            c.gradientRect(p.x, p.y, p.w, p.h, rgb(150, 60, 40), rgb(40, 20, 20));
            bust(c, Box{p.x + p.w / 2 - 140, p.y + 10, 280, p.h - 10}, FigurePainter::unitLook(0, nPage % 2 == 1));
            break;
        }
        c.resetClip();
        c.frameRect(p.x, p.y, p.w, p.h, 4, rgb(20, 15, 10));
        caption(c, text, p.x + p.w / 2, p.y + 30, pCaptions[nPage][k]);
    }
    return c;
}
