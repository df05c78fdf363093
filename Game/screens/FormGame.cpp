// FormGame: the battle's update step, introduction, camera, touches, effects and the hosts'
// operations. The drawing is in FormGameDraw.cpp.
#include "screens/FormGame.h"

#include "BXApp.h"
#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXSystem.h"
#include "EnemySheets.h"
#include "battle/BowEngine.h"
#include "battle/GameUI.h"
#include "battle/ObjectArrow.h"
#include "battle/ObjectBkgAnim.h"
#include "battle/ObjectTower.h"
#include "battle/ObjectWalker.h"
#include "battle/SpawnEngine.h"
#include "battle/StaticImageEngine.h"
#include "battle/TowerUI.h"
#include "maps/BundleFreestyleWaves.h"
#include "maps/MapLoader.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/DataWalkerType.h"
#include "screens/BattleApp.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int SCREEN_W = 480;
constexpr int SCREEN_H = 320;
constexpr int VIEW_MAX_W = 960;
constexpr int VIEW_MAX_H = 640;
constexpr int SECRET_HASTE = 14;
constexpr int FOCUS_MARGIN = 60;   // map pixels kept between a focused object and the view's edge
constexpr int DRAG_DROPS_FOCUS = 100; // squared screen pixels
constexpr int PINCH_DEAD_ZONE = 256;  // squared screen pixels

// Never oversteps: from 10 towards 0 with a step of 20 gives 0. The introduction relies on this
// when it tests for having arrived with an equality.
int moveTowards(int nFrom, int nTo, int nStep)
{
    if (nFrom < nTo)
        return std::min(nTo, nFrom + nStep);
    return std::max(nTo, nFrom - nStep);
}

} // namespace

FormGame::FormGame(const BXRect& rect) : BXForm(rect, LAYER_COUNT)
{
}

FormGame::~FormGame()
{
    // The actors refer to the battle records; they go first.
    removeAll();
    // The renderer and its fonts may be gone already: the wrapped lines are freed here.
    for (int i = 0; i < m_TutorialLines.size(); ++i)
        delete[] m_TutorialLines.at<char>(i);
    m_TutorialLines.removeAll();
    for (BXImage*& pImage : m_pMonsterImages) {
        delete pImage;
        pImage = nullptr;
    }
    delete m_pBkg;
    delete m_pBkg2;
}

// m_pApp has to be set before anything that reaches the battle's data, which includes turn(),
// game() and restart().
Data& FormGame::data() const
{
    BX_ASSERT(m_pApp != nullptr);
    return m_pApp->getData();
}

DataGame& FormGame::game() const
{
    return data().m_Game;
}

// Negative values are steps of the introduction; from 0 on the counter is the battle's turn. Many
// methods branch on that sign.
int FormGame::turn() const
{
    return game().m_nTurnCounter;
}

bool FormGame::isDuel() const
{
    return data().getGameMode() == Data::GAME_MODE_DUEL;
}

// Brings the form and both battle states back to a start. The hosts are set first, then the actors
// go, then the records they point at are freed by d.restart.
void FormGame::restart(int nMode, bool bEndless, int nMap, int nDifficulty)
{
    setFocus(nullptr);
    Data& d = data();
    d.m_Game.setHost(this);
    d.m_GameOpponent.setHost(this);
    d.m_pBattleView = &m_ViewRect;
    // The actors go first: they point at the records the restart frees.
    removeAll();
    d.m_Game.detachActors();
    d.m_GameOpponent.detachActors();
    d.restart(nMode, bEndless, nMap, nDifficulty);
    // The pointers are cleared before setFastForward and setPause, because both may call manageUI,
    // which walks this array and would touch widgets removeAll has taken away.
    for (GameUI*& pUI : m_pGameUIs)
        pUI = nullptr;
    m_pTowerUI = nullptr;
    setFastForward(false);
    setPause(false);
    // A turn out of reach, so that no track change comes due before onShow asks for the real time.
    m_nNextMusicTurn = 1000000000;
    m_nVictoryRating = -1;
    m_bEndedInReplay = false;
    m_nEffect = EFFECT_NONE;
    m_nExtraTicks = 0;
    m_pArmageddonWalker = nullptr;
    m_pArmageddonTower = nullptr;
    m_nArmageddonDamage = 0;
    m_bArmageddonHold = false;
    m_nShakeX = 0;
    m_nShakeY = 0;
}

// Builds the screen for the battle that restart prepared. On failure the half-built map is thrown
// away and the reason stays in m_strLoadError.
bool FormGame::loadData()
{
    m_nMapWidth = isDuel() ? MAP_WIDTH_DUEL : MAP_WIDTH;
    m_pGuiImage = m_pApp->getSharedImage(BattleApp::IMAGE_INGAME_GUI);
    m_nEffect = EFFECT_NONE;
    m_ViewRect = data().m_ViewRect;
    for (int nType = 0; nType < GameUI::TYPE_COUNT; ++nType)
        m_pGameUIs[nType] = new GameUI(this, &game(), nType, m_pGuiImage);
    adjustSound();
    if (!loadMap(data().m_nMap)) {
        discardMap();
        return false;
    }
    manageUI();
    return true;
}

