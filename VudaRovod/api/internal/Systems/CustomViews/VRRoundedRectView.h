// A rounded box: its background colour filled inside a rounded rectangle of radius 10.5 with the
// rounded border picture stretched over it; the view itself stays clear outside the corners.
#pragma once

#include "ui/Image.h"
#include "ui/View.h"

class VRRoundedRectView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kCornerRadius = 10.5;  // points

    // Black at alpha 0.4 until told otherwise.
    VRRoundedRectView();

    // Kept for the drawing; the view's own background stays clear.
    void setBackgroundColour(const platform::ui::Colour& colour) override;
    platform::ui::Colour fillColour() const { return mBackgroundColor; }

    void applyInterfaceDefaults() override;
    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;

private:
    platform::Ref<platform::ui::Image> mRoundedRect;  // the border, stretchable with caps 10
    platform::ui::Colour mBackgroundColor;
};
