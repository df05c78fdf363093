// DialogMenuOptions: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenuOptions.h"

DialogMenuOptions::DialogMenuOptions(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuOptions::adjustUIs()
{
}
