// Map backgrounds drawn in map coordinates on one tall canvas, then cut into the bundle's
// pictures: upper rows 0-1023 are map rows 0-1023; lower row r is map row 992 + r.
#include "MapPainter.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "MapPalette.h"
#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "model/Data.h"
#include "model/DataProfile.h"
#include "model/DataType.h"

namespace {

// Loads a map script into a fresh game state and paints from it the ground, the map's name, the
// walking tracks, the gate and the roads, in that order, on one canvas. The finished canvas is
// copied into an upper picture and, for a tall map, a lower one. Decorations come last: those on
// the extra sheet go to the caller as a list, the others are painted straight into the lower
// picture. The order of the layers alone decides what covers what.
constexpr int kMapWidth = 960;
constexpr int kPictureHeight = 1024;
// The two pictures of a tall map overlap by 1024 - 992 = 32 rows, so map rows 992-1023 are in
// both.
constexpr int kLowerStart = 992; // map row of the lower picture's row 0
constexpr int kRoadRadius = 12;  // pixels either side of the path

Rgba toRgba(MapPalette::Colour c) { return rgb(c.r, c.g, c.b); }

void drawGround(Canvas& c, MapPalette::Ground ground, int nMap)
{
    // Indexed by the Ground value, GRASS 0 to SNOW 4, so a new kind needs an entry here as well as
    // in the palette's road and lead-in tables.
    const Rgba bases[5] = {rgb(88, 140, 64), rgb(72, 104, 72), rgb(200, 168, 104), rgb(48, 104, 48), rgb(232, 236, 244)};
    const Rgba base = bases[ground];
    c.gradientRect(0, 0, c.width(), c.height(), shade(base, 1.08f), shade(base, 0.9f));
    const uint32_t nSeed = 0x6A09E667u + static_cast<uint32_t>(nMap);
    // ground texture: speckles, and by kind tufts, pools, dunes, trees or drifts
    c.speckle(Box{0, 0, c.width(), c.height()}, c.width() * c.height() / 12, shade(base, 0.8f), shade(base, 1.15f), nSeed);
    Dice dice(nSeed ^ 0xA5A5A5A5u);
    const int nFeatures = c.width() * c.height() / 9000;
    for (int k = 0; k < nFeatures; ++k) {
        // x is drawn before y because each declarator is finished before the next; as two
        // arguments of one call the order would be left to the compiler and the layout could
        // change.
        const float x = static_cast<float>(dice.below(c.width())), y = static_cast<float>(dice.below(c.height()));
        switch (ground) {
        case MapPalette::GRASS: c.fillEllipse(x, y, 6, 3, shade(base, 0.75f)); break;
        case MapPalette::MARSH: c.fillEllipse(x, y, 14, 6, rgb(64, 96, 112, 200)); break;
        case MapPalette::DESERT: c.fillEllipse(x, y, 22, 5, shade(base, 1.1f)); break;
        case MapPalette::FOREST:
            c.fillCircle(x, y, 11, rgb(32, 72, 32));
            c.fillCircle(x - 3, y - 3, 6, rgb(56, 112, 48));
            break;
        case MapPalette::SNOW: c.fillEllipse(x, y, 18, 4, rgb(208, 216, 232)); break;
        }
    }
}

void stampRoad(Canvas& c, int x, int y, Rgba colour)
{
    for (int dy = -kRoadRadius; dy <= kRoadRadius; ++dy)
        for (int dx = -kRoadRadius; dx <= kRoadRadius; ++dx)
            if (dx * dx + dy * dy <= kRoadRadius * kRoadRadius)
                c.set(x + dx, y + dy, colour);
}

// Each path point falls into exactly one pass. The pass loop is the outer one because paths can
// share ground: a later path's lead-in would otherwise cover an earlier path's road.
void drawRoads(Canvas& c, const Data& data, MapPalette::Ground ground)
{
    // The faint hidden lead-ins first, then walked roads, tunnels and falls on top, so that a
    // road shared by a lead-in and a walked stretch shows as walked.
    for (int pass = 0; pass < 3; ++pass)
        for (int p = 0; p < Data::PATH_COUNT; ++p) {
            const UnitPath& path = *data.getPathPtr(p);
            for (int i = 0; i < path.m_nLen; ++i) {
                const bool bLeadIn = i < path.m_nWaitingLimit;
                const int nType = path.m_nType[i];
                Rgba colour = toRgba(bLeadIn ? MapPalette::kLeadIn[ground] : MapPalette::kRoad[ground]);
                int nPass = bLeadIn ? 0 : 1;
                if (nType == UnitPath::TYPE_TUNNEL) {
                    // Points 0-23 take the plain tunnel colour, 24-47 the dash, 48-71 the plain
                    // one again.
                    colour = toRgba((i / 24) % 2 ? MapPalette::kTunnelDash : MapPalette::kTunnel);
                    nPass = 2;
                } else if (nType == UnitPath::TYPE_FALL) {
                    colour = toRgba(MapPalette::kFall);
                    nPass = 2;
                }
                if (nPass == pass)
                    stampRoad(c, path.m_nX[i], path.m_nY[i], colour);
            }
        }
}

void drawGate(Canvas& c, const Data& data)
{
    for (int p = 0; p < Data::PATH_COUNT; ++p) {
        const UnitPath& path = *data.getPathPtr(p);
        if (path.m_nLen == 0 || path.m_nDestType != UnitPath::DEST_GATE)
            continue;
        // the last point inside the picture
        int i = path.m_nLen - 1;
        // Steps back from an end that lies off the canvas. The search stops at point 0 without
        // testing it, so a path wholly outside has its gate placed at its first point.
        while (i > 0 && (path.m_nX[i] < 0 || path.m_nX[i] >= c.width() || path.m_nY[i] < 0 || path.m_nY[i] >= c.height()))
            --i;
        const float x = path.m_nX[i], y = path.m_nY[i];
        // The frame starts 46 pixels above the point and ends below it: for a point at (480, 1900)
        // it covers columns 446-513 and rows 1854-1909.
        c.fillRect(static_cast<int>(x) - 34, static_cast<int>(y) - 46, 68, 56, rgb(96, 88, 80));
        c.fillEllipse(x, y - 14, 20, 24, rgb(24, 16, 16));
        c.frameRect(static_cast<int>(x) - 34, static_cast<int>(y) - 46, 68, 56, 3, rgb(56, 48, 40));
    }
}

void drawTracks(Canvas& c, const Data& data)
{
    for (int s = 0; s < data.getTowerTemplateCount(); ++s) {
        const TowerTemplate& slot = *data.getTowerTemplate(s);
        for (int side = 0; side < TowerPath::SIDE_COUNT; ++side)
            for (int b = 0; b < TowerPath::BRANCH_COUNT; ++b) {
                const Branch& branch = slot.m_Path.m_Branch[side][b];
                for (int i = 0; i < branch.m_nLen; ++i)
                    c.fillRect(branch.m_nX[i] - 1, branch.m_nY[i] - 1, 3, 3, rgb(120, 96, 64, 200));
            }
    }
}

} // namespace

