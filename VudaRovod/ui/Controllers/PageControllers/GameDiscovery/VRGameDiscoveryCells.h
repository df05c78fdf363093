// The games lists' rows: a discovery category ("GameDiscoveryCategory"), a news item
// ("GameDiscoveryNewsItem") and a game ("PlayedGame") with the players' points, the winner's mark
// when two players compare, and the shopping cart when the local player does not have the game.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// Declares three table rows that share one pattern: the views arrive through setters and are held
// in platform::Ref members, and onResourceChanged() receives the object to show. The getters hand
// out plain pointers that the cell keeps owning, so a caller must allow for null before the
// matching setter has run. The category row also takes part in its own styling through
// configureSelf(). The game row carries more state: an application id, a store address, the names
// of its two points pictures and an unowned pointer to its page.
class VRGameDiscoveryCategoryCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryCategoryCell() = default;
    // Declares one height for the rows of this class, whatever category they show. Content that
    // would need a taller row for some resources breaks this promise, so such a change has to
    // start here.
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    // Goes together with the configureSelf() override below. Of the three cells here this is the
    // one that overrides the pair; the news and game rows keep what VRTableCellHelper does.
    bool wantsToConfigureSelf() const override { return true; }
    // The frames for the orientation, the disclosure mark and the grey backgrounds.
    void configureSelf(bool asLeading, bool asTrailing, bool asOdd) override;

    // The accessors return the raw pointer inside the Ref. It is borrowed: a caller that keeps it
    // past the next set call or past the cell's life needs a Ref of its own.
    VRImageView* iconView() const { return mIconView.get(); }
    platform::ui::ImageView* iconFrame() const { return mIconFrame.get(); }
    platform::ui::View* textContentView() const { return mTextContentView.get(); }
    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* subtextLabel() const { return mSubtextLabel.get(); }
    platform::ui::Label* secondaryTextLabel() const { return mSecondaryTextLabel.get(); }
    platform::ui::ImageView* disclosureView() const { return mDisclosureView.get(); }
    // Each setter replaces the view held before, and passing null empties the member. They change
    // the member alone: nothing is laid out or filled again here, so a view set after the resource
    // has arrived does not get its content from this call.
    void setIconView(VRImageView* v) { mIconView.reset(v); }
    void setIconFrame(platform::ui::ImageView* v) { mIconFrame.reset(v); }
    void setTextContentView(platform::ui::View* v) { mTextContentView.reset(v); }
    // The two dividers have setters but no getters, so code outside the cell can supply them but
    // cannot reach them through this class afterwards.
    void setTopDividerView(platform::ui::View* v) { mTopDividerView.reset(v); }
    void setBottomDividerView(platform::ui::View* v) { mBottomDividerView.reset(v); }
    void setNameLabel(platform::ui::Label* v) { mNameLabel.reset(v); }
    void setSubtextLabel(platform::ui::Label* v) { mSubtextLabel.reset(v); }
    void setSecondaryTextLabel(platform::ui::Label* v) { mSecondaryTextLabel.reset(v); }
    void setDisclosureView(platform::ui::ImageView* v) { mDisclosureView.reset(v); }

private:
    // The members start out empty, since the constructor is defaulted and sets none of them. Code
    // in the cell that uses one has to cope with a view that was not supplied.
    platform::Ref<VRImageView> mIconView;
    platform::Ref<platform::ui::ImageView> mIconFrame;
    platform::Ref<platform::ui::View> mTextContentView;
    platform::Ref<platform::ui::View> mTopDividerView;
    platform::Ref<platform::ui::View> mBottomDividerView;
    platform::Ref<platform::ui::Label> mNameLabel;
    platform::Ref<platform::ui::Label> mSubtextLabel;
    platform::Ref<platform::ui::Label> mSecondaryTextLabel;
    platform::Ref<platform::ui::ImageView> mDisclosureView;
};

class VRGameDiscoveryNewsItemCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryNewsItemCell() = default;
    // As with the category row, the height must not depend on the item, so a long title has to fit
    // the space the row already has.
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* subtitleLabel() const { return mSubtitleLabel.get(); }
    // The frame and the picture can be set but not read back from outside; the two labels below
    // have both a setter and a getter.
    void setIconFrame(platform::ui::ImageView* v) { mIconFrame.reset(v); }
    void setIconView(VRImageView* v) { mIconView.reset(v); }
    void setTitleLabel(platform::ui::Label* v) { mTitleLabel.reset(v); }
    void setSubtitleLabel(platform::ui::Label* v) { mSubtitleLabel.reset(v); }

private:
    platform::Ref<platform::ui::ImageView> mIconFrame;
    platform::Ref<VRImageView> mIconView;
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mSubtitleLabel;
};

class VRPlayedGameCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRPlayedGameCell() = default;
    // The height stays the same whether the row shows one player's points, a comparison of two or
    // the cart, so those variants have to share the same space.
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    // The cart: the game's description with its offer, on the owner's navigation controller.
    void showIPurchasePage();
    // The game's store address, opened by the system only when it is an http or https address.
    void showAppStorePage();
    // Static, so the check depends on the text passed in and on no cell state; it can be called
    // without making a row.
    static bool isWebAddress(const std::string& url);

    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* friendsWithAppLabel() const { return mFriendsWithAppLabel.get(); }
    platform::ui::Label* firstGamerScoreLabel() const { return mFirstGamerScoreLabel.get(); }
    platform::ui::Label* secondGamerScoreLabel() const { return mSecondGamerScoreLabel.get(); }
    platform::ui::View* firstStatView() const { return mFirstStatView.get(); }
    platform::ui::View* secondStatView() const { return mSecondStatView.get(); }
    platform::ui::Button* shoppingCartButton() const { return mShoppingCartButton.get(); }
    platform::ui::ImageView* firstGamerScoreIcon() const { return mFirstGamerScoreIcon.get(); }
    platform::ui::ImageView* secondGamerScoreIcon() const { return mSecondGamerScoreIcon.get(); }
    platform::ui::ImageView* firstFavoritedIcon() const { return mFirstFavoritedIcon.get(); }
    platform::ui::ImageView* secondFavoritedIcon() const { return mSecondFavoritedIcon.get(); }
    platform::ui::ImageView* comparisonDividerIcon() const { return mComparisonDividerIcon.get(); }
    // The picture each points icon was given last ("VRTableVarodPoints.png" or "...Win.png").
    const std::string& firstIconName() const { return mFirstIconName; }
    // Kept apart from the first name because the two icons can differ: in a comparison one side
    // may carry the winner's picture while the other has the plain one. The returned reference
    // lives only as long as the cell.
    const std::string& secondIconName() const { return mSecondIconName; }
    const std::string& clientApplicationId() const { return mClientApplicationId; }
    platform::Object* owner() const { return mOwner; }
    // Stores the pointer without taking ownership. Whoever sets it must see that the page outlives
    // its use here, or pass null before the page goes.
    void setOwner(platform::Object* owner) { mOwner = owner; }

    void setNameLabel(platform::ui::Label* v) { mNameLabel.reset(v); }
    void setFriendsWithAppLabel(platform::ui::Label* v) { mFriendsWithAppLabel.reset(v); }
    void setFirstGamerScoreLabel(platform::ui::Label* v) { mFirstGamerScoreLabel.reset(v); }
    void setSecondGamerScoreLabel(platform::ui::Label* v) { mSecondGamerScoreLabel.reset(v); }
    void setIconView(VRImageView* v) { mIconView.reset(v); }
    void setMiniScreenshotOneView(VRImageView* v) { mMiniScreenshotOneView.reset(v); }
    void setMiniScreenshotTwoView(VRImageView* v) { mMiniScreenshotTwoView.reset(v); }
    void setFirstStatView(platform::ui::View* v) { mFirstStatView.reset(v); }
    void setSecondStatView(platform::ui::View* v) { mSecondStatView.reset(v); }
    void setShoppingCartButton(platform::ui::Button* v) { mShoppingCartButton.reset(v); }
    void setFirstGamerScoreIcon(platform::ui::ImageView* v) { mFirstGamerScoreIcon.reset(v); }
    void setSecondGamerScoreIcon(platform::ui::ImageView* v) { mSecondGamerScoreIcon.reset(v); }
    void setFirstFavoritedIcon(platform::ui::ImageView* v) { mFirstFavoritedIcon.reset(v); }
    void setSecondFavoritedIcon(platform::ui::ImageView* v) { mSecondFavoritedIcon.reset(v); }
    void setComparisonDividerIcon(platform::ui::ImageView* v) { mComparisonDividerIcon.reset(v); }

private:
    // Serves both points icons. The string is taken by non-const reference so the helper can
    // record the name in the caller's member; the view and the string must therefore belong to the
    // same side, or firstIconName() and secondIconName() would report each other's picture.
    void setIcon(platform::ui::ImageView* view, std::string& kept, const char* name);

    platform::Ref<platform::ui::Label> mNameLabel;
    platform::Ref<platform::ui::Label> mFriendsWithAppLabel;
    platform::Ref<platform::ui::Label> mFirstGamerScoreLabel;
    platform::Ref<platform::ui::Label> mSecondGamerScoreLabel;
    // This view and the two mini screenshots below have setters only, unlike the labels and icons
    // that have getters above.
    platform::Ref<VRImageView> mIconView;
    platform::Ref<VRImageView> mMiniScreenshotOneView;
    platform::Ref<VRImageView> mMiniScreenshotTwoView;
    platform::Ref<platform::ui::View> mFirstStatView;
    platform::Ref<platform::ui::View> mSecondStatView;
    platform::Ref<platform::ui::Button> mShoppingCartButton;
    platform::Ref<platform::ui::ImageView> mFirstGamerScoreIcon;
    platform::Ref<platform::ui::ImageView> mSecondGamerScoreIcon;
    platform::Ref<platform::ui::ImageView> mFirstFavoritedIcon;
    platform::Ref<platform::ui::ImageView> mSecondFavoritedIcon;
    platform::Ref<platform::ui::ImageView> mComparisonDividerIcon;
    // A raw pointer rather than a Ref, so a row does not prolong the life of its page. It is null
    // until setOwner() is called.
    platform::Object* mOwner = nullptr;  // borrowed: the page
    std::string mClientApplicationId;
    // Has no accessor, unlike the application id, so the address stays a matter for the cell's own
    // methods.
    std::string mStoreUrl;
    std::string mFirstIconName;
    std::string mSecondIconName;
};
