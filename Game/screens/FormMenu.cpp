// FormMenu: registered empty; its set-up operations have their final signatures.
#include "screens/FormMenu.h"

FormMenu::FormMenu(const BXRect& rect) : BXForm(rect, 1)
{
}
