// DialogCustomGame: registered empty; its set-up operations have their final signatures.
#include "screens/DialogCustomGame.h"

DialogCustomGame::DialogCustomGame(const BXRect& rect) : BXDialog(rect)
{
}

void DialogCustomGame::setUnlock(bool /*bFreestyle*/, bool /*bExtended*/, bool /*bClassic*/)
{
}
