// DialogMenuSelect4: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenuSelect4.h"

DialogMenuSelect4::DialogMenuSelect4(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuSelect4::setSelection(const char* /*pTitle*/, const char* /*pButton1*/, const char* /*pButton2*/, const char* /*pButton3*/,
                                     const char* /*pButton4*/, int nTag, bool /*bThreeRows*/)
{
    m_nTag = nTag;
}
