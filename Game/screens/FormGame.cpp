// FormGame: registered empty; its set-up operations have their final signatures.
#include "screens/FormGame.h"

FormGame::FormGame(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormGame::restart(int /*nMode*/, bool /*bEndless*/, int /*nMap*/, int /*nDifficulty*/)
{
}

void FormGame::loadData()
{
}

int FormGame::loadMonsterImage()
{
    return 0;
}

void FormGame::enableTutorial()
{
}

void FormGame::setPause(bool /*bPause*/)
{
}

void FormGame::setFastForward(int /*nTicks*/)
{
}

void FormGame::update(int nElapsed)
{
    BXForm::update(nElapsed);
}

float FormGame::calcMusicVolume()
{
    return 1.0f;
}
