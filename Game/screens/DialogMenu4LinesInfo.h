// A message box with four text lines and 'Close'; it answers with the caller's tag.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenu4LinesInfo : public DialogMenuBox {
public:
    explicit DialogMenu4LinesInfo(const BXRect& rect);
    void setInfo(const char* pTitle, const char* pLine1, const char* pLine2, const char* pLine3, const char* pLine4,
                 int nTag);
};
