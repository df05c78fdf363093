// The battle screen: turns the application's update steps into battle ticks, plays the map's
// introduction, keeps the camera, routes touches by priority, draws the map and its actors in
// depth order, and runs the quake and the Armageddon effect. It is the battle state's host and
// the map loader's host; the application reaches it as form 21 and it reaches the application
// through BattleApp.
#pragma once

#include "BXForm.h"
#include "BXRect.h"
#include "BXPoint.h"
#include "BXString.h"
#include "BXVector.h"
#include "battle/BattleActors.h"
#include "maps/MapLoaderHost.h"

#include <limits>
#include <memory>
#include <string>

class BattleApp;
class BXFont;
class BXImage;
class Data;
class DataArtifact;
class DataGame;
class DataTower;
class DataWalker;
class FreestyleWaveSource;
class GameUI;
class TowerUI;

class FormGame : public BXForm, public BattleHost, public MapLoaderHost {
public:
    enum { LAYER_COUNT = 5, SHEET_COUNT = 17, WALKER_TYPES = 40, SORT_ROWS = 2048 };
    enum { EFFECT_NONE = 0, EFFECT_QUAKE = 1, EFFECT_ARMAGEDDON = 2 };
    // Update steps of the Armageddon effect: the damage, then its end.
    enum { ARMAGEDDON_DAMAGE_STEP = 100, ARMAGEDDON_LAST_STEP = 152 };
    // Turns of the introduction.
    enum { TURN_START = -1000, TURN_DUEL_PAN = -999, TURN_DUEL_BACK = -998, TURN_SHOW = -900,
           TURN_PAUSE_END = -811, TURN_SCROLL = -810, TURN_WAIT_TAP = -800, TURN_ZOOM = -100 };
    static constexpr int MAP_WIDTH = 960;       // map pixels, one half
    static constexpr int MAP_WIDTH_DUEL = 1950; // both halves and the 30-pixel strip
    static constexpr int QUICK_TICK_BUDGET = 15; // extra ticks an update step may spend on idle time
    static constexpr int SOUND_ARMAGEDDON = 57;

    explicit FormGame(const BXRect& rect);
    ~FormGame() override;
    FormGame(const FormGame&) = delete;
    FormGame& operator=(const FormGame&) = delete;

    // The application the screen talks to; borrowed, set once before the first battle.
    void setApp(BattleApp* pApp) { m_pApp = pApp; }
    BattleApp* getApp() const { return m_pApp; }
    // Mode 4's waves for the map loader; borrowed; null: the generator on the bundle's table.
    void setFreestyleSource(FreestyleWaveSource* pSource) { m_pFreestyle = pSource; }

    // A new battle state for the map, with every battle object removed.
    void restart(int nMode, bool bEndless, int nMap, int nDifficulty);
    // Builds the map in the data model's view rectangle; false when the map could not be built,
    // leaving the screen as restart left it.
    bool loadData();
    bool loadMap(int nMap);
    // Loads one enemy sheet the map needs; answers how many other needed sheets are unloaded.
    int loadMonsterImage();
    // Turns the tutorial on and moves every slot but slot 3 and the heroes' out of the map.
    void enableTutorial();
    // Enters a tutorial step (1..17); step 14 and 17 end the tutorial at once.
    void setTutorial(int nStep);
    // The tutorial's step check, once per form update.
    void checkTutorial();
    // The tutorial's framed text at the top (0), centre (1) or bottom (8); wraps into lines once.
    void drawTextBoxCenter(BXGraphics* pGraphics, int nPosition, const char* pText, BXVector& lines);
    // Where that box stands on the screen (wrapping the text into lines when they are empty).
    BXRect textBoxCenterRect(int nPosition, const char* pText, BXVector& lines);
    // The tutorial's bouncing arrow, in map pixels.
    void drawTutorialArrow(BXGraphics* pGraphics);
    // The info panel's two lines; null or empty returns it to the score.
    void setInfoText(const char* pText1, const char* pText2);
    void setPause(bool bPause);
    void setFastForward(bool bOn);
    // The next update runs that many ticks instead of one (the replay of a saved battle).
    void setFastForward(int nTicks);
    void manageUI();
    void handleOptions();
    void shakeMap() override;
    int checkWalkerType(int nType) override;
    void moveMapToFocus();
    void adjustSound();
    // The battle music's volume, 0.5..1.0.
    float calcMusicVolume() const;