// A freestyle source set from outside wins; otherwise the bundled one is made on first need and
// kept for later maps. Errors are stored as file:line: reason.
bool FormGame::loadMap(int nMap)
{
    MapLoader loader(data(), *this);
    if (m_pFreestyle == nullptr && m_pBundleFreestyle == nullptr)
        m_pBundleFreestyle = std::make_unique<BundleFreestyleWaves>();
    loader.setFreestyleSource(m_pFreestyle != nullptr ? m_pFreestyle : m_pBundleFreestyle.get());
    if (!loader.loadMap(nMap)) {
        m_strLoadError = loader.error().strFile + ":" + std::to_string(loader.error().nLine) + ": " +
                         loader.error().strReason;
        if (BXSystem::m_pInstance != nullptr)
            BXSystem::m_pInstance->warn(
                ("battle: map " + std::to_string(nMap) + " not built: " + m_strLoadError).c_str());
        return false;
    }
    m_strLoadError.clear();
    return true;
}

// The settings are passed by value, so restart may reset the Data they were read from. The
// pictures go second, since decorations removed by restart hold pointers to them.
void FormGame::discardMap()
{
    // What a fresh restart leaves: no objects, no records, no pictures of a map.
    restart(data().m_nGameMode, data().m_bEndless, data().m_nMap, data().m_nDifficulty);
    resetScreenResources();
}

// Loads at most one sheet per call and returns how many different sheets still wait, so a loader
// can show progress between calls. With three sheets missing, successive calls return 2, 1 and 0.
// Types sharing a sheet are counted once.
int FormGame::loadMonsterImage()
{
    int nLoadedNow = -1;
    bool bCounted[SHEET_COUNT] = {};
    int nLeft = 0;
    for (int nType = 0; nType < WALKER_TYPES; ++nType) {
        if (!m_bUsedWalkerTypes[nType])
            continue;
        const int nSheet = EnemySheets::sheetOfType(nType);
        if (nSheet < 0 || m_pMonsterImages[nSheet] == nullptr || m_pMonsterImages[nSheet]->isLoaded() ||
            nSheet == nLoadedNow || bCounted[nSheet])
            continue;
        if (nLoadedNow < 0) {
            loadSheet(nSheet);
            nLoadedNow = nSheet;
            continue;
        }
        bCounted[nSheet] = true;
        ++nLeft;
    }
    return nLeft;
}

void FormGame::loadSheet(int nSheet)
{
    BXImage* pSheet = m_pMonsterImages[nSheet];
    if (!m_bSheetFailed[nSheet] && pSheet->load())
        return;
    // A sheet that cannot load (missing, empty, damaged) would be asked for again at every call
    // and hold the loader for good: it is said once, and its enemies are drawn as markers.
    if (!m_bSheetFailed[nSheet]) {
        m_bSheetFailed[nSheet] = true;
        if (BXSystem::m_pInstance != nullptr)
            BXSystem::m_pInstance->warn((std::string("battle: the enemy sheet ") + EnemySheets::ROWS[nSheet].szFile +
                                         " cannot be loaded; its enemies are drawn as stand-ins")
                                            .c_str());
    }
    const EnemySheets::StandIn standIn = EnemySheets::standIn(data().getTypes(), nSheet);
    if (pSheet->init(standIn.nWidth, standIn.nHeight, true, BXImage::PF_RGBA8888, standIn.texels.data()))
        return;
    // More cells than a texture holds: one magenta texel, which every cell samples at its clamped
    // edge. Either way the sheet counts as loaded and the loader goes on.
    pSheet->init(1, 1, true, BXImage::PF_RGBA8888, &EnemySheets::STAND_IN_RGBA);
}

// manageUI runs on a real change only; it shows the options widget while paused.
void FormGame::setPause(bool bPause)
{
    if (bPause == m_bPause)
        return;
    m_bPause = bPause;
    manageUI();
}

// Changes how often updates come, through manageUI. The overload taking an int does something
// else, so the argument's type matters: false switches the speed back, 0 clears the queued ticks.
void FormGame::setFastForward(bool bOn)
{
    if (bOn == m_bFastForward)
        return;
    m_bFastForward = bOn;
    manageUI();
}

// Replaces the number queued before rather than adding to it. The next update that is not held
// uses it up as one batch.
void FormGame::setFastForward(int nTicks)
{
    m_nExtraTicks = nTicks;
}

// Derives widget visibility and the update interval from the turn, the pause and the fast-forward
// flag. It must be called after any of them changes in a way that matters here.
void FormGame::manageUI()
{
    // Before the wait for a tap the interface is hidden, and the update interval stays as it was.
    if (turn() < TURN_WAIT_TAP) {
        m_bHudShown = false;
        m_bOptionsShown = false;
        for (GameUI* pUI : m_pGameUIs)
            if (pUI != nullptr)
                pUI->m_bVisible = false;
        return;
    }
    m_bHudShown = true;
    m_bOptionsShown = m_bPause;
    for (GameUI* pUI : m_pGameUIs)
        if (pUI != nullptr)
            pUI->m_bVisible = pUI->m_nType != GameUI::TYPE_OPTIONS || m_bPause;
    // With this entry at 2 an update comes every 22 ms instead of 33, or every 10 instead of 16
    // when fast-forwarding.
    const bool bHaste = data().m_Profile.m_nGoodies[SECRET_HASTE] == 2;
    if (bHaste)
        m_pApp->setUpdateTimeMS(m_bFastForward ? 10 : 22);
    else
        m_pApp->setUpdateTimeMS(m_bFastForward ? 16 : 33);
}

