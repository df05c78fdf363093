// FormSwitchHero: registered empty; its set-up operations have their final signatures.
#include "screens/FormSwitchHero.h"

FormSwitchHero::FormSwitchHero(const BXRect& rect) : BXForm(rect, 1)
{
}
