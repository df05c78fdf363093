// A two-button question box: a title, two lines and two answers, or back.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenuSelect : public DialogMenuBox {
public:
    explicit DialogMenuSelect(const BXRect& rect);
    void setSelection(const char* pTitle, const char* pLine1, const char* pLine2, const char* pButton1,
                      const char* pButton2, int nTag);
};
