// A two-button box with three text lines.
#pragma once

#include "screens/DialogMenuBox.h"

// Adds no state of its own: the constructor fixes the layout, and setSelection fills in the texts
// and tag.
class DialogMenuSelect3LinesInfo : public DialogMenuBox {
public:
    explicit DialogMenuSelect3LinesInfo(const BXRect& rect);
    void setSelection(const char* pTitle, const char* pLine1, const char* pLine2, const char* pLine3,
                      const char* pButton1, const char* pButton2, int nTag);
};
