// A one-button message box: a title, two lines and 'Close'; it answers with the caller's tag.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenuInfo : public DialogMenuBox {
public:
    explicit DialogMenuInfo(const BXRect& rect);
    void setInfo(const char* pTitle, const char* pLine1, const char* pLine2, int nTag);
};
