// FormGameLoader: the loading steps, the tips, and the replay of a saved battle up to its turn.
#include "screens/FormGameLoader.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXSystem.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataProfile.h"
#include "model/Res.h"
#include "screens/FormGame.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int SOUND_TAP = 36;
constexpr int INTRO_START = -800; // the introduction's turn a tap skips
constexpr int INTRO_SKIP_TO = -100;
// Updates the introduction may take at most; a battle whose turn stops moving never gets there.
constexpr int INTRO_UPDATE_LIMIT = 100000;
// Updates in a row without the turn moving after which the battle counts as stalled (the
// introduction's zoom may hold the turn for a while).
constexpr int STALL_UPDATES = 300;

// The tips. Tip 0 is for resumed battles; a '|' joins a quiz question to its answer.
constexpr const char* TIPS[FormGameLoader::TIP_COUNT] = {
    "When resuming a game, location of units may change, but this won't affect the outcome.",
    "Build your first guilds where the road bends: enemies stay in range longer there.",
    "Upgrading a guild is often cheaper than building a second one.",
    "Selling a guild returns part of what you paid; use it to move your defence.",
    "Tap the portrait of the next wave to call it early and earn bonus gold.",
    "Mages hurt armoured enemies the most; archers shred the unarmoured.",
    "Warriors block the road: enemies must fight them before they pass.",
    "Halflings throw from afar and are cheap: good for the first waves.",
    "Each life lost costs score. Guard the last bend before the gate.",
    "Which units are the lv.2 ranged units from the Empire?|Archers",
    "Which enemy flies over your warriors?|The wyrm rider",
    "What does a star on the world map stand for?|A battle won well",
    "Which guild slows enemies with frost?|The mages",
    "Who guards the tomb of the flame?|Golems",
    "Which shop trades items for gems?|The trade shop",
    "What does Armageddon cost?|Your patience: it needs time to recharge",
    "Which difficulty comes after Veteran?|Legend",
    "Which enemies carry siege ladders?|Ogres",
    "Where do heroes keep their spoils?|In the stronghold",
    "Which enemy steals your gold?|The halfling thief",
    "Who leads the orc horde?|The war-chief",
    "Which item restores lives?|The healing flask",
    "Which mode lets you build waves of your own?|Freestyle",
    "How many maps has the campaign?|Nine",
    "Which hero is best with spells?|The mage hero",
    "Items found in battle stay with your hero between battles.",
    "Reputation rises with every star; higher reputation unlocks better items.",
    "Duel mode pits your defence against a second player's on a shared map.",
    "Classic mode plays the map without the hero and without items.",
    "Extended mode adds more waves to every map for a longer battle.",
    "Freestyle battles are generated anew each time, with a random leader and boss.",
    "Bosses have many hit points: keep several guilds on the last stretch.",
    "Fast-forward speeds up the battle without changing its outcome.",
    "Pause the battle at any time to plan your next builds.",
    "The bestiary describes every enemy you have met so far.",
    "The library holds secrets you unlock by playing well.",
    "A guild's range grows with its level.",
    "Gnolls come in packs and run fast: slow them down with mages.",
    "Goblins are weak alone but arrive in large numbers.",
    "Orc generals make the orcs around them fight harder.",
    "Crystal golems reflect part of the magic thrown at them.",
    "Giant golems walk slowly but take many hits to bring down.",
    "Ogre magi heal the enemies beside them.",
    "Spoils of war are won by defeating named enemies.",
    "Stars on harder difficulties are worth more reputation.",
    "The log book lists every battle you have fought.",
    "The elf hut sells rare items for a short time only.",
    "Snowy maps slow every walker a little, friend and foe alike.",
    "Towers near the start of the road get the first shot at every wave.",
    "Place splash damage where enemies bunch up, at corners and bridges.",
    "Warriors heal slowly between waves.",
    "An archer guild on a hill sees farther.",
    "Some items only work for one of the heroes.",
    "Your highscores are kept per map and difficulty.",
    "Tap an enemy to see its hit points and armour.",
    "Tap a guild to upgrade or sell it.",
    "Double-tap the map to zoom in and out.",
    "Drag with one finger to move around a large map.",
    "Calling waves early is risky on the last waves of a map.",
    "A battle saved when you leave the game is resumed from the main menu.",
    "Ultimate difficulty levels are unlocked one at a time.",
    "Legend difficulty gives enemies more hit points and speed.",
    "Novice difficulty is a good start for learning a new map.",
    "The tutorial explains the basics on the first map.",
    "Achievements are counted for the active hero.",
    "Switching heroes changes which items and units you have.",
    "Mages cost more but hit every armour equally hard.",
    "Halfling guilds can be upgraded into slingers that hit harder.",
    "Archers can be upgraded to fire flaming arrows.",
    "Warriors can be upgraded to knights with heavy armour.",
    "Your allies in Freestyle battles join you for free.",
    "The world map shows which maps you can play next.",
    "A map's stars are kept for each hero separately.",
    "The credits list everyone who built this game.",
    "Thank you for defending the Empire, General!",
};

} // namespace

