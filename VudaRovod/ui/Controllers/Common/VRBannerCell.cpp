// The banner cell base.
#include "Common/VRBannerCell.h"

#include "Common/VRFramedNavigationProtocols.h"

#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRBannerCell::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<VRBannerCell>("VRBannerCell", VRTableCellHelper::staticClass());
    return s_class;
}

void VRBannerCell::touchesEnded(const TouchList& touches)
{
    VRTableCellHelper::touchesEnded(touches);
    if (mBannerProvider == nullptr || touches.empty())
        return;
    const Point at = touches.front()->locationInView(this);
    if (bounds().contains(at))
        mBannerProvider->onBannerClicked();
}

namespace {
const bool s_bRegistered = (VRBannerCell::staticClass(), true);
} // namespace
