// What the battle screen needs of the application: the data root, the sprite table and shared
// pictures, sheets made from bundle files, sound, music and the 3D listener, the update period,
// the two battle dialogs and the running time. Game implements it; a recording twin stands in for
// it in the battle tests, so that a battle runs without the whole game.
#pragma once

#include <cstdint>

class BXImage;
class Data;
class Res;

class BattleApp {
public:
    // The shared pictures the battle draws from.
    enum { IMAGE_EXTRA, IMAGE_INGAME_GUI };

    virtual ~BattleApp() = default;

    // Borrowed; live for the whole run once the data model exists.
    virtual Data& getData() = 0;
    virtual const Res& getRes() = 0;
    // IMAGE_EXTRA or IMAGE_INGAME_GUI (the snow look while the snow switch is on); borrowed.
    virtual BXImage* getSharedImage(int nImage) = 0;
    // The active hero's soldiers sheet; borrowed.
    virtual BXImage* getImageSoldiers() = 0;
    // A new, unloaded picture of the bundle file at its own size; the caller owns it.
    virtual BXImage* createImage(const char* pFile) = 0;
    virtual void setInGameSnow(bool bSnow) = 0;
    // The weapon and armour shops draw a new stock (each only once it has been shown).
    virtual void regenerateShops() = 0;

    // Sounds, voices and vibration; each gated by the profile's options. Positions in map pixels.
    virtual void playSound(int nIndex) = 0;
    virtual void playSoundNoRestart(int nIndex) = 0;
    virtual void playSound3D(int nIndex, int x, int y) = 0;
    virtual void playSoundHitSword(int x, int y) = 0;
    virtual void playVoice(int nUnitType, int x, int y, int nKind) = 0;
    virtual void playDeathVoice(int nEnemyType, int x, int y) = 0;
    virtual void vibrate() = 0;
    virtual void unlockAchievement(const char* pIdentifier) = 0;

    // Battle music: context 3 starts the battle track, nextMusicTrack fades to the phase's track.
    virtual void playNewMusic(int nContext) = 0;
    virtual void nextMusicTrack() = 0;
    virtual void stopMusic(bool bFade) = 0;
    // The sound engine's listener (sound-engine units, map pixels / 8) and music volume.
    virtual void setListenerPosition(float fX, float fY, float fZ) = 0;
    virtual void setMusicVolume(float fVolume) = 0;

    // The application's fixed update period, ms.
    virtual void setUpdateTimeMS(int nPeriod) = 0;
    // The game-end dialog set to (victory, stars) and shown; the in-battle options dialog shown.
    virtual void showGameEnd(int nVictory, int nStars) = 0;
    virtual void showGameOptions() = 0;
    // Whether a dialog is open over the current screen.
    virtual bool hasDialog() = 0;
    // Running time, ms.
    virtual int64_t getTime() = 0;

    // The end of a battle.
    // The dialogs whose results (event 3) the battle screen answers.
    enum { RESULT_OTHER, RESULT_GAME_OPTIONS, RESULT_GAME_END };
    // The screens an ending moves on to (shown without a transition).
    enum { SCREEN_MENU = 1, SCREEN_WORLD_MAP = 3, SCREEN_STORY = 4, SCREEN_LOG_BOOK = 10 };
    // Which dialog's result the screen is being handed now (RESULT_*).
    virtual int getResultDialog() = 0;
    // A leaderboard value for the social service, queued; the display text may be null.
    virtual void setLeaderboard(const char* pId, int nValue, const char* pDisplayText) = 0;
    // Leaves the music picker's command for the shell.
    virtual void openMusicPicker() = 0;
    // The Elf Hut draws a new stock, once it has been shown.
    virtual void regenerateElfHut() = 0;
    // The story page after a won map, or the defeat page.
    virtual void setStoryAfterMap(int nMap, int nMode, int nDifficulty) = 0;
    virtual void setStoryDefeat() = 0;
    // The log book shows that it has new entries.
    virtual void markLogBookNewEntries() = 0;
    virtual void showScreen(int nScreen) = 0;
};
