// The game's profile page.
#include "PageControllers/GameProfile/VRGameProfileController.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRPageAlert.h"
#include "PageControllers/Chat/VRSelectChatRoomDefinitionController.h"
#include "PageControllers/VRPageHelpers.h"

#include "Achievement/VRAchievementService.h"
#include "Announcement/VRAnnouncementService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Session/VRByName.h"
#include "USer/VRUser.h"
#include "VRNSNotifications.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {

// The warning about forums is shown once per run of the program.
bool g_bWarnedAboutDiscussions = false;

using VRPageHelpers::textOf;

// Reads a count out of a notification's user info. Missing info, a missing key or a value that is
// not a number all give 0, so such a notification clears the badge instead of failing.
uint32_t notedCount(const Notification& note, const char* key)
{
    const Dictionary* info = note.userInfo();
    const auto* number = info != nullptr ? dynamic_cast<const Number*>(info->get(key)) : nullptr;
    return number != nullptr ? static_cast<uint32_t>(number->integerValue()) : 0;
}

// Calls a setter by name on a page whose class this file does not include. A page that does not
// answer the selector is left alone. The value is taken as a reference object, so one made in the
// call's argument list lives until the call returns.
void performIfAnswered(Object& target, const char* selector, const Ref<Object>& value)
{
    if (target.respondsTo(Selector::named(selector)))
        target.perform(selector, value.get());
}

} // namespace

// Binds selector names to methods. The outlets and button presses are reached by these names, and
// so are the answers to requests: the delegates built in _downloadGameProfileInfo and
// pressedEnableVudaRovod name "_downloadedGameProfile:", "_switchToOnlineMode" and others as text.
// A method renamed here has to be renamed there too, as the compiler does not check the match.
const ClassInfo& VRGameProfileController::staticClass()
{
    return defineClassOnce<VRGameProfileController, VRViewController>("VRGameProfileController", [](ClassInfo& cls) {
        cls.action<&VRGameProfileController::setLeaderboardsButton>("setLeaderboardsButton:");
        cls.action<&VRGameProfileController::setAchievementsButton>("setAchievementsButton:");
        cls.action<&VRGameProfileController::setDiscussionsButton>("setDiscussionsButton:");
        cls.action<&VRGameProfileController::setWhosPlayingButton>("setWhosPlayingButton:");
        cls.action<&VRGameProfileController::setChallengesButton>("setChallengesButton:");
        cls.action<&VRGameProfileController::setFanClubButton>("setFanClubButton:");
        cls.action<&VRGameProfileController::setDiscussionsLongButton>("setDiscussionsLongButton:");
        cls.action<&VRGameProfileController::setWhosPlayingLongButton>("setWhosPlayingLongButton:");
        cls.action<&VRGameProfileController::setFanClubLongButton>("setFanClubLongButton:");
        cls.action<&VRGameProfileController::setBackgroundView>("setBackgroundView:");
        cls.action<&VRGameProfileController::setButtonPanel>("setButtonPanel:");
        cls.action<&VRGameProfileController::pressedLeaderboards>("pressedLeaderboards");
        cls.action<&VRGameProfileController::pressedAchievements>("pressedAchievements");
        cls.action<&VRGameProfileController::pressedChallenges>("pressedChallenges");
        cls.action<&VRGameProfileController::pressedFanClub>("pressedFanClub");
        cls.action<&VRGameProfileController::pressedWhosPlaying>("pressedWhosPlaying");
        cls.action<&VRGameProfileController::pressedDiscussions>("pressedDiscussions");
        cls.action<&VRGameProfileController::pressedEnableVudaRovod>("pressedEnableVudaRovod");
        cls.action<&VRGameProfileController::refreshView>("refreshView");
        cls.action<&VRGameProfileController::registerForBadgeNotifications>("registerForBadgeNotifications");
        cls.action<&VRGameProfileController::_downloadedGameProfile>("_downloadedGameProfile:");
        cls.action<&VRGameProfileController::_failedDownloadingGameProfile>("_failedDownloadingGameProfile");
        cls.action<&VRGameProfileController::_switchToOnlineMode>("_switchToOnlineMode");
        cls.action<&VRGameProfileController::_stayInOfflineMode>("_stayInOfflineMode");
        cls.addAction(Selector::named("setClientApplicationId:"), [](Object& self, Object* id, Object*) {
            const std::string text = textOf(id);
            // Empty text is stored as no id, which later stands for the running game.
            static_cast<VRGameProfileController&>(self).setClientApplicationId(text.empty() ? std::nullopt
                                                                                            : std::optional<std::string>(text));
            return Ref<Object>();
        });
        VRControllerLoader::registerParameterSetter(cls, "setClientApplicationId:");
        cls.addClassAction(Selector::named("showGameProfileWithClientApplicationId:compareToUser:"),
                           [](const ClassInfo&, Object* id, Object* user) {
                               return Ref<Object>(showGameProfileWithClientApplicationId(textOf(id), user));
                           });
        cls.addClassAction(Selector::named("showGameProfileWithClientApplicationId:"), [](const ClassInfo&, Object* id, Object*) {
            return Ref<Object>(showGameProfileWithClientApplicationId(textOf(id), nullptr));
        });
        cls.addClassAction(Selector::named("showGameProfileWithLocalApplication"),
                           [](const ClassInfo&, Object*, Object*) { return Ref<Object>(showGameProfileWithLocalApplication()); });
        cls.addClassAction(Selector::named("setPushControllerData:withGameProfileInfo:"), [](const ClassInfo&, Object* page, Object* info) {
            // A first argument that is not a view controller is ignored. An info object of another
            // type is passed on as null, which setPushControllerData accepts.
            if (auto* controller = dynamic_cast<ViewController*>(page))
                setPushControllerData(*controller, dynamic_cast<VRGameProfilePageInfo*>(info));
            return Ref<Object>();
        });
    });
}

