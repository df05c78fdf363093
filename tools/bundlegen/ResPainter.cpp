// The sprite table's pictures, drawn from the catalogue: each entry as what its screen says it is
// (buttons with the icon or word of their action, markers, frames, seamless tiles, scenes);
// entries no screen names get a plain panel in their sheet's colours. With labels asked for, every
// entry also carries its number, for finding pictures while debugging.
#include "ResPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "FigurePainter.h"
#include "IconPainter.h"
#include "PictureFiles.h"
#include "ScreenPainter.h"
#include "SpriteCatalogue.h"
#include "model/DataArtifactCatalogue.h"

namespace {

using SpriteCatalogue::Glyph;
using SpriteCatalogue::Role;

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
const Rgba kInk = rgb(250, 225, 150);
const Rgba kWoodDark = rgb(70, 42, 20);

struct Painter {
    Canvas& c;
    const TextPainter& text;
    Palette pal;
    SheetLook look;
    std::string* pTexts = nullptr; // the texts drawn on the entry being painted
    std::string* pWords = nullptr; // the same with where each lies on the sheet
    std::string* pMarks = nullptr; // the faces and signs painted on it, with where each lies

    // A painted part the screens must leave in sight (a button's face, a sign, a token).
    void mark(const std::string& name, const Box& b)
    {
        if (pMarks != nullptr)
            *pMarks += (pMarks->empty() ? "" : "|") + name + ' ' + std::to_string(b.x) + ' ' + std::to_string(b.y) + ' ' +
                       std::to_string(b.w) + ' ' + std::to_string(b.h);
    }

