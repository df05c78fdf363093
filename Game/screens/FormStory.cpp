// FormStory: registered empty; its set-up operations have their final signatures.
#include "screens/FormStory.h"

FormStory::FormStory(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormStory::setMapId(int /*nMap*/, bool /*bStartGame*/, int /*nMode*/, int /*nDifficulty*/)
{
}

void FormStory::setAsDefeat()
{
}