void FormGame::handleOptions()
{
    m_pApp->showGameOptions();
}

void FormGame::setInfoText(const char* pText1, const char* pText2)
{
    BX_ASSERT(m_pGameUIs[GameUI::TYPE_INFO] != nullptr && "m_pGameUIs[GameUI::TYPE_INFO]");
    m_pGameUIs[GameUI::TYPE_INFO]->setInfoText(pText1, pText2);
}

// Does nothing once the effect has reached its damage step, because update has dealt the damage by
// then; this keeps one cast from striking twice.
void FormGame::dealPendingArmageddon()
{
    if (m_nEffect != EFFECT_ARMAGEDDON || m_nEffectTick >= ARMAGEDDON_DAMAGE_STEP)
        return;
    // The damage of a cast still building up: its mana is spent, so it is dealt now.
    m_bArmageddonHold = false;
    DataWalker* pWalker = m_pArmageddonWalker;
    m_pArmageddonWalker = nullptr;
    game().dealArmageddonDamage(m_nArmageddonDamage, pWalker, m_pArmageddonTower);
}

// A replay deals the damage at once and shows no effect. In play the cast is stored, the battle is
// held, and update deals the damage at ARMAGEDDON_DAMAGE_STEP.
void FormGame::inflictArmageddon(int nPower, DataWalker* pWalker, DataTower* pTower)
{
    if (m_bReplay) {
        game().dealArmageddonDamage(nPower, pWalker, pTower);
    } else {
        // There is one set of fields for a cast, so an earlier one still waiting is dealt before
        // they are overwritten.
        dealPendingArmageddon();
        m_nEffect = EFFECT_ARMAGEDDON;
        m_nEffectTick = 0;
        m_nShakeX = 0;
        m_nShakeY = 0;
        m_pArmageddonWalker = pWalker;
        m_pArmageddonTower = pTower;
        m_nArmageddonDamage = nPower;
        m_bArmageddonHold = true;
    }
    playSound(SOUND_ARMAGEDDON);
}

// Drops the stored caster when its record goes away during the build-up. The damage is still dealt
// later, with a null walker.
void FormGame::notifyWalkerIsGone(const DataWalker* pWalker)
{
    if (pWalker != nullptr && pWalker == m_pArmageddonWalker)
        m_pArmageddonWalker = nullptr;
}

// For a quake m_nEffectTick holds the turn it began; for Armageddon it counts updates from 0. Code
// reading it has to look at m_nEffect first.
void FormGame::shakeMap()
{
    m_nEffect = EFFECT_QUAKE;
    m_nEffectTick = turn();
}

// With the graphics option on, types 31 and 34 are exchanged for 32 and 35; other types pass
// unchanged.
int FormGame::checkWalkerType(int nType)
{
    if (data().m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] > 0) {
        if (nType == 31)
            return 32;
        if (nType == 34)
            return 35;
    }
    return nType;
}

// Converts in place. With the view at x 240 and 960 wide on a screen of 480, map x 480 becomes
// (480 - 240) * 480 / 960 = 120. The view's width and height must not be zero.
void FormGame::mapToScreen(int& x, int& y) const
{
    int nScreenW = 480;
    int nScreenH = 320;
    if (BXApp::getInstance() != nullptr && BXApp::getInstance()->getGraphics() != nullptr) {
        nScreenW = BXApp::getInstance()->getGraphics()->getScreenWidth();
        nScreenH = BXApp::getInstance()->getGraphics()->getScreenHeight();
    }
    x = (x - m_ViewRect.m_nX) * nScreenW / m_ViewRect.m_nWidth;
    y = (y - m_ViewRect.m_nY) * nScreenH / m_ViewRect.m_nHeight;
}

// The inner max keeps the upper limit at 0 when the map is smaller than the view; std::clamp
// requires a lower limit that does not exceed the upper one.
void FormGame::clampView()
{
    m_ViewRect.m_nX = std::clamp(m_ViewRect.m_nX, 0, std::max(0, m_nMapWidth - m_ViewRect.m_nWidth));
    m_ViewRect.m_nY = std::clamp(m_ViewRect.m_nY, 0, std::max(0, m_nMapHeight - m_ViewRect.m_nHeight));
}

// Shifts the view just far enough to keep the margin. With the view at 0 and 480 wide, an object
// at 450 is past 420, so the view moves to 450 - 480 + 60 = 30.
void FormGame::moveMapToFocus()
{
    BXObject* pFocus = getFocus();
    if (pFocus == nullptr)
        return;
    int px = 0;
    int py = 0;
    pFocus->getPos(px, py);
    if (px < m_ViewRect.m_nX + FOCUS_MARGIN)
        m_ViewRect.m_nX = px - FOCUS_MARGIN;
    else if (px > m_ViewRect.m_nX + m_ViewRect.m_nWidth - FOCUS_MARGIN)
        m_ViewRect.m_nX = px - m_ViewRect.m_nWidth + FOCUS_MARGIN;
    if (py < m_ViewRect.m_nY + FOCUS_MARGIN)
        m_ViewRect.m_nY = py - FOCUS_MARGIN;
    else if (py > m_ViewRect.m_nY + m_ViewRect.m_nHeight - FOCUS_MARGIN)
        m_ViewRect.m_nY = py - m_ViewRect.m_nHeight + FOCUS_MARGIN;
    clampView();
}

