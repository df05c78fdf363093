// The banner that ends a battle: a victory or defeat banner grows from the bottom edge over a
// dimmer, the jingle plays, after a victory the stars won sit on the banner, and after a fixed
// time the banner shrinks away and the box hands the victory flag to the current form. The
// player cannot dismiss it.
#pragma once

#include "screens/BoxRise.h"

class BXUIImage;

class DialogGameEnd : public BoxRiseDialog {
public:
    enum Step { STEP_STARTING, STEP_GROWING, STEP_SHOWING, STEP_HOLDING, STEP_SHRINKING, STEP_CLOSED };
    static constexpr int ANIMATION_UPDATES = BoxRise::STEPS; // growing and shrinking
    static constexpr int SHOW_UPDATES = 240;
    static constexpr int HOLD_UPDATES = 3;
    static constexpr int DIMMER_ALPHA = BoxRise::DIMMER_ALPHA;

    explicit DialogGameEnd(const BXRect& rect);
    // Victory 0 or 1; stars 1-5, 6 golden, 7 double golden (0 after a defeat). Called before
    // the box is shown.
    void setAs(int nVictory, int nStars);
    // The stars centred on x with their row 5 pixels above y: a row of single stars, or the one
    // golden (6) or double golden (7) star. Nothing for n <= 0.
    void drawStar(BXGraphics* pGraphics, int x, int y, int nStars);

    void onInit() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onEvent(int, BXObject*, int) override {}
    void onDrawOnTop(BXGraphics* pGraphics, int x, int y) override;

    int getVictory() const { return m_nVictory; }
    int getStars() const { return m_nStars; }
    BXUIImage* getDefeatBanner() const { return m_pDefeat; }
    BXUIImage* getVictoryBanner() const { return m_pVictory; }

private:
    BXUIImage* banner() const;
    // The banner's place at animation step c (0..10).
    void placeBox(int c) override;

    BXUIImage* m_pDefeat = nullptr;  // the widgets belong to the dialog
    BXUIImage* m_pVictory = nullptr;
    int m_nVictory = 0;              // 1 for a victory
    int m_nStars = 0;
};