FormGameLoader::FormGameLoader(const BXRect& rect) : BXForm(rect, 1)
{
}

// Each tip line is a char array of its own, so it is freed with delete[]. The fonts are borrowed
// and stay untouched here.
FormGameLoader::~FormGameLoader()
{
    for (int i = 0; i < m_TipLines.size(); i++)
        delete[] m_TipLines.at<char>(i);
    m_TipLines.removeAll();
}

// Stores the pointer, not a copy, so the text must outlive the loader. The cast only satisfies the
// vector; tips are read back as const char.
void FormGameLoader::addTip(const char* pTip)
{
    m_Tips.add(const_cast<char*>(pTip));
}

// Fills the tip list, fetches the fonts and builds the widgets. showTip, onShow and the loading
// steps rely on this having run.
void FormGameLoader::onInit()
{
    Game* pGame = Game::getInstance();
    for (const char* pTip : TIPS)
        addTip(pTip);
    m_pTitleFont = pGame->getFont("ErinGoBragh19");
    m_pTextFont = pGame->getFont("BookAntiqua19");
    const Res& res = *pGame->m_pRes;
    BXImage* pExtra = pGame->m_pImages[Game::IMAGE_EXTRA];
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    // Centres a bar 248 pixels wide, with its top 50 pixels above the lower edge. A 480 by 320
    // form puts it at x 116, y 270.
    const int nBarX = (w - 248) / 2;
    const int nBarY = h - 30 - 20;
    m_pBar = new BXUIImage(this, nBarX, nBarY, pExtra, &res.getRect(382));
    // The marks sit inside the bar, 9 pixels apart: with the bar at x 116 they start at x 243 and
    // end at x 279.
    for (int i = 0; i < PROGRESS_MARKS; i++)
        m_pMarks[i] = new BXUIImage(this, nBarX + 127 + 9 * i, nBarY + 14, pExtra, &res.getRect(383));
    // Shares the bar's height on the screen, so the two must not be visible together; STEP_ENEMIES
    // hides the bar before it shows this.
    m_pTap = new BXUIImage(this, (w - 188) / 2, nBarY, pExtra, &res.getRect(387));
    const int nTextHeight = m_pTextFont != nullptr ? m_pTextFont->getLineHeight() : 0;
    m_pPercent = new BXUIText(this, w / 2, nBarY - nTextHeight - 2, "", 0xC3DBEC, m_pTextFont, BXGraphics::ALIGN_CENTER);
}