    void note(const std::string& s)
    {
        if (pTexts != nullptr)
            *pTexts += (pTexts->empty() ? "" : "|") + s;
    }
    // A text centred in the box, in that font, with its extent for the words list.
    void noteCentred(const std::string& s, const Box& b, TextPainter::Font font)
    {
        note(s);
        if (pWords == nullptr)
            return;
        const int w = text.width(font, s), h = text.lineHeight(font);
        *pWords += (pWords->empty() ? "" : "|") + s + ' ' + std::to_string(b.x + b.w / 2 - w / 2) + ' ' +
                   std::to_string(b.y + b.h / 2 - h / 2) + ' ' + std::to_string(w) + ' ' + std::to_string(h);
    }
    // A word centred in the box: in the gold title font where it fits, else in the text font.
    void word(const Box& b, const std::string& s, Rgba tint = Rgba{255, 255, 255, 255})
    {
        if (b.h >= 18 && text.width(TextPainter::FONT_TITLE, s) <= b.w) {
            text.drawCentred(c, TextPainter::FONT_TITLE, b.x + b.w / 2, b.y + b.h / 2, s, tint);
            noteCentred(s, b, TextPainter::FONT_TITLE);
        } else if (b.h >= 14 && text.width(TextPainter::FONT_TEXT, s) <= b.w) {
            text.drawCentred(c, TextPainter::FONT_TEXT, b.x + b.w / 2, b.y + b.h / 2, s);
            noteCentred(s, b, TextPainter::FONT_TEXT);
        }
    }
    // A word in the title font at twice its size (the logo).
    void bigWord(const Box& b, const std::string& s)
    {
        const int w = text.width(TextPainter::FONT_TITLE, s), h = text.lineHeight(TextPainter::FONT_TITLE) + 4;
        Canvas scratch(w + 4, h);
        text.draw(scratch, TextPainter::FONT_TITLE, 2, 2, s);
        const int x0 = b.x + (b.w - 2 * scratch.width()) / 2, y0 = b.y + (b.h - 2 * h) / 2;
        for (int y = 0; y < 2 * h; ++y)
            for (int x = 0; x < 2 * scratch.width(); ++x)
                c.blend(x0 + x, y0 + y, scratch.get(x / 2, y / 2));
        note(s);
    }
    // Dark ink on a light ground, in the text font.
    void inkWord(const Box& b, const std::string& s)
    {
        if (text.width(TextPainter::FONT_TEXT, s) <= b.w) {
            text.drawCentred(c, TextPainter::FONT_TEXT, b.x + b.w / 2, b.y + b.h / 2, s);
            noteCentred(s, b, TextPainter::FONT_TEXT);
        }
    }
    void panel(const Box& b, Rgba body)
    {
        c.panel(b.x, b.y, b.w, b.h, body, pal.border, std::max(1, std::min(b.w, b.h) / 12), std::min(b.w, b.h) / 5);
    }
    // A raised button face: a rounded panel with a light rim along its top.
    void face(const Box& b, Rgba body)
    {
        const int r = std::min(8, std::min(b.w, b.h) / 3);
        c.panel(b.x, b.y, b.w, b.h, body, pal.border, std::max(1, std::min(b.w, b.h) / 14), r);
        c.fillRect(b.x + r, b.y + 2, b.w - 2 * r, 1, shade(body, 1.5f));
        mark("face", b);
    }
    void roundFace(const Box& b, Rgba body)
    {
        const float r = std::min(b.w, b.h) / 2.0f - 0.5f;
        c.fillCircle(cx(b), cy(b), r, pal.border);
        c.fillCircle(cx(b), cy(b), r - std::max(1.5f, r * 0.1f), body);
        c.fillEllipse(cx(b), cy(b) - r * 0.35f, r * 0.6f, r * 0.3f, rgb(255, 255, 255, 45));
    }
    float cx(const Box& b) const { return b.x + b.w / 2.0f; }
    float cy(const Box& b) const { return b.y + b.h / 2.0f; }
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
    // A ribbon banner: a band with folded ends.
    void ribbon(const Box& b, Rgba body)
    {
        const float x0 = b.x, x1 = b.right(), y0 = b.y + b.h * 0.12f, y1 = b.bottom() - b.h * 0.12f, e = std::min(b.w * 0.08f, 24.0f);
        c.polygon({x0, y0 + 6, x0 + e, y0 + 6, x0 + e, y1 + 4, x0, y1 + 4, x0 + e * 0.5f, (y0 + y1) / 2 + 5}, shade(body, 0.6f));
        c.polygon({x1, y0 + 6, x1 - e, y0 + 6, x1 - e, y1 + 4, x1, y1 + 4, x1 - e * 0.5f, (y0 + y1) / 2 + 5}, shade(body, 0.6f));
        c.panel(b.x + static_cast<int>(e * 0.6f), static_cast<int>(y0), b.w - static_cast<int>(e * 1.2f), static_cast<int>(y1 - y0), body, pal.border, 2, 4);
    }
};

Rgba unitColour(int n) // a roof or icon colour per unit or button number
{
    const Rgba colours[] = {rgb(200, 60, 50), rgb(60, 140, 60), rgb(60, 90, 190), rgb(140, 60, 170), rgb(220, 160, 40),
                            rgb(40, 160, 160), rgb(180, 100, 50), rgb(120, 120, 130)};
    return colours[((n % 8) + 8) % 8];
}

// The emblem of a guild: b bow, s sword, o orb, a axe, c crown, d dagger, k club, h hammer,
// u sun, m moon, l leaf, p pick, x crosshair.
void emblem(Canvas& c, float ex, float ey, float er, char cEmblem)
{
    switch (cEmblem) {
    case 'b': c.ring(ex + er * 0.3f, ey, er, std::max(1.5f, er * 0.25f), rgb(110, 70, 30)); c.line(ex + er * 0.3f, ey - er, ex + er * 0.3f, ey + er, 1, rgb(60, 40, 20)); break;
    case 's': c.line(ex - er, ey + er, ex + er, ey - er, std::max(2.0f, er * 0.3f), rgb(120, 120, 130)); c.line(ex - er * 0.7f, ey + er * 0.2f, ex - er * 0.2f, ey + er * 0.7f, 2, rgb(110, 70, 30)); break;
    case 'o': c.fillCircle(ex, ey, er * 0.75f, rgb(80, 120, 240)); c.fillCircle(ex - er * 0.2f, ey - er * 0.2f, er * 0.25f, rgb(220, 230, 255)); break;
    case 'a': c.line(ex - er, ey + er, ex + er * 0.5f, ey - er * 0.5f, 2, rgb(110, 70, 30)); c.fillCircle(ex + er * 0.5f, ey - er * 0.5f, er * 0.5f, rgb(150, 150, 160)); break;
    case 'c': c.polygon({ex - er, ey + er * 0.6f, ex - er, ey - er * 0.4f, ex - er * 0.4f, ey, ex, ey - er, ex + er * 0.4f, ey, ex + er, ey - er * 0.4f, ex + er, ey + er * 0.6f}, rgb(230, 180, 30)); break;
    case 'd': c.line(ex - er * 0.6f, ey + er * 0.6f, ex + er * 0.6f, ey - er * 0.6f, 1.5f, rgb(140, 140, 150)); break;
    case 'h': c.line(ex - er * 0.7f, ey + er * 0.8f, ex + er * 0.3f, ey - er * 0.3f, 2, rgb(110, 70, 30)); c.polygon({ex, ey - er, ex + er, ey, ex + er * 0.6f, ey + er * 0.4f, ex - er * 0.4f, ey - er * 0.6f}, rgb(170, 170, 180)); break;
    case 'u':
        for (int k = 0; k < 8; ++k)
            c.line(ex, ey, ex + er * std::cos(k * kPi / 4), ey + er * std::sin(k * kPi / 4), 1.5f, rgb(250, 170, 30));
        c.fillCircle(ex, ey, er * 0.55f, rgb(255, 210, 60));
        break;
    case 'm': c.fillCircle(ex, ey, er * 0.8f, rgb(220, 225, 250)); c.fillCircle(ex + er * 0.35f, ey - er * 0.2f, er * 0.7f, rgb(40, 50, 110)); break;
    case 'l': c.fillEllipse(ex, ey, er * 0.45f, er * 0.9f, rgb(60, 170, 60)); c.line(ex, ey - er * 0.8f, ex, ey + er, 1, rgb(30, 90, 30)); break;
    case 'p': c.line(ex - er * 0.6f, ey + er, ex + er * 0.2f, ey - er * 0.4f, 2, rgb(110, 70, 30)); c.line(ex - er * 0.6f, ey - er * 0.6f, ex + er, ey - er * 0.2f, 2.5f, rgb(150, 150, 160)); break;
    case 'x': c.ring(ex, ey, er * 0.75f, 1.5f, rgb(200, 40, 40)); c.line(ex - er, ey, ex + er, ey, 1, rgb(200, 40, 40)); c.line(ex, ey - er, ex, ey + er, 1, rgb(200, 40, 40)); break;
    default: c.line(ex - er * 0.6f, ey + er * 0.8f, ex + er * 0.5f, ey - er * 0.5f, 3, rgb(110, 70, 30)); break;
    }
}

// The rows along the top of a guild-menu button where the battle writes the button's price or
// its potion's or spell's name in white (centred 34 pixels from the left edge, or in the middle);
// the spell's mana gauge starts below them.
constexpr int kLabelRows = 18;

// A guild-menu button's face: the label band along its top, dark so that white numbers and
// words read on it; the picture goes below it.
void guildButtonFace(Painter& p, const Box& b)
{
    p.face(b, p.pal.panel);
    p.c.panel(b.x + 2, b.y + 1, b.w - 4, kLabelRows - 2, shade(p.pal.border, 1.08f), p.pal.border, 1, 4);
}

// The level and Archmage markers (47-49) are drawn 15 rows down a guild-menu button, over the end
// of its label band: their picture starts below the band, so that they never cover the label.
constexpr int kMarkerTopOnButton = 15;

Box markerBox(const Box& b)
{
    const int nClear = kLabelRows - kMarkerTopOnButton;
    return Box{b.x, b.y + nClear, b.w, b.h - nClear};
}

// The guild-menu buttons: under the label band, the guild's house and, large, its emblem.
bool guildButton(Painter& p, int e, const Box& b)
{
    struct Guild {
        int nEntry;
        char cEmblem;
    };
    const Guild guilds[] = {{7, 's'}, {8, 'b'}, {9, 'o'}, {10, 'a'}, {11, 'h'}, {12, 'u'}, {13, 'm'},
                            {14, 'l'}, {15, 'p'}, {16, 'd'}, {17, 'k'}, {21, 'b'}, {22, 'x'}};
    for (const Guild& g : guilds) {
        if (g.nEntry != e)
            continue;
        guildButtonFace(p, b);
        const int nTop = b.y + kLabelRows;
        p.house(Box{b.x + 6, nTop + 8, b.w - 12, b.bottom() - 4 - nTop - 8}, unitColour(e));
        const float ey = nTop + 14.0f, er = b.w * 0.22f;
        p.c.fillCircle(p.cx(b), ey, er, rgb(245, 235, 210));
        p.c.ring(p.cx(b), ey, er, 1.5f, p.pal.border);
        emblem(p.c, p.cx(b), ey, er * 0.7f, g.cEmblem);
        if (e == 21 || e == 22) // rangers and snipers: a green hood mark beside the bow
            p.c.fillCircle(b.x + b.w * 0.8f, nTop + 4.0f, 4, rgb(40, 110, 40));
        return true;
    }
    return false;
}

// The nine frame tiles of the screens and dialog boxes (121-129, row by row): dark wood with a
// gold inlay along the outside, leather inside. Every tile is periodic along its edge, so that
// tiles repeated side by side join without seams.
void frameTile(Painter& p, int k, const Box& b)
{
    Canvas& c = p.c;
    const int col = k % 3, row = k / 3;
    const Rgba wood = p.look == LOOK_MAGE ? rgb(62, 40, 80) : rgb(92, 56, 28), inlay = rgb(214, 170, 70);
    // the wood's grain: rows of a 10-pixel period, so every 50-pixel tile meets its neighbours
    for (int j = 0; j < b.h; ++j)
        for (int i = 0; i < b.w; ++i) {
            const float g = 0.9f + 0.1f * std::sin((j + 2 * std::sin(i * kPi / 25.0f)) * kPi / 5.0f);
            c.set(b.x + i, b.y + j, shade(wood, g));
        }
    const int t = 14; // the border's width: the inner edge of the frame
    const int x0 = col == 0 ? t : 0, x1 = col == 2 ? b.w - t : b.w, y0 = row == 0 ? t : 0, y1 = row == 2 ? b.h - t : b.h;
    // the inside: brown leather, where the gold title font and the dark text font both stand over
    // 3:1 (its luminance lies between the two's bounds); a faint weave, 10-pixel periodic
    c.fillRect(b.x + x0, b.y + y0, x1 - x0, y1 - y0, rgb(134, 106, 74));
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            if ((i + j) % 10 == 0 || (i - j + 100) % 10 == 0)
                c.set(b.x + i, b.y + j, rgb(126, 99, 69));
    // the inlay: a gold line 5 pixels in from the outside, along each outer edge
    if (row == 0) c.fillRect(b.x, b.y + 5, b.w, 2, inlay);
    if (row == 2) c.fillRect(b.x, b.bottom() - 7, b.w, 2, inlay);
    if (col == 0) c.fillRect(b.x + 5, b.y, 2, b.h, inlay);
    if (col == 2) c.fillRect(b.right() - 7, b.y, 2, b.h, inlay);
    // the inner edge: a dark bevel where the wood meets the inside
    if (row == 0) c.fillRect(b.x + x0, b.y + t - 2, x1 - x0, 2, rgb(20, 10, 5));
    if (row == 2) c.fillRect(b.x + x0, b.bottom() - t, x1 - x0, 2, rgb(150, 100, 50));
    if (col == 0) c.fillRect(b.x + t - 2, b.y + y0, 2, y1 - y0, rgb(20, 10, 5));
    if (col == 2) c.fillRect(b.right() - t, b.y + y0, 2, y1 - y0, rgb(150, 100, 50));
    if (row != 1 && col != 1) // corners: a gold stud
        c.fillCircle(b.x + (col == 0 ? 6.0f : b.w - 6.0f), b.y + (row == 0 ? 6.0f : b.h - 6.0f), 3.5f, rgb(240, 200, 90));
}

// A framed panel: a wooden rim and a dark inside (the screens write light text over them).
void woodPanel(Painter& p, const Box& b, int nRim)
{
    p.c.panel(b.x, b.y, b.w, b.h, p.look == LOOK_MAGE ? rgb(90, 60, 110) : rgb(120, 78, 40), kWoodDark, 2, 6);
    p.c.panel(b.x + nRim, b.y + nRim, b.w - 2 * nRim, b.h - 2 * nRim, rgb(44, 36, 30), rgb(20, 12, 6), 1, 4);
}

// The slots of the hero's equipment (helmet, weapon, armour and two rings) or of the backpack
// (six bags), where the hero screen, the shops and the stronghold place their 47-pixel items: the
// same places in every screen, relative to the panel's corner.
void slotOutlines(Painter& p, const Box& b, bool bEquipment)
{
    Canvas& c = p.c;
    static const int kEquipment[5][2] = {{41, 43}, {12, 99}, {69, 99}, {12, 156}, {69, 156}};
    static const int kBackpack[6][2] = {{12, 44}, {66, 44}, {12, 98}, {66, 98}, {12, 152}, {66, 152}};
    const int nSlots = bEquipment ? 5 : 6;
    const Rgba line = rgb(150, 120, 80), sign = rgb(110, 92, 70);
    for (int i = 0; i < nSlots; ++i) {
        const int* at = bEquipment ? kEquipment[i] : kBackpack[i];
        const int x = b.x + at[0], y = b.y + at[1];
        const float cx = x + 23.5f, cy = y + 23.5f;
        c.panel(x, y, 47, 47, rgb(30, 24, 20), line, 1, 5);
        const int kind = bEquipment ? std::min(i, 3) : 4;
        switch (kind) {
        case 0: // a helmet
            c.fillEllipse(cx, cy + 1, 13, 12, sign);
            c.fillRect(x + 10, static_cast<int>(cy) + 3, 27, 10, sign);
            c.fillRect(static_cast<int>(cx) - 2, static_cast<int>(cy) + 1, 4, 10, rgb(30, 24, 20));
            break;
        case 1: // a sword
            c.line(cx - 12, cy + 12, cx + 12, cy - 12, 4, sign);
            c.line(cx - 12, cy + 2, cx - 2, cy + 12, 3, sign);
            break;
        case 2: // a breastplate
            c.polygon({cx - 14, cy - 13, cx - 5, cy - 13, cx, cy - 8, cx + 5, cy - 13, cx + 14, cy - 13, cx + 12, cy + 14,
                       cx - 12, cy + 14},
                      sign);
            break;
        case 3: // a ring
            c.fillCircle(cx, cy + 3, 11, sign);
            c.fillCircle(cx, cy + 3, 7, rgb(30, 24, 20));
            c.fillCircle(cx, cy - 9, 4, sign);
            break;
        default: // a bag
            c.fillEllipse(cx, cy + 5, 13, 11, sign);
            c.polygon({cx - 6, cy - 8, cx + 6, cy - 8, cx + 9, cy - 13, cx - 9, cy - 13}, sign);
            break;
        }
    }
}

void cityMarker(Painter& p, int e, const Box& b)
{
    Canvas& c = p.c;
    const float cx = p.cx(b), base = b.bottom() - 4.0f;
    if (e == 169) { // locked: a grey tower with a padlock
        c.fillEllipse(cx, base, b.w * 0.35f, 4, rgb(0, 0, 0, 90));
        c.fillRect(b.x + b.w / 2 - 8, b.y + 12, 16, b.h - 16, rgb(120, 120, 125));
        c.frameRect(b.x + b.w / 2 - 8, b.y + 12, 16, b.h - 16, 1, rgb(60, 60, 65));
        IconPainter::draw(c, Box{b.x + b.w / 2 - 9, b.y + 4, 18, 18}, SpriteCatalogue::GLYPH_PADLOCK, rgb(170, 170, 180));
        return;
    }
    const Rgba flag = e == 168 ? rgb(230, 200, 60) : e == 167 ? rgb(60, 170, 70) : e == 172 ? rgb(250, 210, 40) : rgb(250, 240, 170);
    c.fillEllipse(cx, base, b.w * 0.38f, 4, rgb(0, 0, 0, 90));
    // a small keep: walls, battlements, a door, and a flag of the city's state
    c.fillRect(b.x + 8, b.y + 18, b.w - 16, b.h - 22, rgb(190, 175, 150));
    for (int k = 0; k < 3; ++k)
        c.fillRect(b.x + 8 + k * (b.w - 20) / 2, b.y + 14, 4, 5, rgb(190, 175, 150));
    c.frameRect(b.x + 8, b.y + 18, b.w - 16, b.h - 22, 1, rgb(80, 60, 40));
    c.fillRect(b.x + b.w / 2 - 3, b.bottom() - 12, 6, 8, rgb(80, 50, 25));
    c.line(cx, b.y + 2.0f, cx, b.y + 15.0f, 1.5f, rgb(80, 60, 40));
    c.polygon({cx, b.y + 2.0f, cx + 12, b.y + 5.5f, cx, b.y + 9.0f}, flag);
    if (e == 173) // double golden: the flag's second pennant
        c.polygon({cx, b.y + 8.0f, cx + 9, b.y + 10.5f, cx, b.y + 13.0f}, rgb(250, 210, 40));
}

// The world map's buildings, small and standing on their anchor: the screen writes each name
// just below, and nothing of the picture reaches beside or below the building.
void mapBuilding(Painter& p, int e, const Box& b)
{
    Canvas& c = p.c;
    const Box s{b.x + 22, b.y + 22, 56, b.h - 26}; // the building's own place; the rest transparent
    const float cx = p.cx(s);
    c.fillEllipse(cx, s.bottom() - 2.0f, 30, 4, rgb(0, 0, 0, 80));
    switch (e) {
    case 179: // the Great Library: columns under a pediment
        c.fillRect(s.x + 4, s.y + 18, s.w - 8, s.h - 20, rgb(225, 220, 205));
        c.polygon({s.x + 0.0f, s.y + 20.0f, cx, s.y + 2.0f, s.right() + 0.0f, s.y + 20.0f}, rgb(200, 190, 170));
        for (int k = 0; k < 5; ++k)
            c.fillRect(s.x + 8 + k * 9, s.y + 22, 4, s.h - 26, rgb(170, 160, 140));
        c.fillRect(s.x + 2, s.bottom() - 5, s.w - 4, 4, rgb(160, 150, 130));
        IconPainter::draw(c, Box{static_cast<int>(cx) - 6, s.y + 8, 12, 12}, SpriteCatalogue::GLYPH_LOG_BOOK, rgb(230, 190, 60));
        break;
    case 180: // the Trade Shop: a house with an awning and a coin sign
        p.house(Box{s.x, s.y + 4, s.w, s.h - 4}, rgb(60, 90, 170));
        for (int k = 0; k < 6; ++k)
            c.fillRect(s.x + 6 + k * 7, s.y + s.h / 2 + 2, 7, 5, k % 2 ? rgb(240, 240, 240) : rgb(200, 50, 50));
        IconPainter::coin(c, Box{s.right() - 16, s.y + 2, 14, 14});
        break;
    case 181: // the Elf Hut: a round hut of leaves under a tree
        c.fillCircle(cx, s.y + 14.0f, 15, rgb(50, 130, 50));
        c.fillEllipse(cx, s.bottom() - 12.0f, 22, 14, rgb(120, 160, 70));
        c.fillEllipse(cx, s.bottom() - 8.0f, 6, 8, rgb(70, 50, 30));
        break;
    case 182: // the Stronghold: a stone keep with towers and a banner
        c.fillRect(s.x + 8, s.y + 14, s.w - 16, s.h - 16, rgb(150, 145, 140));
        c.fillRect(s.x + 2, s.y + 6, 12, s.h - 8, rgb(130, 125, 120));
        c.fillRect(s.right() - 14, s.y + 6, 12, s.h - 8, rgb(130, 125, 120));
        for (int k = 0; k < 3; ++k) {
            c.fillRect(s.x + 2 + k * 4, s.y + 2, 3, 4, rgb(130, 125, 120));
            c.fillRect(s.right() - 14 + k * 4, s.y + 2, 3, 4, rgb(130, 125, 120));
        }
        c.fillRect(static_cast<int>(cx) - 5, s.bottom() - 14, 10, 12, rgb(70, 45, 25));
        c.line(cx, s.y + 0.0f, cx, s.y + 14.0f, 1.5f, rgb(70, 50, 30));
        c.polygon({cx, s.y + 0.0f, cx + 12, s.y + 4.0f, cx, s.y + 8.0f}, rgb(200, 40, 40));
        break;
    default: // the IAP Merchant: a tent and a chest of gold
        c.polygon({s.x + 2.0f, s.bottom() - 2.0f, cx, s.y + 4.0f, s.right() - 2.0f, s.bottom() - 2.0f}, rgb(170, 60, 130));
        c.polygon({cx - 6, s.bottom() - 2.0f, cx, s.y + 24.0f, cx + 6, s.bottom() - 2.0f}, rgb(60, 20, 40));
        c.fillRect(s.right() - 18, s.bottom() - 12, 16, 10, rgb(120, 70, 30));
        IconPainter::coin(c, Box{s.right() - 16, s.bottom() - 20, 10, 10});
        break;
    }
}

// The log book's event icons by event type: victories by stars, levels, unlocked maps, modes and
// difficulties, new units, shops, the library, the stronghold and its spoils, the mage hero.
void eventIcon(Painter& p, int nType, const Box& b)
{
    Canvas& c = p.c;
    p.c.panel(b.x + 2, b.y + 2, b.w - 4, b.h - 4, rgb(235, 220, 185), rgb(120, 90, 50), 1, 6);
    const Box in{b.x + 6, b.y + 5, b.w - 12, b.h - 10};
    if (nType <= 5 || nType == 16) { // a victory: its stars
        const int n = nType == 16 ? 3 : nType % 3 + 1;
        const Rgba col = nType >= 3 && nType != 16 ? rgb(255, 200, 40) : nType == 16 ? rgb(255, 240, 120) : rgb(220, 220, 230);
        for (int k = 0; k < n; ++k)
            IconPainter::star(c, Box{in.x + k * in.w / n, in.y + 6, in.w / n, in.w / n}, col);
        return;
    }
    switch (nType) {
    case 6: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_PLUS, rgb(90, 200, 90)); break;         // a level gained
    case 7: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_CLOSE, rgb(200, 50, 40)); break;        // a defeat
    case 8: cityMarker(p, 168, in); break;                                                           // a map unlocked
    case 9: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_NEXT, rgb(90, 140, 220)); break;         // a mode unlocked
    case 10: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_SKILLS, rgb(200, 60, 60)); break;       // a difficulty unlocked
    case 11: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_HERO, rgb(170, 170, 185)); break;       // a new unit
    case 12: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_GOLD, kInk); break;                     // the trade shop
    case 13: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_LOG_BOOK, rgb(230, 190, 60)); break;    // the library
    case 14: emblem(c, p.cx(in), p.cy(in), in.h * 0.45f, 'l'); break;                               // the elf hut
    case 15: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_HIGH_SCORES, rgb(200, 170, 60)); break; // stronghold, spoils
    case 17: emblem(c, p.cx(in), p.cy(in), in.h * 0.45f, 'o'); break;                               // the mage hero
    default: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_SKILLS, rgb(150, 150, 160)); break;
    }
}

