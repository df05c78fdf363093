// DialogGameOptions: registered empty; its set-up operations have their final signatures.
#include "screens/DialogGameOptions.h"

DialogGameOptions::DialogGameOptions(const BXRect& rect) : BXDialog(rect)
{
}

void DialogGameOptions::adjustUIs()
{
}
