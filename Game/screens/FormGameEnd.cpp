// FormGame: the end of a battle. The options and game-end dialogs' choices pick the ending; each
// ending pauses the battle, hands the rewards to BattleRewards and moves on to the next screen.
#include "screens/FormGame.h"

#include "BXAssert.h"
#include "battle/BattleRewards.h"
#include "model/Data.h"
#include "screens/BattleApp.h"

namespace {

constexpr int EVENT_DIALOG_RESULT = 3;
constexpr int GAME_END_DEFEAT = 0;

} // namespace

// Reacts only to dialog results, and only while there is an app. getResultDialog() tells which
// dialog answered, and nParam holds the choice within that dialog, so the same number can mean
// different things in the two cases. The show and return methods below use m_pApp without checking
// it again.
void FormGame::onEvent(int nCode, BXObject* /*pSender*/, int nParam)
{
    if (nCode != EVENT_DIALOG_RESULT || m_pApp == nullptr)
        return;
    Data& d = data();
    switch (m_pApp->getResultDialog()) {
    case BattleApp::RESULT_GAME_OPTIONS:
        if (nParam == OPTIONS_MUSIC) {
            m_pApp->openMusicPicker();
        } else if (nParam == OPTIONS_MENU) {
            returnToMenu(true);
        } else if (nParam == OPTIONS_QUIT) {
            // Quitting an Extended run or a Classic battle earns nothing.
            if (d.m_bEndless || d.m_nGameMode == Data::GAME_MODE_CLASSIC)
                returnToMap();
            else
                showDefeat(true);
        }
        break;
    case BattleApp::RESULT_GAME_END:
        if (nParam == GAME_END_DEFEAT) {
            // Up to Veteran the count is the difficulty plus one; above it, the difficulty itself.
            // Difficulty 0 gives 1 star, and Veteran and the level right after it give the same
            // count.
            if (d.m_bEndless) {
                // A lost Extended run is rated by its difficulty alone.
                const int nStars = d.m_nDifficulty <= Data::DIFFICULTY_VETERAN ? d.m_nDifficulty + 1 : d.m_nDifficulty;
                showEndingForEndlessAndClassic(nStars, false);
            } else {
                showDefeat(false);
            }
        } else {
            m_pApp->vibrate();
            // A negative m_nVictoryRating means no rating was set, and the data's own rating is
            // used. Ratings count from 0 and stars from 1, so a rating of 2 is passed on as 3
            // stars.
            const int star = m_nVictoryRating >= 0 ? m_nVictoryRating : d.getStarRating();
            BX_ASSERT(star >= 0 && "star >= 0");
            if (d.m_nGameMode == Data::GAME_MODE_CAMPAIGN || d.m_nGameMode == Data::GAME_MODE_FREESTYLE)
                showVictory(star + 1);
            else
                showEndingForEndlessAndClassic(star + 1, true);
        }
        break;
    default:
        break;
    }
}

namespace {

BattleRewards::Battle battleOf(const FormGame& form)
{
    BattleRewards::Battle battle;
    battle.nHeroicScore = form.m_nHeroicScore;
    battle.nUnlockUnitType = form.m_nUnlockUnitType;
    return battle;
}

} // namespace

// Grants the rewards before the screen changes, because the result decides whether the log book is
// marked. The story is chosen from the map, mode and difficulty before its screen is shown.
void FormGame::showVictory(int nStars)
{
    setPause(true);
    setFastForward(false);
    const BattleRewards::Result result = BattleRewards(data(), *m_pApp, battleOf(*this)).victory(nStars);
    if (result.bNewEntries)
        m_pApp->markLogBookNewEntries();
    m_pApp->setStoryAfterMap(data().m_nMap, data().m_nGameMode, data().m_nDifficulty);
    m_pApp->showScreen(BattleApp::SCREEN_STORY);
}

// Without a hero profile there is no defeat story, so the log book follows directly. bQuit only
// goes through to the rewards.
void FormGame::showDefeat(bool bQuit)
{
    setPause(true);
    setFastForward(false);
    BattleRewards(data(), *m_pApp, battleOf(*this)).defeat(bQuit);
    if (!data().useHeroProfile()) {
        m_pApp->showScreen(BattleApp::SCREEN_LOG_BOOK);
        return;
    }
    m_pApp->setStoryDefeat();
    m_pApp->showScreen(BattleApp::SCREEN_STORY);
}

void FormGame::showEndingForEndlessAndClassic(int nStars, bool bWon)
{
    setPause(true);
    setFastForward(false);
    const BattleRewards::Result result = BattleRewards(data(), *m_pApp, battleOf(*this)).endlessOrClassic(nStars, bWon);
    if (result.bNewEntries)
        m_pApp->markLogBookNewEntries();
    m_pApp->showScreen(BattleApp::SCREEN_LOG_BOOK);
}

// Drops the stored game and leaves without calling BattleRewards, so nothing is granted or rated
// here.
void FormGame::returnToMap()
{
    setPause(true);
    setFastForward(false);
    data().removeGame(false);
    m_pApp->showScreen(BattleApp::SCREEN_WORLD_MAP);
}

// The campaign flag goes to both saveGame and removeGame, so either choice works on the same kind
// of stored game.
void FormGame::returnToMenu(bool bSave)
{
    setPause(true);
    setFastForward(false);
    Data& d = data();
    const bool bCampaign = d.m_nGameMode == Data::GAME_MODE_CAMPAIGN;
    if (bSave)
        d.saveGame(bCampaign);
    else
        d.removeGame(bCampaign);
    m_pApp->showScreen(BattleApp::SCREEN_MENU);
}

// Uses a BattleRewards built for this one call; the battle is not paused and the screen stays.
void FormGame::updateLeaderboards()
{
    BattleRewards(data(), *m_pApp, battleOf(*this)).updateLeaderboards();
}

void FormGame::setItemLeaderboard(const char* pId, DataArtifact& item)
{
    BattleRewards(data(), *m_pApp, battleOf(*this)).setItemLeaderboard(pId, item);
}
