// StandInApplication: generated pictures, the one screen and its widgets.
#include "StandInApplication.h"

#include "BXForm.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIImage.h"
#include "BXUISlider.h"
#include "BXUIText.h"
#include "BXUITiledImage.h"
#include "GLSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Side of the square atlas in pixels. The rectangles below must stay inside it and must not
// overlap, since makeAtlas paints them all into one buffer.
constexpr int ATLAS_SIZE = 128;

// Texture rectangles in the atlas.
const BXRect BUTTON_NORMAL(0, 0, 64, 24);
// Has the same size as BUTTON_NORMAL, because setHighlight is given only its corner.
const BXRect BUTTON_PRESSED(0, 24, 64, 24);
const BXRect SLIDER_STRIP(0, 48, 100, 24); // on colour, knob at 35..64, off colour
const BXRect GEM(64, 0, 32, 32);
const BXRect SLOT(96, 0, 32, 32);
// Nine 8 by 8 pieces, listed row by row from the top left, in the order setTile receives them.
const BXRect PANEL[9] = {BXRect(0, 80, 8, 8),  BXRect(8, 80, 8, 8),  BXRect(16, 80, 8, 8),
                         BXRect(0, 88, 8, 8),  BXRect(8, 88, 8, 8),  BXRect(16, 88, 8, 8),
                         BXRect(0, 96, 8, 8),  BXRect(8, 96, 8, 8),  BXRect(16, 96, 8, 8)};

// Each button carries its value and hands it back as nParam on a click, so the values must differ
// for onEvent to tell the widgets apart.
enum UserValue { BUTTON_ACHIEVEMENT = 1, BUTTON_PURCHASE = 2, BUTTON_MAIL = 3, SWITCH_MUSIC = 4, GEM_VALUE = 5 };

// A square RGBA picture in memory, four bytes a pixel, row after row. It starts as all zeros,
// which is fully transparent, so whatever is not painted stays invisible.
struct Pixels {
    int m_nSize;
    std::vector<uint8_t> m_Bytes;
    explicit Pixels(int nSize) : m_nSize(nSize), m_Bytes(static_cast<size_t>(nSize) * nSize * 4, 0) {}
    // Premultiplied, as the renderer blends.
    void set(int x, int y, int r, int g, int b, int a = 255)
    {
        // In the 128-pixel atlas, pixel (64, 0) starts at byte (0 * 128 + 64) * 4 = 256. Callers
        // must keep x and y inside the picture.
        uint8_t* p = &m_Bytes[(static_cast<size_t>(y) * m_nSize + x) * 4];
        // Each colour is scaled by alpha: r = 200 with a = 128 is stored as 100. The painters
        // below leave alpha at 255, which keeps colours unchanged.
        p[0] = static_cast<uint8_t>(r * a / 255);
        p[1] = static_cast<uint8_t>(g * a / 255);
        p[2] = static_cast<uint8_t>(b * a / 255);
        p[3] = static_cast<uint8_t>(a);
    }
    void fill(const BXRect& rect, int r, int g, int b)
    {
        for (int y = rect.m_nY; y < rect.m_nY + rect.m_nHeight; y++)
            for (int x = rect.m_nX; x < rect.m_nX + rect.m_nWidth; x++) {
                // The outermost pixels get half the brightness, so each filled rectangle has a
                // dark border. BUTTON_NORMAL's 70, 150, 90 becomes 35, 75, 45 there.
                const bool bEdge = y == rect.m_nY || x == rect.m_nX || y == rect.m_nY + rect.m_nHeight - 1 ||
                                   x == rect.m_nX + rect.m_nWidth - 1;
                set(x, y, bEdge ? r / 2 : r, bEdge ? g / 2 : g, bEdge ? b / 2 : b);
            }
    }
    // A disc (or a ring when nInner > 0) centred in the rectangle.
    void disc(const BXRect& rect, int r, int g, int b, double fInner)
    {
        // For GEM the centre is (80, 16) and the radius 15, one pixel short of the edge. The
        // radius comes from the width alone, so the rectangle should be square.
        const double cx = rect.m_nX + rect.m_nWidth / 2.0;
        const double cy = rect.m_nY + rect.m_nHeight / 2.0;
        const double fRadius = rect.m_nWidth / 2.0 - 1;
        for (int y = rect.m_nY; y < rect.m_nY + rect.m_nHeight; y++)
            for (int x = rect.m_nX; x < rect.m_nX + rect.m_nWidth; x++) {
                // Adding 0.5 measures from the middle of the pixel, which keeps the disc symmetric
                // about its centre.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= fRadius && d >= fInner) {
                    // Brightness falls from full at the centre to half at the rim. On SLOT's ring,
                    // 11 pixels out, the factor is about 0.63, so 200 becomes 126.
                    const double fShade = 1.0 - 0.5 * d / fRadius;
                    set(x, y, static_cast<int>(r * fShade), static_cast<int>(g * fShade), static_cast<int>(b * fShade));
                }
            }
    }
};

