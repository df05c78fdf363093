// bundlegen: draws and synthesises the stand-in bundle the game loads, from the game's own tables
// (sprite table, unit and enemy cells, enemy sheets, map scripts, sound table, shared pictures).
//
//   bundlegen DIR                  writes every resource and MANIFEST.tsv into DIR (the font
//                                  pictures fontgen wrote there are read for labels)
//   bundlegen preview OUT [DIR]    a PNG of every picture of the bundle in DIR (default: the
//                                  build's bundle) and contact.png with all of them, into OUT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "BundleWriter.h"
#include "files/WholeFile.h"
#include "ChallengePainter.h"
#include "DashboardPainter.h"
#include "GamePagePainter.h"
#include "HelpOption.h"
#include "InboxPainter.h"
#include "PagesPainter.h"
#include "ChatPainter.h"
#include "EnemySheets.h"
#include "FigurePainter.h"
#include "LoginServicePainter.h"
#include "MapPainter.h"
#include "MoviePainter.h"
#include "PictureFiles.h"
#include "ResPainter.h"
#include "ScreenPainter.h"
#include "SettingsPainter.h"
#include "SharedImages.h"
#include "SoundSynth.h"
#include "SoundTable.h"
#include "SpriteCatalogue.h"
#include "TextPainter.h"
#include "maps/MapScript.h"
#include "model/DataTowerType.h"
#include "model/DataType.h"

namespace {

// Animation cells of unit or enemy types drawn into a sheet, each distinct cell once: its pose is
// the first animation that shows it, its phase its place among that animation's cells.
class CellPainter {
public:
    explicit CellPainter(Canvas& canvas) : m_Canvas(canvas) {}