// Grows with the view's width: 0.5 at 480 and about 1.0 at 960. Without an app, or during the
// introduction, it stays at 0.5.
float FormGame::calcMusicVolume() const
{
    if (m_pApp == nullptr || turn() < 0)
        return 0.5f;
    return static_cast<float>(2.5 * (0.2 + (m_ViewRect.m_nWidth - 480) * 0.000416667));
}

// The listener sits at the view's centre in units of eight map pixels, and rises as the view
// widens: z is 0 at a width of 480 and 25 at 960. Call it after the view has its final size and
// place.
void FormGame::adjustSound()
{
    const int x = (m_ViewRect.m_nX + m_ViewRect.m_nWidth / 2) / 8;
    const int y = (m_ViewRect.m_nY + m_ViewRect.m_nHeight / 2) / 8;
    const int z = (25 * m_ViewRect.m_nWidth - 12000) / 480;
    m_pApp->setListenerPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    m_pApp->setMusicVolume(calcMusicVolume());
}

// Runs quick ticks ahead of an ordinary one, first while the field is empty, then while all
// enemies are merely walking. The difference is taken in long long, so a distant stop turn cannot
// overflow before it is clamped to the budget.
void FormGame::saveFrames(int nTicks)
{
    DataGame& g = game();
    Data& d = data();
    // Never past the stop turn once the update's own ticks have run.
    int nBudget = static_cast<int>(std::clamp<long long>(static_cast<long long>(m_nStopTurn) - g.m_nTurnCounter - nTicks, 0,
                                                         QUICK_TICK_BUDGET));
    auto towersQuick = [&]() {
        for (int i = g.m_Towers.size() - 1; i >= 0; --i)
            if (TowerActor* pActor = g.getTower(i)->m_pObject)
                pActor->quickUpdate();
    };
    bool bEnemies = false;
    while (nBudget > 0) {
        // Something on the field or about to appear ends the empty phase. Spawn objects alone
        // leave bEnemies false, so the walking phase is then skipped.
        if (g.m_Walkers.size() > 0 || g.m_SpawnObjects.size() > 0) {
            bEnemies = g.m_Walkers.size() > 0;
            break;
        }
        if (!d.checkForWave(0))
            break;
        towersQuick();
        --nBudget;
        d.tick();
    }
    // The walking phase needs walkers, budget left, nobody attacking, nothing spawning and an
    // attack group above 0. If one condition fails, the ordinary tick does the work.
    if (!bEnemies || nBudget <= 0 || g.m_nAttackingWalkerCount != 0 || g.m_SpawnObjects.size() != 0 ||
        g.m_nAttackGroup <= 0)
        return;
    // A single walker without an actor or unable to take quick updates stops the phase for all of
    // them; otherwise some would advance while others stood still.
    for (int i = 0; i < g.m_Walkers.size(); ++i) {
        const WalkerActor* pActor = g.getWalker(i)->m_pObject;
        if (pActor == nullptr || !pActor->canDoQuickUpdate())
            return;
    }
    for (int k = 0; k < nBudget; ++k) {
        // A walker returning false does not break off the round: the other walkers, the towers,
        // the wave check and the tick still run, so the round stays complete.
        for (int i = g.m_Walkers.size() - 1; i >= 0; --i) {
            WalkerActor* pActor = g.getWalker(i)->m_pObject;
            if (pActor != nullptr && !pActor->quickUpdate())
                k = 30; // this round is the last
        }
        towersQuick();
        d.checkForWave(0);
        d.tick();
    }
}

