// DialogSelectDifficulty: registered empty; its set-up operations have their final signatures.
#include "screens/DialogSelectDifficulty.h"

DialogSelectDifficulty::DialogSelectDifficulty(const BXRect& rect) : BXDialog(rect)
{
}

void DialogSelectDifficulty::setMapType(int /*nMap*/, int /*nStarState*/, bool /*bMasterUnlocked*/, bool /*bHeroicUnlocked*/)
{
}
