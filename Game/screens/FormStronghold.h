// The stronghold and its item storage.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormStronghold : public BXForm {
public:
    explicit FormStronghold(const BXRect& rect);
};
