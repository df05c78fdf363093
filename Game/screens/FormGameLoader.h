// The battle loader: prepares the battle screen in small steps, one per drawn frame, under a
// loading bar and a tip; a saved battle is rebuilt by replaying its recorded inputs at full speed
// from the start of the map. New battles wait for a tap before the battle shows.
#pragma once

#include "BXForm.h"
#include "BXRect.h"
#include "BXVector.h"
#include "model/DataUserInput.h"

#include <cstdint>

class BXFont;
class BXUIImage;
class BXUIText;
class FormGame;

class FormGameLoader : public BXForm {
public:
    enum { STEP_START, STEP_EXTRA, STEP_MAP, STEP_IMAGES, STEP_REPLAY, STEP_ENEMIES, STEP_TAP, STEP_MUSIC, STEP_DONE };
    static constexpr int TIP_COUNT = 75;
    static constexpr int MAX_BATCH = 5000;          // extra ticks asked for in one replay update
    static constexpr int PERCENT_ABOVE = 20000;     // saved turns from which the percentage shows
    static constexpr int TIPS_WHILE_OVER = 10000;   // turns still to replay for tips to change
    static constexpr int PROGRESS_MARKS = 5;

    explicit FormGameLoader(const BXRect& rect);
    ~FormGameLoader() override;

    // The battle to start; a saved turn above 0 replays the queues (copied; opponent may be
    // null) up to it.
    void setData(int nMode, bool bEndless, int nMap, int nDifficulty, int nSavedTurn, const BXRect* pSavedView,
                 DataUserInputVector* pInputs, DataUserInputVector* pOpponentInputs);
    void addTip(const char* pTip);
    // -1 draws one: even odds of tips 1..8 or of the first half of the list.
    void showTip(int nIndex);

    void onInit() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onMouseDown(int x, int y) override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onUnloadResources() override;
    bool onFocusChanged(BXObject*) override { return true; }

    int getStep() const { return m_nStep; }
    int getCounter() const { return m_nCounter; }
    int getTip() const { return m_nTip; }
    int getTipCount() const { return m_Tips.size(); }
    const char* getTipText(int nIndex) const { return m_Tips.at<const char>(nIndex); }
    const char* getTipTitle() const { return m_szTipTitle; }
    const BXVector& getTipLines() const { return m_TipLines; }
    BXUIImage* getBar() const { return m_pBar; }
    BXUIImage* getMark(int i) const { return m_pMarks[i]; }
    BXUIImage* getTap() const { return m_pTap; }
    BXUIText* getPercent() const { return m_pPercent; }
    // The largest extra tick count asked for in one replay update, and how many updates the
    // replay took (for the checks of a finished replay).
    int getLargestBatch() const { return m_nLargestBatch; }
    int getTipChanges() const { return m_nTipChanges; }
    // The replay ended before the saved turn because the battle's turn stopped moving.
    bool replayStalled() const { return m_bStalled; }

    bool m_bTutorial = false; // start the battle with its tutorial

private:
    // The battle's current turn.
    static int currentTurn();
    void startReplay();
    // One plain update; nStill counts the updates the turn stood still, true (stalled) at the limit.
    bool updateWatchingForStall(FormGame* pBattle, int& nStill);
    void replayStep();
    void finishReplay();

    int m_nStep = STEP_START;
    int m_nCounter = 0;       // update steps within the step
    int m_nMode = 0;          // a Data game mode
    bool m_bEndless = false;
    int m_nMap = 0;           // 0..8
    int m_nDifficulty = 0;    // 0..6
    bool m_bWaitFrame = false; // a loading step ran; cleared when the screen is drawn
    int m_nSavedTurn = 0;     // 0 for a new battle
    uint32_t m_nRandomSeed = 0; // the battle's random seed: a new one, or the saved battle's
    bool m_bOwnRandom = true;   // false for a saved battle that drew on the system
    BXRect m_SavedView;       // map pixels
    DataUserInputVector m_Inputs;
    DataUserInputVector m_OpponentInputs;
    BXVector m_Tips;          // const char*, static texts
    int m_nTip = 0;
    BXFont* m_pTitleFont = nullptr; // borrowed from the renderer
    BXFont* m_pTextFont = nullptr;
    char m_szTipTitle[16] = {};
    BXVector m_TipLines;      // lines of the tip, owned through the text font's splitter
    int m_nSavedOptions[3] = {}; // sound, voice, vibration during a replay
    int m_nLargestBatch = 0;
    int m_nTipChanges = 0;
    bool m_bStalled = false;
    // Widgets, owned by the form.
    BXUIImage* m_pBar = nullptr;
    BXUIImage* m_pMarks[PROGRESS_MARKS] = {};
    BXUIImage* m_pTap = nullptr;
    BXUIText* m_pPercent = nullptr;
};
