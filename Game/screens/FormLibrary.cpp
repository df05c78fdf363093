// FormLibrary: registered empty; its set-up operations have their final signatures.
#include "screens/FormLibrary.h"

FormLibrary::FormLibrary(const BXRect& rect) : BXForm(rect, 1)
{
}
