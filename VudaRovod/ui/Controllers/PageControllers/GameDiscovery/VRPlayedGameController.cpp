// The games lists and the games tab's root.
#include "PageControllers/GameDiscovery/VRPlayedGameController.h"

#include "PageControllers/GameDiscovery/VRGameDiscoveryImageHyperlinkCell.h"
#include "PageControllers/GameProfile/VRGameProfileController.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "Common/VRFramedNavigationController.h"
#include "Common/VRSharedCells.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Profile/VRPlayedGame.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

// Runs the games lists in three scopes (a player's games, the friends' games, a named discovery
// page) and the games tab's root built on them. The scope and the favourite-tab flag decide which
// service call fills the table, which header and texts appear, and so must be set before a reload.
// Loaded series pass through onBeforeResourcesProcessed(), which takes the banner out, and taps on
// rows or banner meet in handleTap(). The shuffle page also borrows the shared accelerometer while
// it is on screen and must hand it back.
const VRUser* contextUserOf(const VRTableControllerHelper& page)
{
    return dynamic_cast<const VRUser*>(page.getPageContextUser());
}

// Pushes a page loaded by name as a discovery page of that name and title.
void pushDiscoveryPage(NavigationController* navigation, const std::string& pageName, const std::string& title)
{
    // The Ref keeps the new page alive until the navigation controller has it. If loading fails or
    // gives another class, the cast yields null and nothing is pushed.
    Ref<ViewController> page = VRControllerLoader::load("PlayedGame", nullptr);
    auto* games = dynamic_cast<VRPlayedGameController*>(page.get());
    if (games == nullptr || navigation == nullptr)
        return;
    // Done before the push, so the page already has its discovery scope and name when it first
    // asks for data.
    games->setTargetDiscoveryPageName(pageName);
    games->navigationItem().setTitle(title);
    games->setTitle(title);
    navigation->pushViewController(games, true);
}

} // namespace

const ClassInfo& VRPlayedGameController::staticClass()
{
    return defineClassOnce<VRPlayedGameController, VRTableSequenceControllerHelper>(
        "VRPlayedGameController", [](ClassInfo& cls) {
            cls.action<&VRPlayedGameController::onAllGamesSelected>("onAllGamesSelected");
            cls.action<&VRPlayedGameController::onFavoriteGamesSelected>("onFavoriteGamesSelected");
            cls.action<&VRPlayedGameController::varodFiveShuffle>("varodFiveShuffle");
            cls.action<&VRPlayedGameController::enableShakeAgain>("enableShakeAgain");
            cls.addAction(Selector::named("setScope:"), [](Object& self, Object* scope, Object*) {
                // The scope arrives boxed as a Number. Any other object, or null, is ignored and
                // the present scope stays.
                if (const auto* number = dynamic_cast<const Number*>(scope))
                    static_cast<VRPlayedGameController&>(self).setScope(static_cast<int>(number->integerValue()));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setTargetDiscoveryPageName:"), [](Object& self, Object* name, Object*) {
                // Unlike "setScope:", an argument that is not a String still has an effect: the
                // name becomes empty and the scope changes to the discovery page.
                const auto* text = dynamic_cast<const String*>(name);
                static_cast<VRPlayedGameController&>(self).setTargetDiscoveryPageName(text != nullptr ? text->value() : std::string());
                return Ref<Object>();
            });
            VRControllerLoader::registerParameterSetter(cls, "setTargetDiscoveryPageName:");
        });
}

const ClassInfo& VRGameDiscoveryController::staticClass()
{
    return defineClassOnce<VRGameDiscoveryController, VRPlayedGameController>("VRGameDiscoveryController");
}

VRPlayedGameController::~VRPlayedGameController()
{
    // Both steps remove pointers to this object: the accelerometer may have it as delegate, and
    // the run loop may hold a delayed call that captured it. Leaving either behind would call into
    // a destroyed page.
    restoreAccelerometer();
    RunLoop::main().cancelCalls(this);
}

void VRPlayedGameController::setTargetDiscoveryPageName(const std::string& name)
{
    mTargetDiscoveryPageName = name;
    // Naming a page always changes the scope too, so callers need no separate setScope(). A later
    // setScope() with another value makes doIndexActionWithPage() ignore the name.
    mScope = kScopeDiscoveryPage;
}

