// Game: start-up, the data model's creation, tooltips, purchases, suspension and shut-down.
// The sound, music and voice operations are in GameSound.cpp.
#include "Game.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXString.h"
#include "BXUI.h"
#include "GLImage.h"
#include "GLSystem.h"
#include "SoundTable.h"
#include "ZvonSoundEngine.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataType.h"
#include "model/Res.h"
#include "screens/DialogCustomGame.h"
#include "screens/DialogGameEnd.h"
#include "screens/DialogGameOptions.h"
#include "screens/DialogMenu4LinesInfo.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuOptions.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogMenuSelect4.h"
#include "screens/DialogMenuWaitIAP.h"
#include "screens/DialogSelectDifficulty.h"
#include "screens/DialogSelectDifficultyLegend.h"
#include "screens/DialogSelectDifficultyUltimate.h"
#include "screens/FormBeastiary.h"
#include "screens/FormComic.h"
#include "screens/FormCredits.h"
#include "GameBattleApp.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"
#include "screens/FormHero.h"
#include "screens/FormHeroStatus.h"
#include "screens/FormHighscores.h"
#include "screens/FormHowToPlay.h"
#include "screens/FormLibrary.h"
#include "screens/FormLoading.h"
#include "screens/FormLogBook.h"
#include "screens/FormMenu.h"
#include "screens/FormPromo.h"
#include "screens/FormStory.h"
#include "screens/FormStronghold.h"
#include "screens/FormSwitchHero.h"
#include "screens/FormText.h"
#include "screens/FormTradeShop.h"
#include "screens/FormWorldMap.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// A voice family of the sound table and the voice set it belongs to: the sets number the
// families alike except that "MiniOgre2" (family 5) is set 4 and "Mage" (family 4) set 5.
int voiceSetOfFamily(int nFamily)
{
    // Families 4 and 5 trade places and the rest map to themselves. onInit uses the result as the
    // first index of m_nVoiceId.
    return nFamily == 4 ? 5 : nFamily == 5 ? 4 : nFamily;
}

// The purchasable products in the order they are compared, and what each grants.
struct Product {
    // onIAPTransaction joins this to BUNDLE_IDENTIFIER with a dot to form the full product
    // identifier.
    const char* m_pSuffix;
    int m_nGrant;     // the purchase number DataProfile::unlockIAP grants
    // Affects only the wording of the message shown afterwards; what is granted depends on
    // m_nGrant alone.
    bool m_bTokens;   // a token pack, else items
};
constexpr Product PRODUCTS[] = {
    {"token1", 12, true},       {"token2", 13, true},       {"token3", 14, true},     {"token4", 15, true},
    {"angelstatue", 11, false}, {"bookofwar", 8, false},    {"goldengoose", 9, false}, {"imperialseal", 10, false},
    {"general1", 0, false},     {"general2", 1, false},     {"general3", 2, false},   {"general4", 3, false},
    {"didora1", 4, false},      {"didora2", 5, false},      {"didora3", 6, false},    {"didora4", 7, false},
};

} // namespace

Game::Game()
{
    // -1 means that no voice set is assigned. initializeData fills in the entries that have one.
    for (int& n : m_nVoiceSet)
        n = -1;
    // -1 marks a line that a set does not speak. onInit fills the table from the sound rows.
    for (auto& set : m_nVoiceId)
        for (int& n : set)
            n = -1;
    // The cooldown lengths stay 0 until initializeData sets them.
    for (int i = 0; i < VOICE_LINE_COUNT; i++) {
        m_nVoiceIdCooldown[i] = 0;
        m_nVoiceLineCooldown[i] = 0;
        m_nVoiceLineNextTurn[i] = 0;
    }
    for (int& n : m_nVoiceSetNextTurn)
        n = 0;
    for (int& n : m_nVoiceIdNextTurn)
        n = 0;
}

// Everything owned is released by onDestroy; a game never initialised owns nothing else.
Game::~Game()
{
    delete m_pDataType;
    delete m_pData;
    delete m_pRes;
    for (BXImage*& pImage : m_pImages) {
        delete pImage;
        pImage = nullptr;
    }
}

