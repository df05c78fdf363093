// DialogMenu4LinesInfo: one of the message and choice boxes.
#include "screens/DialogMenu4LinesInfo.h"

namespace {

// Sets up an information box: four lines from 48 down and a "Close" button at 140.
constexpr DialogMenuBox::Layout FOUR_LINES_INFO_LAYOUT = {4, 48, 1, {140, 0, 0, 0}, false, false};

} // namespace

DialogMenu4LinesInfo::DialogMenu4LinesInfo(const BXRect& rect) : DialogMenuBox(rect, FOUR_LINES_INFO_LAYOUT)
{
}

// Call after onInit, since setLine ignores lines without a widget; a null line shows as empty.
void DialogMenu4LinesInfo::setInfo(const char* pTitle, const char* pLine1, const char* pLine2, const char* pLine3,
                                   const char* pLine4, int nTag)
{
    setTitle(pTitle);
    setLine(0, pLine1);
    setLine(1, pLine2);
    setLine(2, pLine3);
    setLine(3, pLine4);
    m_nTag = nTag;
}
