// FormWorldMap: star states, drawing, taps and drags, the buttons, the pickers' answers and the
// step machine of the fades.
#include "screens/FormWorldMap.h"
#include "screens/MenuSounds.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "model/Res.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogSelectDifficulty.h"
#include "screens/DialogSelectDifficultyLegend.h"
#include "screens/DialogSelectDifficultyUltimate.h"
#include "screens/FormGameLoader.h"
#include "screens/FormHighscores.h"
#include "screens/FormStory.h"

#include <algorithm>

namespace {

// Numbers of rectangles in the resource table m_pRes[0]. RES_MAP is cut from the map image and
// RES_CURTAIN from IMAGE_EXTRA; the others are cut from the menu image, so each must be drawn with
// its own image.
constexpr int RES_MAP_BANNER = 117;
constexpr int RES_MAP_BACK = 148;
constexpr int RES_MARKER_STARS = 167;
constexpr int RES_MARKER_OPEN = 168;
constexpr int RES_MARKER_LOCKED = 169;
constexpr int RES_MAP_STAR = 170;
constexpr int RES_MARKER_GOLDEN = 172;
constexpr int RES_MARKER_DOUBLE_GOLDEN = 173;
constexpr int RES_HERO = 174;
constexpr int RES_HIGHSCORES = 175;
constexpr int RES_LOG_BOOK = 176;
constexpr int RES_DASHBOARD = 177;
constexpr int RES_MAP = 300;
constexpr int RES_CURTAIN = 384;
constexpr int MARGIN = 6;
constexpr int TITLE_Y = 13;
constexpr int SECRET_QUEST = 2; // the library secret that opens Gardbridge
// Index into the map arrays; this city follows the library secret instead of the requirement list
// of its map type.
constexpr int GARDBRIDGE = 5;
constexpr int DARIVIRUVO = 0;

// A widget's place with a new x or y.
void moveTo(BXUI* pWidget, int x, int y)
{
    const BXRect& r = pWidget->getRect();
    pWidget->setRect(BXRect(x, y, r.m_nWidth, r.m_nHeight));
}

} // namespace

// x and y are map pixels, not screen pixels. The last number is the map that must have a star in
// the profile before the building stands: the Great Library needs map 1, the Elf Hut and the IAP
// Merchant both need map 4. m_bBuildings uses the same order.
const FormWorldMap::Building FormWorldMap::BUILDINGS[BUILDING_COUNT] = {
    {547, 189, 180, "Trade Shop", Game::FORM_TRADE_SHOP, 0},
    {647, 160, 179, "Great Library", Game::FORM_LIBRARY, 1},
    {345, 115, 181, "Elf Hut", Game::FORM_ELF_HUT, 4},
    {240, 200, 183, "IAP Merchant", Game::FORM_IAP_SHOP, 4},
    {367, 210, 182, "Stronghold", Game::FORM_STRONGHOLD, 2},
};

FormWorldMap::FormWorldMap(const BXRect& rect) : BXForm(rect, 1)
{
}

// Only stores the choice. The title and the star states are worked out from it in onShow, so it
// has to be called before the form is shown.
void FormWorldMap::setGameMode(int nMode, bool bExtended)
{
    m_nGameMode = nMode;
    m_bExtended = bExtended;
}