Game* Game::getInstance()
{
    // Gives null when there is no application object or when it is not a Game, so callers that may
    // run early must check.
    return dynamic_cast<Game*>(BXApp::getInstance());
}

ZvonSoundEngine* Game::getZvon() const
{
    // Gives null when no engine is installed or when it is of another class; onInit then skips
    // registering the sounds.
    return dynamic_cast<ZvonSoundEngine*>(getSoundEngine());
}

void Game::onInit()
{
    BXApp::onInit();
    m_pRes = new Res();
    // The clock makes each start differ. Without a system object the default seed is used, and the
    // random sequence repeats from run to run.
    m_random.seed(BXSystem::m_pInstance != nullptr
                      ? static_cast<uint32_t>(BXSystem::m_pInstance->getCurrentTimeSeconds())
                      : BXRandom::DEFAULT_SEED);
    // The loop below writes only the slots that its rows name, so the others must hold -1
    // beforehand.
    for (auto& set : m_nVoiceId)
        for (int& n : set)
            n = -1;
    ZvonSoundEngine* pZvon = getZvon();
    for (const SoundTableRow& row : SoundTable::ROWS) {
        // Only the registration depends on the engine. The voice numbers below are worked out even
        // without one.
        if (pZvon != nullptr)
            pZvon->set(row.nIndex, row.szFile, row.nType, row.bLoop, row.bStream, static_cast<float>(row.nMinDistance));
        if (row.nIndex >= SoundTable::FIRST_VOICE && row.nIndex < SoundTable::FIRST_HERO_VOICE) {
            const int nRow = row.nIndex - SoundTable::FIRST_VOICE;
            m_nVoiceId[voiceSetOfFamily(nRow / SoundTable::VOICE_LINES)][nRow % SoundTable::VOICE_LINES] = nRow;
        } else if (row.nIndex >= SoundTable::FIRST_HERO_VOICE && row.nIndex < SoundTable::FIRST_DEATH) {
            // The hero sets speak lines 1, 3, 5 and 6 only.
            static constexpr int HERO_LINES[SoundTable::HERO_VOICE_LINES] = {1, 3, 5, 6};
            const int nRow = row.nIndex - SoundTable::FIRST_HERO_VOICE;
            m_nVoiceId[8 + nRow / SoundTable::HERO_VOICE_LINES][HERO_LINES[nRow % SoundTable::HERO_VOICE_LINES]] =
                row.nIndex - SoundTable::FIRST_VOICE;
        }
    }
    // Each slot gets a GLImage, which is what makes the static casts in changeActiveHero and
    // setInGameSnow valid.
    for (int i = 0; i < IMAGE_COUNT; i++)
        m_pImages[i] = new GLImage(SharedImages::FILES[i], 0, 0, BXImage::PF_AUTO);
    m_bInGameSnow = false;

    // Without graphics the screens are laid out for 480 x 320.
    const BXRect rect(0, 0, getGraphics() != nullptr ? getGraphics()->getScreenWidth() : 480,
                      getGraphics() != nullptr ? getGraphics()->getScreenHeight() : 320);
    add(new FormLoading(rect));
    add(new FormMenu(rect));
    add(new FormHowToPlay(rect));
    add(new FormWorldMap(rect));
    add(new FormStory(rect));
    add(new FormComic(rect));
    add(new FormHero(rect));
    add(new FormHeroStatus(rect));
    add(new FormSwitchHero(rect));
    add(new FormCredits(rect));
    add(new FormLogBook(rect));
    add(new FormHighscores(rect));
    add(new FormLibrary(rect));
    add(new FormTradeShop(rect, 0));
    add(new FormTradeShop(rect, 1));
    add(new FormTradeShop(rect, 2));
    add(new FormStronghold(rect));
    add(new FormBeastiary(rect));
    add(new FormText(rect));
    add(new FormPromo(rect));
    add(new FormGameLoader(rect));
    auto* pFormGame = new FormGame(rect);
    // Game keeps ownership of the battle app. The form receives only a raw pointer, so
    // m_pBattleApp must stay alive as long as the form uses it.
    if (m_pBattleApp == nullptr)
        m_pBattleApp = std::make_unique<GameBattleApp>(*this);
    pFormGame->setApp(m_pBattleApp.get());
    add(pFormGame);
    add(new DialogSelectDifficulty(rect));
    add(new DialogSelectDifficultyLegend(rect));
    add(new DialogSelectDifficultyUltimate(rect));
    add(new DialogCustomGame(rect));
    add(new DialogGameOptions(rect));
    add(new DialogMenuOptions(rect));
    add(new DialogMenuSelect(rect));
    add(new DialogMenuSelect3LinesInfo(rect));
    add(new DialogMenuSelect4(rect));
    add(new DialogMenuInfo(rect));
    add(new DialogMenuWaitIAP(rect));
    add(new DialogMenu4LinesInfo(rect));
    add(new DialogGameEnd(rect));
    setUpdateTimeMS(UPDATE_MS);
    // A negative map number means that no battle was asked for at start-up.
    if (m_BattleStart.nMap >= 0) {
        // The data model reads the player's progress: while another program holds the store the
        // loading screen waits for it, and starts the battle then.
        if (BXSystem::m_pInstance == nullptr) {
            // Without a system object there is no store to wait for, so the battle starts at once.
            startBattleFromHost();
        } else if (!BXSystem::m_pInstance->beginReadingSavedData()) {
            m_bBattleWaiting = true;
        } else {
            // Reading ends only after the whole start has run, because the data model loads the
            // profile in it. The matching call belongs to a successful beginReadingSavedData, so
            // the waiting branch does not make it.
            startBattleFromHost();
            BXSystem::m_pInstance->endReadingSavedData();
        }
    }
}

