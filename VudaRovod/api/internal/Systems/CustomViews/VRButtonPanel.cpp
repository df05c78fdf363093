// The button grid.
#include "CustomViews/VRButtonPanel.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Keeps its slots in an ordered vector, each slot a view that is either a placeholder or an entry
// wrapping a button. Calls that change slots, the header or a setting swap subviews and request a
// layout; layoutSubviews then works the whole grid out again from the current bounds and header
// height. A new panel has no slots and setButton ignores an index without one, so configure or
// setMaxButtons has to run first.
const ClassInfo& VRButtonPanelEntry::staticClass()
{
    return defineClassOnce<VRButtonPanelEntry, View>("VRButtonPanelEntry");
}

const ClassInfo& VRButtonPanel::staticClass()
{
    return defineClassOnce<VRButtonPanel, View>("VRButtonPanel", [](ClassInfo& cls) {
        addSetter(cls, "setCenteredVertically:", &VRButtonPanel::setCenteredVertically);
        addSetter(cls, "setFixedNumColumns:", &VRButtonPanel::setFixedNumColumns);
        addSetter(cls, "setWithNavBar:", &VRButtonPanel::setWithNavBar);
    });
}

namespace {
// Registered before main: interface files name the panel.
const bool s_bVRButtonPanelRegistered = (VRButtonPanel::staticClass(), VRButtonPanelEntry::staticClass(), true);
} // namespace

Ref<VRButtonPanelEntry> VRButtonPanelEntry::entryWithButton(Button* button)
{
    // The entry is made from the button's frame before that frame is rewritten below. A null
    // button gives an entry with a zero frame and no child.
    auto entry = View::make<VRButtonPanelEntry>(button != nullptr ? button->frame() : Rect{});
    entry->setBackgroundColour(Colour::clear());
    entry->setOpaque(false);
    if (button != nullptr) {
        entry->mButton.reset(button);
        button->setEnabled(true);
        button->setHidden(false);
        // From here the button's coordinates are relative to the entry; keeping its old origin
        // would apply the offset twice.
        button->setFrame({{0, 0}, button->frame().size});
        entry->addSubview(button);
    }
    return entry;
}

void VRButtonPanelEntry::replaceDecoration(const Ref<Image>& image)
{
    // The old picture leaves the view tree before its reference is dropped, so repeated calls
    // never stack decorations.
    if (mDecoration) {
        mDecoration->removeFromSuperview();
        mDecoration = nullptr;
    }
    if (!image)
        return;
    mDecoration = ImageView::withImage(image);
    // Bounds, not frame, because the centre is in the entry's own coordinates: an 80 x 60 entry
    // gives (40, 30). Being added after the button puts the picture above it.
    const Rect b = bounds();
    mDecoration->setCenter({b.midX(), b.midY()});
    addSubview(mDecoration.get());
}

Ref<VRButtonPanel> VRButtonPanel::panelWithFrame(const Rect& frame, int maxButtonCount, Size buttonSize,
                                                 Size buttonSpacing, const Ref<Image>& emptyImage)
{
    (void)s_bVRButtonPanelRegistered;
    auto panel = View::make<VRButtonPanel>(frame);
    panel->configure(maxButtonCount, buttonSize, buttonSpacing, emptyImage);
    return panel;
}

void VRButtonPanel::configure(int maxButtonCount, Size buttonSize, Size buttonSpacing, const Ref<Image>& emptyImage)
{
    mMaxButtonCount = std::max(0, maxButtonCount);
    mButtonSize = buttonSize;
    mButtonSpacing = buttonSpacing;
    mEmptyButtonSlotImage = emptyImage;
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Has to come last: it builds the placeholders from the count, size and picture stored above.
    removeAllButtons();
}

Ref<View> VRButtonPanel::makePlaceholder() const
{
    Ref<View> placeholder;
    if (mEmptyButtonSlotImage) {
        auto image = View::make<ImageView>({{0, 0}, mButtonSize});
        image->setImage(mEmptyButtonSlotImage);
        image->setContentMode(ContentMode::Center);
        placeholder = image;
    } else {
        placeholder = View::make({{0, 0}, mButtonSize});
    }
    placeholder->setBackgroundColour(Colour::clear());
    placeholder->setOpaque(false);
    return placeholder;
}

void VRButtonPanel::removeAllButtons()
{
    // Clearing the vector alone would leave the old views attached to the panel, so each is
    // detached first.
    for (const Ref<View>& slot : mButtons)
        slot->removeFromSuperview();
    mButtons.clear();
    for (int i = 0; i < mMaxButtonCount; ++i) {
        mButtons.push_back(makePlaceholder());
        addSubview(mButtons.back().get());
    }
    setNeedsLayout();
}

void VRButtonPanel::setButton(Button* button, int position)
{
    // Checked against the slots that exist. A null button is ignored and does not empty the slot.
    if (position < 0 || position >= static_cast<int>(mButtons.size()) || button == nullptr)
        return;
    Ref<VRButtonPanelEntry> entry = VRButtonPanelEntry::entryWithButton(button);
    mButtons[position]->removeFromSuperview();
    mButtons[position] = entry;
    addSubview(entry.get());
    setNeedsLayout();
}

