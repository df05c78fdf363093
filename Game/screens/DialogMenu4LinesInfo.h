// A message box with four text lines.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogMenu4LinesInfo : public BXDialog {
public:
    explicit DialogMenu4LinesInfo(const BXRect& rect);
    void setInfo(const char* pTitle, const char* pLine1, const char* pLine2, const char* pLine3, const char* pLine4,
                 int nTag);

    int m_nTag = 0; // the caller's tag
};