void Game::loadFonts()
{
    // One font stands for the whole set: if it is present, the fonts count as loaded and a
    // repeated call does nothing.
    if (getGraphics() != nullptr && getGraphics()->getFont("BookAntiqua19") == nullptr)
        getGraphics()->loadFonts();
}

void Game::startBattleFromHost()
{
    // What the loading screen does before the title, then what the world map does for a new game.
    m_bBattleWaiting = false;
    // Fonts must come before initializeData, which looks up the title font. initializeData in turn
    // creates the m_pData that the rest of this method uses.
    loadFonts();
    initializeData();
    const BattleStart& start = m_BattleStart;
    Data& data = *m_pData;
    // The flag is true for a campaign battle, by the same test that saveBattleInProgress uses for
    // saveGame.
    data.removeGame(start.nMode == Data::GAME_MODE_CAMPAIGN);
    data.m_nMap = start.nMap;
    data.m_nDifficulty = start.nDifficulty;
    // startNewFreestyle takes the system by reference, so this set-up is skipped when there is
    // none. The wave count is set before the call.
    if (start.nMode == Data::GAME_MODE_FREESTYLE && BXSystem::m_pInstance != nullptr) {
        data.m_Freestyle.m_nWaveCount = 5;
        data.m_Freestyle.startNewFreestyle(start.nMap, data.m_Profile, *BXSystem::m_pInstance);
    }
    // The battle is not opened directly: the loader form gets the mode, map and difficulty first
    // and is then shown.
    auto* pLoader = static_cast<FormGameLoader*>(getForm(FORM_GAME_LOADER));
    pLoader->setData(start.nMode, start.nMode == Data::GAME_MODE_EXTENDED, start.nMap, start.nDifficulty, 0, nullptr,
                     nullptr, nullptr);
    pLoader->m_bTutorial = start.bTutorial;
    show(FORM_GAME_LOADER, 0);
}