// Call this before the loader is shown, as the steps read what it stores. It clears m_bTutorial,
// so a caller who wants the tutorial must set that flag afterwards.
void FormGameLoader::setData(int nMode, bool bEndless, int nMap, int nDifficulty, int nSavedTurn, const BXRect* pSavedView,
                             DataUserInputVector* pInputs, DataUserInputVector* pOpponentInputs)
{
    loadResources();
    m_nMode = nMode;
    m_nMap = nMap;
    m_nDifficulty = nDifficulty;
    m_bEndless = bEndless;
    m_nSavedTurn = nSavedTurn;
    m_bTutorial = false;
    // A new battle gets a seed of its own; a saved one keeps what its record (just read into the
    // player's state) holds.
    Data* pData = Game::getInstance() != nullptr ? Game::getInstance()->m_pData : nullptr;
    // The seed is kept in the loader because STEP_MAP restarts the battle first and puts the seed
    // back after that.
    if (nSavedTurn > 0 && pData != nullptr) {
        m_nRandomSeed = pData->m_Game.m_nRandomSeed;
        m_bOwnRandom = pData->m_Game.m_bOwnRandom;
    } else {
        BXSystem* pSystem = BXSystem::m_pInstance;
        // Joins two draws into one 32-bit seed, the first as the high half and the second as the
        // low half: draws of 1 and 2 give 65538. Without a system object the seed is 0.
        m_nRandomSeed = pSystem != nullptr ? static_cast<uint32_t>(pSystem->rand(65536)) << 16 |
                                                 static_cast<uint32_t>(pSystem->rand(65536))
                                           : 0;
        m_bOwnRandom = true;
    }
    m_bStalled = false;
    m_nLargestBatch = 0;
    m_nTipChanges = 0;
    // Queues and view matter only to a replay, so a new battle leaves the old ones alone. For a
    // saved battle a null queue empties the stored one, otherwise inputs of an earlier load would
    // be replayed.
    if (nSavedTurn > 0) {
        if (pSavedView != nullptr)
            m_SavedView = *pSavedView;
        if (pInputs != nullptr)
            m_Inputs.copy(*pInputs);
        else
            m_Inputs.removeAll();
        if (pOpponentInputs != nullptr)
            m_OpponentInputs.copy(*pOpponentInputs);
        else
            m_OpponentInputs.removeAll();
        showTip(0);
    } else {
        showTip(-1);
    }
}

// Picks the tip, writes its title and splits its text for drawing. An index of 0 or more must lie
// within the list, as it is not checked. Titles count from 1, so tip 0 reads "Tip 1".
void FormGameLoader::showTip(int nIndex)
{
    if (nIndex < 0) {
        BXSystem* pSystem = BXSystem::m_pInstance;
        // Half of the 75 tips, rounded down, is 37, so a draw from the first half stays within
        // tips 0 to 36. Tips in the second half appear only when asked for by index.
        nIndex = pSystem->randBit(1) != 0 ? pSystem->rand(1, 8) : pSystem->rand(m_Tips.size() / 2);
    }
    m_nTip = nIndex;
    std::snprintf(m_szTipTitle, sizeof(m_szTipTitle), "Tip %d", nIndex + 1);
    if (m_pTextFont != nullptr) {
        // The old lines must be freed before the split fills the same vector, or their memory
        // would be lost.
        m_pTextFont->freeSplitText(m_TipLines);
        m_pTextFont->splitText(m_Tips.at<const char>(nIndex), m_TipLines, 400);
    }
}

// Puts the step machine back to its start, so the same loader can serve one battle after another.
void FormGameLoader::onShow()
{
    m_nStep = STEP_START;
    m_nCounter = 0;
    // The widgets stay hidden because the loop below unloads the image they are drawn from;
    // STEP_EXTRA loads it again and shows the bar.
    m_pBar->setVisible(false);
    for (BXUIImage* pMark : m_pMarks)
        pMark->setVisible(false);
    m_pTap->setVisible(false);
    m_pTap->setBlinking(0);
    m_pPercent->setVisible(false);
    Game* pGame = Game::getInstance();
    pGame->stopMusic(false);
    // Frees the images of the screens before, the game's own included. The later steps load again
    // what the battle needs.
    for (BXImage* pImage : pGame->m_pImages) {
        if (pImage != nullptr && pImage->isLoaded())
            pImage->unload();
    }
}

void FormGameLoader::onUnloadResources()
{
    if (m_pTextFont != nullptr)
        m_pTextFont->freeSplitText(m_TipLines);
}

void FormGameLoader::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
    // Tells onUpdate that the last step's result has been drawn. It comes before the font check,
    // so that loading goes on even when a font is missing.
    m_bWaitFrame = false;
    if (m_pTitleFont == nullptr || m_pTextFont == nullptr)
        return;
    const int t = m_pTitleFont->getLineHeight() + 6;
    const int l = m_pTextFont->getLineHeight() + 2;
    // Centres title and lines in the top 270 pixels. With t at 30, l at 20 and three lines, y0 is
    // (270 - 30 - 60) / 2 = 90.
    const int y0 = (270 - t - m_TipLines.size() * l) / 2;
    pGraphics->drawText(240, y0, m_szTipTitle, 0x46CFF6, m_pTitleFont, BXGraphics::ALIGN_CENTER);
    for (int i = 0; i < m_TipLines.size(); i++)
        pGraphics->drawText(240, y0 + t + i * l, m_TipLines.at<char>(i), 0xA0A0A0, m_pTextFont, BXGraphics::ALIGN_CENTER);
}

