// A modal form shown over the current form: one draw layer, its objects drawn in the order made.
#pragma once

#include "BXForm.h"

class BXDialog : public BXForm {
public:
    explicit BXDialog(const BXRect& rect);

    // The application's current dialog.
    bool isActive() override;
    void onDraw(BXGraphics* pGraphics, int x, int y) override;
    virtual void onClose() {}
    // Drawn after the objects and before the tooltip.
    virtual void onDrawOnTop(BXGraphics* /*pGraphics*/, int /*x*/, int /*y*/) {}

    // onClose, then the application's closeDialog.
    void close();
};
