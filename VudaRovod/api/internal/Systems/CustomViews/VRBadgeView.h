// Number badges: a pill of three bundle pictures (left cap, stretched centre, right cap) with a
// white number on it, hidden while the number is 0, widening and narrowing about its centre as
// the number's text changes, never smaller than 29 x 29 points.
#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <cstdint>
#include <string>

class VRBadgeView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRBadgeView() = default;

    // Red ("VRBadgeLeftRed.png", "VRBadgeRightRed.png", "VRBadgeCenterRed.png") or green ones.
    static platform::Ref<VRBadgeView> redBadge();
    static platform::Ref<VRBadgeView> greenBadge();
    // A badge of the minimum size made from the three pictures (any may be missing).
    static platform::Ref<VRBadgeView> badgeWithImages(const platform::Ref<platform::ui::Image>& left,
                                                      const platform::Ref<platform::ui::Image>& right,
                                                      const platform::Ref<platform::ui::Image>& centre);
    static platform::ui::Size minimumSize() { return {29, 29}; }

    // Never smaller than the minimum size either way.
    void setFrame(const platform::ui::Rect& frame) override;

    // Shows the number ("%d").
    void setValue(int value);
    // Shows a count: the whole number, or "99+" past what a badge has room for.
    void setCount(uint64_t count);
    // The shown text read as an integer (0 for no number).
    int value() const;
    // The count last given, whole (a badge showing "99+" may stand for far more).
    uint64_t count() const { return mCount; }
    // Shows the text, widening or narrowing the badge by the text's width change while its centre
    // stays; hidden exactly when the text is "0".
    void setValueText(const std::string& text);

    platform::ui::ImageView* leftCap() const { return mLeftCap.get(); }
    platform::ui::ImageView* rightCap() const { return mRightCap.get(); }
    // The stretched middle picture (named apart from the view's own centre point).
    platform::ui::ImageView* centerView() const { return mCenter.get(); }
    platform::ui::Label* valueLabel() const { return mValueLabel.get(); }

protected:
    // Lays out the pictures and the label for the current frame (the badge's height decides
    // where the pictures sit) and hides the badge.
    void commonInit(const platform::Ref<platform::ui::Image>& left, const platform::Ref<platform::ui::Image>& right,
                    const platform::Ref<platform::ui::Image>& centre);
    static void loadColour(const char* colour, platform::Ref<platform::ui::Image>& left,
                           platform::Ref<platform::ui::Image>& right, platform::Ref<platform::ui::Image>& centre);

private:
    platform::Ref<platform::ui::ImageView> mLeftCap;
    platform::Ref<platform::ui::ImageView> mRightCap;
    platform::Ref<platform::ui::ImageView> mCenter;
    platform::Ref<platform::ui::Label> mValueLabel;  // null until set up
    uint64_t mCount = 0;
};

// Badges placed in interface files, set up with their colour's pictures once the file is read.
class VRRedBadgeView : public VRBadgeView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};

class VRGreenBadgeView : public VRBadgeView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};
