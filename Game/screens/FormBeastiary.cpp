// FormBeastiary: registered empty; its set-up operations have their final signatures.
#include "screens/FormBeastiary.h"

FormBeastiary::FormBeastiary(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormBeastiary::setBeastiary(int /*nList*/)
{
}