// One step of the screen. Held states and the introduction get onUpdate and the queued inputs but
// no battle tick; otherwise one tick or a queued batch runs. The effect, the introduction and the
// music follow, using t as it was on entry.
void FormGame::update(int nElapsed)
{
    const int t = turn();
    Data& d = data();
    if (t < 0 || m_bPause || m_bTutorialHold || m_bArmageddonHold) {
        onUpdate(nElapsed);
        d.processUserInputs();
    } else {
        int n = 1;
        if (m_nExtraTicks > 0) {
            n = m_nExtraTicks;
            m_nExtraTicks = 0;
        }
        // A batch of ticks runs as that many single updates would, each with its quick ticks
        // first: a replayed battle takes the course the played one took, tick for tick.
        const int nMirror = isDuel() ? m_nMapWidth - 1 : 0;
        const long long nEnd = static_cast<long long>(t) + n;
        // The first pass is unconditional. Later ones also watch the turn counter, because
        // saveFrames ticks as well and the batch may reach its last turn in fewer than n passes. A
        // lost battle or a finished replay ends the batch early.
        for (int i = 0; i < n && (i == 0 || (turn() < nEnd && game().getLives() >= 1 && !m_bEndedInReplay)); ++i) {
            if (!isDuel())
                saveFrames(1);
            // The objects are updated before the wave check and the tick, and the quick rounds in
            // saveFrames keep the same order.
            BXForm::update(nElapsed);
            d.checkForWave(nMirror);
            d.tick();
        }
        if (game().getLives() < 1) {
            setFastForward(false);
            m_pApp->showGameEnd(0, 0);
        }
    }
    // Advances once per update, not per tick, and has to stay outside the branches above: while
    // m_bArmageddonHold is set no ticks run, and this is where the hold is released.
    if (m_nEffect == EFFECT_ARMAGEDDON) {
        ++m_nEffectTick;
        if (m_nEffectTick == ARMAGEDDON_DAMAGE_STEP) {
            m_bArmageddonHold = false;
            DataWalker* pWalker = m_pArmageddonWalker;
            m_pArmageddonWalker = nullptr;
            game().dealArmageddonDamage(m_nArmageddonDamage, pWalker, m_pArmageddonTower);
        } else if (m_nEffectTick > ARMAGEDDON_LAST_STEP) {
            m_nEffect = EFFECT_NONE;
        }
    }
    if (t < 0) {
        onIntroduceMap();
    } else if (t >= m_nNextMusicTurn) {
        m_pApp->nextMusicTrack();
        m_nNextMusicTurn = game().getNextMusicTrackTime();
    }
}

// Also called directly by update while the battle is held, so the camera keeps following the focus
// and the tutorial goes on being checked. A negative rating means there is no victory to report.
void FormGame::onUpdate(int /*nElapsed*/)
{
    moveMapToFocus();
    checkTutorial();
    const int nRating = data().getStarRating();
    if (nRating >= 0 && m_bReplay) {
        // A saved battle is one still going: a record that replays to its end was not saved
        // by play, and its victory is not granted.
        m_bEndedInReplay = true;
    } else if (nRating >= 0) {
        setFastForward(false);
        // An endless schedule starts over in this same update, after which the battle has no
        // rating: the end of the battle takes the one shown.
        m_nVictoryRating = nRating;
        m_pApp->showGameEnd(1, nRating + 1);
    }
}

// Together with farY this gives the two ends of the opening scroll. On a map 960 high, scrolling
// down goes from 0 to 320 and scrolling up from 320 to 0.
int FormGame::startY() const
{
    return m_bIntroScrollDown ? 0 : m_nMapHeight - VIEW_MAX_H;
}

int FormGame::farY() const
{
    return m_bIntroScrollDown ? m_nMapHeight - VIEW_MAX_H : 0;
}

// A state machine whose state is the battle's turn counter, held by reference. A plain map goes
// from TURN_SHOW through a pause to the scroll, the wait for a tap and the zoom; a duel pans over
// the far side and back before that. The zoom ends by setting turn 0.
void FormGame::onIntroduceMap()
{
    int& t = game().m_nTurnCounter;
    BX_ASSERT(t < 0 && "turnCounter < 0");
    // Sized so the scroll takes about the map's height / 33 updates: at 960 high it is 320 / 29 =
    // 11. Both max calls matter on low maps, against a division by zero and a step that never
    // arrives.
    const int nStep = std::max(1, (m_nMapHeight - VIEW_MAX_H) / std::max(1, m_nMapHeight / 33));
    if (t >= -890 && t <= TURN_PAUSE_END) {
        ++t;
        return;
    }
    if (t == TURN_START) {
        // A plain map falls through to the TURN_SHOW test below within the same call, while a duel
        // returns and starts panning on the next update.
        if (!isDuel()) {
            t = TURN_SHOW;
        } else {
            m_ViewRect.set(990, startY(), VIEW_MAX_W, VIEW_MAX_H);
            t = TURN_DUEL_PAN;
            return;
        }
    }
    if (t == TURN_DUEL_PAN) {
        m_ViewRect.m_nY = moveTowards(m_ViewRect.m_nY, farY(), nStep);
        if (m_ViewRect.m_nY == farY())
            t = TURN_DUEL_BACK;
        return;
    }
    if (t == TURN_DUEL_BACK) {
        // The way back covers the 990 pixels in steps of 990 / d while y moves too. On a map 960
        // high that is 34 per update, so x arrives after 30. The state ends when both coordinates
        // are home.
        const int d = std::max(1, m_nMapHeight / 33);
        m_ViewRect.m_nX = std::max(0, m_ViewRect.m_nX - std::max(1, 990 / d));
        m_ViewRect.m_nY = moveTowards(m_ViewRect.m_nY, startY(), nStep);
        if (m_ViewRect.m_nX == 0 && m_ViewRect.m_nY == startY())
            t = TURN_SHOW;
        return;
    }
    if (t == TURN_SHOW) {
        m_ViewRect.set(0, startY(), VIEW_MAX_W, VIEW_MAX_H);
        // Enters the counting range tested at the top, which makes the picture rest before it
        // scrolls.
        t = -830;
        return;
    }
    if (t == TURN_SCROLL) {
        m_ViewRect.m_nY = moveTowards(m_ViewRect.m_nY, farY(), nStep);
        if (m_ViewRect.m_nY == farY()) {
            // The turn is set before manageUI, which reads it and shows the interface from this
            // state on.
            t = TURN_WAIT_TAP;
            manageUI();
        }
        return;
    }
    // Stays here until onMouseDown moves the counter to TURN_ZOOM.
    if (t == TURN_WAIT_TAP) {
        m_ViewRect.set(0, farY(), VIEW_MAX_W, VIEW_MAX_H);
        return;
    }
    if (t == TURN_ZOOM) {
        const UnitPath* pPath = data().getPathPtr(std::clamp(m_nIntroPath, 0, Data::PATH_COUNT - 1));
        const int px = pPath->m_nLen > 0 ? pPath->m_nX[0] : 0;
        const int py = pPath->m_nLen > 0 ? pPath->m_nY[0] : 0;
        // The target puts the path's first point in the middle of the view's width and 210 below
        // its top. Within 110 pixels of the map's foot the view rests on the foot instead. An
        // empty path counts as starting at 0, 0.
        const int tx = std::clamp(px - 240, 0, 480);
        int ty = std::max(0, py - 210);
        if (m_nMapHeight < py + 110)
            ty = m_nMapHeight - SCREEN_H;
        // The width loses 16 per update and gets from 960 to 480 in 30 steps, hence the division
        // by 30. Integer division falls short: for tx = 260 the steps of 8 add up to 240, and the
        // set below supplies the rest.
        m_ViewRect.m_nX += tx / 30;
        m_ViewRect.m_nY += (ty - farY()) / 30;
        m_ViewRect.m_nWidth -= 16;
        m_ViewRect.m_nHeight -= 10;
        if (m_ViewRect.m_nWidth > SCREEN_W && m_ViewRect.m_nHeight > SCREEN_H)
            return;
        m_ViewRect.set(tx, ty, SCREEN_W, SCREEN_H);
        // The turn has to be 0 before adjustSound, because calcMusicVolume ignores the view while
        // the turn is negative.
        t = 0;
        adjustSound();
        manageUI();
        startTutorial();
    }
}