// The badge observers and the delayed dashboard switches are both registered under this object's
// address. The observers capture it as well, so they have to be removed before it is gone.
VRGameProfileController::~VRGameProfileController()
{
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    RunLoop::main().cancelCalls(this);
}

// Opens the profile of a game on top of the active navigation controller. The returned page is
// null if loading failed, but a page that is returned may not have been pushed: that happens when
// there is no active navigation controller.
Ref<VRGameProfileController> VRGameProfileController::showGameProfileWithClientApplicationId(const std::string& clientApplicationId,
                                                                                             Object* compareToUser)
{
    const bool bLarge = VudaRovod::isLargeScreen();
    Ref<ViewController> loaded = VRControllerLoader::load(bLarge ? "GameProfileWithNavBar" : "GameProfile", nullptr);
    Ref<VRGameProfileController> page(dynamic_cast<VRGameProfileController*>(loaded.get()));
    if (!page)
        return nullptr;
    // Asking for the view makes the page load its layout, which is what connects the button panel.
    // Without this the panel could still be null here and would miss its navigation bar setting.
    if (bLarge && page->buttonPanel() == nullptr)
        (void)page->view();
    if (bLarge && page->buttonPanel() != nullptr)
        page->buttonPanel()->setWithNavBar(true);
    // Set before the push, because the page starts its download with this id once it appears.
    page->setClientApplicationId(clientApplicationId.empty() ? std::nullopt : std::optional<std::string>(clientApplicationId));
    Object* active = VudaRovod::getActiveNavigationController();
    const auto* user = dynamic_cast<const VRUser*>(compareToUser);
    auto* framed = dynamic_cast<VRFramedNavigationController*>(active);
    // The comparison needs another player and a framed navigation controller. If the user is null,
    // is the local player, or the controller is of another kind, the page is pushed plainly.
    if (user != nullptr && !user->isLocalUser() && framed != nullptr)
        framed->pushViewControllerInContextOfLocalUserComparedTo(page.get(), true, compareToUser);
    else if (auto* navigation = dynamic_cast<NavigationController*>(active))
        navigation->pushViewController(page.get(), true);
    return page;
}

// Without an application id this passes "", which the callee stores as no id, and the page then
// still counts as the running game's.
Ref<VRGameProfileController> VRGameProfileController::showGameProfileWithLocalApplication()
{
    return showGameProfileWithClientApplicationId(VudaRovod::clientApplicationId().value_or(""), nullptr);
}