// The high scores' rank pictures: medals from bronze through silver to gold, with more stars and
// a laurel for the higher ranks. nRank is 0 (lowest) to 18.
void rankMedal(Painter& p, int nRank, const Box& b)
{
    Canvas& c = p.c;
    const Rgba metal = nRank < 6 ? rgb(190, 120, 60) : nRank < 12 ? rgb(200, 205, 215) : rgb(240, 200, 60);
    const float cx = p.cx(b), cy = p.cy(b) + 2, r = b.h * 0.36f;
    c.polygon({cx - 8, b.y + 0.0f, cx + 8, b.y + 0.0f, cx + 4, cy, cx - 4, cy}, rgb(60, 80, 170)); // the ribbon
    if (nRank >= 9) { // a laurel
        for (int k = 0; k < 5; ++k) {
            const float a = kPi * (0.6f + 0.18f * k);
            c.fillEllipse(cx + (r + 5) * std::cos(a), cy + (r + 3) * std::sin(a), 3, 2, rgb(70, 150, 60));
            c.fillEllipse(cx - (r + 5) * std::cos(a), cy + (r + 3) * std::sin(a), 3, 2, rgb(70, 150, 60));
        }
    }
    c.fillCircle(cx, cy, r, shade(metal, 0.6f));
    c.fillCircle(cx, cy, r - 2, metal);
    const int nStars = nRank % 6 / 2 + 1;
    for (int k = 0; k < nStars; ++k)
        IconPainter::star(c, Box{static_cast<int>(cx - nStars * 4.5f + k * 9), static_cast<int>(cy - 4), 9, 9}, rgb(255, 250, 230));
}

