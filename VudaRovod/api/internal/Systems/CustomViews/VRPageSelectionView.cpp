// Page number strips.
#include "CustomViews/VRPageSelectionView.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/Label.h"

#include <cmath>

using namespace platform;
using namespace platform::ui;

// Lays out numbered labels side by side in a paging scroll view and works out the current page
// from its offset. viewWithFrame must be used to make a filled strip, because build creates the
// scroller and makes this view its delegate; scrollViewDidScroll then updates the page as the
// strip moves.
const ClassInfo& VRPageSelectionView::staticClass()
{
    return defineClassOnce<VRPageSelectionView, View>("VRPageSelectionView");
}

VRPageSelectionView::~VRPageSelectionView()
{
    // The scroller is reference counted and may outlive this view, so it must not keep a pointer
    // to it.
    if (mPageScroller)
        mPageScroller->setDelegate(nullptr);
}

Ref<VRPageSelectionView> VRPageSelectionView::viewWithFrame(const Rect& frame, int maxPages)
{
    auto view = View::make<VRPageSelectionView>(frame);
    view->build(maxPages);
    return view;
}

void VRPageSelectionView::build(int maxPages)
{
    // A negative count becomes 0, which gives an empty strip.
    mMaxPages = std::max(0, maxPages);
    mPageScroller = View::make<ScrollView>({{0, 0}, bounds().size});
    mPageScroller->setPagingEnabled(true);
    mPageScroller->setContentSize({kPageWidth * mMaxPages, bounds().size.height});
    mPageScroller->setShowsIndicators(false);
    mPageScroller->setScrollsToTop(false);
    mPageScroller->setDelegate(this);
    for (int page = 0; page < mMaxPages; ++page) {
        auto label = View::make<Label>({page * kPageWidth, 0, kPageWidth, bounds().size.height});
        label->setBackgroundColour(Colour::clear());
        label->setOpaque(false);
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::boldSystemFont(10));
        label->setText(std::to_string(page + 1));
        mPageScroller->addSubview(label.get());
    }
    addSubview(mPageScroller.get());
}

void VRPageSelectionView::scrollViewDidScroll(ScrollView& scroll)
{
    const double width = scroll.bounds().size.width;
    // Avoids dividing by zero; the page keeps its last value.
    if (width <= 0)
        return;
    // Rounds to the nearest page, counted from 0. With a width of 30, offset 14 gives floor(-1 /
    // 30) + 1 = 0 and offset 15 gives floor(0) + 1 = 1.
    mCurrentPage = static_cast<int>(std::floor((scroll.contentOffset().x - width / 2) / width)) + 1;
}