    template <typename Type>
    void paint(const Type& type, const FigureLook& look)
    {
        std::set<int> done;
        for (int a = 0; a < Type::ANIM_COUNT; ++a) {
            std::vector<int> order; // distinct cells of the animation, in playing order
            for (int f = 0; f < type.m_nFrameCount[a]; ++f)
                if (std::find(order.begin(), order.end(), static_cast<int>(type.m_nFrame[a][f])) == order.end())
                    order.push_back(type.m_nFrame[a][f]);
            for (size_t k = 0; k < order.size(); ++k) {
                const int r = order[k];
                if (!done.insert(r).second)
                    continue;
                const BXRect& rect = type.m_Rect[r];
                const auto key = std::make_tuple(rect.m_nX, rect.m_nY, rect.m_nWidth, rect.m_nHeight);
                if (!m_Painted.insert(key).second)
                    continue; // a cell another type (a tinted variant) shares
                const Box cell{rect.m_nX, rect.m_nY, rect.m_nWidth, rect.m_nHeight};
                FigurePainter::draw(m_Canvas, cell, rect.m_nX - type.m_Offset[r].m_nX, rect.m_nY - type.m_Offset[r].m_nY,
                                    look, static_cast<FigurePose>(a), static_cast<int>(k), static_cast<int>(order.size()));
            }
        }
    }

private:
    Canvas& m_Canvas;
    std::set<std::tuple<int, int, int, int>> m_Painted;
};

template <typename Type>
void growToCells(const Type& type, int& nWidth, int& nHeight)
{
    for (int r = 0; r < type.m_nRectCount; ++r) {
        nWidth = std::max(nWidth, type.m_Rect[r].m_nX + type.m_Rect[r].m_nWidth);
        nHeight = std::max(nHeight, type.m_Rect[r].m_nY + type.m_Rect[r].m_nHeight);
    }
}

const char* sheetFile(Res::Sheet sheet, SheetLook look)
{
    switch (sheet) {
    case Res::SHEET_INTERFACE: return look == LOOK_SNOW ? SharedImages::FILE_INGAME_GUI_SNOW : SharedImages::FILES[SharedImages::IMAGE_INGAME_GUI];
    case Res::SHEET_SOLDIERS: return look == LOOK_MAGE ? SharedImages::FILES[SharedImages::IMAGE_SOLDIERS_MAGE] : SharedImages::FILES[SharedImages::IMAGE_SOLDIERS_WARRIOR];
    case Res::SHEET_EXTRA: return SharedImages::FILES[SharedImages::IMAGE_EXTRA];
    case Res::SHEET_MENU: return look == LOOK_MAGE ? SharedImages::FILE_GUI_MENU_MAGE : SharedImages::FILES[SharedImages::IMAGE_GUI_MENU];
    case Res::SHEET_MAP: return SharedImages::FILES[SharedImages::IMAGE_GUI_MAP];
    case Res::SHEET_STORY: return "gui_story.png";
    case Res::SHEET_EVENT: return "gui_event.png";
    case Res::SHEET_HIGHSCORES: return "gui_highscores.png";
    case Res::SHEET_LIBRARY: return "gui_library.png";
    case Res::SHEET_PROMO: return "gui_promo.png";
    case Res::SHEET_PAPER: return "gui_paper_bkg.pvr";
    default: return nullptr;
    }
}

// Makes the folder and its parents; false, said on stderr with the path, when it cannot be made
// (a file where a folder belongs, no rights).
bool makeFolder(const std::string& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "bundlegen: cannot make the folder %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// A map script, as the game's loader takes it: a regular file of at most MapScript::MAX_SIZE bytes.
bool readScript(const std::string& path, std::string& text, std::string& error)
{
    return platform::WholeFile::readRegular(path, text, &error, MapScript::MAX_SIZE);
}

// Music and narration of the sound table, and the trailers, encoded while the pictures are
// drawn. One writer waits for all the encoders: its waits take any child process that ended.
void makeMusic(BundleWriter& writer, const std::vector<MoviePainter::Movie>& movies)
{
    for (const MoviePainter::Movie& movie : movies)
        writer.movie(movie);
    for (const SoundTableRow& row : SoundTable::ROWS) {
        const std::string name = row.szFile;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mp3") != 0)
            continue;
        const PcmSound sound = SoundSynth::music(row.nIndex, name, row.bLoop);
        writer.mp3(name, sound, row.bLoop ? 128 : 64);
    }
    writer.finishMusic();
}

// SPRITES.tsv: each sprite-table entry's sheet, rectangle, strip, role and drawing, the texts its
// picture carries, where its words lie on the sheet ("WORD X Y W H", '|' between them) and where
// the parts lie that the screens must leave in sight (faces, signs, the token: "NAME X Y W H").
bool writeSprites(const std::string& dir, const Res& res, const std::map<int, std::string>& texts,
                  const std::map<int, std::string>& words, const std::map<int, std::string>& marks)
{
    std::ofstream out(dir + "/SPRITES.tsv", std::ios::binary);
    out << "# entry\tsheet\tx\ty\twidth\theight\tframes\trole\tscreen\tdrawn\ttext\twords\tmarks\n";
    for (int e = 0; e < Res::COUNT; ++e) {
        const BXRect& r = res.getRect(e);
        const SpriteCatalogue::Role* pRole = SpriteCatalogue::roleOf(e);
        const auto text = texts.find(e);
        out << e << '\t' << sheetFile(res.getSheet(e), LOOK_PLAIN) << '\t' << r.m_nX << '\t' << r.m_nY << '\t' << r.m_nWidth << '\t'
            << r.m_nHeight << '\t' << res.getFrameCount(e) << '\t' << (pRole ? pRole->pRole : "unnamed") << '\t'
            << (pRole ? pRole->pScreen : "") << '\t' << SpriteCatalogue::drawingName(pRole ? pRole->how : SpriteCatalogue::DRAW_PANEL)
            << '\t' << (text != texts.end() ? text->second : "") << '\t'
            << (words.count(e) ? words.at(e) : std::string()) << '\t' << (marks.count(e) ? marks.at(e) : std::string())
            << '\n';
    }
    return static_cast<bool>(out);
}

int generate(const std::string& dir, const std::string& mapsDir, bool bLabels)
{
    if (!makeFolder(dir))
        return 1;
    TextPainter text;
    if (!text.load(dir)) {
        std::fprintf(stderr, "bundlegen: the font pictures are missing from %s (fontgen writes them first)\n", dir.c_str());
        return 1;
    }
    BundleWriter music(dir);
    const std::vector<MoviePainter::Movie> movies = MoviePainter::movies(text);
    std::thread musicThread(makeMusic, std::ref(music), std::cref(movies));
    BundleWriter writer(dir);
    bool bOk = true;

    // Sound effects, voices and death sounds.
    for (const SoundTableRow& row : SoundTable::ROWS) {
        const std::string name = row.szFile;
        if (name.compare(name.size() - 4, 4, ".wav") == 0)
            bOk = writer.wav(name, SoundSynth::effect(row.nIndex, name)) && bOk;
    }

    // Map backgrounds; the Siria decorations go into "extra.png".
    std::vector<MapDecoration> extraFrames;
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        std::string script, error;
        if (!readScript(mapsDir + "/" + MapScript::scriptFileName(nMap), script, error)) {
            std::fprintf(stderr, "bundlegen: %s\n", error.c_str());
            bOk = false;
            continue;
        }
        MapPictures pictures;
        if (!MapPainter::paint(nMap, script, text, pictures)) {
            bOk = false;
            continue;
        }
        bOk = writer.picture(pictures.upperName, pictures.upper) && bOk;
        if (!pictures.lowerName.empty())
            bOk = writer.picture(pictures.lowerName, pictures.lower) && bOk;
        extraFrames.insert(extraFrames.end(), pictures.extraFrames.begin(), pictures.extraFrames.end());
    }

    // The sprite table's sheets, with the unit cells on the soldiers' sheets.
    const Res res;
    DataTowerType units[DataTowerType::TYPE_COUNT];
    DataTowerType::loadTable(std::span<DataTowerType, DataTowerType::TYPE_COUNT>(units));
    const DataType types;
    std::map<int, std::string> spriteTexts; // the texts each entry's picture carries
    std::map<int, std::string> spriteWords; // and where its words lie
    std::map<int, std::string> spriteMarks; // and its faces and signs
    for (int s = 0; s < Res::SHEET_COUNT; ++s) {
        const auto sheet = static_cast<Res::Sheet>(s);
        std::vector<SheetLook> looks = {LOOK_PLAIN};
        if (sheet == Res::SHEET_INTERFACE)
            looks.push_back(LOOK_SNOW);
        if (sheet == Res::SHEET_SOLDIERS || sheet == Res::SHEET_MENU)
            looks.push_back(LOOK_MAGE);
        for (SheetLook look : looks) {
            int w = 1, h = 1;
            ResPainter::sheetSize(res, sheet, w, h);
            if (sheet == Res::SHEET_SOLDIERS) {
                for (const DataTowerType& unit : units)
                    growToCells(unit, w, h);
                w = PictureFiles::powerOfTwo(w);
                h = PictureFiles::powerOfTwo(h);
            }
            if (sheet == Res::SHEET_PAPER)
                w = h = 512;
            Canvas canvas(w, h);
            if (sheet == Res::SHEET_PAPER)
                canvas.gradientRect(0, 0, w, h, rgb(232, 216, 176), rgb(200, 176, 128));
            ResPainter::paintSheet(canvas, res, sheet, look, text, bLabels, look == LOOK_PLAIN ? &spriteTexts : nullptr,
                                   look == LOOK_PLAIN ? &spriteWords : nullptr, look == LOOK_PLAIN ? &spriteMarks : nullptr);
            if (sheet == Res::SHEET_SOLDIERS) {
                CellPainter cells(canvas);
                for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
                    cells.paint(units[t], FigurePainter::unitLook(t, look == LOOK_MAGE));
            }
            if (sheet == Res::SHEET_EXTRA) {
                canvas.fillRect(198, 1, 3, 3, rgb(96, 64, 32)); // the tooltip box's border pixel (199, 2)
                std::set<std::tuple<int, int>> done;
                for (const MapDecoration& d : extraFrames)
                    if (done.insert({d.nSrcX, d.nSrcY}).second)
                        MapPainter::paintDecoration(canvas, d, 2);
            }
            bOk = writer.picture(sheetFile(sheet, look), canvas) && bOk;
        }
    }

    // The battle's enemy sheets; the balloon sheet holds the aviators' cells in their own look.
    for (int s = 0; s < EnemySheets::COUNT; ++s) {
        const EnemySheetRow& row = EnemySheets::ROWS[s];
        std::vector<int> sheetTypes(row.nTypes, row.nTypes + row.nTypeCount);
        if (s == EnemySheets::SHEET_BALLOON_GOBLIN)
            sheetTypes = {DataWalkerType::BALOON_GOBLIN, DataWalkerType::BALOON_GOBLIN_ELITE};
        int w = 1, h = 1;
        for (int t : sheetTypes)
            growToCells(types.m_WalkerTypes[t], w, h);
        Canvas canvas(PictureFiles::powerOfTwo(w), PictureFiles::powerOfTwo(h));
        CellPainter cells(canvas);
        for (int t : sheetTypes)
            cells.paint(types.m_WalkerTypes[t], FigurePainter::enemyLook(t));
        bOk = writer.picture(row.szFile, canvas) && bOk;
    }

    // Screen pictures.
    bOk = writer.picture("splash.png", ScreenPainter::page(480, 320, rgb(120, 40, 30), "Ravelmoor", "", 1, text)) && bOk;
    bOk = writer.picture("Quennet.png", ScreenPainter::page(480, 320, rgb(40, 60, 110), "Quennet", "presents", 2, text)) && bOk;
    for (int k = 0; k < 4; ++k)
        bOk = writer.picture("howtoplay" + std::to_string(k + 1) + ".png", ScreenPainter::howToPlay(k, text)) && bOk;
    for (int k = 0; k < 5; ++k)
        bOk = writer.picture("comic" + std::to_string(k + 1) + ".png", ScreenPainter::comic(k, text)) && bOk;
    bOk = writer.picture(SharedImages::FILES[SharedImages::IMAGE_BESTIARY_EMPIRE], ScreenPainter::bestiary(false, text)) && bOk;
    bOk = writer.picture(SharedImages::FILES[SharedImages::IMAGE_BESTIARY_ORC], ScreenPainter::bestiary(true, text)) && bOk;

    // The social client's screens and notices.
    for (const DashboardPainter::Picture& picture : DashboardPainter::pictures(text))
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : PagesPainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : GamePagePainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : ChatPainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : InboxPainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : ChallengePainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    for (const DashboardPainter::Picture& picture : SettingsPainter::pictures())
        bOk = writer.picture(picture.name, picture.canvas) && bOk;
    // The outside login service's dialogs and button, in a folder of their own.
    bOk = makeFolder(dir + "/" + LoginServicePainter::kFolder) && bOk;
    for (const LoginServicePainter::Picture& picture : LoginServicePainter::pictures(text))
        bOk = writer.picture(picture.name, picture.canvas) && bOk;

    // What other tools write.
    for (const char* pFont : {"ComicSansMS9.png", "ErinGoBragh19.png", "BookAntiqua19.png"}) {
        Canvas font(1, 1);
        if (PictureFiles::read(dir + "/" + pFont, font))
            writer.listed(pFont, "font", "png", std::to_string(font.width()) + "x" + std::to_string(font.height()));
    }

    musicThread.join();
    writer.merge(music);
    bOk = music.finishMusic() && bOk;
    bOk = writeSprites(dir, res, spriteTexts, spriteWords, spriteMarks) && bOk;
    return bOk && writer.writeManifest() ? 0 : 1;
}

// The picture scaled to fit w x h (box average), keeping its proportions.
Canvas thumbnail(const Canvas& source, int w, int h)
{
    const float scale = std::min(1.0f, std::min(static_cast<float>(w) / source.width(), static_cast<float>(h) / source.height()));
    const int tw = std::max(1, static_cast<int>(source.width() * scale)), th = std::max(1, static_cast<int>(source.height() * scale));
    Canvas out(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int x0 = static_cast<int>(x / scale), x1 = std::max(x0 + 1, static_cast<int>((x + 1) / scale));
            const int y0 = static_cast<int>(y / scale), y1 = std::max(y0 + 1, static_cast<int>((y + 1) / scale));
            int sum[4] = {}, n = 0;
            for (int j = y0; j < y1; j += 1 + (y1 - y0) / 4)
                for (int i = x0; i < x1; i += 1 + (x1 - x0) / 4) {
                    const Rgba c = source.get(i, j);
                    sum[0] += c.r * c.a / 255, sum[1] += c.g * c.a / 255, sum[2] += c.b * c.a / 255, sum[3] += c.a;
                    ++n;
                }
            const int a = sum[3] / n;
            out.set(x, y, a > 0 ? rgb(sum[0] * 255 / sum[3], sum[1] * 255 / sum[3], sum[2] * 255 / sum[3], a) : rgb(0, 0, 0, 0));
        }
    return out;
}

constexpr size_t kMaxManifestSize = 1u << 20;  // bytes; the bundle's list of a few hundred files is far below

int preview(const std::string& outDir, const std::string& bundleDir)
{
    std::string listing, error;
    if (!platform::WholeFile::readRegular(bundleDir + "/MANIFEST.tsv", listing, &error, kMaxManifestSize)) {
        std::fprintf(stderr, "bundlegen: no MANIFEST.tsv in %s: %s\n", bundleDir.c_str(), error.c_str());
        return 1;
    }
    std::istringstream manifest(listing);
    TextPainter text;
    text.load(bundleDir);
    if (!makeFolder(outDir))
        return 1;
    std::vector<std::pair<std::string, Canvas>> thumbs;
    std::string line;
    bool bOk = true;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, kind;
        std::getline(fields, name, '\t');
        std::getline(fields, kind, '\t');
        if (kind != "picture" && kind != "font")
            continue;
        Canvas picture(1, 1);
        if (!PictureFiles::read(bundleDir + "/" + name, picture)) {
            std::fprintf(stderr, "bundlegen: cannot read %s\n", name.c_str());
            bOk = false;
            continue;
        }
        // Names may lead into folders of the bundle ("FBLink.bundle/images/close.png").
        const std::string shown = outDir + "/" + name.substr(0, name.rfind('.')) + ".png";
        bOk = makeFolder(std::filesystem::path(shown).parent_path().string()) && PictureFiles::writePng(picture, shown) && bOk;
        thumbs.emplace_back(name, thumbnail(picture, 192, 160));
    }
    const int nColumns = 8, cellW = 200, cellH = 184;
    const int nRows = (static_cast<int>(thumbs.size()) + nColumns - 1) / nColumns;
    Canvas contact(nColumns * cellW, std::max(1, nRows) * cellH, rgb(48, 48, 56));
    for (size_t i = 0; i < thumbs.size(); ++i) {
        const int x = static_cast<int>(i % nColumns) * cellW, y = static_cast<int>(i / nColumns) * cellH;
        // a checkerboard behind, so that transparent parts show
        for (int j = 0; j < 160; ++j)
            for (int k = 0; k < 192; ++k)
                contact.set(x + 4 + k, y + 4 + j, ((j / 8 + k / 8) % 2) ? rgb(96, 96, 104) : rgb(72, 72, 80));
        const Canvas& thumb = thumbs[i].second;
        for (int j = 0; j < thumb.height(); ++j)
            for (int k = 0; k < thumb.width(); ++k)
                contact.blend(x + 4 + k, y + 4 + j, thumb.get(k, j));
        text.draw(contact, TextPainter::FONT_TEXT, x + 4, y + 164, thumbs[i].first, rgb(255, 255, 255));
    }
    return PictureFiles::writePng(contact, outDir + "/contact.png") && bOk ? 0 : 1;
}

const char* const kUsage = "usage: bundlegen DIR\n"
                           "       bundlegen --label-sprites DIR   (each sprite entry's number over its picture)\n"
                           "       bundlegen preview OUT [BUNDLE_DIR]\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc == 2 && argv[1][0] != '-' && std::strcmp(argv[1], "preview") != 0)
        return generate(argv[1], RAVELMOOR_MAPS_DIR, false);
    if (argc == 3 && std::strcmp(argv[1], "--label-sprites") == 0)
        return generate(argv[2], RAVELMOOR_MAPS_DIR, true);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "preview") == 0)
        return preview(argv[2], argc == 4 ? argv[3] : RAVELMOOR_BUNDLE_DIR);
    std::fputs(kUsage, stderr);
    return 2;
}
