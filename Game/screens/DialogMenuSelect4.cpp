// DialogMenuSelect4: the four-choice box; its buttons are placed by the set-up call.
#include "screens/DialogMenuSelect4.h"

#include "BXUIButton.h"

namespace {

// Offers up to four answers in one box. The constructor takes the four-row layout, and each
// setSelection call labels the buttons, moves them to the rows asked for and clears their
// tooltips; isButtonShown then tells the base which ones have a label.
constexpr DialogMenuBox::Layout SELECT_4_LAYOUT = {0, 0, 4, {35, 73, 111, 149}, true, false};
constexpr int FOUR_ROWS[4] = {35, 73, 111, 149};  // below the panel's top
// Three rows stand 45 apart instead of 38; the fourth entry only gives the unlabelled button a
// place.
constexpr int THREE_ROWS[4] = {48, 93, 138, 149};

} // namespace

DialogMenuSelect4::DialogMenuSelect4(const BXRect& rect) : DialogMenuBox(rect, SELECT_4_LAYOUT)
{
}

void DialogMenuSelect4::setSelection(const char* pTitle, const char* pButton1, const char* pButton2, const char* pButton3,
                                     const char* pButton4, int nTag, bool bThreeRows)
{
    setTitle(pTitle);
    const char* labels[4] = {pButton1, pButton2, pButton3, pButton4};
    for (int i = 0; i < 4; i++) {
        setButton(i, labels[i]);
        BXUIButton* pButton = m_pButtons[i];
        const BXRect& rect = pButton->getRect();
        pButton->setRect(BXRect(rect.m_nX, m_nY0 + (bThreeRows ? THREE_ROWS[i] : FOUR_ROWS[i]), rect.m_nWidth, rect.m_nHeight));
        pButton->clearToolTip();
    }
    m_nTag = nTag;
}

bool DialogMenuSelect4::isButtonShown(int i) const
{
    return m_pButtons[i]->getLabel()[0] != '\0';
}