// Gives a page about to be pushed what it needs to know about the game, according to its class.
// The order of the tests matters: chat rooms need no info and leaderboards take it even when null,
// so both come before the null check; the branches after it read the info's fields. A page of some
// other class is left as it is.
void VRGameProfileController::setPushControllerData(ViewController& controller, VRGameProfilePageInfo* info)
{
    const auto text = [](const std::optional<std::string>& value) { return Ref<Object>(String::make(value.value_or(""))); };
    if (auto* rooms = dynamic_cast<VRSelectChatRoomDefinitionController*>(&controller)) {
        // A list its opener already pointed at some rooms (the global rooms' launcher) keeps them.
        if (!rooms->includeGlobalRooms() && !rooms->includeDeveloperRooms() && !rooms->includeApplicationRooms()) {
            rooms->setIncludeDeveloperRooms(true);
            rooms->setIncludeApplicationRooms(true);
        }
        return;
    }
    // The leaderboard page receives the whole info object, null included, where the pages below
    // get single values.
    if (VRByName::isKindOf(&controller, "VRLeaderboardController")) {
        performIfAnswered(controller, "setGameProfileInfo:", Ref<Object>(info));
        return;
    }
    if (info == nullptr)
        return;
    const bool bAchievements = VRByName::isKindOf(&controller, "VRAchievementListController");
    if (bAchievements || VRByName::isKindOf(&controller, "VRWhosPlayingController")) {
        performIfAnswered(controller, "setApplicationName:", text(info->m_sName));
        performIfAnswered(controller, "setApplicationId:", String::make(info->resourceId()));
        performIfAnswered(controller, "setApplicationIconUrl:", text(info->m_sIconUrl));
        // Only the achievement list is told whether the local player owns the game; the list of
        // players shares the other three values.
        if (bAchievements)
            performIfAnswered(controller, "setDoesUserHaveApplication:", Number::fromBool(info->m_bOwnedByLocalPlayer));
        return;
    }
    if (VRByName::isKindOf(&controller, "VRChallengeListController")) {
        performIfAnswered(controller, "setClientApplicationId:", String::make(info->resourceId()));
        performIfAnswered(controller, "setListType:", Number::fromInteger(0));
    }
}

// Makes the next press of the discussions button warn again, on whichever page it happens, since
// the flag is shared by all profile pages.
void VRGameProfileController::resetDiscussionsWarning()
{
    g_bWarnedAboutDiscussions = false;
}

void VRGameProfileController::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    mLastAlert = VRPageAlert::show(*this, title, message, button);
}

// The flag is set before the alert is shown, and the forum is pushed without waiting for the
// player to dismiss it. Later presses, from any profile page, go straight to the forum.
void VRGameProfileController::pressedDiscussions()
{
    if (!g_bWarnedAboutDiscussions) {
        g_bWarnedAboutDiscussions = true;
        showAlert("", kDiscussionsWarning, "Ok");
    }
    pushControllerByName("ForumTopicList");
}

void VRGameProfileController::pressedEnableVudaRovod()
{
    showLoadingScreen();
    // The two outcomes are registered before the approval dialog is presented, so they are in
    // place whatever the player answers. The loading screen started above ends in one of several
    // ways: through the dialog's second delegate, in _stayInOfflineMode, or when the download
    // begun by _switchToOnlineMode finishes.
    VudaRovod::addBootstrapDelegates(VRDelegate(this, Selector::named("_switchToOnlineMode")),
                                     VRDelegate(this, Selector::named("_stayInOfflineMode")));
    VudaRovod::presentUserVarodApprovalModal(VRDelegate(), VRDelegate(this, Selector::named("hideLoadingScreen")));
}

// Nothing happens when no page of that name can be loaded.
void VRGameProfileController::pushControllerByName(const std::string& name)
{
    Ref<ViewController> page = VRControllerLoader::load(name, nullptr);
    if (page)
        pushController(page.get());
}

