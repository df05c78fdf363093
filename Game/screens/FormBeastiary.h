// The bestiary's text lists.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormBeastiary : public BXForm {
public:
    explicit FormBeastiary(const BXRect& rect);
    // The list shown next.
    void setBeastiary(int nList);
};