std::string Game::describeBattle() const
{
    // There is no data before initializeData and after onDestroy; the description is then empty.
    if (m_pData == nullptr)
        return std::string();
    const DataGame& g = m_pData->m_Game;
    // The tower list also holds empty places, so its size can't serve as the count.
    int nGuilds = 0;
    for (int i = 0; i < g.m_Towers.size(); i++)
        if (g.getTower(i)->m_nType != DataTowerType::EMPTY)
            nGuilds++;
    const auto* pBattle = static_cast<const FormGame*>(getForm(FORM_GAME));
    char sz[200];
    std::snprintf(sz, sizeof(sz), "battle: turn %d gold %d lives %d score %d wave %d guilds %d tutorial %d",
                  g.m_nTurnCounter, g.getGold(), g.getLives(), g.getScore(), g.m_nAttackGroup, nGuilds,
                  pBattle->m_nTutorialStep);
    return sz;
}

void Game::initializeData()
{
    // The type tables come first: the data root keeps a reference to them.
    m_pDataType = new DataType();
    // Data keeps the type tables by reference, so m_pDataType must outlive m_pData; onDestroy
    // deletes them in that order.
    m_pData = new Data(*m_pDataType, BXSystem::m_pInstance);
    m_pData->init();
    // Achievements reported by the tracker arrive at unlockAchievement below, which passes them to
    // the system.
    m_pData->m_Profile.m_Tracker.setAchievementSink(this);
    // Only these three shared images are loaded here. Others can be loaded later through
    // loadImages, and one that is already loaded is left alone.
    for (int nImage : {IMAGE_EXTRA, IMAGE_GUI_MENU, IMAGE_GUI_MAP})
        if (!m_pImages[nImage]->isLoaded())
            m_pImages[nImage]->load();

    for (int& n : m_nVoiceSet)
        n = -1;
    // The values are voice sets, the first index of m_nVoiceId: 8 and 9 are hero sets, 0 to 7 come
    // from the voice families. Sets 2 and 6 each serve two entries, and entries not listed here
    // stay at -1.
    m_nVoiceSet[0] = 8;
    m_nVoiceSet[3] = 9;
    m_nVoiceSet[4] = 7;
    m_nVoiceSet[5] = m_nVoiceSet[6] = 2;
    m_nVoiceSet[11] = 0;
    m_nVoiceSet[12] = m_nVoiceSet[13] = 6;
    m_nVoiceSet[15] = 5;
    m_nVoiceSet[16] = 1;
    m_nVoiceSet[21] = 3;
    m_nVoiceSet[24] = 4;
    for (int i = 0; i < VOICE_LINE_COUNT; i++) {
        m_nVoiceLineCooldown[i] = i == 6 ? 27000 : 900;
        m_nVoiceIdCooldown[i] = i == 6 ? 54000 : 1800;
    }
    m_pTitleFont = getFont("ErinGoBragh19");

    // The two start-up steps the data model leaves to the application.
    DataProfile& profile = m_pData->m_Profile;
    changeActiveHero(profile.m_nActiveHero);
    if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr) {
        const int nFlip = profile.m_nOptions[DataProfile::OPT_AUTO_FLIP];
        // With OPTION_ON the system's flipping is left as it is. Any other value switches
        // automatic flipping off and fixes the picture: flipped for 1, unflipped for the rest.
        if (nFlip != DataProfile::OPTION_ON) {
            pSystem->setAutoFlipVertical(false);
            pSystem->setFlipVertical(nFlip == 1);
        }
    }
}

void Game::unlockAchievement(const char* pIdentifier)
{
    // Without a GLSystem the unlock is dropped silently.
    if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
        pSystem->unlockAchievement(pIdentifier);
}

void Game::onUpdate(int nElapsed)
{
    // The engine can be absent, as it is once onDestroy has installed an empty one.
    if (getSoundEngine() != nullptr)
        getSoundEngine()->onUpdate();
    BXApp::onUpdate(nElapsed);
}

void Game::saveBattleInProgress()
{
    // Saves only while the battle form is the current one, so suspending or quitting from a menu
    // or the loader doesn't write a battle. The flag tells saveGame whether this is the campaign.
    if (m_pData != nullptr && getCurrentForm() == getForm(FORM_GAME))
        m_pData->saveGame(m_pData->getGameMode() == Data::GAME_MODE_CAMPAIGN);
}

