// FormCredits: registered empty; its set-up operations have their final signatures.
#include "screens/FormCredits.h"

FormCredits::FormCredits(const BXRect& rect) : BXForm(rect, 1)
{
}
