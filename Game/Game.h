// The game's application object: builds the sprite table, the registered sounds, the shared
// images and every screen and dialog at start-up, creates the data model when the loading screen
// asks, draws the tooltip box, turns purchase answers into grants, saves a battle in progress on
// suspension, and offers the sound, music and voice operations the screens and the battle call.
#pragma once

#include "BXApp.h"
#include "BXRandom.h"
#include "SharedImages.h"
#include "model/DataTracker.h"

#include <initializer_list>
#include <memory>
#include <string>

class BXImage;
class Data;
class GameBattleApp;
class DataType;
class Res;
class ZvonSoundEngine;

class Game : public BXApp, private DataTracker::AchievementSink {
public:
    // Form indices of the screen registry.
    enum {
        FORM_LOADING, FORM_MENU, FORM_HOW_TO_PLAY, FORM_WORLD_MAP, FORM_STORY, FORM_COMIC, FORM_HERO,
        FORM_HERO_STATUS, FORM_SWITCH_HERO, FORM_CREDITS, FORM_LOG_BOOK, FORM_HIGHSCORES, FORM_LIBRARY,
        FORM_TRADE_SHOP, FORM_ELF_HUT, FORM_IAP_SHOP, FORM_STRONGHOLD, FORM_BEASTIARY, FORM_TEXT, FORM_PROMO,
        FORM_GAME_LOADER, FORM_GAME, DIALOG_SELECT_DIFFICULTY, DIALOG_SELECT_DIFFICULTY_LEGEND,
        DIALOG_SELECT_DIFFICULTY_ULTIMATE, DIALOG_CUSTOM_GAME, DIALOG_GAME_OPTIONS, DIALOG_MENU_OPTIONS,
        DIALOG_MENU_SELECT, DIALOG_MENU_SELECT_3_LINES_INFO, DIALOG_MENU_SELECT_4, DIALOG_MENU_INFO,
        DIALOG_MENU_WAIT_IAP, DIALOG_MENU_4_LINES_INFO, DIALOG_GAME_END, FORM_COUNT
    };
    // The shared images, entries of m_pImages.
    enum {
        IMAGE_EXTRA = SharedImages::IMAGE_EXTRA,
        IMAGE_INGAME_GUI = SharedImages::IMAGE_INGAME_GUI,
        IMAGE_SOLDIERS_WARRIOR = SharedImages::IMAGE_SOLDIERS_WARRIOR,
        IMAGE_SOLDIERS_MAGE = SharedImages::IMAGE_SOLDIERS_MAGE,
        IMAGE_GUI_MENU = SharedImages::IMAGE_GUI_MENU,
        IMAGE_GUI_MAP = SharedImages::IMAGE_GUI_MAP,
        IMAGE_BESTIARY_EMPIRE = SharedImages::IMAGE_BESTIARY_EMPIRE,
        IMAGE_BESTIARY_ORC = SharedImages::IMAGE_BESTIARY_ORC,
        IMAGE_COUNT = SharedImages::COUNT
    };
    enum { UNIT_TYPE_COUNT = 25, VOICE_SET_COUNT = 10, VOICE_LINE_COUNT = 7, VOICE_ID_COUNT = 64 };
    // Dialog result event code (a game dialog's answer to the current form).
    static constexpr int EVENT_DIALOG_RESULT = 3;
    static constexpr int UPDATE_MS = 33;
    static constexpr const char* BUNDLE_IDENTIFIER = "org.ravelmoor.Ravelmoor";
    static constexpr int VOICE_GAP = 30;      // turns between any two voices
    static constexpr int VOICE_SET_GAP = 300; // turns between two voices of one set

    // A battle the host starts at once, without the title, menu and world map; nMap -1 for none.
    struct BattleStart {
        int nMap = -1;        // 0..8
        int nMode = 0;        // a Data game mode
        int nDifficulty = 1;  // 0..6
        bool bTutorial = false;
        bool bReport = false; // print the battle's state when the run ends on the battle screen
    };

    Game();
    ~Game() override;

    // Set before the host starts the application.
    void setBattleStart(const BattleStart& start) { m_BattleStart = start; }
    // The battle the host asked for waits for the saved data (another program held the store as
    // the game started): the loading screen starts it once the store is free.
    bool isBattleWaiting() const { return m_bBattleWaiting; }
    // Creates the data model and goes straight to the battle loader with a new game.
    void startBattleFromHost();
    // Loads the renderer's fonts unless they are loaded.
    void loadFonts();
    // "battle: turn T gold G lives L score S wave W guilds N tutorial K" for the running battle.
    std::string describeBattle() const;