std::string VRPlayedGameController::placementFor(const std::string& pageName, int row)
{
    // Tells the description page where the tap came from. Page "new" and row 3 give
    // "playedGameController_new_3".
    return "playedGameController_" + pageName + "_" + std::to_string(row);
}

const ClassInfo* VRPlayedGameController::getService()
{
    return &VRClientApplicationService::staticClass();
}

void VRPlayedGameController::populateResourceMap(VRResourceControllerMap& map)
{
    // handleTap() tests for the same four classes. A new kind of row needs an entry here and a
    // branch there, or a tap on it does no more than deselect.
    map.addResource(VRPlayedGame::staticClass(), "PlayedGame");
    map.addResource(VRGameDiscoveryImageHyperlink::staticClass(), "GameDiscoveryImageHyperlink");
    map.addResource(VRGameDiscoveryCategory::staticClass(), "GameDiscoveryCategory");
    map.addResource(VRGameDiscoveryNewsItem::staticClass(), "GameDiscoveryNewsItem");
}

void VRPlayedGameController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // A fresh load starts at page 1, so pages count from one, not zero.
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRPlayedGameController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    const int nPage = static_cast<int>(page);
    // The friends' list and discovery pages are settled first and return, so neither the page's
    // user nor the favourite flag affects them.
    if (mScope == kScopeFriendsGames) {
        VRClientApplicationService::getPlayedGamesForLocalUsersFriends(nPage, onSuccess, onFailure);
        return;
    }
    if (mScope == kScopeDiscoveryPage) {
        VRGameDiscoveryService::getDiscoveryPageNamed(mTargetDiscoveryPageName, nPage, onSuccess, onFailure);
        return;
    }
    const VRUser* user = contextUserOf(*this);
    // A page without a context user sends no id at all. The heading and the empty-list message
    // treat that case like the local player.
    const std::optional<std::string> userId = user != nullptr ? std::optional<std::string>(user->resourceId()) : std::nullopt;
    if (mInFavoriteTab)
        VRClientApplicationService::getFavoriteGamesForUser(userId, nPage, kGamesPerPage, onSuccess, onFailure);
    else
        VRClientApplicationService::getPlayedGamesForUser(userId, nPage, kGamesPerPage, onSuccess, onFailure);
}

std::string VRPlayedGameController::getTableHeaderControllerName()
{
    // Only the played-games scope has the two tabs. For the other scopes the name is empty.
    return mScope == kScopePlayedGames ? "TabbedPageHeader" : "";
}

void VRPlayedGameController::onTableHeaderCreated(ViewController* header)
{
    auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(header);
    if (tabs == nullptr || mScope != kScopePlayedGames)
        return;
    // The tabs' selectors are sent to this target, and both are registered as actions in
    // staticClass().
    tabs->setCallbackTarget(this);
    (void)tabs->view();
    tabs->addTab("All Games", Selector::named("onAllGamesSelected"));
    tabs->addTab("Favorite Games", Selector::named("onFavoriteGamesSelected"));
    // The header may be created when the favourites are already chosen. Showing that tab keeps the
    // header in step with the flag that picks the service call.
    if (mInFavoriteTab)
        tabs->showTab("Favorite Games");
}

void VRPlayedGameController::onAllGamesSelected()
{
    // The flag changes before the reload because doIndexActionWithPage() reads it to choose
    // between played and favourite games. The other order could fetch the old tab's list again.
    mInFavoriteTab = false;
    reloadDataFromServer();
}

void VRPlayedGameController::onFavoriteGamesSelected()
{
    mInFavoriteTab = true;
    reloadDataFromServer();
}

std::string VRPlayedGameController::getLeadingCellControllerNameForSection(VRTableSectionDescription* section)
{
    // Discovery pages leave the choice to the base class, section by section. The other scopes
    // share one heading cell, whose text onLeadingCellWasLoaded() fills in.
    if (mScope == kScopeDiscoveryPage)
        return VRTableSequenceControllerHelper::getLeadingCellControllerNameForSection(section);
    return "DefaultLeading";
}