void VRGameProfileController::pushController(ViewController* controller)
{
    if (controller == nullptr)
        return;
    // The game's data goes in before the push, so the new page already has it when it starts to
    // appear. The info may still be null if the profile has not arrived.
    setPushControllerData(*controller, mGameProfileInfo.get());
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(controller, true);
}

void VRGameProfileController::registerForBadgeNotifications()
{
    // A second call would otherwise add a second pair of observers, and each change would be
    // handled twice.
    if (mObservingBadges)
        return;
    mObservingBadges = true;
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver(static_cast<const void*>(this), VRNSNotificationUnviewedChallengeCountChanged, nullptr,
                       [this](const Notification& note) {
                           _unviewedChallengesChanged(notedCount(note, VRNSNotificationInfoUnviewedChallengeCount));
                       });
    centre.addObserver(static_cast<const void*>(this), VRNSNotificationUnreadAnnouncementCountChanged, nullptr,
                       [this](const Notification& note) {
                           _unreadAnnouncementsChanged(notedCount(note, VRNSNotificationInfoUnreadAnnouncementCount));
                       });
}

// Does nothing until a profile with challenges has been loaded. After that it updates the button
// and then the page's own badge, which is the sum of challenges and announcements: 3 new
// challenges with 2 on the fan club button give "5".
void VRGameProfileController::_unviewedChallengesChanged(uint32_t count)
{
    if (!mGameProfileInfo || !mGameProfileInfo->m_bHasChallenges)
        return;
    if (mChallengesButton)
        mChallengesButton->setBadgeCount(count);
    // The counts themselves, not the badges' texts ("99+").
    const uint64_t fanClub = mFanClubButton ? mFanClubButton->badgeCount() : 0;
    // Widened to 64 bits before adding, so two large 32-bit counts cannot wrap round. A sum of
    // zero is passed on as "0".
    setBadgeValue(std::to_string(uint64_t(count) + fanClub));
}

// The counterpart of _unviewedChallengesChanged, but it does not wait for a profile. The count
// goes to whichever fan club button the last refresh put in the panel, then is added to the
// challenge button's count for the page's badge.
void VRGameProfileController::_unreadAnnouncementsChanged(uint32_t count)
{
    VRBadgeButton* fanClub = mUsingLongButtons ? mFanClubLongButton.get() : mFanClubButton.get();
    if (fanClub != nullptr)
        fanClub->setBadgeCount(count);
    const uint64_t challenges = mChallengesButton ? mChallengesButton->badgeCount() : 0;
    setBadgeValue(std::to_string(uint64_t(count) + challenges));
}

void VRGameProfileController::_downloadGameProfileInfo()
{
    const std::optional<std::string> local = VudaRovod::clientApplicationId();
    // The loading screen is kept for other games. With no id, an empty id or the running game's
    // own id, the page stays usable while its profile is fetched. If the program is "12", a page
    // for "88" shows the loading screen and a page for "12" does not.
    if (mClientApplicationId && !mClientApplicationId->empty() && mClientApplicationId != local)
        showLoadingScreen();
    VRClientApplicationService::getGameProfilePageInfo(mClientApplicationId, VRDelegate(this, Selector::named("_downloadedGameProfile:")),
                                                       VRDelegate(this, Selector::named("_failedDownloadingGameProfile")));
}

// Takes the first object of the returned series as the profile. An answer of another type leaves
// the profile null, and the refresh then treats the game as having no leaderboards, achievements
// or challenges.
void VRGameProfileController::_downloadedGameProfile(Object* result)
{
    hideLoadingScreen();
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    mGameProfileInfo.reset(series != nullptr ? dynamic_cast<VRGameProfilePageInfo*>(series->objectAtIndex(0)) : nullptr);
    // The frame is told of the new game even when the profile is null, so it does not keep the
    // context of the previous one.
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController()))
        framed->changeGameContext(mGameProfileInfo.get());
    // Without a short name the title stays as it was.
    if (mGameProfileInfo && mGameProfileInfo->m_sShortName && !mGameProfileInfo->m_sShortName->empty())
        setTitle(*mGameProfileInfo->m_sShortName);
    _refreshView();
}