void FormWorldMap::onInit()
{
    const Res& res = game().m_pRes[0];
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pMapImage = game().m_pImages[Game::IMAGE_GUI_MAP];
    m_pFont = game().getFont("ErinGoBragh19");
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    // A negative x or y means the right or bottom edge, less the margin. On a form 480 wide, a
    // button 40 wide given -1 lands at 480 - 6 - 40 = 434.
    const auto button = [&](int nRes, int x, int y) {
        const BXRect& r = res.getRect(nRes);
        return new BXUIButton(this, x < 0 ? w - MARGIN - r.m_nWidth : x, y < 0 ? h - MARGIN - r.m_nHeight : y, pMenu, &r, 0);
    };
    const BXRect& banner = res.getRect(RES_MAP_BANNER);
    m_pBanner = new BXUIImage(this, (w - banner.m_nWidth) / 2, 0, pMenu, &banner);
    m_pTitle = new BXUIText(this, w / 2, TITLE_Y, "", 0, m_pFont, BXGraphics::ALIGN_CENTER);
    m_pBack = button(RES_MAP_BACK, -1, -1);
    m_pDashboard = button(RES_DASHBOARD, -1, MARGIN);
    // The Dashboard button starts at MARGIN, so its height plus MARGIN is exactly its lower edge,
    // and this button stands directly under it.
    m_pHighscores = button(RES_HIGHSCORES, -1, res.getRect(RES_DASHBOARD).m_nHeight + MARGIN);
    m_pLogBook = button(RES_LOG_BOOK, MARGIN, MARGIN);
    m_pHero = button(RES_HERO, MARGIN, -1);
    m_pCurtain = new BXUIImage(this, BXRect(0, 0, w, h), game().m_pImages[Game::IMAGE_EXTRA], &res.getRect(RES_CURTAIN));
    // The view is the window onto the larger map picture. onShow does not reset it, so the map
    // comes back where the player last dragged it.
    m_ViewRect = BXRect(FIRST_VIEW_X, 0, w, h);
}

void FormWorldMap::onLoadResources()
{
    // Dropped before the menu and map images are loaded, so that both sets need not be in memory
    // together.
    game().unloadBattleImages();
    Game::loadImages({game().m_pImages[Game::IMAGE_GUI_MENU], game().m_pImages[Game::IMAGE_GUI_MAP],
                      game().m_pImages[Game::IMAGE_EXTRA]});
}

// Restarts the screen in black with its widgets hidden; onUpdate brings them back halfway through
// the fade.
void FormWorldMap::onShow()
{
    for (BXUI* pWidget : {static_cast<BXUI*>(m_pBanner), static_cast<BXUI*>(m_pTitle), static_cast<BXUI*>(m_pBack),
                          static_cast<BXUI*>(m_pDashboard), static_cast<BXUI*>(m_pHighscores),
                          static_cast<BXUI*>(m_pLogBook), static_cast<BXUI*>(m_pHero)})
        pWidget->setVisible(false);
    m_nStep = STEP_FADE_IN;
    m_nStepCount = 0;
    setFade(0);
    static constexpr const char* TITLES[Data::GAME_MODE_COUNT] = {"Campaign", "Classic", "Extended", "Duel",
                                                                  "Freestyle (Random)"};
    // Tested before the table, which has one title per mode and would give plain "Classic" here.
    if (m_nGameMode == Data::GAME_MODE_CLASSIC && m_bExtended)
        m_pTitle->setText("Classic Extended");
    else if (m_nGameMode >= 0 && m_nGameMode < Data::GAME_MODE_COUNT)
        m_pTitle->setText(TITLES[m_nGameMode]);
    else
        m_pTitle->setText("");
    // Recomputed on every show, since stars, the active hero and the game mode may have changed
    // since the last one.
    calcMapStars();
}

