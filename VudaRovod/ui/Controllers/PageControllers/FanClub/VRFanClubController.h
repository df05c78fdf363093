// The game's fan club ("FanClub"): what a fan can do for the game, one row each: make it a
// favourite, invite a friend (when the game sells something), read the developer's
// announcements (their unread count on the badge, for the running game), subscribe to the
// newsletter, suggest a feature (when players may write) and see the developer's other games
// (when there is a featured one). The service hears once per page that the club was visited.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerHelpers/VRTableStaticControllerHelper.h"
#include "CustomViews/VRBadgeView.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

// A fan club row: an icon, a title, a badge, and what a tap opens (a page by name, or one of
// the page's own actions).
class VRFanClubCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRFanClubCell() = default;
    // A row loaded as "FanClub" for the page, with its title and icon (none for "").
    static platform::Ref<VRFanClubCell> loadFor(VRTableControllerHelper& page, const std::string& title,
                                                const std::string& iconName);
    bool hasConstantHeight() const override { return true; }
    // The badge is a red one at the row's right end, hidden while its number is 0.
    void awakeFromNib() override;

    platform::ui::ImageView* iconView() const { return mIconView.get(); }
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    VRBadgeView* badgeView() const { return mBadgeView.get(); }
    void setIconView(platform::ui::ImageView* view) { mIconView.reset(view); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setBadgeView(VRBadgeView* view) { mBadgeView.reset(view); }
    const std::string& controllerName() const { return mControllerName; }
    void setControllerName(std::string name) { mControllerName = std::move(name); }
    const std::string& createControllerSelector() const { return mCreateControllerSelector; }
    void setCreateControllerSelector(std::string selector) { mCreateControllerSelector = std::move(selector); }

private:
    platform::Ref<platform::ui::ImageView> mIconView;
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<VRBadgeView> mBadgeView;
    std::string mControllerName;            // the page a tap loads, when there is no selector
    std::string mCreateControllerSelector;  // the page's action a tap performs, or ""
};

class VRFanClubController : public VRTableStaticControllerHelper, public VRBannerProvider {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kAnnouncementBrowser = "AnnouncementBrowser";

    VRFanClubController() = default;

    bool registeredView() const { return mRegisteredView; }

    // The rows' own actions.
    void inviteFriends();
    void createSuggestionBrowser();
    void createDeveloperRecommendationsBrowser();

    Sections buildTableSectionDescriptions() override;
    void viewWillAppear(bool bAnimated) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

    // No banner.
    bool isBannerAvailableNow() override { return false; }
    std::string bannerCellControllerName() override { return "GameDiscoveryImageHyperlink"; }
    platform::Object* getBannerResource() override { return nullptr; }
    void onBannerClicked() override {}

private:
    platform::Ref<VRFanClubCell> createCell(const std::string& title, const std::string& iconName,
                                            const std::string& controllerName, const std::string& selector);
    // The context game's profile (the running game's when the page has none).
    platform::Object* contextGame();
    void push(platform::ui::ViewController* page);

    bool mRegisteredView = false;  // the service heard of this visit
    platform::Ref<VRGameProfilePageInfo> mRunningGame;  // the game of a club opened outside a game's pages
};
