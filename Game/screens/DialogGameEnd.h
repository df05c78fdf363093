// The end-of-battle box.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogGameEnd : public BXDialog {
public:
    explicit DialogGameEnd(const BXRect& rect);
    // Victory 0 or 1; stars 1-5, 6 golden, 7 double golden.
    void setAs(int nVictory, int nStars);
};