int FormGameLoader::currentTurn()
{
    return Game::getInstance()->m_pData->m_Game.m_nTurnCounter;
}

// Prepares a silent replay: saves and zeroes three options, disables the tracker, switches to
// temporary assets, then runs the introduction. finishReplay undoes this. The two must be paired,
// since a second start without a finish would save the zeroed options as the player's own.
void FormGameLoader::startReplay()
{
    Game* pGame = Game::getInstance();
    Data* pData = pGame->m_pData;
    auto* pBattle = static_cast<FormGame*>(pGame->getForm(Game::FORM_GAME));
    DataProfile& profile = pData->m_Profile;
    const int options[3] = {DataProfile::OPT_SOUND, DataProfile::OPT_VOICE, DataProfile::OPT_VIBRATE};
    for (int i = 0; i < 3; i++) {
        m_nSavedOptions[i] = profile.m_nOptions[options[i]];
        profile.m_nOptions[options[i]] = 0;
    }
    pBattle->m_bReplay = true;
    // The battle is to stop at the saved turn; replayStep lifts this limit for its last update.
    pBattle->m_nStopTurn = m_nSavedTurn;
    profile.m_Tracker.disable();
    pData->m_Game.setAssetsTemporarily();
    // The introduction with plain updates; a tap would skip from -800 to -100. A battle whose
    // turn stops moving ends the introduction where it stands.
    int nStill = 0;
    // The introduction runs on negative turns and is over at turn 0. The loop also ends at the
    // update limit or on a stall, so a stuck battle cannot hang the loader.
    for (int n = 0; currentTurn() < 0 && n < INTRO_UPDATE_LIMIT; n++) {
        if (currentTurn() == INTRO_START)
            pData->m_Game.m_nTurnCounter = INTRO_SKIP_TO;
        if (updateWatchingForStall(pBattle, nStill))
            break;
    }
    pBattle->m_ViewRect = m_SavedView;
    // The recorded inputs go in once the introduction loop is over. They are copies, so the
    // loader's own queues stay as setData left them.
    pData->m_Game.m_UserInputs.copy(m_Inputs);
    if (m_OpponentInputs.size() > 0)
        pData->m_GameOpponent.m_UserInputs.copy(m_OpponentInputs);
    m_pPercent->setVisible(m_nSavedTurn > PERCENT_ABOVE);
    m_pPercent->setText("");
}

// The caller owns nStill and starts it at 0. A turn that moves sets it back to 0, so only an
// unbroken run counts: 299 still updates go on, the 300th marks the replay as stalled.
bool FormGameLoader::updateWatchingForStall(FormGame* pBattle, int& nStill)
{
    const int nBefore = currentTurn();
    pBattle->update(1);
    nStill = currentTurn() == nBefore ? nStill + 1 : 0;
    if (nStill < STALL_UPDATES)
        return false;
    m_bStalled = true;
    return true;
}

