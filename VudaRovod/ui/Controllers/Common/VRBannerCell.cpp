// The banner cell base.
#include "Common/VRBannerCell.h"

#include "Common/VRFramedNavigationProtocols.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Turns a touch that ends inside the cell into a click on the page that supplied it.
const ClassInfo& VRBannerCell::staticClass()
{
    return defineClassOnce<VRBannerCell, VRTableCellHelper>("VRBannerCell");
}

void VRBannerCell::touchesEnded(const TouchList& touches)
{
    VRTableCellHelper::touchesEnded(touches);
    if (mBannerProvider == nullptr || touches.empty())
        return;
    // Measured in the cell's own coordinates where the finger lifted, so a touch that began here
    // but slid off does not click.
    const Point at = touches.front()->locationInView(this);
    if (bounds().contains(at))
        mBannerProvider->onBannerClicked();
}

namespace {
const bool s_bVRBannerCellRegistered = (VRBannerCell::staticClass(), true);
} // namespace