// Chooses in two passes. The objects are asked with false how strongly they claim the touch, and
// the highest answer of at least 0 is called again with true to act on it. If nobody claims it,
// the focus is dropped.
void FormGame::onMouseDown(int x, int y)
{
    if (turn() < 0) {
        if (turn() == TURN_WAIT_TAP)
            game().m_nTurnCounter = TURN_ZOOM;
        return;
    }
    int mx = x;
    int my = y;
    if (BXGraphics* pGraphics = BXApp::getInstance() != nullptr ? BXApp::getInstance()->getGraphics() : nullptr)
        pGraphics->adjustScrPosToView(mx, my, m_ViewRect);
    else {
        // Without graphics the touch is taken as on a 480 x 320 screen: x 240 with a view 960 wide
        // starting at 100 becomes 240 * 960 / 480 + 100 = 580.
        mx = x * m_ViewRect.m_nWidth / SCREEN_W + m_ViewRect.m_nX;
        my = y * m_ViewRect.m_nHeight / SCREEN_H + m_ViewRect.m_nY;
    }
    BXObject* pBest = nullptr;
    int nBest = -1;
    const BXVector& objects = getObjects();
    // Runs from the last object to the first, and with the strict comparison below, the later
    // object wins a tie.
    for (int i = objects.size() - 1; i >= 0; --i) {
        BXObject* pObject = objects.at<BXObject>(i);
        const int nAnswer = pObject->onMouseDown(mx, my, false);
        if (nAnswer > nBest) {
            nBest = nAnswer;
            pBest = pObject;
        }
    }
    if (nBest >= 0 && pBest != nullptr)
        pBest->onMouseDown(mx, my, true);
    else
        setFocus(nullptr);
}

void FormGame::onMouseDrag(const int* pTouches, int nCount)
{
    if (turn() < 0 || nCount < 1)
        return;
    if (nCount == 1) {
        int dx = pTouches[2] - pTouches[0];
        int dy = pTouches[3] - pTouches[1];
        // More than 10 screen pixels between two reports releases the focus; otherwise
        // moveMapToFocus would pull the view back on the next update. It is measured before the
        // distances are scaled to map pixels.
        if (getFocus() != nullptr && dx * dx + dy * dy > DRAG_DROPS_FOCUS)
            setFocus(nullptr);
        dx = dx * m_ViewRect.m_nWidth / SCREEN_W;
        dy = dy * m_ViewRect.m_nHeight / SCREEN_H;
        m_ViewRect.m_nX += dx;
        m_ViewRect.m_nY += dy;
    } else {
        auto sq = [](int ax, int ay, int bx, int by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); };
        const int nPrev = sq(pTouches[2], pTouches[3], pTouches[6], pTouches[7]);
        const int nNow = sq(pTouches[0], pTouches[1], pTouches[4], pTouches[5]);
        // Negative when the fingers spread, which narrows the view and so zooms in. From 60 to 100
        // pixels apart: 3600 - 10000 = -6400, s = -80 and dw = -38, taking a view of 960 to 922.
        const int D = nPrev - nNow;
        if (D >= -PINCH_DEAD_ZONE && D <= PINCH_DEAD_ZONE)
            return;
        int s = static_cast<int>(std::sqrt(static_cast<double>(std::abs(D))));
        if (D < 0)
            s = -s;
        int dw = (SCREEN_W * s) >> 10;
        // Keeps the width in 480..960. The change is limited before it is halved for the corner,
        // so a pinch at the limit does not make the view drift.
        dw = std::clamp(dw, SCREEN_W - m_ViewRect.m_nWidth, VIEW_MAX_W - m_ViewRect.m_nWidth);
        const int dh = dw * SCREEN_H / SCREEN_W;
        m_ViewRect.m_nX -= dw >> 1;
        m_ViewRect.m_nY -= dh >> 1;
        m_ViewRect.m_nWidth += dw;
        m_ViewRect.m_nHeight = m_ViewRect.m_nWidth * SCREEN_H / SCREEN_W;
    }
    clampView();
    adjustSound();
}

