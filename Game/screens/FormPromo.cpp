// FormPromo: registered empty; its set-up operations have their final signatures.
#include "screens/FormPromo.h"

FormPromo::FormPromo(const BXRect& rect) : BXForm(rect, 1)
{
}