// Fills m_nMapStars with the states drawCity and the taps use: -1 locked, 0 open without stars, 1
// to 5 stars, 6 golden, above that double golden. The active hero's own stars decide the marker;
// the profile's best stars decide only whether a map without them is open. Without data the
// buildings are cleared and the map states stay as they were.
void FormWorldMap::calcMapStars()
{
    for (bool& bStanding : m_bBuildings)
        bStanding = false;
    const Data* pData = game().m_pData;
    const DataType* pTypes = game().m_pDataType;
    if (pData == nullptr || pTypes == nullptr)
        return;
    const DataProfile& profile = pData->m_Profile;
    const DataHero& hero = profile.getActiveHero();
    // Value 2 means unlocked and switched on, so a secret that is merely unlocked does not open
    // the city.
    const bool bSecretQuest = profile.m_nGoodies[SECRET_QUEST] == 2;
    for (int i = 0; i < MAP_COUNT; i++) {
        const int s = hero.m_nStars[i];
        if (s > 0) {
            // Stars already won do not keep Gardbridge open: with the secret off it is shown
            // locked.
            m_nMapStars[i] = i == GARDBRIDGE && !bSecretQuest ? -1 : s;
        } else if (m_nGameMode == Data::GAME_MODE_CAMPAIGN) {
            if (i == GARDBRIDGE) {
                m_nMapStars[i] = bSecretQuest ? 0 : -1;
            } else {
                bool bOpen = profile.bestMapStars(i) > 0;
                const DataMapType& type = pTypes->m_MapTypes[i];
                if (!bOpen) {
                    bOpen = true;
                    // Every required map needs a star. With requirements 1 and 2 and best stars 3
                    // and 0, bOpen stays true after the first and turns false at the second. A map
                    // with no requirements runs no pass and is open from the start.
                    for (int k = 0; k < type.m_nReqCount; k++)
                        bOpen = bOpen && profile.bestMapStars(type.m_nReq[k]) > 0;
                }
                m_nMapStars[i] = bOpen ? 0 : -1;
            }
        } else {
            // Outside the campaign the requirements do not count: a map opens only once the
            // profile has a star on it.
            m_nMapStars[i] = profile.bestMapStars(i) > 0 ? 0 : -1;
        }
    }
    // In modes that do not use the hero profile all buildings stay false, and so take no taps.
    if (pData->useHeroProfile(m_nGameMode))
        for (int b = 0; b < BUILDING_COUNT; b++)
            m_bBuildings[b] = profile.bestMapStars(BUILDINGS[b].nStarMap) > 0;
}

// Takes map coordinates, so the view rectangle must be set on pGraphics first. Buildings that do
// not stand yet borrow the locked marker by passing -1.
void FormWorldMap::drawCity(BXGraphics* pGraphics, int x, int y, int nState)
{
    const Res& res = game().m_pRes[0];
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    // Every marker stands with the middle of its bottom edge at (x, y + 16).
    const auto place = [&](int nRes) {
        const BXRect& r = res.getRect(nRes);
        pGraphics->drawImage(pMenu, x - r.m_nWidth / 2, y + 16 - r.m_nHeight, r);
    };
    if (nState < 0) {
        place(RES_MARKER_LOCKED);
    } else if (nState == 0) {
        place(RES_MARKER_OPEN);
    } else if (nState <= 5) {
        place(RES_MARKER_STARS);
        const BXRect& star = res.getRect(RES_MAP_STAR);
        // One or two stars stand 3 pixels into each other, more stand 7 pixels in.
        const int nStep = star.m_nWidth - (nState <= 2 ? 3 : 7);
        // Centres the row on x. Three stars 21 wide at x = 100: the step is 21 - 7 = 14, the start
        // 100 - 42 / 2 = 79, and the correction (14 - 21) / 2 = -3 puts them at 76, 90 and 104.
        // The row spans 76 to 125.
        const int nStart = x - nStep * nState / 2;
        for (int k = 0; k < nState; k++)
            pGraphics->drawImage(pMenu, nStart + k * nStep + (nStep - star.m_nWidth) / 2, y - 5, star);
    } else if (nState == 6) {
        place(RES_MARKER_GOLDEN);
    } else {
        place(RES_MARKER_DOUBLE_GOLDEN);
    }
}