// Sets the real time of the next track in place of the distant turn left by restart.
void FormGame::onShow()
{
    m_pApp->playNewMusic(3);
    m_nNextMusicTurn = game().getNextMusicTrackTime();
}

// Ending fast-forward here also puts the app's update interval back through manageUI, so the
// faster pace does not carry over to the next screen.
void FormGame::onHide()
{
    setFastForward(false);
    m_pApp->stopMusic(true);
}

// Creates the sheet images without loading them, which is left to loadMonsterImage. The types
// borrow the pointers and several may share one; a type without a sheet gets null.
void FormGame::onInit()
{
    for (int i = 0; i < SHEET_COUNT; ++i)
        if (m_pMonsterImages[i] == nullptr)
            m_pMonsterImages[i] = m_pApp->createImage(EnemySheets::ROWS[i].szFile);
    DataType& types = const_cast<DataType&>(data().getTypes());
    for (int nType = 0; nType < WALKER_TYPES; ++nType) {
        const int nSheet = EnemySheets::sheetOfType(nType);
        types.m_WalkerTypes[nType].m_pImage = nSheet >= 0 ? m_pMonsterImages[nSheet] : nullptr;
    }
    m_pFont = BXApp::getInstance() != nullptr ? BXApp::getInstance()->getFont("BookAntiqua19") : nullptr;
}

// Frees the contents but keeps the image objects, because the walker types still point at them.
void FormGame::onUnloadResources()
{
    for (BXImage* pImage : m_pMonsterImages)
        if (pImage != nullptr && pImage->isLoaded())
            pImage->unload();
}

// BattleHost.

WalkerActor* FormGame::createWalkerActor(DataGame& g, DataWalker& walker, int nDrawLevel)
{
    return ObjectWalker::create(this, g, walker, nDrawLevel, m_pGuiImage);
}

void FormGame::playSound(int nSound)
{
    m_pApp->playSound(nSound);
}

void FormGame::playSoundNoRestart(int nSound)
{
    m_pApp->playSoundNoRestart(nSound);
}

void FormGame::playSound3D(int nX, int nY, int nSound)
{
    // The argument order differs: the host interface takes the place first, the app takes the
    // sound first.
    m_pApp->playSound3D(nSound, nX, nY);
}

void FormGame::playSoundHitSword(int nX, int nY)
{
    m_pApp->playSoundHitSword(nX, nY);
}

void FormGame::playVoice(int nUnitType, int nX, int nY, int nKind)
{
    m_pApp->playVoice(nUnitType, nX, nY, nKind);
}

void FormGame::playDeathVoice(int nWalkerType, int nX, int nY)
{
    m_pApp->playDeathVoice(nWalkerType, nX, nY);
}

void FormGame::vibrate()
{
    m_pApp->vibrate();
}

const Res& FormGame::getRes() const
{
    return m_pApp->getRes();
}

void FormGame::unlockAchievement(const char* pIdentifier)
{
    m_pApp->unlockAchievement(pIdentifier);
}

// The actors of both states draw from the player's battle generator (see DataGame::m_Random).
int FormGame::rand(int n)
{
    // With its own generator the battle draws from one sequence, so an added or dropped call
    // shifts the later draws and changes how a replay runs. Without it the system's generator is
    // used.
    DataGame& g = data().m_Game;
    return g.m_bOwnRandom ? g.drawRandom(n) : data().getSystem()->rand(n);
}

int FormGame::rand(int nLow, int nHigh)
{
    DataGame& g = data().m_Game;
    return g.m_bOwnRandom ? g.drawRandom(nLow, nHigh) : data().getSystem()->rand(nLow, nHigh);
}

int FormGame::randBit(int nMask)
{
    DataGame& g = data().m_Game;
    return g.m_bOwnRandom ? g.drawRandomBit(nMask) : data().getSystem()->randBit(nMask);
}

// MapLoaderHost.

void FormGame::regenerateShops()
{
    m_pApp->regenerateShops();
}

