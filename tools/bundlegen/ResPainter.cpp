// One small drawing per group of sprite-table entries; entries no screen names get a labelled
// panel in their sheet's colours, so that every cell shows something and can be told apart.
#include "ResPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PictureFiles.h"
#include "model/DataArtifactCatalogue.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Palette {
    Rgba panel;
    Rgba border;
    Rgba accent;
};

Palette paletteOf(Res::Sheet sheet, SheetLook look)
{
    switch (sheet) {
    case Res::SHEET_INTERFACE:
        return look == LOOK_SNOW ? Palette{rgb(150, 175, 205), rgb(40, 60, 90), rgb(235, 245, 255)}
                                 : Palette{rgb(150, 105, 60), rgb(60, 35, 15), rgb(245, 205, 90)};
    case Res::SHEET_MENU:
        return look == LOOK_MAGE ? Palette{rgb(110, 70, 150), rgb(40, 20, 60), rgb(230, 200, 250)}
                                 : Palette{rgb(150, 50, 40), rgb(60, 20, 10), rgb(250, 210, 110)};
    case Res::SHEET_MAP: return {rgb(120, 150, 80), rgb(50, 60, 30), rgb(240, 230, 170)};
    case Res::SHEET_STORY: return {rgb(200, 170, 120), rgb(90, 60, 30), rgb(80, 40, 20)};
    case Res::SHEET_EVENT: return {rgb(180, 160, 110), rgb(70, 50, 20), rgb(150, 40, 30)};
    case Res::SHEET_HIGHSCORES: return {rgb(70, 80, 130), rgb(20, 25, 50), rgb(250, 220, 100)};
    case Res::SHEET_LIBRARY: return {rgb(110, 70, 40), rgb(40, 25, 10), rgb(230, 200, 140)};
    case Res::SHEET_PROMO: return {rgb(40, 110, 130), rgb(10, 40, 50), rgb(250, 240, 200)};
    case Res::SHEET_PAPER: return {rgb(225, 205, 160), rgb(120, 90, 50), rgb(90, 60, 30)};
    default: return {rgb(110, 110, 120), rgb(30, 30, 40), rgb(240, 230, 150)};
    }
}

// The item kind (slot) that first uses an icon number: 0 helmet, 1 weapon, 2 armour, 3 extra,
// -1 none.
int iconKind(int nIcon)
{
    for (const DataArtifactCatalogue::BaseItem& item : DataArtifactCatalogue::baseItems())
        if (item.nIcon == nIcon)
            return item.nSlot;
    for (int n = 0; n < DataArtifactCatalogue::IAP_COUNT; ++n)
        if (const DataArtifactCatalogue::IAPItem* pItem = DataArtifactCatalogue::iapItem(n); pItem && pItem->nIcon == nIcon)
            return 3;
    return -1;
}

const Rgba kKindColours[5] = {rgb(120, 180, 255), rgb(255, 110, 90), rgb(140, 230, 120), rgb(250, 215, 80), rgb(210, 210, 210)};

struct Painter {
    Canvas& c;
    const TextPainter& text;
    Palette pal;
    SheetLook look;