// Drops any earlier profile, so the page does not go on offering features from it. With the
// profile null, viewDidAppear will try the download again the next time the page appears.
void VRGameProfileController::_failedDownloadingGameProfile()
{
    hideLoadingScreen();
    mGameProfileInfo.reset();
    _refreshView();
}

// Switches the dashboard first and then fetches the profile. The loading screen is left up here;
// the download's success or failure handler takes it down.
void VRGameProfileController::_switchToOnlineMode()
{
    VudaRovod::switchToOnlineDashboard();
    _downloadGameProfileInfo();
}

void VRGameProfileController::_stayInOfflineMode()
{
    hideLoadingScreen();
    _refreshView();
}

// More than three buttons means the grid, otherwise a single column of long buttons. The widths
// agree on a small screen: two grid columns of 154 make 308 in portrait, and three of 156 make 468
// in landscape.
Size VRGameProfileController::_buttonSizeForMaxButtons(int maxButtons)
{
    const bool bLarge = VudaRovod::isLargeScreen();
    const bool bLandscape = VudaRovod::isInLandscapeMode();
    if (maxButtons > 3)
        return bLarge ? Size{210, 149} : bLandscape ? Size{156, 97} : Size{154, 118};
    return bLarge ? Size{628, 99} : bLandscape ? Size{468, 65} : Size{308, 65};
}

// Names the picture for a grid row. Portrait has two columns, so six buttons fill three rows and
// row 1 is "Middle". Landscape has three columns and two rows, so row 1 is already "Bottom".
std::string VRGameProfileController::rowPart(int row)
{
    if (row == 0)
        return "Top";
    if (row == 1 && !VudaRovod::isInLandscapeMode())
        return "Middle";
    return "Bottom";
}

// Row 1 in portrait uses "VRGameProfileButtonMiddle.png" and "VRGameProfileButtonMiddleHit.png".
// If a picture is not found the button keeps its current background, but the name is recorded all
// the same.
void VRGameProfileController::_configureButton(Button& button, int row)
{
    const std::string name = "VRGameProfileButton" + rowPart(row);
    if (Ref<Image> normal = Image::named(name + ".png"))
        button.setNormalBackgroundImage(normal->stretchable(1, 1));
    if (Ref<Image> hit = Image::named(name + "Hit.png"))
        button.setHighlightedBackgroundImage(hit->stretchable(1, 1));
    mPictureNames[&button] = name + ".png";
}

void VRGameProfileController::_configureLongButton(Button& button)
{
    if (Ref<Image> normal = Image::named("VRButtonBevel.png"))
        button.setNormalBackgroundImage(normal->stretchable(0, 1));
    if (Ref<Image> hit = Image::named("VRButtonBevelHit.png"))
        button.setHighlightedBackgroundImage(hit->stretchable(0, 1));
    mPictureNames[&button] = "VRButtonBevel.png";
}

// The button serves purely as a lookup key. One that has not been configured gives an empty
// string.
std::string VRGameProfileController::backgroundNameOf(const Button* button) const
{
    const auto found = mPictureNames.find(button);
    return found != mPictureNames.end() ? found->second : std::string();
}

// Compares the ids of the two profiles, not the objects. It is false while either profile is
// missing, so badge counts are not filled in before the download has finished.
bool VRGameProfileController::showsLocalGame() const
{
    const Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo();
    return mGameProfileInfo && local && mGameProfileInfo->resourceId() == local->resourceId();
}

void VRGameProfileController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    // A first setup for the full grid; _refreshView configures the panel again once it knows which
    // buttons to show.
    if (mButtonPanel)
        mButtonPanel->configure(6, _buttonSizeForMaxButtons(6), Size{0, 0}, nullptr);
}

void VRGameProfileController::viewDidAppear(bool bAnimated)
{
    // A page that already has its profile, for example when the player comes back to it, does not
    // download it again.
    if (!mGameProfileInfo)
        _downloadGameProfileInfo();
    const bool bOnline = VudaRovod::isOnline();
    // The dashboard is switched when the connection state no longer matches what the last refresh
    // saw. The switch is put off to the run loop, so it does not replace pages in the middle of
    // this appearance callback. It is scheduled under this object, which lets the destructor
    // cancel it.
    if (bOnline && mWasOfflineLastRefresh)
        RunLoop::main().callAfter(0, [] { VudaRovod::switchToOnlineDashboard(); }, this);
    else if (!bOnline && !mWasOfflineLastRefresh)
        RunLoop::main().callAfter(0, [] { VudaRovod::switchToOfflineDashboard(); }, this);
    VRViewController::viewDidAppear(bAnimated);
}