// nKind alone picks the figure: 0 is water, 1 a flag, any other value fire. The frames lie side by
// side, nStep pixels apart.
void MapPainter::paintDecoration(Canvas& canvas, const MapDecoration& d, int nKind)
{
    for (int k = 0; k < d.nFrames; ++k) {
        const Box b{d.nSrcX + k * d.nStep, d.nSrcY, d.nWidth, d.nHeight};
        canvas.setClip(b);
        // Stays below 1, so the step from the last frame back to the first is like the others:
        // four frames give 0, 0.25, 0.5 and 0.75 of a full turn.
        const float t = static_cast<float>(k) / static_cast<float>(std::max(1, d.nFrames));
        const float cx = b.x + b.w / 2.0f;
        if (nKind == 0) { // water: waves that travel along the frame
            canvas.fillRect(b.x, b.y, b.w, b.h, rgb(56, 104, 176));
            for (int row = 4; row < b.h; row += 8)
                for (int x = 0; x < b.w; ++x)
                    canvas.set(b.x + x, b.y + row + static_cast<int>(2 * std::sin(x / 6.0f + t * 6.283f + row)), rgb(168, 208, 240));
        } else if (nKind == 1) { // a flag waving on its pole
            canvas.line(b.x + 2.0f, static_cast<float>(b.y), b.x + 2.0f, static_cast<float>(b.bottom()), 2, rgb(88, 64, 32));
            for (int x = 4; x < b.w; ++x)
                canvas.fillRect(b.x + x, b.y + 2 + static_cast<int>(2 * std::sin(x / 4.0f + t * 6.283f)), 1, std::max(3, b.h / 3), rgb(200, 40, 40));
        } else { // fire: flames that rise and fall
            // The half-height swings between 0.1 and 0.4 of the frame's, 4 to 16 pixels for a
            // frame 40 high. The inner flame uses the cosine and so runs a quarter turn apart.
            canvas.fillEllipse(cx, b.bottom() - b.h * 0.25f, b.w * 0.45f, b.h * (0.25f + 0.15f * std::sin(t * 6.283f)), rgb(232, 96, 24));
            canvas.fillEllipse(cx, b.bottom() - b.h * 0.2f, b.w * 0.25f, b.h * (0.15f + 0.1f * std::cos(t * 6.283f)), rgb(248, 216, 64));
        }
        canvas.resetClip();
    }
}

