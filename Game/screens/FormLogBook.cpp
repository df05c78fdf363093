// FormLogBook: registered empty; its set-up operations have their final signatures.
#include "screens/FormLogBook.h"

FormLogBook::FormLogBook(const BXRect& rect) : BXForm(rect, 1)
{
}