std::unique_ptr<BXImage> makeAtlas(BXGraphics* pGraphics)
{
    Pixels pixels(ATLAS_SIZE);
    pixels.fill(BUTTON_NORMAL, 70, 150, 90);
    pixels.fill(BUTTON_PRESSED, 30, 80, 45);
    pixels.fill(BXRect(0, 48, 35, 24), 60, 170, 80);   // on
    pixels.fill(BXRect(35, 48, 30, 24), 230, 230, 230); // knob
    pixels.fill(BXRect(65, 48, 35, 24), 170, 60, 60);   // off
    pixels.disc(GEM, 250, 210, 60, 0);
    // The inner radius 11 leaves a ring from 11 to 15 pixels out, with a transparent middle.
    pixels.disc(SLOT, 200, 200, 255, 11);
    for (const BXRect& piece : PANEL)
        pixels.fill(piece, 90, 70, 50);
    return std::unique_ptr<BXImage>(
        pGraphics->createImage(ATLAS_SIZE, ATLAS_SIZE, true, BXImage::PF_RGBA8888, pixels.m_Bytes.data()));
}

std::unique_ptr<BXImage> makeSun(BXGraphics* pGraphics)
{
    Pixels pixels(64);
    pixels.disc(BXRect(0, 0, 64, 64), 255, 200, 80, 0);
    return std::unique_ptr<BXImage>(pGraphics->createImage(64, 64, true, BXImage::PF_RGBA8888, pixels.m_Bytes.data()));
}

GLSystem* glSystem()
{
    // Gives null when there is no system or when it is not a GLSystem, so callers must check the
    // result.
    return dynamic_cast<GLSystem*>(BXSystem::m_pInstance);
}

// The one screen.
class StandInForm : public BXForm {
public:
    explicit StandInForm(StandInApplication& app) : BXForm(BXRect(0, 0, 480, 320), 3), m_App(app) {}

    void onInit() override
    {
        // The atlas and the sun come from the application, which must have made them before this
        // runs. Widgets are created with the form as parent, and the form owns them.
        BXGraphics* pGraphics = m_App.getGraphics();
        BXImage* pAtlas = m_App.getAtlas();
        BXFont* pTitleFont = pGraphics->getFont("ErinGoBragh19");
        BXFont* pFont = pGraphics->getFont("ComicSansMS9");
        auto* pPanel = new BXUITiledImage(this, 180, 100, 280, 150, pAtlas);
        pPanel->setTile(&PANEL[0], &PANEL[1], &PANEL[2], &PANEL[3], &PANEL[4], &PANEL[5], &PANEL[6], &PANEL[7], &PANEL[8]);
        auto* pSun = new BXUIImage(this, 20, 16, m_App.getSun(), nullptr);
        pSun->setShadow(3, 3);
        new BXUIText(this, 240, 24, "Ravelmoor", 0, pTitleFont, BXGraphics::ALIGN_CENTER);
        m_pStatus = new BXUIText(this, 240, 290, "Touch the widgets", 0x00FFFFFF, pFont, BXGraphics::ALIGN_CENTER);

        const struct {
            int y;
            int nValue;
            const char* pLabel;
            bool bPressedLook;
        } buttons[] = {{110, BUTTON_ACHIEVEMENT, "Achieve", true},
                       {150, BUTTON_PURCHASE, "Buy", true},
                       {190, BUTTON_MAIL, "Mail", false}};
        // Mail gets no pressed look, so buttons with and without a highlight are both on screen.
        // If the font is missing, the button is still made, only without its label.
        for (const auto& b : buttons) {
            auto* pButton = new BXUIButton(this, 40, b.y, pAtlas, &BUTTON_NORMAL, b.nValue);
            if (b.bPressedLook)
                pButton->setHighlight(BUTTON_PRESSED.m_nX, BUTTON_PRESSED.m_nY);
            if (pFont != nullptr)
                pButton->setText(b.pLabel, pFont);
        }
        // The 30 matches the width of the knob painted in the strip, where 35 + 30 + 35 makes up
        // the 100 pixels.
        new BXUISlider(this, 200, 120, 30, pAtlas, &SLIDER_STRIP, SWITCH_MUSIC);
        auto* pGem = new BXUIDragDrop(this, 200, 200, pAtlas, GEM, SLOT, GEM_VALUE);
        pGem->addDropPos(300, 200, 1);
        pGem->addDropPos(380, 200, 2);
    }

