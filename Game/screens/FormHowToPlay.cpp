// FormHowToPlay: registered empty; its set-up operations have their final signatures.
#include "screens/FormHowToPlay.h"

FormHowToPlay::FormHowToPlay(const BXRect& rect) : BXForm(rect, 1)
{
}
