// A unit page of the bestiary.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormText : public BXForm {
public:
    explicit FormText(const BXRect& rect);
    // Builds a page; a null title keeps the current one.
    void setInfo(int nPage, const char* pTitle);
};
