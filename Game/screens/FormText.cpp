// FormText: registered empty; its set-up operations have their final signatures.
#include "screens/FormText.h"

FormText::FormText(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormText::setInfo(int /*nPage*/, const char* /*pTitle*/)
{
}
