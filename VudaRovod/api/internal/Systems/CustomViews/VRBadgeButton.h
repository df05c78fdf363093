// A button with a number badge beside it, both placed in an interface file: once the file is
// read the badge keeps its offset from the button's origin wherever the button moves, and lies
// just above the button in whatever view the button joins.
#pragma once

#include "CustomViews/VRBadgeView.h"
#include "ui/Button.h"

class VRBadgeButton : public platform::ui::Button {
    PLATFORM_OBJECT_CLASS()
public:
    VRBadgeButton() = default;

    VRBadgeView* badgeView() const { return mBadgeView.get(); }
    void setBadgeView(VRBadgeView* badge);
    // The badge's offset from the button's origin, as laid out in the interface file.
    platform::ui::Point badgeOffset() const { return mBadgeOffset; }
    bool isAwake() const { return mAwaken; }

    void setBadgeNumber(int number);
    // A count as the badge shows it (VRBadgeView::setCount).
    void setBadgeCount(uint64_t count);
    int badgeNumber() const;
    // The count the badge stands for, whole.
    uint64_t badgeCount() const;

    void awakeFromNib() override;
    void setFrame(const platform::ui::Rect& frame) override;
    void setCenter(platform::ui::Point center) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;

private:
    void placeBadge();

    platform::Ref<VRBadgeView> mBadgeView;
    platform::ui::Point mBadgeOffset;  // points from the button's origin
    bool mAwaken = false;
};
