// A picture that links somewhere ("GameDiscoveryImageHyperlink"): a row of a discovery page or the
// banner above one. A tap opens the game it sells or the discovery page it names.
#pragma once

#include "Common/VRBannerCell.h"

#include "ImageManagement/VRImageView.h"

namespace platform::ui {
class NavigationController;
}

class VRGameDiscoveryImageHyperlinkCell : public VRBannerCell {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryImageHyperlinkCell() = default;

    VRImageView* imageView() const { return mImageView.get(); }
    // Outlet; a subclass may put its own picture in its place.
    void setImageView(VRImageView* view) { mImageView.reset(view); }

    // Shows the link's picture: sharp corners, unframed, centred at its size.
    void onResourceChanged(platform::Object* resource) override;
    // The picture fills the cell (raised by 4 points on a large screen).
    void layoutSubviews() override;
    // A touch that ends on the cell opens the link on the banner page's stack, else the table's.
    void touchesEnded(const platform::ui::TouchList& touches) override;
    // Opens the link on that stack: a purchase link pushes the game's description, a page link a
    // discovery page of that name and title; anything else does nothing.
    void onCellWasClicked(platform::ui::NavigationController* navigationController);

    // The stack a tap pushes onto: the banner page's, else the owning table's; null when none.
    platform::ui::NavigationController* stackForTaps() const;

private:
    platform::Ref<VRImageView> mImageView;
};
