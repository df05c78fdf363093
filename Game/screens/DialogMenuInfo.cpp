// DialogMenuInfo: registered empty; its set-up operations have their final signatures.
#include "screens/DialogMenuInfo.h"

DialogMenuInfo::DialogMenuInfo(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuInfo::setInfo(const char* pTitle, const char* pLine1, const char* pLine2, int nTag)
{
    m_Title.set(pTitle);
    m_Line1.set(pLine1);
    m_Line2.set(pLine2);
    m_nTag = nTag;
}