void Game::onSuspend()
{
    saveBattleInProgress();
    BXApp::onSuspend();
}

void Game::onDestroy()
{
    // Saved first: before the sound engine goes (taking the sound system down may wait on the
    // sound server, and a player who ends a run that seems to hang must not lose the battle), and
    // before the battle is described (whatever becomes of that print, the battle is kept). A save
    // the store kept (another program held it) gets the end's try, with its short wait, before the
    // print too: a reader that never reads holds the print for good, and the battle is stored by
    // then, or said lost.
    saveBattleInProgress();
    if (BXSystem::m_pInstance != nullptr)
        BXSystem::m_pInstance->flushSavedDataAtEnd();
    // Must come before the data is deleted below, since describeBattle reads it. It prints only
    // when the host asked for a report and the battle form is current.
    if (m_BattleStart.bReport && m_pData != nullptr && getCurrentForm() == getForm(FORM_GAME))
        std::printf("%s\n", describeBattle().c_str());
    // Installing an empty pointer removes the current engine.
    install(std::unique_ptr<BXSoundEngine>());
    if (m_pData != nullptr)
        m_pData->destroy();
    // The data goes before the type tables it refers to, the reverse of the order in
    // initializeData. Each pointer is cleared at once, so later null checks and the destructor's
    // deletes see null instead of freed memory.
    delete m_pData;
    m_pData = nullptr;
    delete m_pDataType;
    m_pDataType = nullptr;
    delete m_pRes;
    m_pRes = nullptr;
    for (BXImage*& pImage : m_pImages) {
        delete pImage;
        pImage = nullptr;
    }
    // The base class shuts down last, when the members above are already null. Code it reaches
    // that tests m_pData, such as getImageSoldiers, then takes its branch for missing data.
    BXApp::onDestroy();
}

BXImage* Game::getImageSoldiers() const
{
    // Hero 3 uses the mage sheet. Any other hero, or no data at all, gives the warrior sheet.
    const bool bMage = m_pData != nullptr && m_pData->m_Profile.m_nActiveHero == 3;
    return m_pImages[bMage ? IMAGE_SOLDIERS_MAGE : IMAGE_SOLDIERS_WARRIOR];
}

void Game::unloadImageSoldiers()
{
    // Tries both sheets instead of asking getImageSoldiers, because the active hero may have
    // changed since the sheet was loaded.
    for (int nImage : {IMAGE_SOLDIERS_WARRIOR, IMAGE_SOLDIERS_MAGE})
        if (m_pImages[nImage] != nullptr && m_pImages[nImage]->isLoaded())
            m_pImages[nImage]->unload();
}

void Game::unloadBattleImages()
{
    BXImage* pGui = m_pImages[IMAGE_INGAME_GUI];
    if (pGui != nullptr && pGui->isLoaded())
        pGui->unload();
    unloadImageSoldiers();
}

void Game::loadImages(std::initializer_list<BXImage*> images)
{
    // Null entries and images already loaded are skipped, so callers may pass a list without
    // checking it.
    for (BXImage* pImage : images)
        if (pImage != nullptr && !pImage->isLoaded())
            pImage->load();
}

void Game::changeActiveHero(int nHero)
{
    // Hero 0 gets the standard menu sheet and any other number the mage one. The image is null
    // before onInit and after onDestroy, and the call then does nothing.
    if (auto* pImage = static_cast<GLImage*>(m_pImages[IMAGE_GUI_MENU]); pImage != nullptr)
        pImage->setFilename(nHero == 0 ? SharedImages::FILES[IMAGE_GUI_MENU] : SharedImages::FILE_GUI_MENU_MAGE);
}

void Game::setInGameSnow(bool bOn)
{
    // onInit starts with snow off and the plain file name, so flag and file name agree from the
    // start. An unchanged setting leaves the image alone.
    if (bOn == m_bInGameSnow)
        return;
    m_bInGameSnow = bOn;
    if (auto* pImage = static_cast<GLImage*>(m_pImages[IMAGE_INGAME_GUI]); pImage != nullptr)
        pImage->setFilename(bOn ? SharedImages::FILE_INGAME_GUI_SNOW : SharedImages::FILES[IMAGE_INGAME_GUI]);
}