    void label(const Box& b, const std::string& s, Rgba tint = Rgba{255, 255, 255, 255})
    {
        if (b.h >= 14 && text.width(TextPainter::FONT_TEXT, s) <= b.w)
            text.drawCentred(c, TextPainter::FONT_TEXT, b.x + b.w / 2, b.y + b.h / 2, s, tint);
    }
    void title(const Box& b, const std::string& s)
    {
        if (b.h >= 20 && text.width(TextPainter::FONT_TITLE, s) <= b.w)
            text.drawCentred(c, TextPainter::FONT_TITLE, b.x + b.w / 2, b.y + b.h / 2, s);
        else
            label(b, s);
    }
    void panel(const Box& b, Rgba body)
    {
        c.panel(b.x, b.y, b.w, b.h, body, pal.border, std::max(1, std::min(b.w, b.h) / 12), std::min(b.w, b.h) / 5);
    }
    float cx(const Box& b) const { return b.x + b.w / 2.0f; }
    float cy(const Box& b) const { return b.y + b.h / 2.0f; }
    void star(const Box& b, Rgba col)
    {
        std::vector<float> pts;
        const float r = std::min(b.w, b.h) * 0.48f;
        for (int k = 0; k < 10; ++k) {
            const float a = -kPi / 2 + k * kPi / 5, rr = k % 2 ? r * 0.45f : r;
            pts.push_back(cx(b) + rr * std::cos(a));
            pts.push_back(cy(b) + rr * std::sin(a));
        }
        c.polygon(pts, col);
    }
    void coin(const Box& b)
    {
        const float r = std::min(b.w, b.h) * 0.45f;
        c.fillCircle(cx(b), cy(b), r, rgb(200, 150, 30));
        c.fillCircle(cx(b), cy(b), r * 0.75f, rgb(250, 210, 70));
    }
    void house(const Box& b, Rgba roof)
    {
        const float w = b.w, h = b.h;
        c.fillRect(b.x + static_cast<int>(w * 0.15f), b.y + static_cast<int>(h * 0.45f), static_cast<int>(w * 0.7f), static_cast<int>(h * 0.5f), rgb(190, 170, 130));
        c.polygon({b.x + w * 0.05f, b.y + h * 0.5f, b.x + w * 0.5f, b.y + h * 0.08f, b.x + w * 0.95f, b.y + h * 0.5f}, roof);
        c.fillRect(b.x + static_cast<int>(w * 0.42f), b.y + static_cast<int>(h * 0.7f), std::max(2, static_cast<int>(w * 0.16f)), static_cast<int>(h * 0.25f), rgb(90, 60, 30));
    }
    void arrowShape(const Box& b, bool bRight, Rgba col)
    {
        const float y0 = b.y + b.h * 0.3f, y1 = b.y + b.h * 0.7f;
        const float tip = bRight ? b.x + b.w - 1.0f : b.x + 1.0f, base = bRight ? b.x + b.w * 0.55f : b.x + b.w * 0.45f;
        const float tail = bRight ? b.x + 1.0f : b.x + b.w - 1.0f;
        c.polygon({tail, y0, base, y0, base, static_cast<float>(b.y), tip, cy(b), base, static_cast<float>(b.bottom()), base, y1, tail, y1}, col);
    }
    void generic(const Box& b, int nEntry)
    {
        panel(b, pal.panel);
        label(b, std::to_string(nEntry), pal.accent);
    }
};

Rgba unitColour(int n) // a roof or icon colour per unit or button number
{
    const Rgba colours[] = {rgb(200, 60, 50), rgb(60, 140, 60), rgb(60, 90, 190), rgb(140, 60, 170), rgb(220, 160, 40),
                            rgb(40, 160, 160), rgb(180, 100, 50), rgb(120, 120, 130)};
    return colours[((n % 8) + 8) % 8];
}

