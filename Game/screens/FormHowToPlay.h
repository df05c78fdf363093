// The how-to-play pages.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormHowToPlay : public BXForm {
public:
    explicit FormHowToPlay(const BXRect& rect);
};
