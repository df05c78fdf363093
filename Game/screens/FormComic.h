// The comic panels.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormComic : public BXForm {
public:
    explicit FormComic(const BXRect& rect);
};