void Game::setLeaderboard(const char* pBoard, int nValue, const char* pDisplayText)
{
    if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
        pSystem->setVRLeaderboard(pBoard, nValue, pDisplayText);
}

void Game::formatNumber(char* pOut, int nValue)
{
    char digits[16];
    // Negative values are written as 0. The caller's buffer must hold 14 bytes for the largest
    // int: ten digits, three commas and the terminator.
    const int nDigits = std::snprintf(digits, sizeof digits, "%d", nValue < 0 ? 0 : nValue);
    int nOut = 0;
    for (int i = 0; i < nDigits; i++) {
        // A comma goes before a digit when the number of digits left, itself included, is a
        // multiple of 3. For 1234567 that happens at i = 1 with 6 left and at i = 4 with 3 left,
        // giving 1,234,567. The test on i prevents a leading comma.
        if (i > 0 && (nDigits - i) % 3 == 0)
            pOut[nOut++] = ',';
        pOut[nOut++] = digits[i];
    }
    pOut[nOut] = '\0';
}

void Game::drawToolTips(BXGraphics* pGraphics, int x, int y, BXVector* pLines)
{
    if (pGraphics == nullptr || pLines == nullptr || pLines->size() == 0)
        return;
    int nWidest = 0;
    int nHeight = 0;
    for (int i = 0; i < pLines->size(); i++) {
        const BXUIToolTipLine* pLine = pLines->at<BXUIToolTipLine>(i);
        // A line without a font takes no space. The drawing loop skips the same lines, so the
        // measured height matches what is drawn.
        if (pLine->m_pFont == nullptr)
            continue;
        const int nWidth = pLine->m_pFont->stringWidth(pLine->m_sText.getText());
        if (nWidth > nWidest)
            nWidest = nWidth;
        nHeight += pLine->m_pFont->getLineHeight();
    }
    // The width leaves 10 pixels on each side of the widest line. The 12 pixels of height are 5
    // above the text, 2 under the first line and 5 below the text.
    const int w = nWidest + 20;
    const int h = nHeight + 12;
    const int nScreenWidth = pGraphics->getScreenWidth();
    int nTop = y - 10 - h;
    int nLeft = 0;
    // The box goes centred above the point if it fits: y 100 and height 40 give a top of 50. With
    // y 50 the top would be 0, so it moves to 4 and the box is placed 50 pixels to the side,
    // towards the half of the screen with more room.
    if (nTop > 3) {
        nLeft = x - w / 2;
    } else {
        nTop = 4;
        nLeft = x < nScreenWidth / 2 ? x + 50 : x - 50 - w;
    }
    if (nLeft <= 3)
        nLeft = 4;
    // The right edge is checked last and so takes precedence over the left margin. On a 480 wide
    // screen, a box 200 wide with its left at 350 would end at 550, so it moves to 276.
    if (nLeft + w > nScreenWidth - 4)
        nLeft = nScreenWidth - 4 - w;

    BXImage* pExtra = m_pImages[IMAGE_EXTRA];
    // initializeData loads this image and onInit creates m_pRes, so tooltips can be drawn only
    // after both have run.
    BX_ASSERT(m_pImages[IMAGE_EXTRA]->isLoaded());
    const BXRect& back = m_pRes->getRect(384);
    pGraphics->drawAlpha(pExtra, nLeft, nTop, w, h, back.m_nX, back.m_nY, back.m_nWidth, back.m_nHeight, 208);
    // The four edges are the single texel at 199, 2 of the extra image, stretched to lines one
    // pixel thick.
    pGraphics->drawImage(pExtra, nLeft, nTop, w, 1, 199, 2, 1, 1);
    pGraphics->drawImage(pExtra, nLeft, nTop, 1, h, 199, 2, 1, 1);
    pGraphics->drawImage(pExtra, nLeft, nTop + h - 1, w, 1, 199, 2, 1, 1);
    pGraphics->drawImage(pExtra, nLeft + w - 1, nTop, 1, h, 199, 2, 1, 1);

    const BXRect& band = m_pRes->getRect(386);
    int nLineTop = nTop + 5;
    for (int i = 0; i < pLines->size(); i++) {
        const BXUIToolTipLine* pLine = pLines->at<BXUIToolTipLine>(i);
        if (pLine->m_pFont == nullptr)
            continue;
        const int nLineHeight = pLine->m_pFont->getLineHeight();
        // The band for a marked line is inset by one pixel on each side so that it doesn't cover
        // the frame.
        if (pLine->m_nMark == 1)
            pGraphics->drawAlpha(pExtra, nLeft + 1, nLineTop, w - 2, nLineHeight, band.m_nX, band.m_nY, band.m_nWidth,
                                 band.m_nHeight, 208);
        pGraphics->drawText(nLeft + w / 2, nLineTop, pLine->m_sText.getText(), pLine->m_nColour, pLine->m_pFont,
                            BXGraphics::ALIGN_CENTER);
        // The 2 extra pixels set the first line apart from the rest and are already counted in the
        // box height.
        nLineTop += nLineHeight + (i == 0 ? 2 : 0);
    }
}

