// A one-button message box.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"
#include "BXString.h"

class DialogMenuInfo : public BXDialog {
public:
    explicit DialogMenuInfo(const BXRect& rect);
    void setInfo(const char* pTitle, const char* pLine1, const char* pLine2, int nTag);

    int m_nTag = 0; // the caller's tag
    BXString m_Title;
    BXString m_Line1;
    BXString m_Line2;
};
