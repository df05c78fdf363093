// The application as the battle screen sees it: the real game's data, pictures, sounds, music,
// update period and battle dialogs behind the battle's own interface.
#pragma once

#include "screens/BattleApp.h"

class Game;

class GameBattleApp : public BattleApp {
public:
    // The game is borrowed and outlives this object (it owns it).
    explicit GameBattleApp(Game& game) : m_Game(game) {}

    Data& getData() override;
    const Res& getRes() override;
    BXImage* getSharedImage(int nImage) override;
    BXImage* getImageSoldiers() override;
    BXImage* createImage(const char* pFile) override;
    void setInGameSnow(bool bSnow) override;
    void regenerateShops() override;
    void playSound(int nIndex) override;
    void playSoundNoRestart(int nIndex) override;
    void playSound3D(int nIndex, int x, int y) override;
    void playSoundHitSword(int x, int y) override;
    void playVoice(int nUnitType, int x, int y, int nKind) override;
    void playDeathVoice(int nEnemyType, int x, int y) override;
    void vibrate() override;
    void unlockAchievement(const char* pIdentifier) override;
    void playNewMusic(int nContext) override;
    void nextMusicTrack() override;
    void stopMusic(bool bFade) override;
    void setListenerPosition(float fX, float fY, float fZ) override;
    void setMusicVolume(float fVolume) override;
    void setUpdateTimeMS(int nPeriod) override;
    void showGameEnd(int nVictory, int nStars) override;
    void showGameOptions() override;
    bool hasDialog() override;
    int64_t getTime() override;
    int getResultDialog() override;
    void setLeaderboard(const char* pId, int nValue, const char* pDisplayText) override;
    void openMusicPicker() override;
    void regenerateElfHut() override;
    void setStoryAfterMap(int nMap, int nMode, int nDifficulty) override;
    void setStoryDefeat() override;
    void markLogBookNewEntries() override;
    void showScreen(int nScreen) override;

private:
    Game& m_Game;
};