// Puts map-dependent fields back to their defaults. It has to come before setIntro and
// setInGameSnow's map settings are relied on, since the introduction's path and direction are
// overwritten here.
void FormGame::resetScreenFields()
{
    m_bTutorial = false;
    m_bTutorialHold = false;
    m_nTutorialStep = 0;
    m_nTutorialBoxPos = 0;
    m_strTutorial.set("");
    m_TutorialArrow.set(-1, -1);
    m_bTutorialArrowSeen = false;
    if (m_pFont != nullptr)
        m_pFont->freeSplitText(m_TutorialLines);
    m_bArmageddonHold = false;
    m_bSortByY = true;
    m_nHeroicScore = 0;
    m_bIntroScrollDown = true;
    m_nIntroPath = 0;
    m_nUnlockUnitType = -1;
}

// Deletes the backgrounds, so decorations drawn from them must be gone already. Clearing the used
// types leaves loadMonsterImage with nothing to load until new ones are marked.
void FormGame::resetScreenResources()
{
    m_nExtraTicks = 0;
    for (bool& b : m_bUsedWalkerTypes)
        b = false;
    delete m_pBkg;
    m_pBkg = nullptr;
    delete m_pBkg2;
    m_pBkg2 = nullptr;
    m_bHalfSizeBkg = false;
}

// pLower may be null for a map with a single picture. Call this before addDecoration, which picks
// its sheet from these pointers at the time of the call.
void FormGame::setBackgrounds(const char* pUpper, const char* pLower)
{
    delete m_pBkg;
    delete m_pBkg2;
    m_pBkg = m_pApp->createImage(pUpper);
    if (m_pBkg != nullptr)
        m_pBkg->load();
    m_pBkg2 = nullptr;
    if (pLower != nullptr) {
        m_pBkg2 = m_pApp->createImage(pLower);
        if (m_pBkg2 != nullptr)
            m_pBkg2->load();
    }
}

void FormGame::setIntro(int nPath, bool bScrollDown)
{
    m_nIntroPath = nPath;
    m_bIntroScrollDown = bScrollDown;
}

void FormGame::addDecoration(const MapDecoration& dec)
{
    // Decorations not on the extra sheet are cut from the lower background when there is one,
    // otherwise from the upper.
    BXImage* pSheet = dec.nSheet == MapRecord::SHEET_EXTRA ? m_pApp->getSharedImage(BattleApp::IMAGE_EXTRA)
                      : m_pBkg2 != nullptr                 ? m_pBkg2
                                                           : m_pBkg;
    auto* pAnim = new ObjectBkgAnim(this, pSheet, &game(), dec.nSrcX, dec.nSrcY, dec.nWidth, dec.nHeight, dec.nStep,
                                    dec.nFrames, dec.nX, dec.nY, dec.nPeriod);
    (void)pAnim; // owned by the form, on layer 0
}

void FormGame::addMarker(int nDirection, int nX, int nY)
{
    new ObjectArrow(this, m_pGuiImage, &game(), nDirection, nX, nY);
}

// Types outside the table are ignored. The flags decide which sheets loadMonsterImage will load.
void FormGame::markWalkerTypeUsed(int nType)
{
    if (nType >= 0 && nType < WALKER_TYPES)
        m_bUsedWalkerTypes[nType] = true;
}

void FormGame::setInGameSnow(bool bSnow)
{
    m_bSnow = bSnow;
    m_pApp->setInGameSnow(bSnow);
    // Fetched again after the app has the new setting, so that widgets made from here on use the
    // image it now returns.
    m_pGuiImage = m_pApp->getSharedImage(BattleApp::IMAGE_INGAME_GUI);
}

BXImage* FormGame::getImageSoldiers()
{
    return m_pApp->getImageSoldiers();
}

// The guild menu is handed over as it stands, so a slot that wants one needs m_pTowerUI to exist
// first; prepareMapData sees to that.
TowerActor* FormGame::createTowerActor(BXForm* pForm, DataGame& g, DataTower& slot, bool bWithMenu,
                                       BXImage* pInterfaceImage, BXImage* pSoldiersImage)
{
    return new ObjectTower(pForm, &g, &slot, bWithMenu ? m_pTowerUI : nullptr, pInterfaceImage, pSoldiersImage);
}

BXImage* FormGame::getExtraImage()
{
    return m_pApp->getSharedImage(BattleApp::IMAGE_EXTRA);
}

bool FormGame::isInGameSnow() const
{
    return m_bSnow;
}

void FormGame::preparePlayerData(DataGame& g)
{
    g.preparePlayerData();
}

void FormGame::applyProfile(DataGame& g, int& nGoldBonus, int& nLivesBonus, bool& bDoubleLives)
{
    g.applyProfile(&data().m_Profile, nGoldBonus, nLivesBonus, bDoubleLives);
}

void FormGame::prepareMapData(DataGame& g, int nGoldBonus, int nLivesBonus, int nEndTurn, BXImage* pSoldiers,
                              int nMirrorX, bool bDoubleLives)
{
    // The player's guild menu, shared by the slots the preparation makes; the duel opponent's
    // slots take no touches and get none.
    if (nMirrorX == 0) {
        // A mirror of 0 marks the player's side. After restart the pointer is null and the delete
        // does nothing.
        delete m_pTowerUI;
        m_pTowerUI = new TowerUI(this, &g, m_pGuiImage);
    }
    g.prepareMapData(this, nGoldBonus, nLivesBonus, nEndTurn, m_pGuiImage, pSoldiers, nMirrorX, bDoubleLives);
}
