// DialogSelectDifficultyLegend: registered empty; its set-up operations have their final signatures.
#include "screens/DialogSelectDifficultyLegend.h"

DialogSelectDifficultyLegend::DialogSelectDifficultyLegend(const BXRect& rect) : BXDialog(rect)
{
}

void DialogSelectDifficultyLegend::setMapType(int /*nMap*/, int /*nStarState*/, bool /*bMasterUnlocked*/, bool /*bHeroicUnlocked*/, bool /*bLegendUnlocked*/)
{
}
