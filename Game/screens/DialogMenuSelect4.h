// A four-choice menu box: a title and four answer buttons in four rows, or three rows for a caller
// that leaves the fourth label empty; buttons with empty labels stay hidden.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenuSelect4 : public DialogMenuBox {
public:
    explicit DialogMenuSelect4(const BXRect& rect);
    void setSelection(const char* pTitle, const char* pButton1, const char* pButton2, const char* pButton3,
                      const char* pButton4, int nTag, bool bThreeRows);

protected:
    bool isButtonShown(int i) const override;
};
