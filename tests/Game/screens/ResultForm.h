// A blank form that records the dialog results it is handed, for the tests of the boxes.
#pragma once

#include "BXDialog.h"
#include "BXForm.h"
#include "BXGraphics.h"
#include "Game.h"

#include <vector>

namespace gametest {

class ResultForm : public BXForm {
public:
    ResultForm() : BXForm(BXRect(0, 0, 480, 320), 1) {}
    void onEvent(int nCode, BXObject*, int nParam) override
    {
        m_Events.push_back({nCode, nParam, Game::getInstance()->getResultDialog()});
    }
    void onDrawBackground(BXGraphics* pGraphics, const BXRect*, int, int) override { pGraphics->clearScreen(0, 0, 0); }
    struct Event {
        int nCode, nParam;
        BXDialog* pFrom;
    };
    std::vector<Event> m_Events;
};

} // namespace gametest
