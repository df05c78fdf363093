// A four-choice menu box.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogMenuSelect4 : public BXDialog {
public:
    explicit DialogMenuSelect4(const BXRect& rect);
    void setSelection(const char* pTitle, const char* pButton1, const char* pButton2, const char* pButton3,
                      const char* pButton4, int nTag, bool bThreeRows);

    int m_nTag = 0; // the caller's tag
};
