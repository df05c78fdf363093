// FormWorldMap: registered empty; its set-up operations have their final signatures.
#include "screens/FormWorldMap.h"

FormWorldMap::FormWorldMap(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormWorldMap::setGameMode(int nMode, bool bExtended)
{
    m_nGameMode = nMode;
    m_bExtended = bExtended;
}

void FormWorldMap::gotoGame()
{
}
