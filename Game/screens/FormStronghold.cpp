// FormStronghold: registered empty; its set-up operations have their final signatures.
#include "screens/FormStronghold.h"

FormStronghold::FormStronghold(const BXRect& rect) : BXForm(rect, 1)
{
}
