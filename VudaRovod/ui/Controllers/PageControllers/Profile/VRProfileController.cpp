// The profile page.
#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/VRPageHelpers.h"

#include "Common/VRFramedNavigationController.h"

#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumPost.h"
#include "Friends/VRFriendsService.h"
#include "NSCategories/VRAbuseReporter.h"
#include "Profile/VRProfileService.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

// Shows a player's friend and game counts and lets the local user follow, message or report that
// player. showProfileForUser loads the page and pushes it together with the user; the page stores
// no player itself, so its methods ask user() each time. Its first appearance requests the
// profile, and the reply fills two series headers that supply the summary lines and decide whether
// the friends and games buttons lead anywhere. Service replies arrive by selector name, so the
// reply methods must stay registered under the names the requests use.
const ClassInfo& VRProfileController::staticClass()
{
    return defineClassOnce<VRProfileController, VRViewController>("VRProfileController", [](ClassInfo& cls) {
        cls.action<&VRProfileController::setFriendsSubtextLabel>("setFriendsSubtextLabel:");
        cls.action<&VRProfileController::setGamesSubtextLabel>("setGamesSubtextLabel:");
        cls.action<&VRProfileController::setActionPanelView>("setActionPanelView:");
        cls.action<&VRProfileController::setToggleFriendButton>("setToggleFriendButton:");
        cls.action<&VRProfileController::setReportUserForumPost>("setReportUserForumPost:");
        cls.action<&VRProfileController::setForumThreadView>("setForumThreadView:");
        cls.action<&VRProfileController::onFriendsClicked>("onFriendsClicked");
        cls.action<&VRProfileController::onGamesClicked>("onGamesClicked");
        cls.action<&VRProfileController::onInstantMessage>("onInstantMessage");
        cls.action<&VRProfileController::onToggleFollowing>("onToggleFollowing");
        cls.action<&VRProfileController::onFlag>("onFlag");
        cls.action<&VRProfileController::_profileDownloadSucceeded>("_profileDownloadSucceeded:");
        cls.action<&VRProfileController::onFollowChangedState>("onFollowChangedState:");
        cls.action<&VRProfileController::onFollowFailedChangingState>("onFollowFailedChangingState:");
        cls.action<&VRProfileController::_conversationStarted>("_conversationStarted:");
        cls.action<&VRProfileController::_conversationError>("_conversationError:");
        // Class actions receive untyped objects; an argument that is not a VRUser becomes null in
        // the cast, and both functions accept a null user.
        cls.addClassAction(Selector::named("showProfileForUser:"), [](const ClassInfo&, Object* user, Object*) {
            showProfileForUser(dynamic_cast<VRUser*>(user));
            return Ref<Object>();
        });
        cls.addClassAction(Selector::named("getProfileControllerForUser:andNavController:"),
                           [](const ClassInfo&, Object* user, Object* navigation) {
                               return Ref<Object>(getProfileControllerForUser(dynamic_cast<VRUser*>(user),
                                                                              dynamic_cast<NavigationController*>(navigation)));
                           });
    });
}

// Besides a missing user or navigation, a null page also ends the call: either the visible page
// already shows this user or the page could not be loaded.
void VRProfileController::showProfileForUser(VRUser* user)
{
    auto* navigation = dynamic_cast<NavigationController*>(VudaRovod::getActiveNavigationController());
    if (user == nullptr || navigation == nullptr)
        return;
    // Holds the user for the whole call, since loading and pushing a page run other code while
    // only a bare pointer was passed in.
    const Ref<VRUser> keep(user);
    Ref<VRProfileController> page = getProfileControllerForUser(user, navigation);
    if (!page)
        return;
    // The framed navigation takes the user along with the page, which is how user() can later find
    // the player; a plain navigation has no such parameter.
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigation))
        framed->pushViewController(page.get(), true, user);
    else
        navigation->pushViewController(page.get(), true);
}

