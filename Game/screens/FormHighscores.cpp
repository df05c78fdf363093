// FormHighscores: registered empty; its set-up operations have their final signatures.
#include "screens/FormHighscores.h"

FormHighscores::FormHighscores(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormHighscores::setScoreToShow(int /*nMode*/, bool /*bEndless*/, int /*nRank*/)
{
}