// The library's secret icons by the secret they stand for.
void secretIcon(Painter& p, int e, const Box& b)
{
    Canvas& c = p.c;
    p.c.panel(b.x, b.y, b.w, b.h, rgb(90, 60, 35), rgb(40, 25, 10), 2, 8);
    const Box in{b.x + 7, b.y + 7, b.w - 14, b.h - 14};
    switch (e) {
    case 359: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_LOG_BOOK, rgb(200, 60, 60)); break; // bestiary
    case 360: c.fillEllipse(p.cx(in), p.cy(in) + 3, 12, 13, rgb(90, 170, 60)); c.fillRect(static_cast<int>(p.cx(in)) - 5, in.y, 10, 8, rgb(150, 110, 60)); break; // poison jar
    case 361: FigurePainter::draw(c, in, static_cast<int>(p.cx(in)), in.bottom(), FigurePainter::unitLook(24, false), POSE_STAND, 0, 1); break; // mini ogre
    case 362: cityMarker(p, 168, in); break; // a secret quest
    case 363: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_SPELL, rgb(150, 200, 255)); break; // chain lightning
    case 364: // rock music: a note
        c.fillEllipse(in.x + 12.0f, in.bottom() - 8.0f, 7, 5, rgb(240, 230, 200));
        c.line(in.x + 18.0f, in.bottom() - 8.0f, in.x + 18.0f, in.y + 2.0f, 3, rgb(240, 230, 200));
        c.line(in.x + 18.0f, in.y + 3.0f, in.right() - 2.0f, in.y + 10.0f, 4, rgb(240, 230, 200));
        break;
    case 365: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_GOLD, kInk); break;    // discount
    case 366: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_TOKEN, kInk); break;   // imperial access
    case 367: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_SWITCH_HERO, rgb(120, 220, 120)); break; // restock
    case 368: mapBuilding(p, 182, Box{in.x - 22, in.y - 22, 100, in.h + 26}); break; // stronghold upgrade
    case 369: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_FASTER, rgb(250, 220, 90)); break; // haste
    default: IconPainter::draw(c, in, SpriteCatalogue::GLYPH_DASHBOARD, rgb(230, 120, 60)); break; // the comic
    }
}