// out is not touched until the map has loaded, so a false return leaves the caller's pictures as
// they were.
bool MapPainter::paint(int nMap, const std::string& scriptText, const TextPainter& text, MapPictures& out)
{
    MapScript script;
    std::vector<MapScriptError> errors;
    if (!script.parse(scriptText, MapScript::scriptFileName(nMap), errors)) {
        std::fprintf(stderr, "bundlegen: %s\n", errors.empty() ? "bad map script" : errors.front().format().c_str());
        return false;
    }
    // Campaign mode with every decoration on: the geometry is the same in every mode.
    const auto pTypes = std::make_unique<DataType>();
    const auto pData = std::make_unique<Data>(*pTypes, nullptr);
    Data& data = *pData;
    data.init();
    data.restart(Data::GAME_MODE_CAMPAIGN, false, nMap, 1);
    data.m_Game.loadTowerData();
    data.m_Profile.m_nOptions[DataProfile::OPT_EXTRA_ANIM] = DataProfile::OPTION_ON;
    MapLoaderRecorder host(data);
    MapLoader loader(data, host);
    if (!loader.loadMap(nMap, script)) {
        std::fprintf(stderr, "bundlegen: %s\n", loader.error().format().c_str());
        return false;
    }
    const int nHeight = host.m_nMapHeight;
    const bool bTall = !host.m_strLower.empty();
    const MapPalette::Ground ground = MapPalette::kMapGround[nMap];
    // A tall map gets 992 + 1024 = 2016 rows whatever its own height, so that the lower picture
    // can be cut at full size.
    Canvas map(kMapWidth, bTall ? kLowerStart + kPictureHeight : nHeight);
    drawGround(map, ground, nMap);
    if (map.height() > nHeight) // below the visible rows: plain, for the decorations
        map.fillRect(0, nHeight, kMapWidth, map.height() - nHeight, rgb(24, 24, 24));
    const std::string name = MapScript::mapName(nMap);
    text.draw(map, TextPainter::FONT_TITLE, 16, 12, name);
    drawTracks(map, data);
    drawGate(map, data);
    // Drawn last, so that the name, tracks and gate cannot cover road pixels, whose exact palette
    // colours isRoad() compares.
    drawRoads(map, data, ground);

    out = MapPictures{};
    out.nHeight = nHeight;
    out.upperName = host.m_strUpper;
    out.lowerName = host.m_strLower;
    const int nUpperHeight = bTall ? kPictureHeight : nHeight;
    out.upper = Canvas(kMapWidth, nUpperHeight);
    for (int y = 0; y < nUpperHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            out.upper.set(x, y, map.get(x, y));
    if (bTall) {
        out.lower = Canvas(kMapWidth, kPictureHeight);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x)
                out.lower.set(x, y, map.get(x, kLowerStart + y));
    }
    // Counts only the decorations painted here, so the kinds go water, flag, fire, water however
    // many extra ones lie between.
    int nKind = 0;
    for (const MapDecoration& d : host.m_Decorations) {
        if (d.nSheet == MapRecord::SHEET_EXTRA) {
            out.extraFrames.push_back(d);
        } else if (bTall) {
            // Painted after the cut because the source position is used as a place in the lower
            // picture, not as a map row.
            paintDecoration(out.lower, d, nKind % 3);
            ++nKind;
        }
    }
    return true;
}
