// The credits.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormCredits : public BXForm {
public:
    explicit FormCredits(const BXRect& rect);
};