void Game::sendDialogResult(BXDialog* pDialog, int nResult)
{
    BXForm* pForm = getCurrentForm();
    if (pForm == nullptr)
        return;
    // The form's handler may cause another dialog to send its result before it returns. Restoring
    // the previous pointer lets the outer call still find its own dialog, and the pointer goes
    // back to its earlier value when the outermost call ends.
    BXDialog* pOuter = m_pResultDialog;
    m_pResultDialog = pDialog;
    pForm->onEvent(EVENT_DIALOG_RESULT, nullptr, nResult);
    m_pResultDialog = pOuter;
}

void Game::onIAPTransaction(const char* pProductId)
{
    // The waiting dialog is closed before the product is checked, so a null identifier also ends
    // the wait.
    if (getCurrentDialog() != nullptr && getCurrentDialog() == getForm(DIALOG_MENU_WAIT_IAP))
        getCurrentDialog()->close();
    if (pProductId == nullptr || m_pData == nullptr)
        return;
    const Product* pFound = nullptr;
    for (const Product& product : PRODUCTS) {
        char identifier[96];
        std::snprintf(identifier, sizeof identifier, "%s.%s", BUNDLE_IDENTIFIER, product.m_pSuffix);
        // The whole identifier must match, prefix included, but upper and lower case are treated
        // alike.
        if (strcasecmp(identifier, pProductId) == 0) {
            pFound = &product;
            break;
        }
    }
    bool bGranted = false;
    if (pFound != nullptr)
        bGranted = m_pData->m_Profile.unlockIAP(pFound->m_nGrant, [this] { return m_pData->saveProfile(); });
    const bool bTokens = pFound != nullptr && pFound->m_bTokens;

    BXForm* pShop = getForm(FORM_IAP_SHOP);
    // The grant has already been made at this point; only the message depends on the shop being in
    // front with no dialog open.
    if (getCurrentForm() != pShop || getCurrentDialog() != nullptr)
        return;
    // The shop's controls are brought up to date after the grant, before the message covers them.
    static_cast<FormTradeShop*>(pShop)->adjustUIs();
    auto* pInfo = static_cast<DialogMenuInfo*>(getForm(DIALOG_MENU_INFO));
    pInfo->loadResources();
    if (bTokens)
        pInfo->setInfo("Thank you", bGranted ? "Tokens have been added." : "Tokens not added.",
                       bGranted ? "Repurchasing is free." : "Reason: duplicate purchase.", 0);
    else
        pInfo->setInfo("Thank you", bGranted ? "Item(s) added to Stronghold." : "Item(s) not added.",
                       bGranted ? "Repurchasing is free." : "Reason: stronghold is full.", 0);
    showDialog(pInfo);
}