void VRButtonPanel::disableButton(Button* button, const Ref<Image>& decoration)
{
    // The cast skips placeholders. A button that is in no entry is left untouched, still enabled.
    for (const Ref<View>& slot : mButtons)
        if (auto* entry = dynamic_cast<VRButtonPanelEntry*>(slot.get()); entry != nullptr && entry->button() == button) {
            button->setEnabled(false);
            entry->replaceDecoration(decoration);
        }
}

void VRButtonPanel::setMaxButtons(int count)
{
    // With 4 slots, a count of 6 adds two placeholders, while a count of 2 adds none and the
    // stored maximum stays as it was.
    while (static_cast<int>(mButtons.size()) < count) {
        mButtons.push_back(makePlaceholder());
        addSubview(mButtons.back().get());
    }
    mMaxButtonCount = std::max(mMaxButtonCount, count);
    setNeedsLayout();
}

void VRButtonPanel::setHeaderView(View* header)
{
    // The old header is detached while the panel still refers to it. With a null header,
    // headerHeight becomes 0 and the rows move up to the top.
    if (mHeaderView)
        mHeaderView->removeFromSuperview();
    mHeaderView.reset(header);
    if (header != nullptr)
        addSubview(header);
    setNeedsLayout();
}

void VRButtonPanel::setCenteredVertically(bool b)
{
    mCenteredVertically = b;
    setNeedsLayout();
}

void VRButtonPanel::setFixedNumColumns(int n)
{
    mFixedNumColumns = std::max(0, n);
    setNeedsLayout();
}

void VRButtonPanel::setWithNavBar(bool b)
{
    mWithNavBar = b;
    setNeedsLayout();
}

double VRButtonPanel::headerHeight() const
{
    return mHeaderView ? mHeaderView->frame().size.height : 0.0;
}

int VRButtonPanel::rows() const
{
    // n rows need n heights but only n - 1 gaps, so one gap is added to the room before dividing.
    // Height 300, header 40, buttons 60 and gap 10 give 270 / 70, hence 3 rows. A step of 0 would
    // divide by zero, and a header taller than the panel is clamped to 0 rows.
    const double step = mButtonSize.height + mButtonSpacing.height;
    if (step <= 0)
        return 0;
    const double available = bounds().size.height - headerHeight();
    return std::max(0, static_cast<int>(std::floor((available + mButtonSpacing.height) / step)));
}

int VRButtonPanel::columns() const
{
    // A fixed number is used even when it does not fit; the grid is then wider than the panel and
    // x0 turns negative, spilling equally on both sides.
    if (mFixedNumColumns > 0)
        return mFixedNumColumns;
    const double step = mButtonSize.width + mButtonSpacing.width;
    if (step <= 0)
        return 0;
    return std::max(0, static_cast<int>(std::floor((bounds().size.width + mButtonSpacing.width) / step)));
}

void VRButtonPanel::layoutSubviews()
{
    const Size size = bounds().size;
    const double header = headerHeight();
    if (mHeaderView) {
        Rect f = mHeaderView->frame();
        f.origin = {std::round((size.width - f.size.width) / 2), 0};
        mHeaderView->setFrame(f);
    }
    const int nRows = rows();
    const int nColumns = columns();
    // The clamp keeps a grid of no columns from subtracting a gap. Four columns of 70 with gaps of
    // 10 take 310, so a 320-point panel starts them at x = 5.
    const double gridWidth = nColumns * mButtonSize.width + std::max(0, nColumns - 1) * mButtonSpacing.width;
    const double gridHeight = nRows * mButtonSize.height + std::max(0, nRows - 1) * mButtonSpacing.height;
    const double x0 = std::round((size.width - gridWidth) / 2);
    // Rows start below the header (the rows counted are those that fit there), centred in that
    // room when asked.
    double y0 = mCenteredVertically ? std::round((size.height - header - gridHeight) / 2 + header) : header;
    // Placeholders count here too, so the shift depends on the number of slots and not on how many
    // hold buttons.
    if (mButtons.size() > 3 && mWithNavBar)
        y0 -= 15;
    const size_t shown = static_cast<size_t>(nRows) * static_cast<size_t>(nColumns);
    for (size_t i = 0; i < mButtons.size(); ++i) {
        View* slot = mButtons[i].get();
        // No rows or no columns hides every slot, and leaving here keeps a zero column count from
        // reaching the division below.
        if (i >= shown || nColumns == 0) {
            slot->setHidden(true);
            continue;
        }
        // Slots fill row by row: with 4 columns, index 6 lands in row 1, column 2.
        const int row = static_cast<int>(i) / nColumns;
        const int column = static_cast<int>(i) % nColumns;
        const Point origin{x0 + column * (mButtonSize.width + mButtonSpacing.width),
                           y0 + row * (mButtonSize.height + mButtonSpacing.height)};
        // Only the origin changes, so an entry keeps its button's own size even where that differs
        // from the slot size. Showing it again matters for slots hidden by an earlier, smaller
        // layout.
        slot->setFrame({origin, slot->frame().size});
        slot->setHidden(false);
    }
}
