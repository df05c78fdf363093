// The world map, the hub between the main menu and a battle in every game mode: a picture of the
// land wider than the screen, scrolled sideways with the finger, with the nine maps as cities
// (locked, open, or with the active hero's stars) and, in every mode but Classic, the buildings
// that lead to the shops, the library and the stronghold once certain maps are won. An open
// city asks for the difficulty; the answer starts the battle, through the story in Campaign and
// Freestyle.
#pragma once

#include "BXForm.h"

class BXFont;
class BXImage;
class BXUIButton;
class BXUIImage;
class BXUIText;

class FormWorldMap : public BXForm {
public:
    enum { STEP_FADE_IN = 0, STEP_WAIT_INPUT = 1, STEP_LEAVING_MENU = 2, STEP_LEAVING_HIGHSCORES = 3,
           STEP_LEAVING_GAME = 4, STEP_LEAVING_LOG_BOOK = 5, STEP_LEFT = 6 };
    enum { BUILDING_TRADE_SHOP, BUILDING_LIBRARY, BUILDING_ELF_HUT, BUILDING_MERCHANT, BUILDING_STRONGHOLD,
           BUILDING_COUNT };
    static constexpr int MAP_COUNT = 9;
    static constexpr int MAP_W = 1024;   // the map picture, sprite 300 of the map image
    static constexpr int MAP_H = 320;
    static constexpr int FIRST_VIEW_X = 360;
    static constexpr int HIT_DISTANCE_SQUARED = 800;
    static constexpr int FADE_UPDATES = 20;
    static constexpr int LABEL_BELOW = 13; // a city's name and a building's label: their top, below the anchor
    // A building's anchor on the map picture, its sprite (menu image), label and screen.
    struct Building {
        int x, y;
        int nRes;
        const char* pLabel;
        int nForm;
        int nStarMap; // stands once some hero has a star on this map
    };
    static const Building BUILDINGS[BUILDING_COUNT];

    explicit FormWorldMap(const BXRect& rect);
    // The mode and extended flag the map opens in; takes effect at the next show.
    void setGameMode(int nMode, bool bExtended);
    // The star state of every city and which buildings stand, from the profile.
    void calcMapStars();
    // A city's marker (or a locked building's) for a star state, the middle of its bottom edge
    // at (x, y + 16): -1 locked, 0 open, 1-5 stars, 6 golden, 7 double golden.
    void drawCity(BXGraphics* pGraphics, int x, int y, int nState);
    // Hands the chosen battle to the loader and shows it.
    void gotoGame();

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    int getStep() const { return m_nStep; }
    int getStepCount() const { return m_nStepCount; }
    int getFade() const { return m_nFade; }
    int getMapStars(int nMap) const { return m_nMapStars[nMap]; }
    bool isBuildingStanding(int nBuilding) const { return m_bBuildings[nBuilding]; }
    const BXRect& getViewRect() const { return m_ViewRect; }
    int getMapIdx() const { return m_nMapIdx; }
    int getDifficulty() const { return m_nDifficulty; }
    bool isTutorial() const { return m_bTutorial; }
    BXUIImage* getBanner() const { return m_pBanner; }
    BXUIText* getTitle() const { return m_pTitle; }
    BXUIButton* getBack() const { return m_pBack; }
    BXUIButton* getDashboard() const { return m_pDashboard; }
    BXUIButton* getHighscores() const { return m_pHighscores; }
    BXUIButton* getLogBook() const { return m_pLogBook; }
    BXUIButton* getHero() const { return m_pHero; }
    BXUIImage* getCurtain() const { return m_pCurtain; }

    int m_nGameMode = 0;   // a Data game mode, 0..4
    bool m_bExtended = false;

private:
    void enterStep(int nStep);
    void setFade(int nFade);
    // The widgets' places for slide step k (0..10; 10 is at rest).
    void slideIn(int k);
    // Opens the picker for city nMap.
    void openPicker(int nMap);
    void leave();

    BXUIImage* m_pBanner = nullptr;  // the widgets belong to the form
    BXUIText* m_pTitle = nullptr;
    BXUIButton* m_pBack = nullptr;
    BXUIButton* m_pDashboard = nullptr;
    BXUIButton* m_pHighscores = nullptr;
    BXUIButton* m_pLogBook = nullptr;
    BXUIButton* m_pHero = nullptr;
    BXUIImage* m_pCurtain = nullptr;
    BXImage* m_pMapImage = nullptr;  // "gui_map.pvr", the application's
    BXFont* m_pFont = nullptr;       // "ErinGoBragh19", borrowed from the renderer
    BXRect m_ViewRect;               // the part of the map picture on the screen; kept between visits
    int m_nStep = STEP_FADE_IN;
    int m_nStepCount = 0;            // updates in the step
    int m_nFade = 0;                 // 0 (curtain closed) .. 255
    int m_nDifficulty = 0;
    int m_nMapIdx = 0;               // the tapped city
    bool m_bTutorial = false;
    bool m_bBuildings[BUILDING_COUNT] = {};
    int m_nMapStars[MAP_COUNT] = {}; // -1 locked, 0 open, 1-5 stars, 6 golden, 7 or more double golden
};