// The battle options panel: a framed board with its three switches' labels over their boxes (the
// check marks are drawn into the boxes by the box itself).
void optionsPanel(Painter& p, const Box& b)
{
    Canvas& c = p.c;
    c.panel(b.x, b.y, b.w, b.h, rgb(120, 80, 45), kWoodDark, 3, 14);
    c.panel(b.x + 8, b.y + 8, b.w - 16, b.h - 16, rgb(226, 206, 165), rgb(110, 70, 35), 2, 10);
    const int nChecks[3] = {85, 192, 299};
    const char* pLabels[3] = {"Music", "Voice", "Sound"};
    for (int k = 0; k < 3; ++k) {
        const int x = b.x + nChecks[k], y = b.y + 53;
        c.panel(x - 2, y - 2, 22, 25, rgb(250, 245, 230), rgb(90, 60, 30), 2, 3);
        p.inkWord(Box{x + 9 - 40, b.y + 18, 80, 24}, pLabels[k]);
    }
}

// The loader's bar: "Loading" on the left, a trough for the five progress marks on the right.
void loaderBar(Painter& p, const Box& b)
{
    Canvas& c = p.c;
    c.panel(b.x, b.y, b.w, b.h, rgb(60, 50, 40), rgb(20, 15, 10), 2, 8);
    p.word(Box{b.x + 4, b.y, 118, b.h}, "Loading");
    c.panel(b.x + 124, b.y + 11, 46, 17, rgb(25, 20, 15), rgb(140, 110, 60), 1, 3);
}

// One progress mark: a lit pip at the picture's top-left corner, the size of one step of the
// loader's trough (the loader draws the whole entry at each step, 9 pixels apart).
void progressMark(Painter& p, const Box& b)
{
    p.c.panel(b.x, b.y, 7, 11, rgb(250, 210, 80), rgb(150, 100, 20), 1, 2);
    p.c.fillRect(b.x + 2, b.y + 2, 2, 4, rgb(255, 250, 210));
}

// The tutorial arrow: it points left, its tip at the left edge (the tutorial turns the picture
// towards the target).
void tutorialArrow(Painter& p, const Box& b)
{
    const float x0 = b.x + 1.0f, x1 = b.right() - 1.0f, y0 = b.y + 1.0f, y1 = b.bottom() - 1.0f, cy = p.cy(b);
    const float head = b.x + b.w * 0.48f, t = b.h * 0.2f;
    const std::vector<float> pts = {x0, cy, head, y0, head, cy - t, x1, cy - t, x1, cy + t, head, cy + t, head, y1};
    p.c.polygon(pts, rgb(90, 50, 0));
    std::vector<float> inner;
    const float k = 0.8f;
    for (size_t i = 0; i < pts.size(); i += 2) {
        inner.push_back(x0 + 3 + (pts[i] - x0) * k * 1.02f);
        inner.push_back(cy + (pts[i + 1] - cy) * k);
    }
    p.c.polygon(inner, rgb(255, 215, 40));
}

// An end-of-battle banner with its word.
void battleBanner(Painter& p, const Box& b, bool bVictory, const char* pWord)
{
    if (!bVictory) {
        p.ribbon(b, rgb(70, 60, 70));
        p.word(b, pWord);
        return;
    }
    // The victory's stars stand on the banner's top edge (their row from 1 to 21 pixels below it,
    // up to five 13 pixels apart, or one large star reaching 10 pixels above it): the ribbon hangs
    // below a dark plaque that carries them.
    const Box ribbon{b.x, b.y + 20, b.w, b.h - 20};
    p.ribbon(ribbon, rgb(170, 40, 30));
    for (int k = 0; k < 4; ++k) { // laurels at the ends
        p.c.fillEllipse(ribbon.x + 34.0f + k * 6, ribbon.y + ribbon.h * 0.3f + k * 4, 4, 2.5f, rgb(90, 170, 70));
        p.c.fillEllipse(ribbon.right() - 34.0f - k * 6, ribbon.y + ribbon.h * 0.3f + k * 4, 4, 2.5f, rgb(90, 170, 70));
    }
    p.c.panel(b.x + b.w / 2 - 48, b.y, 96, 27, rgb(50, 30, 20), rgb(230, 190, 90), 2, 8);
    p.word(Box{ribbon.x, ribbon.y + 4, ribbon.w, ribbon.h - 4}, pWord);
}

// A button with an icon, and with a word beside it where the role has one and room allows.
void iconButton(Painter& p, const Box& b, const Role& role, bool bDim)
{
    const Rgba body = bDim ? rgb(110, 105, 100) : p.pal.panel;
    const Rgba ink = bDim ? rgb(170, 165, 160) : kInk;
    const auto icon = [&](const Box& box) {
        IconPainter::draw(p.c, box, role.glyph, ink);
        p.mark("icon", box);
    };
    if (b.w <= b.h + 4 && b.w >= 40) {
        p.roundFace(b, body);
        icon(Box{b.x + b.w / 5, b.y + b.h / 5, b.w - 2 * (b.w / 5), b.h - 2 * (b.h / 5)});
        return;
    }
    p.face(b, body);
    const int s = std::max(8, b.h - 8);
    if (role.pWord != nullptr && b.w >= s + 60) {
        icon(Box{b.x + 4, b.y + (b.h - s) / 2, s, s});
        p.word(Box{b.x + s + 4, b.y, b.w - s - 8, b.h}, role.pWord);
    } else {
        icon(Box{b.x + (b.w - s) / 2, b.y + (b.h - s) / 2, s, s});
    }
}

