// A strip of page numbers scrolled a page at a time: one 30-point label per page ("1", "2"...)
// in a paging scroll view of the view's size; the page under the view becomes currentPage.
#pragma once

#include "ui/ScrollView.h"
#include "ui/View.h"

class VRPageSelectionView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kPageWidth = 30.0;  // points per page label

    VRPageSelectionView() = default;
    ~VRPageSelectionView() override;
    static platform::Ref<VRPageSelectionView> viewWithFrame(const platform::ui::Rect& frame, int maxPages);

    platform::ui::ScrollView* pageScroller() const { return mPageScroller.get(); }
    int currentPage() const { return mCurrentPage; }
    int maxPages() const { return mMaxPages; }

    void scrollViewDidScroll(platform::ui::ScrollView& scroll) override;

private:
    void build(int maxPages);

    platform::Ref<platform::ui::ScrollView> mPageScroller;
    int mCurrentPage = 0;
    int mMaxPages = 0;
};