void FormWorldMap::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
    // At fade 0 the screen is black anyway, so the whole map is skipped.
    if (m_nFade <= 0)
        return;
    // From here on drawing is in map coordinates, shifted by the dragged view.
    pGraphics->setViewRect(m_ViewRect);
    const Res& res = game().m_pRes[0];
    pGraphics->drawImage(m_pMapImage, 0, 0, res.getRect(RES_MAP));
    const DataType* pTypes = game().m_pDataType;
    // Goes from the highest index down, so where markers or labels overlap the lower index lies on
    // top.
    for (int i = MAP_COUNT - 1; i >= 0 && pTypes != nullptr; i--) {
        const BXPoint& pos = pTypes->m_MapTypes[i].m_WorldPos;
        drawCity(pGraphics, pos.m_nX, pos.m_nY, m_nMapStars[i]);
        if (m_pFont != nullptr)
            pGraphics->drawText(pos.m_nX, pos.m_nY + LABEL_BELOW, pTypes->m_MapTypes[i].m_strName.getText(), 0, m_pFont,
                                BXGraphics::ALIGN_CENTER);
    }
    const Data* pData = game().m_pData;
    if (pData != nullptr && pData->useHeroProfile(m_nGameMode)) {
        BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
        for (int b = 0; b < BUILDING_COUNT; b++) {
            const Building& building = BUILDINGS[b];
            if (m_bBuildings[b]) {
                const BXRect& r = res.getRect(building.nRes);
                pGraphics->drawImage(pMenu, building.x - r.m_nWidth / 2, building.y + 16 - r.m_nHeight, r);
            } else {
                drawCity(pGraphics, building.x, building.y, -1);
            }
            if (m_pFont != nullptr)
                pGraphics->drawText(building.x, building.y + LABEL_BELOW, building.pLabel, 0, m_pFont,
                                    BXGraphics::ALIGN_CENTER);
        }
    }
    // Back to screen coordinates; otherwise what is drawn after the background would be shifted
    // with the map.
    pGraphics->setViewRect(pGraphics->getScreenRect());
}

// Offers a tap to the widgets first, then the cities, then the buildings, and stops at the first
// taker. Nothing is accepted while a fade runs.
void FormWorldMap::onMouseDown(int x, int y)
{
    if (m_nStep != STEP_WAIT_INPUT)
        return;
    // A result of -1 means the object did not take the tap. Without the return, a button lying
    // over a city would also open that city's picker.
    for (int i = m_Objects.size() - 1; i >= 0; i--)
        if (m_Objects.at<BXObject>(i)->onMouseDown(x, y, true) != -1)
            return;
    BXGraphics* pGraphics = game().getGraphics();
    // Turns the screen point into a map point, since cities and buildings are placed in map
    // pixels. Without graphics the plain offset does it: with the view at 200, a tap at 50 becomes
    // 250.
    if (pGraphics != nullptr)
        pGraphics->adjustScrPosToView(x, y, m_ViewRect);
    else {
        x += m_ViewRect.m_nX;
        y += m_ViewRect.m_nY;
    }
    const auto near = [x, y](int nX, int nY) {
        const int dx = nX - x;
        const int dy = nY - y;
        // Compares squares and so needs no root; a tap exactly on the limit still counts.
        return dx * dx + dy * dy <= HIT_DISTANCE_SQUARED;
    };
    const DataType* pTypes = game().m_pDataType;
    for (int i = MAP_COUNT - 1; i >= 0 && pTypes != nullptr; i--) {
        const BXPoint& pos = pTypes->m_MapTypes[i].m_WorldPos;
        if (!near(pos.m_nX, pos.m_nY))
            continue;
        // A locked city takes nothing: the buildings are tried next.
        if (m_nMapStars[i] < 0)
            break;
        openPicker(i);
        // Kept for later: the picker's answer reaches onEvent with the difficulty alone, and
        // leave() needs the map as well.
        m_nMapIdx = i;
        game().playSound(SOUND_CLICK);
        return;
    }
    for (int b = 0; b < BUILDING_COUNT; b++) {
        if (m_bBuildings[b] && near(BUILDINGS[b].x, BUILDINGS[b].y)) {
            game().show(BUILDINGS[b].nForm, 1);
            game().playSound(SOUND_CLICK);
            game().playSound(SOUND_SCREEN);
            return;
        }
    }
}

