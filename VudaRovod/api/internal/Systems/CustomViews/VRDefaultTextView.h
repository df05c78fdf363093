// A text view drawn on the text-view frame picture: a stretchable image view of its frame lies
// just below it in its superview, following its frame and leaving with it.
#pragma once

#include "ui/ImageView.h"
#include "ui/TextView.h"

class VRDefaultTextView : public platform::ui::TextView {
    PLATFORM_OBJECT_CLASS()
public:
    VRDefaultTextView() = default;
    ~VRDefaultTextView() override;

    // The frame picture's view, while the text view is in a superview.
    platform::ui::ImageView* bgView() const { return mBgView.get(); }

    void setFrame(const platform::ui::Rect& frame) override;
    void setCenter(platform::ui::Point center) override;
    void setBounds(const platform::ui::Rect& bounds) override;
    void willMoveToSuperview(platform::ui::View* newSuperview) override;
    void didMoveToSuperview() override;

private:
    void followFrame();

    platform::Ref<platform::ui::ImageView> mBgView;
};
