// A text view dressed as a text field: a rounded-rectangle field lies behind its text as the
// background, moved along as the text scrolls, and the content inset always keeps 4 points
// above the text.
#pragma once

#include "ui/TextField.h"
#include "ui/TextView.h"

class VRMultilineTextField : public platform::ui::TextView {
    PLATFORM_OBJECT_CLASS()
public:
    VRMultilineTextField() = default;

    platform::ui::TextField* backgroundTextField() const { return mBackgroundTextField.get(); }

    void awakeFromNib() override;
    void setBounds(const platform::ui::Rect& bounds) override;
    void setContentInset(const platform::ui::EdgeInsets& inset) override;

private:
    void followOffset();

    platform::Ref<platform::ui::TextField> mBackgroundTextField;
};