// Picks the dialog by the profile's progress. Needs loaded profile data and an open map;
// onMouseDown turns locked ones away before calling.
void FormWorldMap::openPicker(int nMap)
{
    const DataProfile& profile = game().m_pData->m_Profile;
    const DataHero& hero = profile.getActiveHero();
    const bool bClassic = m_nGameMode == Data::GAME_MODE_CLASSIC;
    // The double gold test comes first, because a profile that passes both tests would otherwise
    // stop at the legend picker. Classic gets the plain picker whatever the progress.
    if (profile.allDoubleGoldStar() && !bClassic) {
        auto* pPicker = static_cast<DialogSelectDifficultyUltimate*>(game().getForm(Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE));
        game().showDialog(pPicker);
        pPicker->loadResources();
        pPicker->setMapType(nMap, hero.m_nUltimate[nMap], profile.lowestUltimateLevel(),
                            m_nGameMode == Data::GAME_MODE_CAMPAIGN);
    } else if (profile.allGoldStar() && !bClassic) {
        auto* pPicker = static_cast<DialogSelectDifficultyLegend*>(game().getForm(Game::DIALOG_SELECT_DIFFICULTY_LEGEND));
        game().showDialog(pPicker);
        pPicker->loadResources();
        pPicker->setMapType(nMap, m_nMapStars[nMap], true, true, true);
    } else {
        const int s = hero.m_nStars[nMap];
        auto* pPicker = static_cast<DialogSelectDifficulty*>(game().getForm(Game::DIALOG_SELECT_DIFFICULTY));
        game().showDialog(pPicker);
        pPicker->loadResources();
        // The two flags follow the active hero's own stars on this map: 1 star gives false and
        // false, 2 or 3 give true and false, 4 or more give both.
        pPicker->setMapType(nMap, m_nMapStars[nMap], s > 1, s > 3);
    }
}

void FormWorldMap::onMouseUp(int x, int y)
{
    if (m_nStep == STEP_WAIT_INPUT)
        BXForm::onMouseUp(x, y);
}

void FormWorldMap::onMouseDrag(const int* pTouches, int nCount)
{
    // pTouches holds the current point in 0 and 1 and the previous one in 2 and 3.
    if (m_nStep != STEP_WAIT_INPUT || pTouches == nullptr || nCount < 1)
        return;
    // The picture follows the finger: the view moves by the previous point minus the current.
    int x = m_ViewRect.m_nX + pTouches[2] - pTouches[0];
    int y = m_ViewRect.m_nY + pTouches[3] - pTouches[1];
    // Keeps the view inside the picture. Dragging from x = 120 to 100 moves a view at 200 to 220,
    // but never past MAP_W less the view's width. If the view were wider than the map, the outer
    // max would hold it at 0.
    x = std::max(0, std::min(x, MAP_W - m_ViewRect.m_nWidth));
    y = std::max(0, std::min(y, MAP_H - m_ViewRect.m_nHeight));
    m_ViewRect = BXRect(x, y, m_ViewRect.m_nWidth, m_ViewRect.m_nHeight);
}