    // BXForm.
    void update(int nElapsed) override;
    void onInit() override;
    void onLoadResources() override {}
    void onUnloadResources() override;
    void onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y) override;
    void onShow() override;
    void onHide() override;
    bool onFocusChanged(BXObject*) override { return true; }
    void onMouseUp(int, int) override {}
    void onMouseDown(int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onMouseDoubleTap(int x, int y) override { onMouseDown(x, y); }
    void onShake() override {}
    void onHourChanged(int, int, int, int, int, int) override {}
    // Dialog results: the options dialog's and the game-end dialog's choices (FormGameEnd.cpp).
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // The end of a battle: rewards, then the next screen (FormGameEnd.cpp).
    enum { OPTIONS_MUSIC = 0, OPTIONS_MENU = 1, OPTIONS_QUIT = 2 };
    void showVictory(int nStars);
    void showDefeat(bool bQuit);
    void showEndingForEndlessAndClassic(int nStars, bool bWon);
    void returnToMap();
    void returnToMenu(bool bSave);
    void updateLeaderboards();
    void setItemLeaderboard(const char* pId, DataArtifact& item);

    // Drawing.
    void drawGround(BXGraphics* pGraphics, int dx, int dy);
    void drawArmageddon(BXGraphics* pGraphics, int sx, int sy, int nValue);
    void drawObjectLayerSorted(BXGraphics* pGraphics, int x, int y);
    void drawUI(BXGraphics* pGraphics);
    void drawTextBox(BXGraphics* pGraphics, int x, int y, int w, int h, const char* pText, int nPointer, int p1,
                     int p2);
    // The darkness of the Armageddon effect at phase 0..38.
    static int armageddonDarkness(int nPhase);
    // How far the quake lowers the ground at phase 0..8.
    static int quakeDrop(int nPhase);

    // BattleHost.
    WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) override;
    void inflictArmageddon(int nPower, DataWalker* pWalker, DataTower* pTower) override;
    void playSound(int nSound) override;
    void playSoundNoRestart(int nSound) override;
    void playSound3D(int nX, int nY, int nSound) override;
    void playSoundHitSword(int nX, int nY) override;
    void playVoice(int nUnitType, int nX, int nY, int nKind) override;
    void playDeathVoice(int nWalkerType, int nX, int nY) override;
    void vibrate() override;
    const Res& getRes() const override;
    void unlockAchievement(const char* pIdentifier) override;
    int rand(int n) override;
    int rand(int nLow, int nHigh) override;
    int randBit(int nMask) override;
    void notifyWalkerIsGone(const DataWalker* pWalker) override;
    TowerActor* createTowerActor(BXForm* pForm, DataGame& game, DataTower& slot, bool bWithMenu,
                                 BXImage* pInterfaceImage, BXImage* pSoldiersImage) override;
    BXImage* getExtraImage() override;
    bool isInGameSnow() const override;

    // MapLoaderHost.
    void regenerateShops() override;
    void resetScreenFields() override;
    void resetScreenResources() override;
    void setBackgrounds(const char* pUpper, const char* pLower) override;
    void setMapHeight(int nPixels) override { m_nMapHeight = nPixels; }
    void setHeroicScore(int nScore) override { m_nHeroicScore = nScore; }
    void setIntro(int nPath, bool bScrollDown) override;
    void setUnlockUnitType(int nUnitType) override { m_nUnlockUnitType = nUnitType; }
    void addDecoration(const MapDecoration& decoration) override;
    void addMarker(int nDirection, int nX, int nY) override;
    void setSortByY(bool bSort) override { m_bSortByY = bSort; }
    void markWalkerTypeUsed(int nType) override;
    void setInGameSnow(bool bSnow) override;
    bool m_bSnow = false; // the loaded map has snow
    BXImage* getImageSoldiers() override;
    int getMapWidth() const override { return m_nMapWidth; }
    void preparePlayerData(DataGame& game) override;
    void applyProfile(DataGame& game, int& nGoldBonus, int& nLivesBonus, bool& bDoubleLives) override;
    void prepareMapData(DataGame& game, int nGoldBonus, int nLivesBonus, int nEndTurn, BXImage* pSoldiers,
                        int nMirrorX, bool bDoubleLives) override;

    Data& data() const;
    DataGame& game() const;
    int turn() const;
    bool isDuel() const;

    BXImage* m_pMonsterImages[SHEET_COUNT] = {}; // owned; made unloaded by onInit
    bool m_bSheetFailed[SHEET_COUNT] = {};       // the sheet did not load once: a stand-in from then on
    BXImage* m_pBkg = nullptr;   // owned; the map background (its upper part on tall maps)
    BXImage* m_pBkg2 = nullptr;  // owned; the lower part of a tall map, or null
    BXFont* m_pFont = nullptr;   // borrowed from the renderer
    BXImage* m_pGuiImage = nullptr; // borrowed: the application's battle interface picture
    bool m_bReplay = false;   // the loader replays a saved battle
    bool m_bEndedInReplay = false; // the replayed battle reached its end, which play never saved
    // Quick ticks never take the turn past it: a replay stops exactly at its saved turn.
    int m_nStopTurn = std::numeric_limits<int>::max();
    BXRect m_ViewRect{0, 0, 960, 640}; // map pixels; 3:2, width 480 (full zoom) to 960
    int m_nMapHeight = 640;      // map pixels
    int m_nMapWidth = MAP_WIDTH; // map pixels
    bool m_bPause = false;
    bool m_bFastForward = false;
    int m_nExtraTicks = 0;       // ticks the next update runs instead of one; 0 none
    int m_nNextMusicTurn = 1000000000;
    bool m_bSortByY = true;
    bool m_bIntroScrollDown = true;
    int m_nIntroPath = 0;        // 0-5
    bool m_bUsedWalkerTypes[WALKER_TYPES] = {};
    int m_nUnlockUnitType = -1;
    int m_nVictoryRating = -1;   // the star rating the victory banner showed; -1 before it shows
    int m_nEffect = EFFECT_NONE;
    int m_nEffectTick = 0;       // Armageddon: update steps since it began; quake: its first turn
    DataWalker* m_pArmageddonWalker = nullptr; // borrowed; forgotten when the enemy goes
    DataTower* m_pArmageddonTower = nullptr;   // borrowed
    int m_nArmageddonDamage = 0;
    int m_nShakeX = 0;           // map pixels, -40..40
    int m_nShakeY = 0;
    bool m_bArmageddonHold = false;
    int m_nHeroicScore = 0;
    bool m_bTutorial = false;
    bool m_bTutorialHold = false;
    int m_nTutorialStep = 0;
    int m_nTutorialBoxPos = 0;
    BXString m_strTutorial;
    BXVector m_TutorialLines;          // the text wrapped, owned through the font's splitter
    BXPoint m_TutorialArrow{-1, -1};   // map pixels; (-1, -1) none
    bool m_bTutorialArrowSeen = false; // drawn pointing at its target inside the view
    GameUI* m_pGameUIs[7] = {};        // owned by the form's objects; index = element type
    TowerUI* m_pTowerUI = nullptr;     // owned by the form's objects; the player's guild menu
    bool m_bHalfSizeBkg = false;
    bool m_bHudShown = false;     // the HUD elements 0-5 are shown
    bool m_bOptionsShown = false; // the options element (6) is shown
    // The y-sort buckets: list heads per row for layers 1 and 2 and the shared tails.
    BXObject* m_pSortHead1[SORT_ROWS] = {};
    BXObject* m_pSortHead2[SORT_ROWS] = {};
    BXObject* m_pSortTail[SORT_ROWS] = {};
    std::string m_strLoadError; // why the last loadMap failed

    // A point in map pixels to screen pixels through the view, on the renderer's screen (480 x
    // 320 when there is no renderer to ask).
    void mapToScreen(int& x, int& y) const;

private:
    // The tutorial or a map's hint when the introduction ends.
    void startTutorial();
    // Moves the view so that the slot a step points at stands above the step's bottom box.
    void frameTutorialTarget();
    // One introduction step while the turn is negative.
    void onIntroduceMap();
    // The idle skip and the quick ticks of one update step that runs nTicks ticks of its own
    // (never in duel).
    void saveFrames(int nTicks);
    void clampView();
    void dealPendingArmageddon();
    void setVertical(int y) { m_ViewRect.m_nY = y; }
    int startY() const;
    int farY() const;
    // Hides every battle object and data of a half-built map.
    void discardMap();
    // Loads enemy sheet nSheet, or gives it the stand-in when it cannot load.
    void loadSheet(int nSheet);

    BattleApp* m_pApp = nullptr; // borrowed: the application
    FreestyleWaveSource* m_pFreestyle = nullptr; // borrowed
    std::unique_ptr<FreestyleWaveSource> m_pBundleFreestyle; // the default source, made when first needed
};