bool VRGameProfileController::isBannerAvailableNow()
{
    NavigationController* navigation = navigationController();
    // True while at most one page is on the stack, so a profile pushed on top of another page gets
    // no banner.
    return navigation != nullptr && navigation->viewControllers().size() < 2;
}

// Who changed does not matter here: the profile is fetched again for whichever users are now set.
void VRGameProfileController::profileUsersChanged(Object*, Object*)
{
    _downloadGameProfileInfo();
}

// Rebuilds the button panel from the current profile, which may be null, and from the connection
// state. The view is asked for first so that the outlets are connected. It then hides all buttons,
// empties the panel, lays out either the long column or the grid, and finally disables what cannot
// be used offline.
void VRGameProfileController::_refreshView()
{
    (void)view();
    // Cleared at the start and set again near the end of the offline part, so viewDidAppear can
    // tell which state this refresh drew.
    mWasOfflineLastRefresh = false;
    // Hides the buttons of both layouts, so none is left over from the one used before. The casts
    // give the list a single element type.
    for (Button* button : {mLeaderboardsButton.get(), mAchievementsButton.get(), static_cast<Button*>(mChallengesButton.get()),
                           mDiscussionsButton.get(), static_cast<Button*>(mFanClubButton.get()), mWhosPlayingButton.get(),
                           mDiscussionsLongButton.get(), static_cast<Button*>(mFanClubLongButton.get()), mWhosPlayingLongButton.get()})
        if (button != nullptr)
            button->setHidden(true);
    if (!mButtonPanel)
        return;
    mButtonPanel->removeAllButtons();
    mButtonPanel->setHeaderView(nullptr);

    const VRGameProfilePageInfo* info = mGameProfileInfo.get();
    const bool bLeaderboards = info != nullptr && info->m_bHasLeaderboards;
    const bool bAchievements = info != nullptr && info->m_bHasAchievements;
    const bool bChallenges = info != nullptr && info->m_bHasChallenges;
    // Discussions depend on whether user content is allowed, not on the game's profile.
    const bool bDiscussions = VudaRovod::allowUserGeneratedContent();
    const bool bLocalGame = showsLocalGame();

    // The long column is for a game with none of the three features, and it needs all three long
    // buttons in the layout. If one is missing the grid is used instead.
    if (mDiscussionsLongButton && mFanClubLongButton && mWhosPlayingLongButton && !bLeaderboards && !bAchievements && !bChallenges) {
        mUsingLongButtons = true;
        mButtonPanel->configure(3, _buttonSizeForMaxButtons(3), Size{0, 0}, nullptr);
        mButtonPanel->setFixedNumColumns(1);
        mButtonPanel->setCenteredVertically(false);
        int position = 0;
        const Size size = _buttonSizeForMaxButtons(3);
        const auto place = [&](Button& button) {
            _configureLongButton(button);
            button.setFrame({{0, 0}, size});
            // The position moves on only when a button is placed, so without discussions the fan
            // club button takes position 0 and no gap is left.
            mButtonPanel->setButton(&button, position++);
        };
        if (bDiscussions)
            place(*mDiscussionsLongButton);
        // The unread count belongs to the running game, so another game's page does not show it.
        if (bLocalGame)
            mFanClubLongButton->setBadgeCount(VRAnnouncementService::unreadAnnouncements());
        place(*mFanClubLongButton);
        place(*mWhosPlayingLongButton);
    } else {
        mUsingLongButtons = false;
        const int columns = VudaRovod::isInLandscapeMode() ? 3 : 2;
        mButtonPanel->configure(6, _buttonSizeForMaxButtons(6), Size{0, 0}, nullptr);
        mButtonPanel->setFixedNumColumns(columns);
        mButtonPanel->setCenteredVertically(true);
        int position = 0;
        const Size size = _buttonSizeForMaxButtons(6);
        const auto place = [&](Button* button, bool bOn) {
            if (button == nullptr || !bOn)
                return;
            // The row comes from the position before it is advanced. In portrait, a game with
            // everything but achievements puts leaderboards and challenges at 0 and 1 (row 0),
            // discussions and fan club at 2 and 3 (row 1), and the players' list at 4 (row 2,
            // "Bottom").
            _configureButton(*button, position / columns);
            button->setFrame({{0, 0}, size});
            mButtonPanel->setButton(button, position++);
        };
        place(mLeaderboardsButton.get(), bLeaderboards);
        place(mAchievementsButton.get(), bAchievements);
        if (mChallengesButton && bChallenges && bLocalGame)
            mChallengesButton->setBadgeCount(VudaRovod::unviewedChallengesCount());
        place(mChallengesButton.get(), bChallenges);
        place(mDiscussionsButton.get(), bDiscussions);
        if (mFanClubButton && bLocalGame)
            mFanClubButton->setBadgeCount(VRAnnouncementService::unreadAnnouncements());
        place(mFanClubButton.get(), true);
        place(mWhosPlayingButton.get(), true);
    }

    // The rest applies offline; an online refresh ends here with the flag still false.
    if (VudaRovod::isOnline())
        return;
    for (Button* button : {static_cast<Button*>(mChallengesButton.get()), mDiscussionsButton.get(), mWhosPlayingButton.get(),
                           static_cast<Button*>(mFanClubButton.get()), mDiscussionsLongButton.get(), mWhosPlayingLongButton.get(),
                           static_cast<Button*>(mFanClubLongButton.get())})
        if (button != nullptr)
            mButtonPanel->disableButton(button, nullptr);
    // Achievements and leaderboards stay usable offline as long as their services report having
    // some. The others are disabled above without such a test.
    const bool bNoAchievements = !VRAchievementService::hasAchievements();
    const bool bNoLeaderboards = !VRLeaderboardService::hasLeaderboards();
    if (bNoAchievements && mAchievementsButton)
        mButtonPanel->disableButton(mAchievementsButton.get(), nullptr);
    if (bNoLeaderboards && mLeaderboardsButton)
        mButtonPanel->disableButton(mLeaderboardsButton.get(), nullptr);
    mWasOfflineLastRefresh = true;
    // The alert speaks for the page on screen: a page the player has left (popped, or covered by
    // the page opened from it) says nothing over another one.
    if (bNoAchievements && bNoLeaderboards && isOnScreen())
        showAlert(kNoOfflineTitle, VRPageHelpers::filled(kNoOfflineMessage, {gameName()}), "OK");
}