void paintEntry(Painter& p, int e, const Box& b, int nFrame, int nFrames)
{
    Canvas& c = p.c;
    const float cx = p.cx(b), cy = p.cy(b);
    const float r = std::min(b.w, b.h) / 2.0f;
    if (e <= 5) { // HUD
        p.panel(b, p.pal.panel);
        const Box icon{b.x + 3, b.y + 3, b.h - 6, b.h - 6};
        switch (e) {
        case 0: p.coin(icon); break; // the game writes the gold beside the coin
        case 1: c.fillRect(b.x + b.w / 2 - 7, b.y + 7, 5, b.h - 14, p.pal.accent); c.fillRect(b.x + b.w / 2 + 2, b.y + 7, 5, b.h - 14, p.pal.accent); break;
        case 2: c.polygon({cx - 6, b.y + 7.0f, cx + 8, cy, cx - 6, b.bottom() - 7.0f}, p.pal.accent); break;
        case 3:
            c.fillCircle(b.x + 12.0f, cy - 3, 5, rgb(220, 40, 50));
            c.fillCircle(b.x + 20.0f, cy - 3, 5, rgb(220, 40, 50));
            c.polygon({b.x + 7.0f, cy - 1, b.x + 25.0f, cy - 1, b.x + 16.0f, cy + 9}, rgb(220, 40, 50));
            break; // the game writes the lives beside the heart
        default: {
            const Rgba col = e == 5 ? rgb(255, 240, 120) : p.pal.accent;
            c.polygon({cx - 10, b.y + 8.0f, cx, cy, cx - 10, b.bottom() - 8.0f}, col);
            c.polygon({cx, b.y + 8.0f, cx + 10, cy, cx, b.bottom() - 8.0f}, col);
        }
        }
        return;
    }
    if (e == Res::RES_BUILDING_SITE) { // the site fills up with scaffolding frame by frame
        c.fillEllipse(cx, b.bottom() - 8.0f, b.w * 0.45f, 7, rgb(120, 95, 60));
        const int nTop = b.bottom() - 10 - (b.h - 16) * (nFrame + 1) / nFrames;
        for (int k = 0; k < 3; ++k)
            c.line(b.x + 8.0f + k * (b.w - 16) / 2.0f, b.bottom() - 10.0f, b.x + 8.0f + k * (b.w - 16) / 2.0f, static_cast<float>(nTop), 2, rgb(150, 110, 60));
        for (int y = b.bottom() - 14; y > nTop; y -= 10)
            c.line(b.x + 6.0f, static_cast<float>(y), b.right() - 6.0f, static_cast<float>(y), 2, rgb(170, 130, 70));
        return;
    }
    if (e >= 7 && e <= 22) { // guild-menu buttons
        p.panel(b, p.pal.panel);
        const Box inner{b.x + b.w / 6, b.y + b.h / 6, b.w * 2 / 3, b.h * 2 / 3};
        if (e == 18) { // potion
            c.fillCircle(cx, cy + 5, r * 0.4f, rgb(200, 40, 60));
            c.fillRect(static_cast<int>(cx) - 3, static_cast<int>(cy - r * 0.55f), 6, static_cast<int>(r * 0.4f), rgb(200, 220, 230));
        } else if (e == 19) {
            p.star(inner, rgb(150, 200, 255));
        } else if (e == 20) {
            p.coin(inner);
        } else {
            p.house(inner, unitColour(e));
        }
        return;
    }
    if (e >= 23 && e <= 27) { // confirmation pictures
        c.fillCircle(cx, cy, r - 1, p.pal.border);
        c.fillCircle(cx, cy, r - 4, e == 25 ? rgb(200, 60, 40) : rgb(60, 170, 60));
        c.line(cx - r * 0.4f, cy, cx - r * 0.1f, cy + r * 0.35f, 4, rgb(255, 255, 255));
        c.line(cx - r * 0.1f, cy + r * 0.35f, cx + r * 0.45f, cy - r * 0.35f, 4, rgb(255, 255, 255));
        return;
    }
    if (e == 28) {
        c.ring(cx, cy, r - 1, 5, rgb(255, 220, 80));
        return;
    }
    if ((e >= 29 && e <= 34) || e == 39 || e == 46) { // guild buildings by unit type
        // roof colour and the emblem over the door tell the guilds apart: bowmen 29, infantry 30,
        // mages 31, rangers 32, berserkers 33, heroes 34, halflings 39, the mini ogre 46
        struct Guild {
            int nEntry;
            Rgba roof;
            char cEmblem; // b bow, s sword, o orb, a axe, c crown, d dagger, k club
        };
        const Guild guilds[] = {{29, rgb(60, 140, 60), 'b'}, {30, rgb(170, 60, 40), 's'}, {31, rgb(70, 70, 190), 'o'},
                                {32, rgb(40, 100, 50), 'b'}, {33, rgb(200, 110, 40), 'a'}, {34, rgb(220, 180, 40), 'c'},
                                {39, rgb(110, 80, 50), 'd'}, {46, rgb(120, 110, 70), 'k'}};
        for (const Guild& g : guilds) {
            if (g.nEntry != e)
                continue;
            p.house(b, g.roof);
            const float ex = cx, ey = b.y + b.h * 0.36f, er = std::min(b.w, b.h) * 0.11f;
            c.fillCircle(ex, ey, er + 2, rgb(240, 230, 200));
            switch (g.cEmblem) {
            case 'b': c.ring(ex + er * 0.3f, ey, er, 2, rgb(110, 70, 30)); break;
            case 's': c.line(ex - er, ey + er, ex + er, ey - er, 2.5f, rgb(120, 120, 130)); break;
            case 'o': c.fillCircle(ex, ey, er * 0.7f, rgb(80, 120, 240)); break;
            case 'a': c.line(ex - er, ey + er, ex + er * 0.5f, ey - er * 0.5f, 2, rgb(110, 70, 30)); c.fillCircle(ex + er * 0.5f, ey - er * 0.5f, er * 0.5f, rgb(150, 150, 160)); break;
            case 'c': c.polygon({ex - er, ey + er * 0.6f, ex - er, ey - er * 0.4f, ex - er * 0.4f, ey, ex, ey - er, ex + er * 0.4f, ey, ex + er, ey - er * 0.4f, ex + er, ey + er * 0.6f}, rgb(230, 180, 30)); break;
            case 'd': c.line(ex - er * 0.6f, ey + er * 0.6f, ex + er * 0.6f, ey - er * 0.6f, 1.5f, rgb(140, 140, 150)); break;
            default: c.line(ex - er * 0.6f, ey + er * 0.8f, ex + er * 0.5f, ey - er * 0.5f, 3, rgb(110, 70, 30)); break;
            }
        }
        return;
    }
    if (e >= 36 && e <= 38) { // the hero guild's waving flag
        c.line(b.x + 2.0f, static_cast<float>(b.y), b.x + 2.0f, static_cast<float>(b.bottom()), 2, rgb(90, 60, 30));
        for (int x = 4; x < b.w; ++x) {
            const float wave = 2.5f * std::sin((x / 12.0f) + (e - 36) * 2.1f);
            c.fillRect(b.x + x, static_cast<int>(b.y + 2 + wave), 1, b.h - 6, rgb(200, 40, 40));
        }
        return;
    }
    if (e >= 40 && e <= 45) { // traps: spikes in a pit
        c.fillEllipse(cx, cy + 6, r * 0.9f, r * 0.5f, rgb(70, 50, 30));
        for (int k = 0; k < 5; ++k) {
            const float x = b.x + 8.0f + k * (b.w - 16) / 4.0f;
            c.polygon({x - 4, cy + 10, x, cy - 12 + (e - 40) * 2.0f, x + 4, cy + 10}, rgb(190, 190, 200));
        }
        return;
    }
    if (e == Res::RES_LEVEL_DIGITS || e == 48 || e == 49) { // level badges
        p.panel(b, e == 49 ? rgb(120, 60, 170) : rgb(60, 90, 160));
        const std::string s = e == 48 ? "5" : (e == 49 ? "A" : std::to_string(nFrame + 1));
        p.title(b, s);
        return;
    }
    if (e == 50 || (e >= 384 && e <= 386)) { // veil, dimmer and darkness: plain dark fills
        c.fillRect(b.x, b.y, b.w, b.h, e == 386 ? rgb(40, 0, 0) : rgb(0, 0, 0, e == 50 ? 160 : 255));
        return;
    }
    if (e == 52) { // options: a gear
        c.fillCircle(cx, cy, r - 2, p.pal.border);
        for (int k = 0; k < 8; ++k)
            c.line(cx, cy, cx + (r - 3) * std::cos(k * kPi / 4), cy + (r - 3) * std::sin(k * kPi / 4), 7, p.pal.accent);
        c.fillCircle(cx, cy, r * 0.6f, p.pal.accent);
        c.fillCircle(cx, cy, r * 0.25f, p.pal.border);
        return;
    }
    if (e == Res::RES_HP_FRAME) {
        c.fillRect(b.x, b.y, b.w, b.h, rgb(20, 10, 10));
        c.fillRect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, rgb(90, 20, 20));
        return;
    }
    if (e == Res::RES_HP_FILL) {
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(120, 240, 100), rgb(30, 140, 30));
        return;
    }
    if (e == 58 || e == 59) {
        p.arrowShape(b, e == 58, rgb(250, 200, 40));
        return;
    }
    if (e >= 67 && e <= 69) { // status icons
        if (e == 67) {
            c.fillCircle(cx, b.y + 6.0f, 4, rgb(230, 190, 150));
            c.fillRect(b.x + 5, b.y + 10, b.w - 10, b.h - 12, rgb(200, 60, 40));
        } else if (e == 68) {
            c.polygon({cx, b.y + 1.0f, b.right() - 3.0f, cy + 4, cx, b.bottom() - 1.0f, b.x + 3.0f, cy + 4}, rgb(80, 200, 60));
        } else {
            for (int k = 0; k < 3; ++k)
                c.line(cx - 8 * std::cos(k * kPi / 3), cy - 8 * std::sin(k * kPi / 3), cx + 8 * std::cos(k * kPi / 3), cy + 8 * std::sin(k * kPi / 3), 2, rgb(150, 210, 255));
        }
        return;
    }
    if (e == 71) {
        p.star(b, rgb(255, 200, 60));
        return;
    }
    if (e >= Res::RES_POTION_DRINK && e <= 78) { // the bottle empties picture by picture
        const int k = e - Res::RES_POTION_DRINK;
        c.fillRect(b.x + 7, b.y + 1, 6, 6, rgb(200, 220, 230));
        c.fillCircle(cx, cy + 4, 8, rgb(220, 230, 240, 200));
        const int nLevel = 14 - 2 * k;
        c.setClip(Box{b.x, b.bottom() - 5 - nLevel, b.w, nLevel + 5});
        c.fillCircle(cx, cy + 4, 7, rgb(210, 40, 60));
        c.resetClip();
        return;
    }
    if (e >= 79 && e <= 84) { // spell casting: a turning sparkle
        const float a = (e - 79) * kPi / 6;
        for (int k = 0; k < 4; ++k)
            c.line(cx, cy, cx + 8 * std::cos(a + k * kPi / 2), cy + 11 * std::sin(a + k * kPi / 2), 2, rgb(160, 220, 255));
        c.fillCircle(cx, cy, 3, rgb(255, 255, 255));
        return;
    }
    if (e == 85) { // walking home
        c.polygon({cx, static_cast<float>(b.y), static_cast<float>(b.right()), b.y + 10.0f, static_cast<float>(b.x), b.y + 10.0f}, rgb(250, 220, 90));
        c.fillRect(b.x + 3, b.y + 10, b.w - 6, b.h - 10, rgb(250, 220, 90));
        return;
    }
    if (e == 86) {
        p.coin(b);
        return;
    }
    if (e >= 89 && e <= 91) {
        p.star(b, e == 91 ? rgb(255, 230, 90) : rgb(230, 200, 60));
        return;
    }
    if (e == 92 || e == 93) {
        for (int k = 0; k < 3; ++k)
            c.line(cx - r * std::cos(k * kPi / 3), cy - r * std::sin(k * kPi / 3), cx + r * std::cos(k * kPi / 3), cy + r * std::sin(k * kPi / 3), 1.5f, rgb(255, 255, 255));
        return;
    }
    if (e >= 94 && e <= 102) { // text-box frame: pieces that join at their edges
        const int k = e - 94, col = k % 3, row = k / 3;
        const Rgba fill = rgb(250, 240, 210, 235), edge = rgb(110, 70, 30);
        c.fillRect(b.x, b.y, b.w, b.h, fill);
        const int t = 3;
        if (row == 0) c.fillRect(b.x, b.y, b.w, t, edge);
        if (row == 2) c.fillRect(b.x, b.bottom() - t, b.w, t, edge);
        if (col == 0) c.fillRect(b.x, b.y, t, b.h, edge);
        if (col == 2) c.fillRect(b.right() - t, b.y, t, b.h, edge);
        return;
    }
    if (e >= 103 && e <= 106) { // pointers: 103, 104 point left, 105, 106 point up
        const Rgba fill = rgb(250, 240, 210), edge = rgb(110, 70, 30);
        if (e <= 104)
            c.polygon({static_cast<float>(b.x), cy, static_cast<float>(b.right()), static_cast<float>(b.y), static_cast<float>(b.right()), static_cast<float>(b.bottom())}, edge);
        else
            c.polygon({cx, static_cast<float>(b.y), static_cast<float>(b.right()), static_cast<float>(b.bottom()), static_cast<float>(b.x), static_cast<float>(b.bottom())}, edge);
        c.fillRect(b.x + b.w / 3, b.y + b.h / 3, std::max(1, b.w / 3), std::max(1, b.h / 3), fill);
        return;
    }
    if (e == 107) { // tutorial arrow, pointing down
        c.polygon({b.x + b.w * 0.3f, static_cast<float>(b.y), b.x + b.w * 0.7f, static_cast<float>(b.y), b.x + b.w * 0.7f, b.y + b.h * 0.5f,
                   b.right() - 1.0f, b.y + b.h * 0.5f, cx, b.bottom() - 1.0f, b.x + 1.0f, b.y + b.h * 0.5f, b.x + b.w * 0.3f, b.y + b.h * 0.5f},
                  rgb(250, 210, 40));
        return;
    }
    if (e == 108 || e == 109) { // arrows, flying right
        c.line(b.x + 1.0f, cy, b.right() - 6.0f, cy, 2, rgb(140, 100, 50));
        c.polygon({b.right() - 8.0f, static_cast<float>(b.y), static_cast<float>(b.right()), cy, b.right() - 8.0f, static_cast<float>(b.bottom())}, e == 109 ? rgb(80, 220, 60) : rgb(200, 200, 210));
        c.fillRect(b.x, b.y, 4, b.h, rgb(230, 230, 230));
        return;
    }
    if (e == 110 || e == 111) { // meteors: a burning rock with its tail
        c.polygon({static_cast<float>(b.x), static_cast<float>(b.y), cx + 4, cy - 6, cx - 6, cy + 4}, rgb(250, 150, 30, 200));
        c.fillCircle(cx + 3, cy + 5, r * 0.55f, rgb(250, 120, 20));
        c.fillCircle(cx + 3, cy + 5, r * 0.35f, rgb(110, 60, 40));
        return;
    }
    if (e == 112) {
        c.fillEllipse(cx, cy, b.w * 0.48f, b.h * 0.45f, rgb(90, 70, 50));
        c.fillEllipse(cx, cy + 2, b.w * 0.36f, b.h * 0.3f, rgb(40, 30, 25));
        return;
    }
    if (e == 113) { // lightning bolt, a zigzag along the strip
        float x = static_cast<float>(b.x), y = cy;
        for (int k = 1; k <= 8; ++k) {
            const float nx = b.x + b.w * k / 8.0f, ny = cy + (k % 2 ? -b.h * 0.35f : b.h * 0.35f);
            c.line(x, y, nx, ny, 3, rgb(220, 230, 255));
            x = nx;
            y = ny;
        }
        return;
    }
    if (e == 114) { // lightning flash
        for (int k = 8; k >= 1; --k)
            c.fillCircle(cx, cy, r * k / 8.0f, rgb(200 + 6 * k, 220 + 4 * k, 255, 40 + 20 * (8 - k)));
        return;
    }
    if (e == Res::RES_ICE_BOLT) { // an ice shard that grows frame by frame
        const float s = (nFrame + 1.0f) / nFrames;
        c.polygon({cx, b.bottom() - 1.0f - (b.h - 2) * s, cx + b.w * 0.35f * s + 1, b.bottom() - 1.0f - (b.h - 2) * s * 0.4f, cx,
                   static_cast<float>(b.bottom() - 1), cx - b.w * 0.35f * s - 1, b.bottom() - 1.0f - (b.h - 2) * s * 0.4f},
                  rgb(170, 220, 255, 230));
        c.line(cx, b.bottom() - 2.0f, cx, b.bottom() - 1.0f - (b.h - 2) * s * 0.8f, 1, rgb(255, 255, 255));
        return;
    }
    if (e >= Res::RES_ITEM_ICON && e < Res::RES_ITEM_ICON + Res::ITEM_ICON_COUNT) { // item icons
        const int nIcon = e - Res::RES_ITEM_ICON;
        const int nKind = iconKind(nIcon);
        p.panel(b, rgb(70, 60, 55));
        const Rgba col = kKindColours[nKind < 0 ? 4 : nKind];
        switch (nKind) {
        case 0: c.fillEllipse(cx, cy + 2, 13, 11, col); c.fillRect(b.x + 10, static_cast<int>(cy) + 2, b.w - 20, 5, col); break;
        case 1: c.line(b.x + 10.0f, b.bottom() - 10.0f, b.right() - 10.0f, b.y + 10.0f, 4, col); c.line(b.x + 10.0f, b.y + 28.0f, b.x + 20.0f, b.y + 38.0f, 3, col); break;
        case 2: c.polygon({b.x + 10.0f, b.y + 9.0f, b.right() - 10.0f, b.y + 9.0f, b.right() - 12.0f, cy + 6, cx, b.bottom() - 6.0f, b.x + 12.0f, cy + 6}, col); break;
        default: c.ring(cx, cy, 12, 4, col); c.fillCircle(cx, cy - 12, 4, rgb(255, 255, 255)); break;
        }
        // the icon number, coloured by the item kind, in the lower right corner
        const std::string s = std::to_string(nIcon);
        p.text.draw(c, TextPainter::FONT_TEXT, b.right() - 3 - p.text.width(TextPainter::FONT_TEXT, s), b.bottom() - 18, s, col);
        return;
    }
    if (e >= Res::RES_EVENT_ICON && e < Res::RES_EVENT_ICON + 20) { // log-book event icons
        p.panel(b, unitColour(e));
        p.label(b, "E" + std::to_string(e - Res::RES_EVENT_ICON), p.pal.accent);
        return;
    }
    if (e >= 329 && e <= 347) { // rank pictures: a medal with the rank
        c.fillRect(b.x + b.w / 2 - 8, b.y, 16, b.h / 2, rgb(60, 80, 170));
        c.fillCircle(cx, cy + 3, std::min(b.w, b.h) * 0.35f, rgb(220, 180, 60));
        p.label(Box{b.x, b.y + 6, b.w, b.h - 3}, std::to_string(e - 328), rgb(60, 30, 10));
        return;
    }
    if (b.w >= 400 && b.h >= 200) { // full-screen backgrounds and the panorama
        c.gradientRect(b.x, b.y, b.w, b.h, shade(p.pal.panel, 1.3f), shade(p.pal.panel, 0.6f));
        if (e == 300 || e == 301) { // world map: hills and a river
            for (int k = 0; k < 12; ++k)
                c.fillEllipse(b.x + b.w * (k + 0.5f) / 12, b.bottom() - b.h * 0.2f, b.w / 10.0f, b.h * (0.2f + 0.1f * (k % 3)), rgb(90, 130 + 8 * (k % 4), 70));
            for (int x = 0; x < b.w; x += 4)
                c.fillRect(b.x + x, static_cast<int>(b.y + b.h * 0.6f + 12 * std::sin(x / 40.0f)), 4, 6, rgb(70, 120, 200));
        } else {
            c.frameRect(b.x + 4, b.y + 4, b.w - 8, b.h - 8, 3, p.pal.border);
        }
        c.speckle(Box{b.x + 8, b.y + 8, b.w - 16, b.h - 16}, b.w * b.h / 60, rgb(0, 0, 0, 30), rgb(255, 255, 255, 30), static_cast<uint32_t>(e));
        p.title(Box{b.x, b.y + 10, b.w, 30}, e == 152 ? "Ravelmoor" : "Picture " + std::to_string(e));
        return;
    }
    if (e == 116) { // the logo
        c.panel(b.x, b.y, b.w, b.h, rgb(110, 30, 20), rgb(240, 200, 80), 4, 30);
        p.title(b, "RAVELMOOR");
        return;
    }
    const struct {
        int nEntry;
        const char* pText;
    } buttons[] = {{136, "New Game"}, {137, "New Game"}, {138, "Continue"}, {139, "Continue"}, {142, "Custom Game"}, {143, "Custom Game"},
                   {144, "Extras"},   {145, "Extras"},   {146, "Options"},  {147, "Options"},   {164, "ON"},          {165, "OFF"},
                   {387, "Tap the screen"}};
    for (const auto& button : buttons)
        if (button.nEntry == e) {
            p.panel(b, (e == 137 || e == 139 || e == 143 || e == 145 || e == 147) ? shade(p.pal.panel, 0.7f) : p.pal.panel);
            p.label(b, button.pText, p.pal.accent);
            return;
        }
    if (e >= 167 && e <= 173) { // world map cities and stars
        if (e >= 171)
            p.star(b, rgb(250, 215, 60));
        else
            p.house(b, unitColour(e));
        return;
    }
    p.generic(b, e);
}

