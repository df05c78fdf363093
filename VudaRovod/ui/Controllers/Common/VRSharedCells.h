// Cells and a table header that several dashboard lists share: the leading cell heading a section
// (a title, an optional icon on the left, the compared players' pictures on the right), two
// trailing cells of one label, and the plain table header (a label over a stretched background).
// The table helper makes them by name ("DefaultLeading", "PlainMessageTrailing",
// "TrailingViewAll", "PlainTableHeader") and the page fills them in.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerHelpers/VRViewController.h"
#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRUser;

class VRDefaultLeadingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kIconGap = 10.0;  // points between the title area and an icon

    VRDefaultLeadingCell() = default;

    platform::ui::Label* headerLabel() const { return mHeaderLabel.get(); }
    void setHeaderLabel(platform::ui::Label* label) { mHeaderLabel.reset(label); }
    platform::ui::View* headerContainerView() const { return mHeaderContainerView.get(); }
    void setHeaderContainerView(platform::ui::View* view) { mHeaderContainerView.reset(view); }
    VRImageView* leftIconView() const { return mLeftIconView.get(); }
    void setLeftIconView(VRImageView* view) { mLeftIconView.reset(view); }
    VRImageView* rightIconView() const { return mRightIconView.get(); }
    void setRightIconView(VRImageView* view) { mRightIconView.reset(view); }
    VRImageView* secondFromRightIconView() const { return mSecondFromRightIconView.get(); }
    void setSecondFromRightIconView(VRImageView* view) { mSecondFromRightIconView.reset(view); }

    // Borrowed.
    void setCallbackTarget(platform::Object* target) { mCallbackTarget = target; }
    void setLeftIconSelector(platform::Selector selector) { mLeftIconSelector = selector; }

    // The local player alone on the right for nil or the local user; else the local player second
    // from the right and the user on the right.
    void populateRightIconsAsComparison(VRUser* user);
    void enableLeftIconViewWithImageUrl(const std::string& url, const std::string& defaultImage);
    void enableLeftIconView();
    void enableRightIconView();
    void enableSecondFromRightIconView();
    void enableBothRightIconViews();
    void disableRightIconView();
    void disableSecondFromRightIconView();
    void disableBothRightIconViews();
    void onClickedLeftIcon();
    void onClickedRightIcon() {}
    void onClickedSecondFromRightIcon() {}

private:
    void showLocalPlayer(VRImageView& icon);
    void _enableRightAlignedView(platform::ui::View* icon);
    void _disableRightAlignedView(platform::ui::View* icon);

    platform::Ref<platform::ui::Label> mHeaderLabel;
    platform::Ref<platform::ui::View> mHeaderContainerView;
    platform::Ref<VRImageView> mLeftIconView;
    platform::Ref<VRImageView> mRightIconView;
    platform::Ref<VRImageView> mSecondFromRightIconView;
    platform::Object* mCallbackTarget = nullptr;  // borrowed
    platform::Selector mLeftIconSelector;
};

class VRPlainMessageTrailingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    platform::ui::Label* messageLabel() const { return mMessageLabel.get(); }
    void setMessageLabel(platform::ui::Label* label) { mMessageLabel.reset(label); }

private:
    platform::Ref<platform::ui::Label> mMessageLabel;
};

class VRTrailingViewAllCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    platform::ui::Label* textLabelView() const { return mTextLabel.get(); }
    void setTextLabelView(platform::ui::Label* label) { mTextLabel.reset(label); }

private:
    platform::Ref<platform::ui::Label> mTextLabel;
};

class VRPlainTableHeaderController : public VRViewController, public VRTableControllerHeader {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeight = 60.0;

    platform::ui::Label* headerLabel() const { return mHeaderLabel.get(); }
    void setHeaderLabel(platform::ui::Label* label) { mHeaderLabel.reset(label); }
    platform::ui::ImageView* bgView() const { return mBgView.get(); }
    // The background picture is stretched with caps of 11 (left) and 22 (top).
    void setBgView(platform::ui::ImageView* view);
    // The table's width, always 60 high.
    void resizeView(platform::ui::View* tableView) override;

private:
    platform::Ref<platform::ui::Label> mHeaderLabel;
    platform::Ref<platform::ui::ImageView> mBgView;
};
