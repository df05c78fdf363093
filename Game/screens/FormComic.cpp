// FormComic: registered empty; its set-up operations have their final signatures.
#include "screens/FormComic.h"

FormComic::FormComic(const BXRect& rect) : BXForm(rect, 1)
{
}
