// DialogSelectDifficultyLegend: five buttons, three of them lockable.
#include "screens/DialogSelectDifficultyLegend.h"

// Sets up five difficulty buttons, the last three with locks. Hints for the two open buttons are
// fixed and set in onInit; those of the lockable ones are set again on each onShow, as setMapType
// can change the locks in between.
DialogSelectDifficultyLegend::DialogSelectDifficultyLegend(const BXRect& rect) : DialogDifficultyBox(rect, 304, 5, 95, 38, 3)
{
}

void DialogSelectDifficultyLegend::onInit()
{
    DialogDifficultyBox::onInit();
    setToolTip(0, {"Novice will introduce you to the game mechanics.", "Try Casual to test your strategy.",
                   "Achieving perfect score will earn you 3 stars."});
    setToolTip(1, {"Achieving perfect score will earn you 4 stars."});
}

void DialogSelectDifficultyLegend::setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked,
                                              bool bLegendUnlocked)
{
    setMap(nMap, nStarState);
    // Lock numbers trail the button numbers by two, as buttons 0 and 1 have no lock.
    setLock(2, 0, bMasterUnlocked);
    setLock(3, 1, bHeroicUnlocked);
    setLock(4, 2, bLegendUnlocked);
}

void DialogSelectDifficultyLegend::onShow()
{
    DialogDifficultyBox::onShow();
    for (int i = 2; i <= 4; i++)
        setLockableToolTip(i);
}