// The hero skills' "-" (159) and "+" (160) buttons: the screen puts them 50 pixels apart with the
// rank box (161) centred between them and drawn over them, so each sign sits in the part of its
// button the box leaves in sight, "-" on the left and "+" on the right.
void skillStep(Painter& p, int e, const Box& b, const Role& role)
{
    static const Res kRes;
    const int nPlus = kRes.getRect(160).m_nWidth, nBox = kRes.getRect(161).m_nWidth;
    const int nBoxLeft = (nPlus + 50 - nBox) / 2;     // from the "-" button's left
    const int nBoxRight = nBoxLeft + nBox - 50;        // from the "+" button's left
    const Box shown = e == 159 ? Box{b.x, b.y, std::min(b.w, nBoxLeft), b.h}
                               : Box{b.x + std::max(0, nBoxRight), b.y, b.w - std::max(0, nBoxRight), b.h};
    p.face(b, p.pal.panel);
    const int s = std::min(shown.w - 6, b.h - 10);
    const Box sign{shown.x + (shown.w - s) / 2, b.y + (b.h - s) / 2, s, s};
    IconPainter::draw(p.c, sign, role.glyph, kInk);
    p.mark("icon", sign);
}

// The item icons by the kind of item that uses them, varied by the icon number.
void itemIcon(Painter& p, int nIcon, const Box& b)
{
    Canvas& c = p.c;
    const float cx = p.cx(b), cy = p.cy(b);
    const int nKind = iconKind(nIcon);
    p.panel(b, rgb(70, 60, 55));
    const Rgba col = mix(kKindColours[nKind < 0 ? 4 : nKind], unitColour(nIcon), 0.25f);
    const Rgba dark = shade(col, 0.5f);
    switch (nKind) {
    case 0: // a helmet
        c.fillEllipse(cx, cy + 2, 14, 12, dark);
        c.fillEllipse(cx, cy + 2, 12, 10, col);
        c.fillRect(b.x + 9, static_cast<int>(cy) + 3, b.w - 18, 6, col);
        c.fillRect(b.x + 15, static_cast<int>(cy) + 1, b.w - 30, 2, dark);
        if (nIcon % 2)
            c.line(cx, cy - 10, cx + 8, cy - 18, 3, rgb(220, 50, 50));
        break;
    case 1: // a weapon: a sword, an axe or a staff
        if (nIcon % 3 == 0) {
            c.line(b.x + 11.0f, b.bottom() - 11.0f, b.right() - 9.0f, b.y + 9.0f, 4, col);
            c.line(b.x + 10.0f, b.y + 26.0f, b.x + 21.0f, b.y + 37.0f, 3, dark);
        } else if (nIcon % 3 == 1) {
            c.line(b.x + 12.0f, b.bottom() - 8.0f, b.right() - 14.0f, b.y + 12.0f, 3, rgb(140, 90, 40));
            c.fillEllipse(b.right() - 14.0f, b.y + 14.0f, 8, 6, col);
        } else {
            c.line(cx, b.bottom() - 7.0f, cx, b.y + 12.0f, 3, rgb(140, 90, 40));
            c.fillCircle(cx, b.y + 11.0f, 6, col);
        }
        break;
    case 2: // armour
        c.polygon({b.x + 10.0f, b.y + 9.0f, b.right() - 10.0f, b.y + 9.0f, b.right() - 12.0f, cy + 6, cx, b.bottom() - 6.0f, b.x + 12.0f, cy + 6}, col);
        c.line(cx, b.y + 11.0f, cx, b.bottom() - 9.0f, 2, dark);
        break;
    default: // an extra: a ring or an amulet
        c.ring(cx, cy + 3, 11, 4, col);
        c.fillCircle(cx, cy - 9, 5, unitColour(nIcon + 3));
        c.fillCircle(cx - 1, cy - 10, 1.5f, rgb(255, 255, 255));
        break;
    }
}

