// DialogMenuSelect3LinesInfo: one of the message and choice boxes.
#include "screens/DialogMenuSelect3LinesInfo.h"

namespace {

constexpr DialogMenuBox::Layout SELECT_3_LINES_INFO_LAYOUT = {3, 43, 2, {118, 152, 0, 0}, true, false};

} // namespace

DialogMenuSelect3LinesInfo::DialogMenuSelect3LinesInfo(const BXRect& rect) : DialogMenuBox(rect, SELECT_3_LINES_INFO_LAYOUT)
{
}

void DialogMenuSelect3LinesInfo::setSelection(const char* pTitle, const char* pLine1, const char* pLine2,
                                              const char* pLine3, const char* pButton1, const char* pButton2, int nTag)
{
    setTitle(pTitle);
    setLine(0, pLine1);
    setLine(1, pLine2);
    setLine(2, pLine3);
    setButton(0, pButton1);
    setButton(1, pButton2);
    m_nTag = nTag;
}
