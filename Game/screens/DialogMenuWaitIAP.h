// The box shown while a purchase waits for the store's answer.
// Registered at its form index from the start; set up with the purchase's name and the caller's
// tag, it reports the tag to the current form as soon as it is closed.
#pragma once

#include "BXDialog.h"
#include "BXString.h"

class DialogMenuWaitIAP : public BXDialog {
public:
    explicit DialogMenuWaitIAP(const BXRect& rect);
    void setInfo(const char* pTitle, int nTag);
    // Hands the tag to the current form at once (event 3), even while the box is opening.
    void onClose() override;

    int m_nTag = 0;   // the caller's tag
    BXString m_Title; // the purchase's name
};
