// The row under a paged list that loads its next page: a spinner (tag 1), the main label (tag 2)
// and the count label (tag 3) of its interface file, "TableSequenceControllerLoadMore". Its
// resource is its section; the texts come from the section page's pagination header.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "VRPaginatedSeries.h"
#include "ui/ActivityIndicator.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <string>

class VRTableSequenceControllerLoadMoreCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kIndicatorTag = 1;
    static constexpr int kMainLabelTag = 2;
    static constexpr int kCountLabelTag = 3;
    static constexpr double kLoadingLabelHeight = 26.0;  // points, the main label alone
    static constexpr double kIdleLabelHeight = 15.0;     // points, above the count label

    VRTableSequenceControllerLoadMoreCell() = default;

    // Keeps the section page's header and shows the not-loading texts.
    void onResourceChanged(platform::Object* resource) override;
    // Loading: the spinner turns, "Loading" alone. Not loading: "Load N More" (or "No More To
    // Load") over "Showing N of T". Either way the row is deselected.
    void setIsLoading(bool bLoading);

    VRPaginatedSeriesHeader* lastLoadedPageHeader() const { return mLastLoadedPageHeader.get(); }
    platform::ui::ImageView* backgroundImageView() const { return mBackgroundImageView.get(); }
    void setBackgroundImageView(platform::ui::ImageView* view) { mBackgroundImageView.reset(view); }

    platform::ui::ActivityIndicator* indicator() const;
    platform::ui::Label* mainLabel() const;
    platform::ui::Label* countLabel() const;

private:
    platform::Ref<VRPaginatedSeriesHeader> mLastLoadedPageHeader;
    platform::Ref<platform::ui::ImageView> mBackgroundImageView;
};