void paintEntry(Painter& p, int e, const Box& b, int nFrame, int nFrames)
{
    Canvas& c = p.c;
    const Role* pRole = SpriteCatalogue::roleOf(e);
    if (pRole == nullptr) { // no screen names it: a plain panel in the sheet's colours
        p.panel(b, p.pal.panel);
        return;
    }
    const Role& role = *pRole;
    const float cx = p.cx(b), cy = p.cy(b);
    const float r = std::min(b.w, b.h) / 2.0f;
    if (e <= 5) { // HUD: gold and lives leave room for the battle's numbers beside their icons
        p.face(b, p.pal.panel);
        const int s = b.h - 6;
        if (e == 0 || e == 3)
            IconPainter::draw(c, Box{b.x + 3, b.y + 3, s, s}, role.glyph, kInk);
        else
            IconPainter::draw(c, Box{b.x + (b.w - s) / 2, b.y + 3, s, s}, role.glyph, kInk);
        return;
    }
    if (guildButton(p, e, b))
        return;
    if (e >= 18 && e <= 20) { // potion, spell and sell: the label band, the action's icon below
        guildButtonFace(p, b);
        const int nTop = b.y + kLabelRows, s = std::min(b.w - 16, b.bottom() - 4 - nTop);
        IconPainter::draw(c, Box{b.x + (b.w - s) / 2, nTop + (b.bottom() - 4 - nTop - s) / 2, s, s}, role.glyph, kInk);
        return;
    }
    if (e >= 23 && e <= 27) { // confirmation: a round seal with the action's icon
        c.fillCircle(cx, cy, r - 1, p.pal.border);
        c.fillCircle(cx, cy, r - 4, e == 25 ? rgb(190, 70, 40) : rgb(60, 160, 60));
        IconPainter::draw(c, Box{b.x + b.w / 5, b.y + b.h / 5, b.w * 3 / 5, b.h * 3 / 5}, role.glyph, rgb(255, 255, 255));
        return;
    }
    if (e == 48) {
        IconPainter::star(c, markerBox(b), rgb(255, 210, 50));
        return;
    }
    if (e == 49) { // the Archmage: a wizard's hat with a star
        const Box m = markerBox(b);
        c.polygon({m.x + 6.0f, m.bottom() - 4.0f, cx + 3, m.y + 1.0f, m.right() - 6.0f, m.bottom() - 4.0f}, rgb(110, 50, 170));
        c.fillRect(m.x + 3, m.bottom() - 7, m.w - 6, 4, rgb(80, 30, 130));
        IconPainter::star(c, Box{static_cast<int>(cx) - 6, m.y + 10, 12, 12}, rgb(255, 230, 100));
        return;
    }
    if (e == 51) { // the info panel: a dark strip the battle writes on
        c.panel(b.x, b.y, b.w, b.h, rgb(40, 30, 22, 220), p.pal.border, 2, 6);
        return;
    }
    if (e == 52) {
        p.roundFace(b, p.pal.panel);
        IconPainter::draw(c, Box{b.x + 10, b.y + 10, b.w - 20, b.h - 20}, role.glyph, kInk);
        return;
    }
    if (e == 60) {
        optionsPanel(p, b);
        return;
    }
    if (e == 65 || e == 164) { // a tick (165 is the same box without it)
        if (e == 164)
            c.panel(b.x, b.y, b.w, b.h, rgb(250, 245, 230), rgb(90, 60, 30), 2, 3);
        IconPainter::draw(c, Box{b.x, b.y + (b.h - b.w) / 2, b.w, b.w}, SpriteCatalogue::GLYPH_CHECK, rgb(40, 170, 40));
        return;
    }
    if (e == 165) {
        c.panel(b.x, b.y, b.w, b.h, rgb(250, 245, 230), rgb(90, 60, 30), 2, 3);
        return;
    }
    if (role.how == SpriteCatalogue::DRAW_TOUCH) // a touch area only takes taps: it shows nothing
        return;
    if (e == 87 || e == 88) {
        battleBanner(p, b, e == 87, role.pWord);
        return;
    }
    if (e == 107) {
        tutorialArrow(p, b);
        return;
    }
    if (e == Res::RES_BUILDING_SITE) {
        ResPainter::buildingSite(c, b, nFrame);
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
    if (e == Res::RES_LEVEL_DIGITS) { // the level digits 1-4, one a picture
        const Box m = markerBox(b);
        p.panel(m, rgb(60, 90, 160));
        p.word(m, std::to_string(nFrame + 1));
        return;
    }
    if (e == 50 || (e >= 384 && e <= 386)) { // veil, dimmer and darkness: plain dark fills
        c.fillRect(b.x, b.y, b.w, b.h, e == 386 ? rgb(40, 0, 0) : rgb(0, 0, 0, e == 50 ? 160 : 255));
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
        IconPainter::star(c, b, rgb(255, 200, 60));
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
        IconPainter::coin(c, b);
        return;
    }
    if (e >= 89 && e <= 91) {
        IconPainter::star(c, b, e == 89 ? rgb(255, 215, 70) : e == 91 ? rgb(255, 240, 120) : rgb(250, 200, 40));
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
    if (e >= Res::RES_ITEM_ICON && e < Res::RES_ITEM_ICON + Res::ITEM_ICON_COUNT) {
        itemIcon(p, e - Res::RES_ITEM_ICON, b);
        return;
    }
    if (e >= Res::RES_EVENT_ICON && e < Res::RES_EVENT_ICON + 20) {
        eventIcon(p, e - Res::RES_EVENT_ICON, b);
        return;
    }
    if (e >= 329 && e <= 347) {
        rankMedal(p, e - 329, b);
        return;
    }
    if (e >= 359 && e <= 370) {
        secretIcon(p, e, b);
        return;
    }
    if (e >= 121 && e <= 129) {
        frameTile(p, e - 121, b);
        return;
    }
    if (e >= 167 && e <= 173) {
        if (e == 170 || e == 171)
            IconPainter::star(c, b, rgb(250, 215, 60));
        else
            cityMarker(p, e, b);
        return;
    }
    if (e >= 179 && e <= 183) {
        mapBuilding(p, e, b);
        return;
    }
    switch (e) {
    case 116: // the logo: the name on a shield-shaped plaque
        c.panel(b.x, b.y, b.w, b.h, rgb(110, 30, 20), rgb(240, 200, 80), 4, 30);
        c.panel(b.x + 12, b.y + 12, b.w - 24, b.h - 24, rgb(130, 40, 28), rgb(200, 150, 60), 2, 22);
        emblem(c, cx - 60, cy - 30, 16, 's');
        emblem(c, cx + 60, cy - 30, 16, 'o');
        p.bigWord(Box{b.x, b.y + b.h / 3, b.w, b.h / 3}, role.pWord);
        return;
    case 117: case 118: case 133: // title banners: the screens write their titles on them
        p.ribbon(b, e == 133 ? rgb(60, 80, 140) : rgb(150, 40, 30));
        return;
    case 149: case 184: case 202: { // frames: the city's picture, a dragged item's target, a slot
        const Rgba rim = e == 184 ? rgb(255, 230, 90) : rgb(200, 160, 70);
        c.frameRect(b.x, b.y, b.w, b.h, e == 149 ? 5 : 3, rim);
        c.frameRect(b.x, b.y, b.w, b.h, 1, shade(rim, 0.5f));
        if (e == 184)
            c.fillRect(b.x + 3, b.y + 3, b.w - 6, b.h - 6, rgb(255, 230, 90, 50));
        return;
    }
    case 150: // the menu's bottom bar
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(90, 40, 30, 230), rgb(40, 15, 10, 240));
        c.fillRect(b.x, b.y, b.w, 3, rgb(220, 180, 80));
        return;
    case 151:
        c.frameRect(b.x, b.y, b.w, b.h, 3, rgb(240, 200, 80));
        return;
    case 153: case 157: case 201: // the equipment, the backpack and the shop's counter: the screens place the items
        woodPanel(p, b, 6);
        if (e != 201)
            slotOutlines(p, b, e == 153);
        return;
    case 161: case 155: // plaques the screens write on
        c.panel(b.x, b.y, b.w, b.h, rgb(44, 36, 30), rgb(170, 130, 60), 2, 6);
        if (e == 155) // the experience bar's trough
            c.panel(b.x + 8, b.y + 25, b.w - 16, 16, rgb(20, 16, 12), rgb(110, 90, 50), 1, 3);
        return;
    case 154: // the skill points badge: its words on top, the number in a window below them
        // (the hero skills screen centres the number 51 pixels from the badge's left, its line
        // 54 to 73 pixels from its top)
        c.panel(b.x, b.y, b.w, b.h, rgb(44, 36, 30), rgb(170, 130, 60), 2, 8);
        p.word(Box{b.x, b.y + 4, b.w, 20}, role.pWord);
        c.panel(b.x + 24, b.y + 50, b.w - 48, 24, rgb(24, 18, 14), rgb(120, 95, 50), 1, 4);
        return;
    case 156: { // the tokens badge: its words and a token, the count to the right
        c.panel(b.x, b.y, b.w, b.h, rgb(44, 36, 30), rgb(170, 130, 60), 2, 8);
        p.word(Box{b.x + 4, b.y + 2, 70, 18}, "Imperial");
        p.word(Box{b.x + 4, b.y + 19, 70, 18}, "Tokens");
        // The hero screen centres the count 119 pixels from the badge's left, the shops 107: a
        // count of five digits spans 82 to 144, so the token stands right of it.
        const Box token{b.right() - 24, b.y + 9, 22, 22};
        IconPainter::draw(c, token, role.glyph, kInk);
        p.mark("token", token);
        return;
    }
    case 158:
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(120, 200, 255), rgb(40, 90, 200));
        return;
    case 203: case 358: // price tags
        c.panel(b.x, b.y, b.w, b.h, rgb(245, 232, 200), rgb(120, 90, 50), 1, 4);
        c.fillCircle(b.x + 4.0f, cy, 1.5f, rgb(120, 90, 50));
        return;
    case 302: // the story's bars
        c.gradientRect(b.x, b.y, b.w, b.h, rgb(70, 45, 25), rgb(35, 20, 10));
        c.fillRect(b.x, b.y + 3, b.w, 2, rgb(210, 170, 80));
        c.fillRect(b.x, b.bottom() - 5, b.w, 2, rgb(210, 170, 80));
        return;
    case 382:
        loaderBar(p, b);
        return;
    case 383:
        progressMark(p, b);
        return;
    case 349: case 350: // the library's switch: a strip with its knob, and the disabled look
        if (e == 349) {
            // The switch shows a window as wide as the knob and one label, sliding over the strip:
            // switched on it shows the strip's left part, so "ON" lies left of the knob and "OFF"
            // right of it, and the knob sits in the middle (knob 43 pixels wide).
            const int nKnob = 43, nLabel = (b.w - nKnob) / 2;
            c.panel(b.x, b.y, b.w, b.h, rgb(60, 40, 25), rgb(30, 20, 10), 2, b.h / 2);
            c.panel(b.x + 2, b.y + 3, nLabel + 8, b.h - 6, rgb(40, 110, 50), rgb(20, 60, 25), 1, (b.h - 6) / 2);
            p.word(Box{b.x, b.y, nLabel, b.h}, "ON");
            p.word(Box{b.x + nLabel + nKnob, b.y, nLabel, b.h}, "OFF");
            c.panel(b.x + nLabel + 1, b.y + 1, nKnob - 2, b.h - 2, rgb(200, 170, 110), rgb(90, 60, 30), 2, (b.h - 2) / 2);
            c.fillRect(b.x + nLabel + nKnob / 2 - 6, b.y + b.h / 2 - 5, 2, 10, rgb(120, 90, 50));
            c.fillRect(b.x + nLabel + nKnob / 2 - 1, b.y + b.h / 2 - 5, 2, 10, rgb(120, 90, 50));
            c.fillRect(b.x + nLabel + nKnob / 2 + 4, b.y + b.h / 2 - 5, 2, 10, rgb(120, 90, 50));
        } else {
            c.panel(b.x, b.y, b.w, b.h, rgb(90, 80, 70), rgb(50, 45, 40), 2, b.h / 2);
        }
        return;
    default: break;
    }
    if (role.how == SpriteCatalogue::DRAW_SCENE || role.how == SpriteCatalogue::DRAW_TILE) {
        ScreenPainter::scene(c, b, e, p.look == LOOK_MAGE, p.text);
        return;
    }
    if (e == 159 || e == 160) {
        skillStep(p, e, b, role);
        return;
    }
    if (role.how == SpriteCatalogue::DRAW_ICON && role.glyph != SpriteCatalogue::GLYPH_NONE) {
        const bool bDim = e == 193 || e == 194 || e == 355 || e == 356;
        const bool bPressed = e == 187 || e == 188 || e == 191 || e == 192 || e == 196;
        iconButton(p, b, role, bDim);
        if (bPressed)
            c.fillRect(b.x, b.y, b.w, b.h, rgb(255, 240, 180, 50));
        return;
    }
    if (e == 376 || e == 377) {
        // The promotion's close button (378) stands at the store button's left edge, 14 pixels
        // higher, and is drawn (and touched) after it: the store button's face lies right of it,
        // whole, so the two stand side by side.
        static const Res kRes;
        const int nClose = kRes.getRect(378).m_nWidth + 2;
        const Box shown{b.x + nClose, b.y, b.w - nClose, b.h};
        p.face(shown, e == 377 ? shade(p.pal.panel, 0.7f) : p.pal.panel);
        p.word(shown, role.pWord);
        return;
    }
    if (role.how == SpriteCatalogue::DRAW_WORD) {
        const bool bPressed = e == 137 || e == 139 || e == 143 || e == 145 || e == 147 || e == 373 || e == 375 || e == 377 || e == 379;
        if (b.w >= 150 && b.h >= 50) // the shops' and the stronghold's banners
            p.ribbon(b, rgb(150, 40, 30));
        else
            p.face(b, bPressed ? shade(p.pal.panel, 0.7f) : p.pal.panel);
        p.word(b, role.pWord);
        return;
    }
    if (role.how == SpriteCatalogue::DRAW_FACE) { // button faces the screens write on
        const bool bPressed = e == 62 || e == 131 || e == 141 || e == 306;
        p.face(b, bPressed ? shade(p.pal.panel, 0.75f) : p.pal.panel);
        return;
    }
    p.panel(b, p.pal.panel);
}

