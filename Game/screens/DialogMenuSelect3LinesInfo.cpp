// DialogMenuSelect3LinesInfo: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenuSelect3LinesInfo.h"

DialogMenuSelect3LinesInfo::DialogMenuSelect3LinesInfo(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuSelect3LinesInfo::setSelection(const char* /*pTitle*/, const char* /*pLine1*/, const char* /*pLine2*/, const char* /*pLine3*/,
                                              const char* /*pButton1*/, const char* /*pButton2*/, int nTag)
{
    m_nTag = nTag;
}