// Code 0 is a button press, EVENT_DIALOG_RESULT a dialog's answer. Choices that leave the map only
// enter a leaving step; onUpdate fades out and leave() then switches the screen.
void FormWorldMap::onEvent(int nCode, BXObject* pSender, int nParam)
{
    if (nCode == 0) {
        // A press during a fade would restart it or change its destination.
        if (m_nStep != STEP_WAIT_INPUT)
            return;
        if (pSender == m_pBack) {
            game().playSound(SOUND_BACK);
            enterStep(STEP_LEAVING_MENU);
        } else if (pSender == m_pHero) {
            // Opened directly, without the fade and without changing the step.
            game().show(Game::FORM_HERO, 1);
            game().playSound(SOUND_CLICK);
            game().playSound(SOUND_SCREEN);
        } else if (pSender == m_pHighscores) {
            game().playSound(SOUND_CLICK);
            enterStep(STEP_LEAVING_HIGHSCORES);
        } else if (pSender == m_pLogBook) {
            game().playSound(SOUND_CLICK);
            enterStep(STEP_LEAVING_LOG_BOOK);
        } else if (pSender == m_pDashboard) {
            game().playSound(SOUND_CLICK);
            if (auto* pSystem = static_cast<GLSystem*>(BXSystem::m_pInstance); pSystem != nullptr)
                pSystem->postCommand(GLSystem::CMD_SOCIAL_DASHBOARD);
        }
        return;
    }
    if (nCode != Game::EVENT_DIALOG_RESULT)
        return;
    // Cleared on every answer, so that an earlier "Yes" does not carry over into a game started
    // later.
    m_bTutorial = false;
    BX_ASSERT(m_nStep == STEP_WAIT_INPUT);
    BXDialog* pFrom = game().getResultDialog();
    if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO)) {
        // The tutorial question: 0 "Yes", 1 "Skip", -1 back.
        if (nParam != -1) {
            m_bTutorial = nParam == 0;
            // m_nMapIdx and m_nDifficulty still hold the values from the picker answered before
            // this question.
            enterStep(STEP_LEAVING_GAME);
        }
        return;
    }
    // These dialogs offer no choice of game; past this point their result would be taken for a
    // difficulty.
    if (pFrom == game().getForm(Game::DIALOG_MENU_INFO) || pFrom == game().getForm(Game::DIALOG_MENU_4_LINES_INFO))
        return;
    // Every other dialog counts as a picker. A new dialog opened over this form has to be sorted
    // out above, or its answer starts a game.
    m_nDifficulty = nParam;
    Data* pData = game().m_pData;
    if (m_nGameMode == Data::GAME_MODE_FREESTYLE) {
        // Set before the fade, because leave() starts the new freestyle from this data.
        if (pData != nullptr)
            pData->m_Freestyle.m_nWaveCount = 5;
        enterStep(STEP_LEAVING_GAME);
    } else if (m_nGameMode == Data::GAME_MODE_CAMPAIGN && m_nMapIdx == DARIVIRUVO && nParam <= 2 && pData != nullptr &&
               pData->m_Profile.m_nActiveHero == 0) {
        // Reached only in the campaign, on map 0, with a difficulty up to 2 and hero 0 active. The
        // step stays STEP_WAIT_INPUT, so the answer comes back through the branch above, which
        // starts the game.
        auto* pQuestion = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
        pQuestion->loadResources();
        pQuestion->setSelection("Tutorial", "Do you need help?", "If this is your first time,", "we recommend a tutorial",
                                "Yes", "Skip", 0);
        game().showDialog(pQuestion);
    } else {
        enterStep(STEP_LEAVING_GAME);
    }
}

void FormWorldMap::gotoGame()
{
    auto* pLoader = static_cast<FormGameLoader*>(game().getForm(Game::FORM_GAME_LOADER));
    pLoader->setData(m_nGameMode, m_bExtended, m_nMapIdx, m_nDifficulty, 0, nullptr, nullptr, nullptr);
    // Set after setData, and only ever raised here: without the tutorial the loader's flag is left
    // as it is.
    if (m_bTutorial)
        pLoader->m_bTutorial = true;
    game().show(Game::FORM_GAME_LOADER, 0);
}

// Steps are changed through this method because the count must start at 0; a leftover count would
// cut the next fade short.
void FormWorldMap::enterStep(int nStep)
{
    m_nStep = nStep;
    m_nStepCount = 0;
}

// 0 is black and 255 the full picture. The curtain takes the opposite alpha, so 127 leaves it at
// 128.
void FormWorldMap::setFade(int nFade)
{
    m_nFade = nFade;
    m_pCurtain->setAlpha(255 - nFade);
}

// k runs from 0, just outside the screen, to 10, the places given in onInit. A right-hand button
// 44 wide has 50 pixels to travel: k = 5 puts it at w - 25 and k = 10 at w - 50, which is its
// width plus the margin. Left-hand buttons go from -width to MARGIN, and the title moves along
// with the banner.
void FormWorldMap::slideIn(int k)
{
    const int w = m_Rect.m_nWidth;
    const int nBannerH = m_pBanner->getRect().m_nHeight;
    for (BXUIButton* pButton : {m_pBack, m_pDashboard, m_pHighscores})
        moveTo(pButton, w - k * (pButton->getRect().m_nWidth + MARGIN) / 10, pButton->getRect().m_nY);
    for (BXUIButton* pButton : {m_pLogBook, m_pHero}) {
        const int nW = pButton->getRect().m_nWidth;
        moveTo(pButton, k * (nW + MARGIN) / 10 - nW, pButton->getRect().m_nY);
    }
    moveTo(m_pBanner, m_pBanner->getRect().m_nX, k * nBannerH / 10 - nBannerH);
    m_pTitle->setXY(w / 2, TITLE_Y - nBannerH + k * nBannerH / 10);
}