void VRPlayedGameController::onLeadingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription* section)
{
    auto* leading = dynamic_cast<VRDefaultLeadingCell*>(cell);
    // Another kind of heading cell, such as one the base class chose for a discovery page, goes
    // back to the base class.
    if (leading == nullptr) {
        VRTableSequenceControllerHelper::onLeadingCellWasLoaded(cell, section);
        return;
    }
    auto* user = dynamic_cast<VRUser*>(getPageContextUser());
    leading->populateRightIconsAsComparison(user);
    std::string text;
    // The friends' scope wins over the user. Otherwise a missing or local user gives "My Games",
    // and another player called Player1 gives "Player1's Games".
    if (mScope == kScopeFriendsGames)
        text = "Friends' Games";
    else if (user == nullptr || user->isLocalUser())
        text = "My Games";
    else
        text = user->name().value_or("") + "'s Games";
    if (leading->headerLabel() != nullptr)
        leading->headerLabel()->setText(text);
}

std::string VRPlayedGameController::getNoDataFoundMessage()
{
    if (mScope == kScopeFriendsGames)
        return "You have not added any VudaRovod friends yet. Find friends on the friends tab.";
    // This also covers discovery pages, so an empty list there reads as a failed download. The
    // texts below are for the favourites tab alone.
    if (!mInFavoriteTab)
        return "Failed to download games list";
    const auto* user = contextUserOf(*this);
    if (user == nullptr || user->isLocalUser())
        return "You don't have any favorite games. To favorite this game go to the game tab and press the Fan Club button.";
    return user->name().value_or("") + " has not added any favorite games yet.";
}

void VRPlayedGameController::onCellWasClicked(Object* resource, IndexPath indexPath)
{
    handleTap(resource, indexPath);
}

// With no banner resource a null goes on to handleTap(), where no cast matches and only the
// deselection is left.
void VRPlayedGameController::onBannerClicked()
{
    // The banner has no row of its own: it counts as row 0.
    handleTap(mHeaderBannerResource.get(), IndexPath{0, 0});
}

void VRPlayedGameController::handleTap(Object* resource, IndexPath indexPath)
{
    // Cleared on each tap, so a reload asked for by an earlier trip to the friend finder does not
    // outlast the next tap. Only that branch sets it again.
    mReloadWhenShownNext = false;
    const std::string placement = placementFor(mTargetDiscoveryPageName, static_cast<int>(indexPath.row));
    NavigationController* navigation = navigationController();
    bool bDeselect = true;
    if (dynamic_cast<VRGameDiscoveryImageHyperlink*>(resource) != nullptr) {
        TableView* table = tableView();
        // The link cell opens itself, and this page only passes the stack. The cast also covers a
        // null table or a row without a cell, and then nothing opens.
        if (auto* cell = dynamic_cast<VRGameDiscoveryImageHyperlinkCell*>(table != nullptr ? table->cellForRow(indexPath) : nullptr))
            cell->onCellWasClicked(navigation);
    } else if (auto* game = dynamic_cast<VRPlayedGame*>(resource)) {
        // An owned game opens its profile with the page's user. One not owned opens its
        // description, provided it has both an icon address and an application id.
        if (game->isOwnedByLocalUser()) {
            VRGameProfileController::showGameProfileWithClientApplicationId(game->m_sClientApplicationId.value_or(""),
                                                                            getPageContextUser());
        } else if (game->m_sIconUrl && !game->m_sIconUrl->empty() && game->m_sClientApplicationId) {
            // Found by class name at run time, so this file does not depend on that controller's
            // header. A class that is not registered gives a null page and no push.
            const ClassInfo* description = ClassRegistry::instance().find("VRApplicationDescriptionController");
            Ref<Object> page = description != nullptr
                                   ? description->performClassAction(Selector::named("applicationDescriptionForId:appBannerPlacement:"),
                                                                     String::make(*game->m_sClientApplicationId).get(),
                                                                     String::make(placement).get())
                                   : nullptr;
            if (auto* screen = dynamic_cast<ViewController*>(page.get()); screen != nullptr && navigation != nullptr)
                navigation->pushViewController(screen, true);
            // Leaves before the common ending, so the row stays selected, whether or not a
            // description page could be pushed.
            return;
        }
    } else if (auto* item = dynamic_cast<VRGameDiscoveryNewsItem*>(resource)) {
        const ClassInfo* newsPage = ClassRegistry::instance().find("VRGameDiscoveryNewsItemController");
        Ref<Object> page = newsPage != nullptr ? newsPage->create() : nullptr;
        // The item must be set before the push, because the news page builds its web address from
        // the item's id.
        if (page && page->respondsTo(Selector::named("setNewsItem:")))
            page->perform("setNewsItem:", item);
        if (auto* screen = dynamic_cast<ViewController*>(page.get()); screen != nullptr && navigation != nullptr)
            navigation->pushViewController(screen, true);
        bDeselect = false;
    } else if (auto* category = dynamic_cast<VRGameDiscoveryCategory*>(resource)) {
        const std::string action = category->m_sTargetDiscoveryActionName.value_or("");
        if (action == kFindFriendsAction) {
            Ref<ViewController> importFriends = VRControllerLoader::load("ImportFriends", nullptr);
            if (importFriends && navigation != nullptr)
                navigation->pushViewController(importFriends.get(), true);
            // The friends may have changed when the player comes back, so viewWillAppear() reloads
            // the list once.
            mReloadWhenShownNext = true;
            bDeselect = false;
        } else if (!action.empty()) {
            pushDiscoveryPage(navigation, action, category->m_sTargetDiscoveryPageTitle.value_or(""));
            bDeselect = false;
        }
    }
    // Still true for a picture link, an owned game, a category without an action and a resource of
    // no known class. The branches that lead to a news page, the friend finder or a discovery page
    // leave their row selected.
    if (bDeselect)
        if (TableView* table = tableView())
            table->deselectRow(indexPath, false);
}

