// DialogMenu4LinesInfo: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenu4LinesInfo.h"

DialogMenu4LinesInfo::DialogMenu4LinesInfo(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenu4LinesInfo::setInfo(const char* /*pTitle*/, const char* /*pLine1*/, const char* /*pLine2*/, const char* /*pLine3*/, const char* /*pLine4*/,
                                   int nTag)
{
    m_nTag = nTag;
}
