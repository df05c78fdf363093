// The rise of a box from the bottom edge, shared by the menu boxes and the end-of-battle banner:
// at step c of STEPS the box is c tenths of its full size, centred across the screen, its middle
// on a quarter sine from the bottom edge up to the middle of the screen, and the dimmer behind it
// is c tenths of its full alpha. Closing runs the steps backwards. BoxRiseDialog is the dialog
// both are: the dimmer, the step with its update counter, the rise and the fall.
#pragma once

#include "BXDialog.h"

class BXRect;
class BXUI;
class BXUIImage;

namespace BoxRise {

constexpr int STEPS = 10;          // updates of an opening or a closing
constexpr int DIMMER_ALPHA = 208;  // the dimmer of an open box

// Places pBox at step c (0..STEPS) on a screen of nScreenWidth x nScreenHeight; nFullWidth and
// nFullHeight are its size when open.
void place(BXUI* pBox, int nFullWidth, int nFullHeight, int nScreenWidth, int nScreenHeight, int c);
// The dimmer's alpha at opening step c.
constexpr int openingAlpha(int c)
{
    return DIMMER_ALPHA * c / STEPS;
}
// The dimmer's alpha after nCounter closing updates: counted down from full, which rounds
// differently from the opening's count up.
constexpr int closingAlpha(int nCounter)
{
    return DIMMER_ALPHA - DIMMER_ALPHA * nCounter / STEPS;
}

} // namespace BoxRise

class BoxRiseDialog : public BXDialog {
public:
    int getStep() const { return m_nStep; }
    int getCounter() const { return m_nCounter; }
    BXUIImage* getDimmer() const { return m_pDimmer; }

protected:
    explicit BoxRiseDialog(const BXRect& rect);

    // The dimmer over the whole dialog, sprite 384 of the extra image.
    void createDimmer();
    // Back to step 0 (starting) with nothing focused; the dimmer's alpha is the member's to set.
    void restart();
    void enterStep(int nStep)
    {
        m_nStep = nStep;
        m_nCounter = 0;
    }
    // One update of the rise: the box at the next step and the dimmer at its opening alpha;
    // true once the rise is over (the counter past BoxRise::STEPS).
    bool rise();
    // One update of the fall: the box a step lower and the dimmer at its closing alpha; true
    // once the fall is over.
    bool fall();
    // The box's place at step c (0..BoxRise::STEPS).
    virtual void placeBox(int c) = 0;

    BXUIImage* m_pDimmer = nullptr; // the widgets belong to the dialog
    int m_nStep = 0;
    int m_nCounter = 0;             // updates in the step
};