void VRPlayedGameController::onBeforeResourcesProcessed(VRPaginatedSeries* series)
{
    if (series == nullptr)
        return;
    // A reference into the series, so the erase below changes what the table goes on to process.
    // Sections banner, A, B become A, B, and the banner does not show up as an ordinary section.
    VRPaginatedSeries::Objects& objects = series->mutableObjects();
    const auto banner = std::find_if(objects.begin(), objects.end(), [](const Ref<Object>& object) {
        const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get());
        return section != nullptr && section->identifier() == kBannerSection;
    });
    if (banner == objects.end()) {
        // A load without a banner section clears the old one; otherwise the banner of the previous
        // load would stay above the new list.
        mHeaderBannerResource = nullptr;
    } else {
        // Copies the Ref before the erase. The erase drops the vector's own reference, and the
        // section is still read afterwards.
        const Ref<Object> kept = *banner;
        objects.erase(banner);
        // A static cast is enough here, since find_if() stopped at this object only after the
        // dynamic cast had succeeded.
        const auto* section = static_cast<const VRTableSectionDescription*>(kept.get());
        mHeaderBannerResource.reset(section->page() != nullptr ? section->page()->objectAtIndex(0) : nullptr);
    }
    // Comes after mHeaderBannerResource has its new value, so the refresh does not work from the
    // old banner. A plain navigation controller has no banner to refresh.
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController()))
        framed->refreshBanner();
}

void VRPlayedGameController::profileUsersChanged(Object*, Object*)
{
    reloadDataFromServer();
}

// Shaking.

void VRPlayedGameController::clearShakeHistory()
{
    // Zero passes neither side of the shake test, so a half-finished swing from before cannot
    // combine with new samples into a shake.
    mPreviousX.fill(0.0f);
    mPreviousY.fill(0.0f);
    mPreviousZ.fill(0.0f);
}

// A shake needs a swing past 1 in both directions within the kept samples. With 1.4 and -1.3 among
// them the answer is true; with 2.5, 1.1 and 0.3 the lowest stays at its starting 0 and the answer
// is false. Exactly 1 or -1 is not enough.
bool VRPlayedGameController::checkShakeOnAxis(const std::array<float, kShakeSamples>& samples)
{
    float lowest = 0.0f;
    float highest = 0.0f;
    for (float sample : samples) {
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
    }
    return lowest < -1.0f && highest > 1.0f;
}

