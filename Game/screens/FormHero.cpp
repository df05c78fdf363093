// FormHero: registered empty; its set-up operations have their final signatures.
#include "screens/FormHero.h"

FormHero::FormHero(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormHero::setHeroToolTips(BXUI* /*pTarget*/, int /*nGateDefense*/, int /*nInitialGold*/, bool /*bActive*/)
{
}