    void onDraw(BXGraphics* pGraphics, int x, int y) override
    {
        // The whole screen is drawn afresh every frame.
        pGraphics->clearScreen(0, 0, 0);
        pGraphics->prepareDrawLine(1.0f, 0.12f, 0.16f, 0.3f);
        pGraphics->drawSquare(0, 0, 480, 320, 0);
        pGraphics->endDrawLine();
        // The clear above wiped the widgets' pixels too, so every child is marked for redrawing
        // before the base class draws them.
        const BXVector& objects = getObjects();
        for (int i = 0; i < objects.size(); i++)
            objects.at<BXObject>(i)->invalidate(1);
        BXForm::onDraw(pGraphics, x, y);
    }

    void onEvent(int nCode, BXObject* pSender, int nParam) override
    {
        (void)pSender;
        std::printf("event %d %d at %lld ms\n", nCode, nParam, static_cast<long long>(m_App.getTime()));
        char sStatus[64];
        std::snprintf(sStatus, sizeof(sStatus), "Event %d (%d)", nCode, nParam);
        m_pStatus->setText(sStatus);
        GLSystem* pSystem = glSystem();
        // Every event is printed and shown in the status line, but only a button click with a
        // GLSystem present goes on to post commands.
        if (pSystem == nullptr || nCode != BXUIButton::EVENT_CLICK)
            return;
        switch (nParam) {
        case BUTTON_ACHIEVEMENT:
            // One click makes four requests in a row, two achievements and two scores, one without
            // a display text and one with it.
            pSystem->unlockAchievement("101");
            pSystem->unlockAchievement("102");
            pSystem->setVRLeaderboard("standin_board", 1250, nullptr);
            pSystem->setVRLeaderboard("standin_waves", 7, "7 waves");
            break;
        case BUTTON_PURCHASE:
            pSystem->purchaseIAP("com.example.ravelmoor.token1");
            break;
        case BUTTON_MAIL:
            // The text is set before the command that uses it is posted. Its & and % are
            // characters that a mail URL has to escape.
            pSystem->setCmdParamString("Hold the line at Ravelmoor & tell a friend: 100% fun!");
            pSystem->postCommand(GLSystem::CMD_MAIL);
            break;
        default:
            break;
        }
    }

private:
    StandInApplication& m_App;
    BXUIText* m_pStatus = nullptr; // owned by the form
};

} // namespace

StandInApplication::StandInApplication() = default;

StandInApplication::~StandInApplication()
{
    // The images go before the renderer that made their textures.
    m_pAtlas.reset();
    m_pSun.reset();
}

void StandInApplication::onInit()
{
    BXApp::onInit();
    // The order matters: the form asks for fonts and both pictures when it is initialised, so all
    // of them are ready before it is created and added.
    BXGraphics* pGraphics = getGraphics();
    pGraphics->loadFonts();
    m_pAtlas = makeAtlas(pGraphics);
    m_pSun = makeSun(pGraphics);
    countRun();
    auto* pForm = new StandInForm(*this);
    add(pForm);
    // 33 ms between updates is about 30 a second.
    setUpdateTimeMS(33);
}

// Reads the stored run count, adds one and writes it back as four bytes, lowest first. It uses the
// system instance directly, so one must exist by now.
void StandInApplication::countRun()
{
    BXSystem* pSystem = BXSystem::m_pInstance;
    int nSize = 0;
    uint32_t nRuns = 0;
    bool bFailed = false;
    std::unique_ptr<uint8_t[]> pRecord = pSystem->loadData(RUNS_KEY, nSize, true, bFailed);
    // The bytes 2, 1, 0, 0 give 2 + 256 = 258. The top byte is made unsigned before the shift,
    // because a value of 128 or more would otherwise reach the sign bit of an int.
    if (pRecord != nullptr && nSize == 4)
        nRuns = pRecord[0] | (pRecord[1] << 8) | (pRecord[2] << 16) | (static_cast<uint32_t>(pRecord[3]) << 24);
    else if (pRecord != nullptr)
        pSystem->keepDamagedData(RUNS_KEY);   // not a count: kept aside before the new count replaces it
    // With no record, or one of the wrong size, nRuns is still 0 here and the count starts at 1.
    nRuns++;
    // Splitting by shifts fixes the byte order whatever the machine's own: 259 is stored as 3, 1,
    // 0, 0.
    const uint8_t bytes[4] = {static_cast<uint8_t>(nRuns), static_cast<uint8_t>(nRuns >> 8),
                              static_cast<uint8_t>(nRuns >> 16), static_cast<uint8_t>(nRuns >> 24)};
    // A failed save does not stop the application; it only adds a note to the printed line.
    const bool bSaved = pSystem->saveData(RUNS_KEY, bytes, 4, true);
    std::printf("run %u%s\n", nRuns, bSaved ? "" : " (not saved)");
}

void StandInApplication::onIAPTransaction(const char* pProductId)
{
    // A null product id is how a failed purchase is reported, so it must be tested before it is
    // printed as a string.
    if (pProductId != nullptr)
        std::printf("purchase granted %s\n", pProductId);
    else
        std::printf("purchase failed\n");
}
