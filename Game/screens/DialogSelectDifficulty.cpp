// DialogSelectDifficulty: four buttons, two of them lockable.
#include "screens/DialogSelectDifficulty.h"

// Sets up four difficulty buttons, the last two with locks. setMapType sets the map and the lock
// states, and onShow gives the hints on every showing, after the base class has done its own part.
DialogSelectDifficulty::DialogSelectDifficulty(const BXRect& rect) : DialogDifficultyBox(rect, 266, 4, 95, 38, 2)
{
}

void DialogSelectDifficulty::setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked)
{
    setMap(nMap, nStarState);
    // Button index first, lock index second: buttons 2 and 3 use locks 0 and 1.
    setLock(2, 0, bMasterUnlocked);
    setLock(3, 1, bHeroicUnlocked);
}

void DialogSelectDifficulty::onShow()
{
    DialogDifficultyBox::onShow();
    setToolTip(0, {"Novice will introduce you to the game mechanics.", "Try Casual to test your strategy.",
                   "Achieving perfect score will earn you 3 stars.", "Beware: selling a guild will cost you score points!"});
    setToolTip(1, {"Achieving perfect score will earn you 4 stars."});
    setLockableToolTip(2);
    setLockableToolTip(3);
}
