// DialogSelectDifficultyUltimate: registered empty; its set-up operations have their final signatures.
#include "screens/DialogSelectDifficultyUltimate.h"

DialogSelectDifficultyUltimate::DialogSelectDifficultyUltimate(const BXRect& rect) : BXDialog(rect)
{
}

void DialogSelectDifficultyUltimate::setMapType(int /*nMap*/, int /*nLevel*/, int /*nLowestLevel*/, bool /*bShowProgress*/)
{
}
