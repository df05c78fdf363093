// DialogMenuSelect: one of the message and choice boxes.
#include "screens/DialogMenuSelect.h"

namespace {

// Shows a two-line question with two answers. The layout fixes the places once, and setSelection
// sets title, lines, labels and tag together, so one box can serve many questions.
constexpr DialogMenuBox::Layout SELECT_LAYOUT = {2, 48, 2, {103, 147, 0, 0}, true, true};

} // namespace

DialogMenuSelect::DialogMenuSelect(const BXRect& rect) : DialogMenuBox(rect, SELECT_LAYOUT)
{
}

void DialogMenuSelect::setSelection(const char* pTitle, const char* pLine1, const char* pLine2, const char* pButton1,
                                    const char* pButton2, int nTag)
{
    setTitle(pTitle);
    setLine(0, pLine1);
    setLine(1, pLine2);
    setButton(0, pButton1);
    setButton(1, pButton2);
    m_nTag = nTag;
}
