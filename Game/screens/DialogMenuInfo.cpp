// DialogMenuInfo: one of the message and choice boxes.
#include "screens/DialogMenuInfo.h"

namespace {

constexpr DialogMenuBox::Layout INFO_LAYOUT = {2, 48, 1, {125, 0, 0, 0}, false, true};

} // namespace

DialogMenuInfo::DialogMenuInfo(const BXRect& rect) : DialogMenuBox(rect, INFO_LAYOUT)
{
}

void DialogMenuInfo::setInfo(const char* pTitle, const char* pLine1, const char* pLine2, int nTag)
{
    setTitle(pTitle);
    setLine(0, pLine1);
    setLine(1, pLine2);
    m_nTag = nTag;
}