bool includeInSheet(const Res& res, int e, Res::Sheet sheet) { return res.getSheet(e) == sheet; }

} // namespace

void ResPainter::sheetSize(const Res& res, Res::Sheet sheet, int& nWidth, int& nHeight)
{
    int w = 1, h = 1;
    for (int e = 0; e < Res::COUNT; ++e) {
        if (!includeInSheet(res, e, sheet))
            continue;
        const BXRect& r = res.getRect(e);
        w = std::max(w, r.m_nX + r.m_nWidth + (res.getFrameCount(e) - 1) * res.getFrameStep(e));
        h = std::max(h, r.m_nY + r.m_nHeight);
    }
    nWidth = PictureFiles::powerOfTwo(w);
    nHeight = PictureFiles::powerOfTwo(h);
}

void ResPainter::paintSheet(Canvas& canvas, const Res& res, Res::Sheet sheet, SheetLook look, const TextPainter& text)
{
    Painter p{canvas, text, paletteOf(sheet, look), look};
    for (int e = 0; e < Res::COUNT; ++e) {
        if (!includeInSheet(res, e, sheet))
            continue;
        const int nFrames = res.getFrameCount(e);
        for (int f = 0; f < nFrames; ++f) {
            const BXRect r = res.getFrameRect(e, f);
            const Box b{r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight};
            canvas.setClip(b);
            paintEntry(p, e, b, f, nFrames);
            canvas.resetClip();
        }
    }
}
