// FormGameLoader: registered empty; its set-up operations have their final signatures.
#include "screens/FormGameLoader.h"

FormGameLoader::FormGameLoader(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormGameLoader::setData(int /*nMode*/, bool /*bEndless*/, int /*nMap*/, int /*nDifficulty*/, int /*nSavedTurn*/, const BXRect* /*pSavedView*/,
                             DataUserInputVector* /*pInputs*/, DataUserInputVector* /*pOpponentInputs*/)
{
}