Ref<VRProfileController> VRProfileController::getProfileControllerForUser(VRUser* user, NavigationController* navigation)
{
    if (user == nullptr)
        return nullptr;
    if (navigation != nullptr) {
        // Only the visible page is compared, so a profile of the same player deeper in the stack
        // does not stop a new one. Ids are compared because two separate objects can describe one
        // player.
        if (auto* shown = dynamic_cast<VRProfileController*>(navigation->visibleViewController())) {
            const VRUser* shownUser = shown->user();
            if (shownUser != nullptr && shownUser->resourceId() == user->resourceId())
                return nullptr;
        }
    }
    Ref<ViewController> loaded = VRControllerLoader::load(kLoaderName, nullptr);
    // The cast gives null when nothing was loaded or the loaded page is of another class, and the
    // caller gets that null.
    Ref<VRProfileController> page(dynamic_cast<VRProfileController*>(loaded.get()));
    // The new page is not tied to its user yet, so the title is set from the argument;
    // viewWillAppear replaces it later.
    if (page)
        page->setTitle(user->name().value_or(""));
    return page;
}

// Looks for this page's record in its own framed navigation, or in the active one when it has
// none, and falls back to the page's context user. The result is borrowed and may be null, so
// callers check it.
VRUser* VRProfileController::user() const
{
    // This page's own record: the frame asks for the banner before the page is on its stack, and
    // a page pushed above this one may be about someone else.
    auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController());
    if (framed == nullptr)
        framed = dynamic_cast<VRFramedNavigationController*>(VudaRovod::getActiveNavigationController());
    if (framed != nullptr)
        for (const VRFramedControllerInfo& info : framed->controllerInfos())
            if (info.controller.get() == this)
                return dynamic_cast<VRUser*>(info.user.get());
    return dynamic_cast<VRUser*>(getPageContextUser());
}

// An unknown player counts as not local, so methods that act on the player also check user() for
// null.
bool VRProfileController::isLocalUsersProfile() const
{
    const VRUser* shown = user();
    return shown != nullptr && shown->resourceId() == VudaRovod::lastLoggedInUserId();
}

void VRProfileController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    const VRUser* shown = user();
    setTitle(shown != nullptr ? shown->name().value_or("") + "'s Profile" : std::string("Profile"));
}

void VRProfileController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    // The headers double as a loaded mark: returning from a pushed page does not ask again, while
    // a reply that brought neither header leads to a new request at the next appearance.
    if (mFriendsInfo || mGamesInfo)
        return;
    const VRUser* shown = user();
    showLoadingScreen();
    // Without a known player the request carries no id. The failure reply only takes the loading
    // screen down, leaving both headers null.
    VRProfileService::getProfileForUser(shown != nullptr ? std::optional<std::string>(shown->resourceId()) : std::nullopt,
                                        VRDelegate(this, Selector::named("_profileDownloadSucceeded:")),
                                        VRDelegate(this, Selector::named("hideLoadingScreen")));
}

// The verb is "have" or "has": 0 gives "You have not added any friends", 1 gives "You have 1
// friend", 12 gives "Ann has 12 friends". Zero has already returned, so the test below 2 matches
// just 1.
std::string VRProfileController::friendsLine(const std::string& subject, const std::string& verb, uint32_t friends)
{
    if (friends == 0)
        return subject + " " + verb + " not added any friends";
    return subject + " " + verb + " " + std::to_string(friends) + (friends < 2 ? " friend" : " friends");
}

// Here the verb is an auxiliary before "played", as in "Ann has played 1 game" or "You have played
// 5 games"; zero gives "You have not played any games".
std::string VRProfileController::gamesLine(const std::string& subject, const std::string& verb, uint32_t games)
{
    if (games == 0)
        return subject + " " + verb + " not played any games";
    return subject + " " + verb + " played " + std::to_string(games) + (games < 2 ? " game" : " games");
}