void VRPlayedGameController::accelerometerDidAccelerate(Accelerometer&, const Acceleration& acceleration)
{
    if (!mEnableShake)
        return;
    const auto push = [](std::array<float, kShakeSamples>& history, double value) {
        // The samples move one place towards the end, which drops the oldest and frees index 0 for
        // the newest: a, b, c with a new d become d, a, b. The ranges overlap, so the move has to
        // run from the back; from the front it would copy a over everything.
        std::move_backward(history.begin(), history.end() - 1, history.end());
        history[0] = static_cast<float>(value);
    };
    push(mPreviousX, acceleration.m_fX);
    push(mPreviousY, acceleration.m_fY);
    push(mPreviousZ, acceleration.m_fZ);
    if (checkShakeOnAxis(mPreviousX) || checkShakeOnAxis(mPreviousY) || checkShakeOnAxis(mPreviousZ)) {
        // Switched off before the reload, so the samples that keep coming from the same shake do
        // not start another one. It comes back on through enableShakeAgain().
        mEnableShake = false;
        varodFiveShuffle();
    }
}

void VRPlayedGameController::varodFiveShuffle()
{
    // The Shuffle button comes here as well, so the swing recorded so far is dropped for both ways
    // of shuffling.
    clearShakeHistory();
    reloadDataFromServer();
}

void VRPlayedGameController::hideLoadingScreen()
{
    VRTableSequenceControllerHelper::hideLoadingScreen();
    // After a shake, detection waits until loading has ended and then a further delay. Requiring
    // mHoldsAccelerometer means a load that ends after the page has gone schedules nothing.
    // Cancelling first leaves one pending call when the loading screen is hidden more than once.
    if (!mEnableShake && mHoldsAccelerometer) {
        RunLoop::main().cancelCalls(this);
        RunLoop::main().callAfter(kShakeRearmMicros, [this] { enableShakeAgain(); }, this);
    }
}

void VRPlayedGameController::restoreAccelerometer()
{
    // Makes a second call harmless: viewDidDisappear() and the destructor both come here, and only
    // the first call after taking the accelerometer restores anything.
    if (!mHoldsAccelerometer)
        return;
    mHoldsAccelerometer = false;
    Accelerometer& accelerometer = Accelerometer::shared();
    // If another object has become the delegate meanwhile, its delegate and interval are left
    // alone rather than overwritten with the saved ones.
    if (accelerometer.delegate() == this) {
        accelerometer.setUpdateInterval(mDefaultUpdateInterval);
        accelerometer.setDelegate(mDefaultDelegate);
    }
    mDefaultDelegate = nullptr;
}

void VRPlayedGameController::viewWillAppear(bool bAnimated)
{
    clearShakeHistory();
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    if (mReloadWhenShownNext) {
        // Cleared before the reload, so one visit to the friend finder costs one reload, not one
        // at each later appearance.
        mReloadWhenShownNext = false;
        reloadDataFromServer();
    }
}

void VRPlayedGameController::viewDidAppear(bool bAnimated)
{
    // Only the shuffle page takes the accelerometer, and only once. Without the last test a second
    // appearance would save this page as its own previous delegate, and restoring would then leave
    // it in place.
    if (mScope == kScopeDiscoveryPage && mTargetDiscoveryPageName == kShufflePage && !mHoldsAccelerometer) {
        Accelerometer& accelerometer = Accelerometer::shared();
        // The interval and delegate are saved before they are replaced below;
        // restoreAccelerometer() puts back these values.
        mDefaultUpdateInterval = accelerometer.updateInterval();
        mDefaultDelegate = accelerometer.delegate();
        Ref<BarButtonItem> shuffle = BarButtonItem::withTitle("Shuffle", BarButtonItemStyle::Plain, [this](BarButtonItem&) { varodFiveShuffle(); });
        navigationItem().setRightBarButtonItem(shuffle);
        accelerometer.setUpdateInterval(kShakeInterval);
        accelerometer.setDelegate(this);
        mHoldsAccelerometer = true;
        mEnableShake = true;
    }
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
}

void VRPlayedGameController::viewDidDisappear(bool bAnimated)
{
    // Giving the accelerometer back first also clears mHoldsAccelerometer, so hideLoadingScreen()
    // schedules no new call after the pending one is cancelled on the next line.
    restoreAccelerometer();
    RunLoop::main().cancelCalls(this);
    VRTableSequenceControllerHelper::viewDidDisappear(bAnimated);
}

// The games tab's root.

void VRGameDiscoveryController::doIndexActionWithPage(unsigned, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The page number is ignored: any page asks for the same categories.
    VRGameDiscoveryService::getGameDiscoveryCategories(onSuccess, onFailure);
}