bool VRGameProfileController::isOnScreen() const
{
    // A page still on its way in counts too, so a refresh during the transition can show its
    // alert.
    return appearance() == Appearance::Appearing || appearance() == Appearance::Appeared;
}

// Unlike showsLocalGame this looks at the requested id and not at a downloaded profile, so it also
// works offline. No id and an empty id both stand for the running game.
bool VRGameProfileController::showsRunningGame() const
{
    return !mClientApplicationId || mClientApplicationId->empty() || mClientApplicationId == VudaRovod::clientApplicationId();
}

// Picks a name for messages: first the downloaded profile's short name, then the program's own
// names if this is the running game's page, and last the words "this game". The result is never
// empty.
std::string VRGameProfileController::gameName() const
{
    if (mGameProfileInfo && mGameProfileInfo->m_sShortName && !mGameProfileInfo->m_sShortName->empty())
        return *mGameProfileInfo->m_sShortName;
    // Without the profile info only the running game's own page knows its name; another game's
    // page is not given the running game's.
    std::string name;
    if (showsRunningGame())
        name = VudaRovod::applicationShortDisplayName().value_or(VudaRovod::applicationDisplayName().value_or(""));
    return name.empty() ? "this game" : name;
}

namespace {
// The comma expression calls staticClass for its effect during static initialisation; the constant
// exists just to make that call happen.
const bool s_bVRGameProfileControllerRegistered = (VRGameProfileController::staticClass(), true);
} // namespace