// Counts updates and not elapsed time, so the length of a fade depends on the update rate. The
// fade-in has its limits 9, 10 and 20 written out, so they must be changed together with
// FADE_UPDATES.
void FormWorldMap::onUpdate(int /*nElapsed*/)
{
    switch (m_nStep) {
    case STEP_FADE_IN: {
        const int c = ++m_nStepCount;
        if (c <= 9) {
            setFade(c * 255 / FADE_UPDATES);
        } else if (c == 10) {
            setFade(127);
            for (BXUI* pWidget : {static_cast<BXUI*>(m_pBack), static_cast<BXUI*>(m_pBanner), static_cast<BXUI*>(m_pTitle),
                                  static_cast<BXUI*>(m_pLogBook), static_cast<BXUI*>(m_pHighscores),
                                  static_cast<BXUI*>(m_pDashboard)})
                pWidget->setVisible(true);
            m_pHero->setVisible(game().m_pData != nullptr && game().m_pData->useHeroProfile(m_nGameMode));
            // Moves the widgets off the screen in the same update that makes them visible, so they
            // do not flash at their final places.
            slideIn(0);
        } else if (c <= 20) {
            setFade(c * 255 / FADE_UPDATES);
            slideIn(c - 10);
        } else {
            // The 21st update: the picture is complete, and only now are taps and drags accepted.
            game().playNewMusic(0);
            enterStep(STEP_WAIT_INPUT);
        }
        break;
    }
    case STEP_LEAVING_MENU:
    case STEP_LEAVING_HIGHSCORES:
    case STEP_LEAVING_GAME:
    case STEP_LEAVING_LOG_BOOK: {
        const int c = ++m_nStepCount;
        // The last counted update reaches fade 0, and the screen changes one update later, so the
        // black frame can be drawn first.
        if (c <= FADE_UPDATES)
            setFade((FADE_UPDATES - c) * 255 / FADE_UPDATES);
        else
            leave();
        break;
    }
    default:
        break;
    }
}

void FormWorldMap::leave()
{
    // Saved because enterStep overwrites it. STEP_LEFT goes in before any screen is shown, so
    // further updates cannot leave a second time and input stays off until onShow.
    const int nStep = m_nStep;
    enterStep(STEP_LEFT);
    switch (nStep) {
    case STEP_LEAVING_MENU:
        game().show(Game::FORM_MENU, 0);
        break;
    case STEP_LEAVING_HIGHSCORES:
        static_cast<FormHighscores*>(game().getForm(Game::FORM_HIGHSCORES))->setScoreToShow(m_nGameMode, m_bExtended, -1);
        game().show(Game::FORM_HIGHSCORES, 0);
        break;
    case STEP_LEAVING_GAME:
        // These two modes go through the story screen, which gets the map and difficulty before it
        // is shown; the others go straight to the loader.
        if (m_nGameMode == Data::GAME_MODE_CAMPAIGN || m_nGameMode == Data::GAME_MODE_FREESTYLE) {
            static_cast<FormStory*>(game().getForm(Game::FORM_STORY))->setMapId(m_nMapIdx, true, m_nGameMode, m_nDifficulty);
            Data* pData = game().m_pData;
            if (m_nGameMode == Data::GAME_MODE_FREESTYLE && pData != nullptr && BXSystem::m_pInstance != nullptr)
                pData->m_Freestyle.startNewFreestyle(m_nMapIdx, pData->m_Profile, *BXSystem::m_pInstance);
            game().show(Game::FORM_STORY, 0);
        } else {
            gotoGame();
        }
        break;
    case STEP_LEAVING_LOG_BOOK:
        game().show(Game::FORM_LOG_BOOK, 0);
        break;
    default:
        break;
    }
}