// Does one batch per call and returns, so that a frame can be drawn in between. Once no more than
// the last turn is left, or after a stall, it completes the replay instead.
void FormGameLoader::replayStep()
{
    Game* pGame = Game::getInstance();
    auto* pBattle = static_cast<FormGame*>(pGame->getForm(Game::FORM_GAME));
    m_nCounter++;
    // Leaves the last turn out of the batches, for the plain updates below. With a saved turn of
    // 12000, turn 0 leaves 11999 and is capped to 5000, turn 11000 leaves 999, and turn 11999
    // leaves 0 and ends the batches.
    const int nRemaining = m_nSavedTurn - currentTurn() - 1;
    if (nRemaining > 0 && !m_bStalled) {
        const int nBatch = std::min(nRemaining, MAX_BATCH);
        m_nLargestBatch = std::max(m_nLargestBatch, nBatch);
        const int nBefore = currentTurn();
        pBattle->setFastForward(nBatch);
        pBattle->update(1);
        // A battle that ended or stalled before the saved turn ends the replay here.
        for (int k = 1; k < STALL_UPDATES && currentTurn() == nBefore; k++)
            pBattle->update(1);
        if (currentTurn() == nBefore)
            m_bStalled = true;
        // The long long factor keeps the product from overflowing int at high turns. Turn 15000 of
        // 30000 shows 50%. The divisor is above 0, because only saved battles replay.
        m_pPercent->setText("%d%%", static_cast<int>(100LL * currentTurn() / m_nSavedTurn));
        // A new tip comes at every eighth step, and only while more than 10000 turns remain, so
        // that a tip is not replaced shortly before the screen closes.
        if (m_nCounter % 8 == 0 && m_nSavedTurn - currentTurn() > TIPS_WHILE_OVER) {
            showTip(-1);
            m_nTipChanges++;
        }
        return;
    }
    if (!m_bStalled) {
        int nStill = 0;
        // Plain updates cover what the batches left out. This runs within a single call, so it too
        // needs the stall check to be sure to end.
        while (currentTurn() < m_nSavedTurn) {
            if (updateWatchingForStall(pBattle, nStill))
                break;
        }
        // The last update is the one the played battle made from the saved turn, quick ticks
        // and all, so that the restored battle stands where the played one stood after it.
        if (!m_bStalled) {
            // The limit must go first, or it would still apply to the update that starts from the
            // saved turn.
            pBattle->m_nStopTurn = std::numeric_limits<int>::max();
            pBattle->update(1);
        }
    }
    finishReplay();
}

// Undoes startReplay, leaves the battle paused and moves on to STEP_ENEMIES. A stalled replay ends
// here as well, with the battle at the turn it reached.
void FormGameLoader::finishReplay()
{
    Game* pGame = Game::getInstance();
    Data* pData = pGame->m_pData;
    auto* pBattle = static_cast<FormGame*>(pGame->getForm(Game::FORM_GAME));
    pBattle->setPause(true);
    m_pPercent->setVisible(false);
    pData->m_Profile.m_Tracker.enable();
    pBattle->m_bReplay = false;
    pBattle->m_nStopTurn = std::numeric_limits<int>::max();
    // The order must match the array in startReplay, because the saved values are found by
    // position alone.
    const int options[3] = {DataProfile::OPT_SOUND, DataProfile::OPT_VOICE, DataProfile::OPT_VIBRATE};
    for (int i = 0; i < 3; i++)
        pData->m_Profile.m_nOptions[options[i]] = m_nSavedOptions[i];
    m_pMarks[2]->setVisible(true);
    m_nStep = STEP_ENEMIES;
    m_nCounter = 0;
    pData->m_Game.restoreSavedAssets();
}

