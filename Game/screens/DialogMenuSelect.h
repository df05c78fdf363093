// A two-button question box.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogMenuSelect : public BXDialog {
public:
    explicit DialogMenuSelect(const BXRect& rect);
    void setSelection(const char* pTitle, const char* pLine1, const char* pLine2, const char* pButton1,
                      const char* pButton2, int nTag);

    int m_nTag = 0; // the caller's tag
};
