// A two-state switch drawn as one of two pictures at its origin; a single tap flips it, and every
// change of state sends its value-changed actions.
#pragma once

#include "ui/Control.h"
#include "ui/Image.h"

class VRToggleControl : public platform::ui::Control {
    PLATFORM_OBJECT_CLASS()
public:
    VRToggleControl();

    bool isLeftSelected() const { return mIsLeftSelected; }
    // Sets the state and sends the value-changed actions.
    void setLeftSelected(bool bLeft);
    void setImageForLeftSelected(const platform::Ref<platform::ui::Image>& image);
    void setImageForRightSelected(const platform::Ref<platform::ui::Image>& image);

    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;
    void touchesEnded(const platform::ui::TouchList& touches) override;

private:
    platform::Ref<platform::ui::Image> mImageLeftSelected;
    platform::Ref<platform::ui::Image> mImageRightSelected;
    bool mIsLeftSelected = true;
};
