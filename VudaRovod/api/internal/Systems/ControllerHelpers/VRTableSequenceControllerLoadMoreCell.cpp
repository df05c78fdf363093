// The load-more row.
#include "ControllerHelpers/VRTableSequenceControllerLoadMoreCell.h"

#include "ControllerHelpers/VRTableSectionDescription.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <cstdint>

using namespace platform;
using namespace platform::ui;

// Turns a section's pagination header into the row's texts and switches the row between a loading
// and an idle look. A new resource enters through onResourceChanged, which stores the header and
// then calls setIsLoading(false), so the storing has to come first. setIsLoading looks up the
// three subviews by tag on each call and reads the stored header only for the idle look. A subview
// that is absent is skipped, and the rest of the row is still updated.
const ClassInfo& VRTableSequenceControllerLoadMoreCell::staticClass()
{
    return defineClassOnce<VRTableSequenceControllerLoadMoreCell, VRTableCellHelper>(
        "VRTableSequenceControllerLoadMoreCell", [](ClassInfo& cls) {
            cls.action<&VRTableSequenceControllerLoadMoreCell::setBackgroundImageView>("setBackgroundImageView:");
        });
}

ActivityIndicator* VRTableSequenceControllerLoadMoreCell::indicator() const
{
    // The cast gives null both when no view has the tag and when the tagged view is of another
    // class, so callers have to test the result.
    return dynamic_cast<ActivityIndicator*>(const_cast<VRTableSequenceControllerLoadMoreCell*>(this)->viewWithTag(kIndicatorTag));
}

Label* VRTableSequenceControllerLoadMoreCell::mainLabel() const
{
    return dynamic_cast<Label*>(const_cast<VRTableSequenceControllerLoadMoreCell*>(this)->viewWithTag(kMainLabelTag));
}

Label* VRTableSequenceControllerLoadMoreCell::countLabel() const
{
    return dynamic_cast<Label*>(const_cast<VRTableSequenceControllerLoadMoreCell*>(this)->viewWithTag(kCountLabelTag));
}

void VRTableSequenceControllerLoadMoreCell::onResourceChanged(Object* resource)
{
    auto* section = dynamic_cast<VRTableSectionDescription*>(resource);
    // A resource that is not a section, or a section without a page, clears the header, so a
    // reused row does not keep the numbers of its former section.
    mLastLoadedPageHeader =
        Ref<VRPaginatedSeriesHeader>(section != nullptr && section->page() != nullptr ? section->page()->header() : nullptr);
    setIsLoading(false);
}

namespace {

void setHeight(Label* label, double height)
{
    // Callers pass the main label without testing it, so the null case ends here.
    if (label == nullptr)
        return;
    Rect frame = label->frame();
    frame.size.height = height;
    label->setFrame(frame);
}

std::string showing(int64_t shown, int64_t total)
{
    return "Showing " + std::to_string(shown) + " of " + std::to_string(total);
}

} // namespace

void VRTableSequenceControllerLoadMoreCell::setIsLoading(bool bLoading)
{
    ActivityIndicator* spinner = indicator();
    Label* main = mainLabel();
    Label* count = countLabel();
    if (bLoading) {
        if (spinner != nullptr)
            spinner->startAnimating();
        if (main != nullptr)
            main->setText("Loading");
        setHeight(main, kLoadingLabelHeight);
        if (count != nullptr)
            count->setText("");
    } else {
        if (spinner != nullptr)
            spinner->stopAnimating();
        setHeight(main, kIdleLabelHeight);
        // The header's numbers come from the server: a page past the total shows no more than it.
        const VRPaginatedSeriesHeader* header = mLastLoadedPageHeader.get();
        const int64_t page = header != nullptr ? header->m_nCurrentPage : 0;
        const int64_t perPage = header != nullptr ? header->m_nPerPage : 0;
        const int64_t total = header != nullptr ? header->m_nTotalObjects : 0;
        const int64_t pages = header != nullptr ? header->m_nTotalPages : 0;
        // Without a header there is nothing to continue from, so the row reads "No More To Load"
        // and "Showing 0 of 0".
        if (header == nullptr || header->isLastPageLoaded()) {
            if (main != nullptr)
                main->setText("No More To Load");
            setSelectionStyle(TableViewCellSelectionStyle::None);
            if (count != nullptr)
                count->setText(showing(total, total));
        } else {
            // Only the step to the final page can be short. With 45 objects, 20 per page and page
            // 2 of 3 loaded, it offers 45 - 40 = 5 and shows "Showing 40 of 45"; with page 1
            // loaded it offers the full 20. The lower bound of 0 avoids a negative offer when the
            // total is smaller than the pages imply.
            const int64_t next = page + 1 == pages ? std::max<int64_t>(0, total - perPage * page) : perPage;
            if (main != nullptr)
                main->setText("Load " + std::to_string(next) + " More");
            if (count != nullptr)
                count->setText(showing(std::min(perPage * page, total), total));
        }
    }
    setSelected(false, true);
}

namespace {
// Registered before main: its interface file names the class.
const bool s_bVRTableSequenceControllerLoadMoreCellRegistered = (VRTableSequenceControllerLoadMoreCell::staticClass(), true);
} // namespace