// Picks the friends and games headers out of the reply by section identifier, then redraws the
// whole page from them, from the player's record and from whether the profile is the local user's.
void VRProfileController::_profileDownloadSucceeded(Object* result)
{
    hideLoadingScreen();
    // Cleared first so that a section absent from this reply leaves null, which the lines below
    // show as zero, and not a header from an earlier reply.
    mFriendsInfo = nullptr;
    mGamesInfo = nullptr;
    if (const auto* series = dynamic_cast<const VRPaginatedSeries*>(result)) {
        for (const Ref<Object>& object : series->objects()) {
            const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get());
            // Objects that are not sections, and sections without a page, have no header to read.
            if (section == nullptr || section->page() == nullptr)
                continue;
            if (section->identifier() == "friends")
                mFriendsInfo.reset(section->page()->header());
            else if (section->identifier() == "games")
                mGamesInfo.reset(section->page()->header());
        }
    }
    VRUser* shown = user();
    const bool bLocal = isLocalUsersProfile();
    // The local user cannot befriend, message or report himself, so the panel is hidden on his own
    // profile.
    if (mActionPanelView)
        mActionPanelView->setHidden(bLocal);
    if (shown != nullptr)
        _updateFriendButtonState(shown->followedByLocalUser());
    const std::string subject = bLocal ? "You" : (shown != nullptr ? shown->name().value_or("") : std::string());
    const std::string verb = bLocal ? "have" : "has";
    if (mFriendsSubtextLabel)
        mFriendsSubtextLabel->setText(friendsLine(subject, verb, mFriendsInfo ? mFriendsInfo->m_nTotalObjects : 0));
    if (mGamesSubtextLabel)
        mGamesSubtextLabel->setText(gamesLine(subject, verb, mGamesInfo ? mGamesInfo->m_nTotalObjects : 0));
}

// A followed player gives a bordered "Remove Friend" button, any other "Add Friend". The state is
// an argument so that a reply can pass the one it has just set.
void VRProfileController::_updateFriendButtonState(bool bFollowed)
{
    if (!mToggleFriendButton)
        return;
    mToggleFriendButton->setupAsBordered(bFollowed);
    mToggleFriendButton->setTitleForAllStates(bFollowed ? "Remove Friend" : "Add Friend");
}

// Does nothing until the profile has arrived, or when the count is zero, so no empty list is
// opened.
void VRProfileController::onFriendsClicked()
{
    if (mFriendsInfo && mFriendsInfo->m_nTotalObjects != 0)
        VRPageHelpers::pushPageNamed(*this, "Friends");
}

void VRProfileController::onGamesClicked()
{
    if (mGamesInfo && mGamesInfo->m_nTotalObjects != 0)
        VRPageHelpers::pushPageNamed(*this, "PlayedGame", std::string("Games Played"));
}

// Chooses the request from the current follow flag but leaves the flag alone; it changes only in
// the success reply, so a failure has nothing to undo.
void VRProfileController::onToggleFollowing()
{
    VRUser* shown = user();
    if (shown == nullptr || isLocalUsersProfile())
        return;
    showLoadingScreen();
    const VRDelegate success(this, Selector::named("onFollowChangedState:"));
    const VRDelegate failure(this, Selector::named("onFollowFailedChangingState:"));
    if (shown->followedByLocalUser())
        VRFriendsService::makeLocalUserStopFollowing(shown->resourceId(), success, failure);
    else
        VRFriendsService::makeLocalUserFollow(shown->resourceId(), success, failure);
}

// The reply's content is not used: the new state is the opposite of the flag on the player's
// record. The flag, the button, the facade's notice and the pending count are then brought in line
// with it.
void VRProfileController::onFollowChangedState(Object*)
{
    hideLoadingScreen();
    VRUser* shown = user();
    if (shown == nullptr)
        return;
    // Keeps the player alive while the facade is told of the change, since user() returns a
    // borrowed pointer.
    const Ref<VRUser> keep(shown);
    const bool bFollowed = !shown->followedByLocalUser();
    shown->setFollowedByLocalUser(bFollowed);
    _updateFriendButtonState(bFollowed);
    if (bFollowed)
        VudaRovod::postAddFriend(shown);
    else
        VudaRovod::postRemoveFriend(shown);
    if (shown->followsLocalUser()) {
        // Following someone who follows us accepts his request; unfollowing him makes it pending again.
        VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [bFollowed](uint32_t pending) {
            // With 3 pending, following leaves 2 and unfollowing makes 4. Zero stays zero on a
            // follow, because an unsigned 0 - 1 would wrap to 4294967295.
            return bFollowed ? (pending > 0 ? pending - 1 : 0) : pending + 1;
        });
    }
}

