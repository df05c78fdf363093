// GameBattleApp: the battle's application interface over the real game.
#include "GameBattleApp.h"

#include "BXAssert.h"
#include "BXSoundEngine.h"
#include "GLImage.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataProfile.h"
#include "screens/DialogGameEnd.h"
#include "screens/FormLogBook.h"
#include "screens/FormStory.h"
#include "screens/FormTradeShop.h"

// Forwards what the battle screen asks for to the one Game it borrows, holding no state beyond
// that reference. Sound, music and voice calls go through Game, so its option checks apply, while
// listener position and music volume go straight to the sound engine. Requests about other screens
// look the form up by its index in Game, cast it to its concrete class and prepare it before it is
// shown. The data model has to exist before the battle asks for it, since it is handed out as a
// reference.
Data& GameBattleApp::getData()
{
    BX_ASSERT(m_Game.m_pData != nullptr);
    return *m_Game.m_pData;
}

const Res& GameBattleApp::getRes()
{
    BX_ASSERT(m_Game.m_pRes != nullptr);
    return *m_Game.m_pRes;
}

BXImage* GameBattleApp::getSharedImage(int nImage)
{
    // Every value other than IMAGE_EXTRA yields the in-game interface picture, so a further shared
    // image needs its own case here.
    return m_Game.m_pImages[nImage == IMAGE_EXTRA ? Game::IMAGE_EXTRA : Game::IMAGE_INGAME_GUI];
}

BXImage* GameBattleApp::getImageSoldiers()
{
    return m_Game.getImageSoldiers();
}

BXImage* GameBattleApp::createImage(const char* pFile)
{
    // Each call allocates a new picture, and no pointer to it is kept here.
    return new GLImage(pFile, 0, 0, BXImage::PF_AUTO);
}

void GameBattleApp::setInGameSnow(bool bSnow)
{
    m_Game.setInGameSnow(bSnow);
}

void GameBattleApp::regenerateShops()
{
    // Both shops are FormTradeShop objects, which is what makes the one cast valid for the two
    // indices. A shop that is not yet initialised is passed over.
    for (int nForm : {Game::FORM_TRADE_SHOP, Game::FORM_ELF_HUT}) {
        auto* pShop = static_cast<FormTradeShop*>(m_Game.getForm(nForm));
        if (pShop != nullptr && pShop->isInitialised())
            pShop->generateShopItems();
    }
}

void GameBattleApp::playSound(int nIndex)
{
    m_Game.playSound(nIndex);
}

void GameBattleApp::playSoundNoRestart(int nIndex)
{
    m_Game.playSoundNoRestart(nIndex);
}

void GameBattleApp::playSound3D(int nIndex, int x, int y)
{
    // The battle map is flat, so the height is always 0; x and y stay in map pixels because Game
    // does the scaling.
    m_Game.playSound3D(nIndex, x, y, 0);
}

void GameBattleApp::playSoundHitSword(int x, int y)
{
    m_Game.playSoundHitSword(x, y, 0);
}

void GameBattleApp::playVoice(int nUnitType, int x, int y, int nKind)
{
    m_Game.playVoice(nUnitType, x, y, 0, nKind);
}

void GameBattleApp::playDeathVoice(int nEnemyType, int x, int y)
{
    m_Game.playDeathVoice(nEnemyType, x, y, 0);
}

void GameBattleApp::vibrate()
{
    m_Game.vibrate();
}

void GameBattleApp::unlockAchievement(const char* pIdentifier)
{
    // Game keeps this method private and lets this class in as a friend.
    m_Game.unlockAchievement(pIdentifier);
}

void GameBattleApp::playNewMusic(int nContext)
{
    m_Game.playNewMusic(nContext);
}

void GameBattleApp::nextMusicTrack()
{
    m_Game.nextMusicTrack();
}

void GameBattleApp::stopMusic(bool bFade)
{
    m_Game.stopMusic(bFade);
}

void GameBattleApp::setListenerPosition(float fX, float fY, float fZ)
{
    if (BXSoundEngine* pSound = m_Game.getSoundEngine())
        pSound->setListenerPosition(fX, fY, fZ);
}

void GameBattleApp::setMusicVolume(float fVolume)
{
    if (BXSoundEngine* pSound = m_Game.getSoundEngine())
        pSound->setMusicVolume(fVolume);
}

void GameBattleApp::setUpdateTimeMS(int nPeriod)
{
    m_Game.setUpdateTimeMS(nPeriod);
}

void GameBattleApp::showGameEnd(int nVictory, int nStars)
{
    auto* pDialog = static_cast<DialogGameEnd*>(m_Game.getForm(Game::DIALOG_GAME_END));
    if (pDialog == nullptr)
        return;
    // The outcome is set before the dialog opens, so that it never appears with the result of an
    // earlier battle.
    pDialog->setAs(nVictory, nStars);
    m_Game.showDialog(Game::DIALOG_GAME_END);
}

void GameBattleApp::showGameOptions()
{
    m_Game.showDialog(Game::DIALOG_GAME_OPTIONS);
}

bool GameBattleApp::hasDialog()
{
    return m_Game.getCurrentDialog() != nullptr;
}

int64_t GameBattleApp::getTime()
{
    return m_Game.getTime();
}

int GameBattleApp::getResultDialog()
{
    // Game sets this pointer only while it delivers a dialog's result, so the answer is meaningful
    // only inside that event; at other times it is RESULT_OTHER. The dialog is recognised by
    // comparing its address with the registered forms.
    const BXDialog* pDialog = m_Game.getResultDialog();
    if (pDialog == nullptr)
        return RESULT_OTHER;
    if (pDialog == m_Game.getForm(Game::DIALOG_GAME_OPTIONS))
        return RESULT_GAME_OPTIONS;
    if (pDialog == m_Game.getForm(Game::DIALOG_GAME_END))
        return RESULT_GAME_END;
    return RESULT_OTHER;
}

void GameBattleApp::setLeaderboard(const char* pId, int nValue, const char* pDisplayText)
{
    m_Game.setLeaderboard(pId, nValue, pDisplayText);
}

void GameBattleApp::openMusicPicker()
{
    if (auto* pSystem = static_cast<GLSystem*>(BXSystem::m_pInstance); pSystem != nullptr)
        pSystem->postCommand(GLSystem::CMD_MUSIC_PICKER);
}

void GameBattleApp::regenerateElfHut()
{
    // Restocks the elf hut alone and leaves the trade shop's items as they are, unlike
    // regenerateShops.
    auto* pShop = static_cast<FormTradeShop*>(m_Game.getForm(Game::FORM_ELF_HUT));
    if (pShop != nullptr && pShop->isInitialised())
        pShop->generateShopItems();
}

void GameBattleApp::setStoryAfterMap(int nMap, int nMode, int nDifficulty)
{
    if (auto* pStory = static_cast<FormStory*>(m_Game.getForm(Game::FORM_STORY)))
        pStory->setMapId(nMap, false, nMode, nDifficulty);
}

void GameBattleApp::setStoryDefeat()
{
    if (auto* pStory = static_cast<FormStory*>(m_Game.getForm(Game::FORM_STORY)))
        pStory->setAsDefeat();
}

void GameBattleApp::markLogBookNewEntries()
{
    if (auto* pLogBook = static_cast<FormLogBook*>(m_Game.getForm(Game::FORM_LOG_BOOK)))
        pLogBook->m_bNewEntries = true;
}

void GameBattleApp::showScreen(int nScreen)
{
    // The number is passed on unchanged, so it must be one of Game's form indices.
    m_Game.show(nScreen, 0);
}