bool includeInSheet(const Res& res, int e, Res::Sheet sheet) { return res.getSheet(e) == sheet; }

} // namespace

// An empty building site: a flag on a pole planted in a patch of dug earth, the flag the
// tutorial tells the player to touch. The battle stands the picture on the slot (its foot 5 pixels
// below it, the pole over the slot) and plays the frames as a glint running across the cloth
// (frame 0 plain). The tutorial's arrow comes down on the pole's top part, 11 rows below the
// picture's top.
void ResPainter::buildingSite(Canvas& c, const Box& b, int nFrame)
{
    const float pole = b.x + b.w / 2.0f - 0.5f;
    const float foot = b.bottom() - 6.0f;
    c.fillEllipse(pole, foot, b.w * 0.45f, 6, rgb(80, 55, 30));
    c.fillEllipse(pole, foot - 1, b.w * 0.40f, 4.5f, rgb(140, 105, 65));
    const float top = b.y + 4.0f, clothTop = b.y + 6.0f, clothBottom = b.y + 28.0f;
    const float clothRight = b.right() - 2.0f, notch = clothRight - 6.0f;
    c.polygon({pole + 1, clothTop, clothRight, clothTop + 1, notch, (clothTop + clothBottom) / 2, clothRight,
               clothBottom - 1, pole + 1, clothBottom},
              rgb(90, 20, 20));
    c.polygon({pole + 2, clothTop + 2, clothRight - 4, clothTop + 3, notch - 3, (clothTop + clothBottom) / 2,
               clothRight - 4, clothBottom - 3, pole + 2, clothBottom - 2},
              rgb(220, 45, 40));
    c.fillRect(static_cast<int>(pole) + 2, static_cast<int>(clothTop) + 9, static_cast<int>(notch - pole) - 6, 4,
               rgb(250, 210, 70));
    c.line(pole, top, pole, foot, 2.5f, rgb(70, 45, 20));
    c.fillCircle(pole, top, 2.5f, rgb(240, 200, 60));
    if (nFrame > 0) { // the glint
        const float gx = pole + 4 + (notch - pole - 8) * nFrame / 5.0f, gy = clothTop + 6 + nFrame;
        c.line(gx - 4, gy, gx + 4, gy, 1.5f, rgb(255, 255, 230));
        c.line(gx, gy - 4, gx, gy + 4, 1.5f, rgb(255, 255, 230));
        c.fillCircle(gx, gy, 1.5f, rgb(255, 255, 255));
    }
}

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

void ResPainter::paintSheet(Canvas& canvas, const Res& res, Res::Sheet sheet, SheetLook look, const TextPainter& text,
                            bool bLabels, std::map<int, std::string>* pTexts, std::map<int, std::string>* pWords,
                            std::map<int, std::string>* pMarks)
{
    Painter p{canvas, text, paletteOf(sheet, look), look};
    for (int e = 0; e < Res::COUNT; ++e) {
        if (!includeInSheet(res, e, sheet))
            continue;
        std::string texts, words, marks;
        p.pTexts = &texts;
        p.pWords = &words;
        p.pMarks = &marks;
        const int nFrames = res.getFrameCount(e);
        for (int f = 0; f < nFrames; ++f) {
            const BXRect r = res.getFrameRect(e, f);
            const Box b{r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight};
            canvas.setClip(b);
            paintEntry(p, e, b, f, nFrames);
            if (bLabels) { // the entry's number over the picture, for debugging
                const std::string number = std::to_string(e);
                canvas.fillRect(b.x, b.y, std::min(b.w, text.width(TextPainter::FONT_TEXT, number) + 4), std::min(b.h, 18), rgb(255, 255, 255, 200));
                text.draw(canvas, TextPainter::FONT_TEXT, b.x + 2, b.y, number, rgb(200, 0, 0));
                p.note(number);
            }
            canvas.resetClip();
        }
        if (pTexts != nullptr)
            (*pTexts)[e] = texts;
        if (pWords != nullptr)
            (*pWords)[e] = words;
        if (pMarks != nullptr)
            (*pMarks)[e] = marks;
    }
}