// The flag and the button still show the state from before the request, so only the loading screen
// has to go.
void VRProfileController::onFollowFailedChangingState(Object*)
{
    hideLoadingScreen();
}

void VRProfileController::onInstantMessage()
{
    VRUser* shown = user();
    if (shown == nullptr)
        return;
    showLoadingScreen();
    VRConversationService::startConversationWithUser(shown->resourceId(), VRDelegate(this, Selector::named("_conversationStarted:")),
                                                     VRDelegate(this, Selector::named("_conversationError:")));
}

// Expects a series holding exactly one conversation. Any other reply ends quietly, after the
// loading screen has been taken down.
void VRProfileController::_conversationStarted(Object* result)
{
    hideLoadingScreen();
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    if (series == nullptr || series->count() != 1)
        return;
    auto* conversation = dynamic_cast<VRConversation*>(series->objectAtIndex(0));
    // The conversation page is looked up by name in the registry and opened through a class
    // action, so this file does not depend on its class.
    const ClassInfo* pageClass = ClassRegistry::instance().find("VRConversationController");
    NavigationController* navigation = navigationController();
    // All three are checked before the page is created, so none is built that could not be pushed.
    if (conversation == nullptr || pageClass == nullptr || navigation == nullptr)
        return;
    const Selector opener = Selector::named("conversationWithId:withUser:");
    if (!pageClass->respondsToClassAction(opener))
        return;
    Ref<Object> page = pageClass->performClassAction(opener, String::make(conversation->resourceId()).get(),
                                                     conversation->m_pOtherUser.get());
    if (auto* screen = dynamic_cast<ViewController*>(page.get()))
        navigation->pushViewController(screen, true);
}

void VRProfileController::_conversationError(Object*)
{
    hideLoadingScreen();
    // The member holds the alert beyond this call and is what lastAlert() returns.
    mAlert = AlertView::make("Error", "An error occurred. Please try again later.", nullptr, "Ok", {});
    // The reply can come when the page's view is in no window; the alert is then created but not
    // shown.
    if (View* shown = view(); shown != nullptr && shown->window() != nullptr)
        mAlert->show(*shown->window());
}

void VRProfileController::onFlag()
{
    VRUser* shown = user();
    if (shown == nullptr || isLocalUsersProfile())
        return;
    // Reporting a forum post needs both the post and the thread page to present from. If either is
    // missing, the player is reported instead, from the root controller.
    const auto* post = dynamic_cast<const VRForumPost*>(mReportUserForumPost.get());
    if (post != nullptr && mForumThreadView) {
        VRAbuseReporter::reportAbuseByUserForumPost(shown->resourceId(), post->resourceId(), mForumThreadView.get());
        return;
    }
    VRAbuseReporter::reportAbuseByUser(shown->resourceId(), dynamic_cast<ViewController*>(VudaRovod::getRootController()));
}

Object* VRProfileController::getBannerResource()
{
    // A frame that is not shown yet cannot be asked: its pages are about the local user then.
    if (VRUser* shown = user())
        return shown;
    mBannerUser = VudaRovod::localUser();
    return mBannerUser.get();
}

// Only the local user can change the picture, so a touch on another player's banner does nothing.
void VRProfileController::bannerProfilePictureTouched()
{
    if (isLocalUsersProfile())
        VRPageHelpers::pushPageNamed(*this, "SelectProfilePicture");
}

namespace {
// Registered before main: pages load it as "Profile".
const bool s_bVRProfileControllerRegistered = (VRProfileController::staticClass(), true);
} // namespace
