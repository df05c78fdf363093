// The log book.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormLogBook : public BXForm {
public:
    explicit FormLogBook(const BXRect& rect);

    bool m_bNewEntries = false; // the end of a battle added entries (a level gain or an unlock)
};