    // The application of the one system object, or null.
    static Game* getInstance();

    void onInit() override;
    void onDestroy() override;
    void onUpdate(int nElapsed) override;
    void onSuspend() override;
    float getRenderingFPS() override { return 30.0f; }
    void drawToolTips(BXGraphics* pGraphics, int x, int y, BXVector* pLines) override;
    void onIAPTransaction(const char* pProductId) override;

    void initializeData();
    BXImage* getImageSoldiers() const;
    void unloadImageSoldiers();
    // A screen away from the battle frees the battle's interface picture and the soldiers.
    void unloadBattleImages();
    // Loads each picture given that is not loaded yet; null ones are passed over.
    static void loadImages(std::initializer_list<BXImage*> images);
    void changeActiveHero(int nHero);
    void setInGameSnow(bool bOn);
    void setLeaderboard(const char* pBoard, int nValue, const char* pDisplayText);
    // Writes nValue (0 or more) with a ',' between groups of three digits; pOut holds at least 15 bytes.
    static void formatNumber(char* pOut, int nValue);

    // Sounds, music and voices; each is gated by its profile option.
    void playSound(int nIndex);
    void playSoundNoRestart(int nIndex);
    // Positions are map pixels; the sound engine gets them divided by 8, truncated toward zero.
    void playSound3D(int nIndex, int x, int y, int z);
    void playSoundHitSword(int x, int y, int z);
    void playSampleSound();
    void playSampleVoice();
    void playVoice(int nUnitType, int x, int y, int z, int nLine);
    void initVoices();
    void playDeathVoice(int nEnemyType, int x, int y, int z);
    void playVoiceStream(int nIndex);
    // 36 victory, 37 defeat.
    void playSNC(int nKind);
    // 0 menu, 1 credits, 2 entering the library or a shop, 3 battle, 4 leaving them.
    void playNewMusic(int nContext);
    void nextMusicTrack();
    void stopMusic(bool bFade);
    void vibrate();

    ZvonSoundEngine* getZvon() const;
    BXFont* getTitleFont() const { return m_pTitleFont; }
    // The dialog whose result (event 3) the current form is being handed, or null.
    BXDialog* getResultDialog() const { return m_pResultDialog; }
    // Hands a dialog's result to the current form (event 3); the dialog is readable through
    // getResultDialog while the form handles it.
    void sendDialogResult(BXDialog* pDialog, int nResult);

    Data* m_pData = nullptr;             // owned; null until initializeData
    DataType* m_pDataType = nullptr;     // owned; null until initializeData
    Res* m_pRes = nullptr;               // owned; made in onInit
    BXImage* m_pImages[IMAGE_COUNT] = {}; // owned; made in onInit, loaded when needed
    int m_nVoiceSet[UNIT_TYPE_COUNT];    // voice set per unit type, -1 none
    int m_nVoiceId[VOICE_SET_COUNT][VOICE_LINE_COUNT]; // voice id (row - 59) per set and line, -1 none
    int m_nVoiceIdCooldown[VOICE_LINE_COUNT];   // turns, per line
    int m_nVoiceLineCooldown[VOICE_LINE_COUNT]; // turns, per line
    int m_nVoiceNextTurn = 0;                   // first turn any voice may sound
    int m_nVoiceLineNextTurn[VOICE_LINE_COUNT];
    int m_nVoiceSetNextTurn[VOICE_SET_COUNT];
    int m_nVoiceIdNextTurn[VOICE_ID_COUNT];
    bool m_bInGameSnow = false;          // image 1 holds its snow variant
    BXRandom m_random;                   // the application's own; seeded in onInit

private:
    friend class GameBattleApp;
    // The profile's achievements go to the social service's queue.
    void unlockAchievement(const char* pIdentifier) override;
    bool option(int nOption) const;
    bool secret(int nSecret) const;
    int battleTrack() const;
    void saveBattleInProgress();

    BXFont* m_pTitleFont = nullptr;      // borrowed from the renderer; null until initializeData
    BXDialog* m_pResultDialog = nullptr; // set only while a result is delivered
    std::unique_ptr<GameBattleApp> m_pBattleApp; // what the battle screen asks of the game
    BattleStart m_BattleStart;
    bool m_bBattleWaiting = false;
};

// The running game, for the screens: a screen exists only inside it.
inline Game& game()
{
    return *Game::getInstance();
}
