// A grid of equally sized buttons under an optional header: slots hold a button (in an entry
// that can lay a decoration over it) or a placeholder showing the empty-slot picture; the grid
// is centred across the panel, as many columns as fit (or a fixed number) and as many rows as
// the height below the header holds; slots beyond those are hidden.
#pragma once

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/View.h"

#include <vector>

// One filled slot: the button at its origin and, over it, an optional centred decoration.
class VRButtonPanelEntry : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRButtonPanelEntry() = default;
    // Enables and shows the button; the entry takes the button's frame and puts it at its origin.
    static platform::Ref<VRButtonPanelEntry> entryWithButton(platform::ui::Button* button);

    platform::ui::Button* button() const { return mButton.get(); }
    platform::ui::ImageView* decoration() const { return mDecoration.get(); }
    // Lays the picture centred over the button; null takes the decoration away.
    void replaceDecoration(const platform::Ref<platform::ui::Image>& image);

private:
    platform::Ref<platform::ui::Button> mButton;
    platform::Ref<platform::ui::ImageView> mDecoration;
};

class VRButtonPanel : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRButtonPanel() = default;

    static platform::Ref<VRButtonPanel> panelWithFrame(const platform::ui::Rect& frame, int maxButtonCount,
                                                       platform::ui::Size buttonSize, platform::ui::Size buttonSpacing,
                                                       const platform::Ref<platform::ui::Image>& emptyImage);
    // Stores the settings, follows the superview's size and fills every slot with a placeholder.
    void configure(int maxButtonCount, platform::ui::Size buttonSize, platform::ui::Size buttonSpacing,
                   const platform::Ref<platform::ui::Image>& emptyImage);

    // Every slot back to a placeholder, up to maxButtonCount.
    void removeAllButtons();
    // The button goes into the slot at that index (0 .. maxButtonCount - 1) in a new entry.
    void setButton(platform::ui::Button* button, int position);
    // Disables the entry's button and lays the picture over it (null: no decoration).
    void disableButton(platform::ui::Button* button, const platform::Ref<platform::ui::Image>& decoration);
    // More slots add placeholders; fewer leave the existing slots.
    void setMaxButtons(int count);
    void setHeaderView(platform::ui::View* header);

    int maxButtonCount() const { return mMaxButtonCount; }
    platform::ui::Size buttonSize() const { return mButtonSize; }
    platform::ui::Size buttonSpacing() const { return mButtonSpacing; }
    const std::vector<platform::Ref<platform::ui::View>>& buttons() const { return mButtons; }
    platform::ui::View* headerView() const { return mHeaderView.get(); }
    bool centeredVertically() const { return mCenteredVertically; }
    void setCenteredVertically(bool b);
    int fixedNumColumns() const { return mFixedNumColumns; }
    void setFixedNumColumns(int n);
    bool withNavBar() const { return mWithNavBar; }
    void setWithNavBar(bool b);

    // The grid as laid out: rows, columns and the first slot's origin.
    int rows() const;
    int columns() const;

    void layoutSubviews() override;

private:
    platform::Ref<platform::ui::View> makePlaceholder() const;
    double headerHeight() const;

    int mMaxButtonCount = 0;
    platform::ui::Size mButtonSize;     // points
    platform::ui::Size mButtonSpacing;  // points between slots
    platform::Ref<platform::ui::Image> mEmptyButtonSlotImage;
    std::vector<platform::Ref<platform::ui::View>> mButtons;  // entries or placeholders, by slot
    platform::Ref<platform::ui::View> mHeaderView;
    bool mCenteredVertically = false;
    int mFixedNumColumns = 0;  // 0: as many as fit
    bool mWithNavBar = false;
};
