// The box shown while a purchase waits for the store's answer: the purchase's name over
// "Connecting to App Store". Its "Close" button stays hidden: only the answer closes it, and the
// caller's tag reaches the current form as soon as it is closed, even while it is opening.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenuWaitIAP : public DialogMenuBox {
public:
    explicit DialogMenuWaitIAP(const BXRect& rect);
    void setInfo(const char* pTitle, int nTag);
    void onClose() override;

protected:
    void onOpened() override;
};
