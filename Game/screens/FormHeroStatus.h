// The hero's status and skills.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormHeroStatus : public BXForm {
public:
    explicit FormHeroStatus(const BXRect& rect);
};
