// The library of secrets.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormLibrary : public BXForm {
public:
    explicit FormLibrary(const BXRect& rect);
};
