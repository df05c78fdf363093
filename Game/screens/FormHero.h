// The hero equipment screen.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class BXUI;

class FormHero : public BXForm {
public:
    explicit FormHero(const BXRect& rect);
    // Fills a widget's tooltip with the active hero's values.
    void setHeroToolTips(BXUI* pTarget, int nGateDefense, int nInitialGold, bool bActive);
};
