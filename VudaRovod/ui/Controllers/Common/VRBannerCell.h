// The banner strip's cell above a page: a table cell fed the page's resource; a touch that ends on
// it tells the page.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"

class VRBannerProvider;

class VRBannerCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRBannerCell() = default;

    // The page that supplied the cell (borrowed: the page outlives its banner).
    VRBannerProvider* bannerProvider() const { return mBannerProvider; }
    void setBannerProvider(VRBannerProvider* provider) { mBannerProvider = provider; }

    void touchesEnded(const platform::ui::TouchList& touches) override;

private:
    VRBannerProvider* mBannerProvider = nullptr;  // borrowed
};