// Runs one step of the loader per call. The loading steps set m_bWaitFrame and the next one waits
// until onDrawBackground clears it, so the progress is seen between slow loads.
void FormGameLoader::onUpdate(int /*nElapsed*/)
{
    Game* pGame = Game::getInstance();
    auto* pBattle = static_cast<FormGame*>(pGame->getForm(Game::FORM_GAME));
    // Compares positions in the enum, so a new step's place there decides whether it waits for a
    // frame. STEP_START, STEP_TAP, STEP_MUSIC and STEP_DONE lie outside the range.
    const bool bLoadingStep = m_nStep >= STEP_EXTRA && m_nStep <= STEP_ENEMIES;
    if (bLoadingStep && m_bWaitFrame)
        return;
    switch (m_nStep) {
    case STEP_START:
        m_nStep = STEP_EXTRA;
        m_nCounter = 0;
        // Clears a wait left over from an earlier load; onShow does not reset it.
        m_bWaitFrame = false;
        break;
    case STEP_EXTRA:
        if (!pGame->m_pImages[Game::IMAGE_EXTRA]->isLoaded())
            pGame->m_pImages[Game::IMAGE_EXTRA]->load();
        m_pBar->setVisible(true);
        m_nStep = STEP_MAP;
        m_bWaitFrame = true;
        break;
    case STEP_MAP:
        pGame->initVoices();
        // The order matters: restart comes first, so that it cannot replace the seed written after
        // it, and the seed is in place before loadData reads the battle's data.
        pBattle->restart(m_nMode, m_bEndless, m_nMap, m_nDifficulty);
        pGame->m_pData->m_Game.m_nRandomSeed = m_nRandomSeed;
        pGame->m_pData->m_Game.m_bOwnRandom = m_bOwnRandom;
        pGame->m_pData->m_Game.loadTowerData();
        if (!pBattle->loadData()) {
            // A missing or malformed map script starts no battle.
            m_nStep = STEP_DONE;
            pGame->show(Game::FORM_WORLD_MAP, 0);
            break;
        }
        if (m_bTutorial)
            pBattle->enableTutorial();
        m_pMarks[0]->setVisible(true);
        m_nStep = STEP_IMAGES;
        m_bWaitFrame = true;
        break;
    case STEP_IMAGES:
        if (!pGame->m_pImages[Game::IMAGE_INGAME_GUI]->isLoaded())
            pGame->m_pImages[Game::IMAGE_INGAME_GUI]->load();
        if (BXImage* pSoldiers = pGame->getImageSoldiers(); pSoldiers != nullptr && !pSoldiers->isLoaded())
            pSoldiers->load();
        m_pMarks[1]->setVisible(true);
        pBattle->loadResources();
        // A new battle gets three updates and is ready, with the third mark lit at once. For a
        // saved one finishReplay lights that mark when the replay is through.
        if (m_nSavedTurn <= 0) {
            m_pMarks[2]->setVisible(true);
            for (int i = 0; i < 3; i++)
                pBattle->update(1);
            m_nStep = STEP_ENEMIES;
        } else {
            startReplay();
            m_nStep = STEP_REPLAY;
        }
        m_nCounter = 0;
        m_bWaitFrame = true;
        break;
    case STEP_REPLAY:
        replayStep();
        m_bWaitFrame = true;
        if (pBattle->m_bEndedInReplay) {
            // The record replays to the end of its battle: an unreadable save, kept aside and
            // taken off its entry; no battle starts.
            if (pBattle->m_bReplay)
                finishReplay();
            pGame->m_pData->discardStoredGame(m_nMode == Data::GAME_MODE_CAMPAIGN);
            // Replaces the STEP_ENEMIES that finishReplay set, so no images are loaded for the
            // dropped battle.
            m_nStep = STEP_DONE;
            pGame->show(Game::FORM_WORLD_MAP, 0);
        }
        break;
    case STEP_ENEMIES: {
        // Called once per drawn frame until it returns 0. The marks follow the returned number: 4
        // lights the fourth, 2 lights the fifth as well, and a first result of 1 lights both at
        // once.
        const int n = pBattle->loadMonsterImage();
        if (n <= 4)
            m_pMarks[3]->setVisible(true);
        if (n <= 2)
            m_pMarks[4]->setVisible(true);
        if (n == 0) {
            // Only a new battle waits for a tap. A saved one goes straight to the music and keeps
            // its bar on the screen.
            if (m_nSavedTurn <= 0) {
                m_pBar->setVisible(false);
                for (BXUIImage* pMark : m_pMarks)
                    pMark->setVisible(false);
                m_pPercent->setVisible(false);
                m_pTap->setVisible(true);
                m_pTap->setBlinking(30);
                m_nStep = STEP_TAP;
            } else {
                m_nStep = STEP_MUSIC;
            }
            m_nCounter = 0;
        }
        m_bWaitFrame = true;
        break;
    }
    case STEP_MUSIC:
        m_nCounter++;
        // Relies on the counter being 0 when the step is entered. The first update starts the
        // music and asks for a frame; the battle shows at the eleventh update at the earliest, and
        // not before that frame is drawn.
        if (m_nCounter == 1) {
            pGame->playNewMusic(3);
            m_bWaitFrame = true;
        } else if (m_nCounter > 10 && !m_bWaitFrame) {
            pGame->show(Game::FORM_GAME, 0);
            m_nStep = STEP_DONE;
        }
        break;
    // STEP_TAP and STEP_DONE do nothing here: the first is left through onMouseDown, the second
    // when onShow starts over.
    default:
        break;
    }
}

// Taps count only in STEP_TAP, so an early tap cannot skip loading. The counter goes back to 0
// because STEP_MUSIC starts the music at a count of 1.
void FormGameLoader::onMouseDown(int /*x*/, int /*y*/)
{
    if (m_nStep != STEP_TAP)
        return;
    m_nStep = STEP_MUSIC;
    m_nCounter = 0;
    Game::getInstance()->playSound(SOUND_TAP);
}
