// The tab bar as a row of overlapping switch buttons (style 1) for table headers: grey titles on
// the overlapping segment pictures (stretched past their 27-point left cap), 33 points high, 40 on
// a large screen.
#pragma once

#include "TabBar/VRTabBar.h"

class VRSegmentedView : public VRTabBar {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kLargeScreenHeight = 40.0;  // points
    static constexpr double kHeight = 33.0;             // points
    static constexpr int kSegmentCap = 27;              // pixels of the segment pictures kept whole

    VRSegmentedView();
    static platform::Ref<VRSegmentedView> viewWithFrame(const platform::ui::Rect& frame);
    static double segmentedViewHeight();

    // Keeps the segmented height whatever the file said.
    void awakeFromNib() override;

protected:
    void setDefaults() override;

private:
    void applySegmentedDefaults();
};