void VRGameDiscoveryController::viewWillAppear(bool bAnimated)
{
    VRPlayedGameController::viewWillAppear(bAnimated);
    // Called for its second effect as well: the scope becomes the discovery page, so the root gets
    // no tab header and takes its heading cells from the base class.
    setTargetDiscoveryPageName("");
}

void VRGameDiscoveryController::_reloadTableData()
{
    VRPlayedGameController::_reloadTableData();
    TableView* table = tableView();
    if (table == nullptr || !hasSections() || sections()->empty())
        return;  // the empty list's page is the table's footer then, with the strip inside it
    // Each reload of a filled list makes a new strip at the table's present width and replaces the
    // footer.
    table->setTableFooterView(makeFooter(table->bounds().size.width));
}

void VRGameDiscoveryController::onTableFooterCreated(ViewController* footer)
{
    VRPlayedGameController::onTableFooterCreated(footer);
    View* page = footer != nullptr ? footer->view() : nullptr;
    if (page == nullptr)
        return;
    // Under the empty list's message, along the bottom of the page it fills.
    const Rect bounds = page->bounds();
    Ref<View> strip = makeFooter(bounds.size.width);
    // The strip's top lies kFooterHeight above the page's lower edge. The flexible top margin on
    // the next line keeps it at the bottom when the page changes height.
    strip->setFrame({0, bounds.size.height - kFooterHeight, bounds.size.width, kFooterHeight});
    strip->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    page->addSubview(strip.get());
}

Ref<View> VRGameDiscoveryController::makeFooter(double width)
{
    Ref<View> footer = View::make<View>({0, 0, width, kFooterHeight});
    footer->setAutoresizingMask(FlexibleWidth);
    footer->setBackgroundColour(Colour::rgb255(58, 62, 60));
    // The pattern is optional: without the image the plain colour set above shows. Subviews added
    // later lie on top, so the order here is pattern, divider lines, then text.
    if (Ref<Image> grey = Image::named("VRGameDiscoveryGreyBG.png")) {
        Ref<ImageView> pattern = ImageView::withImage(grey);
        pattern->setFrame({0, 0, width, kFooterHeight});
        pattern->setContentMode(ContentMode::ScaleToFill);
        pattern->setAutoresizingMask(FlexibleWidth);
        footer->addSubview(pattern.get());
    }
    // The second line starts one point above the lower edge, so its single point of height ends
    // exactly at the strip's end.
    for (const auto& [name, y] :
         {std::pair{"VRGameDiscoveryDividerTop.png", 0.0}, std::pair{"VRGameDiscoveryDividerBottom.png", kFooterHeight - 1}}) {
        Ref<ImageView> line = ImageView::withImage(Image::named(name));
        line->setFrame({0, y, width, 1});
        line->setContentMode(ContentMode::ScaleToFill);
        line->setAutoresizingMask(FlexibleWidth);
        footer->addSubview(line.get());
    }
    Ref<Label> label = View::make<Label>({0, 0, width, kFooterHeight});
    label->setBackgroundColour(Colour::clear());
    // With a clear background the label must not claim to be opaque, or the pattern behind the
    // text might not be drawn properly.
    label->setOpaque(false);
    label->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Bold 14, shrunk as far as 10 to fit the width.
    double size = 14;
    // Tries 14, 13, 12 and 11 in turn and stops at the first that fits. Size 10 is taken without
    // measuring, so on a very narrow strip the text may still be too wide.
    while (size > 10 && Font::boldSystemFont(size)->widthOf(footerText()) > width)
        size -= 1;
    label->setFont(Font::boldSystemFont(size));
    label->setTextColour(Colour::white());
    label->setShadowColour(Colour::black());
    label->setShadowOffset({0, -1});
    label->setTextAlignment(TextAlignment::Center);
    label->setText(footerText());
    footer->addSubview(label.get());
    return footer;
}

namespace {
// Registered before main, since pages are made by class name. The comma operator runs both
// staticClass() calls and leaves true as the value.
const bool s_bVRPlayedGameControllerRegistered = (VRPlayedGameController::staticClass(), VRGameDiscoveryController::staticClass(), true);
} // namespace
