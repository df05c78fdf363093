// DialogMenuSelect: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenuSelect.h"

DialogMenuSelect::DialogMenuSelect(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuSelect::setSelection(const char* /*pTitle*/, const char* /*pLine1*/, const char* /*pLine2*/, const char* /*pButton1*/,
                                    const char* /*pButton2*/, int nTag)
{
    m_nTag = nTag;
}
