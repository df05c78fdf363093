// FormHeroStatus: registered empty; its set-up operations have their final signatures.
#include "screens/FormHeroStatus.h"

FormHeroStatus::FormHeroStatus(const BXRect& rect) : BXForm(rect, 1)
{
}
