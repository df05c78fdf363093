// The promotion page.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormPromo : public BXForm {
public:
    explicit FormPromo(const BXRect& rect);
};
