// DialogGameEnd: registered empty; its set-up operations have their final signatures.
#include "screens/DialogGameEnd.h"

DialogGameEnd::DialogGameEnd(const BXRect& rect) : BXDialog(rect)
{
}

void DialogGameEnd::setAs(int /*nVictory*/, int /*nStars*/)
{
}
