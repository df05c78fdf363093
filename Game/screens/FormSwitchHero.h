// The choice of the active hero.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormSwitchHero : public BXForm {
public:
    explicit FormSwitchHero(const BXRect& rect);
};
