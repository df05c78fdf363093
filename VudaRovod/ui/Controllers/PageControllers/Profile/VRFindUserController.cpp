// The search for players by name.
#include "PageControllers/Profile/VRFindUserController.h"

#include "PageControllers/Profile/VRProfileController.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "USer/VRUser.h"
#include "USer/VRUserService.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Lets the player look up users by name from a search bar in the table header. The header
// controller holds the bar; once the header is created, the page takes the same bar and makes
// itself its delegate. A press of the search key stores the bar's text and starts a reload, and
// the index actions pass that stored text to the user service. A clicked result opens that user's
// profile.
const ClassInfo& VRFindUserHeaderController::staticClass()
{
    return defineClassOnce<VRFindUserHeaderController, ViewController>(
        "VRFindUserHeaderController", [](ClassInfo& cls) {
            cls.action<&VRFindUserHeaderController::setSearchBar>("setSearchBar:");
        });
}

VRFindUserHeaderController::~VRFindUserHeaderController()
{
    if (mSearchBar)
        mSearchBar->setDelegate(nullptr);
}

void VRFindUserHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr || !mSearchBar)
        return;
    const Rect bar = mSearchBar->frame();
    // The bar's origin is added to its height, so space above it counts: a bar at y 10 and 44 high
    // gives a header 54 high.
    view()->setFrame({0, 0, screenView->frame().size.width, bar.origin.y + bar.size.height});
}

const ClassInfo& VRFindUserController::staticClass()
{
    return defineClassOnce<VRFindUserController, VRTableSequenceControllerHelper>("VRFindUserController");
}

VRFindUserController::~VRFindUserController()
{
    // The header shares this bar and may have cleared the delegate already, so only this page's
    // own registration is undone.
    if (mSearchBar && mSearchBar->delegate() == this)
        mSearchBar->setDelegate(nullptr);
}

const ClassInfo* VRFindUserController::getService()
{
    return &VRUserService::staticClass();
}

void VRFindUserController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "User");
}

void VRFindUserController::onTableHeaderCreated(ViewController* header)
{
    auto* search = dynamic_cast<VRFindUserHeaderController*>(header);
    if (search == nullptr)
        return;
    // The result is unused: the call comes first so that the view, and the bar handed over with
    // it, is there before searchBar() is read.
    search->view();
    // A new header can bring another bar; the old one must stop reporting here before the
    // reference to it is replaced.
    if (mSearchBar && mSearchBar->delegate() == this)
        mSearchBar->setDelegate(nullptr);
    mSearchBar.reset(search->searchBar());
    if (mSearchBar)
        mSearchBar->setDelegate(this);
}

void VRFindUserController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRFindUserController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The stored name is sent, not the bar's present text, so further pages belong to the same
    // search even if the player has typed since.
    VRUserService::findUsersByName(mCurrentName.value_or(""), static_cast<int>(page), onSuccess, onFailure);
}

void VRFindUserController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* user = dynamic_cast<VRUser*>(resource))
        VRProfileController::showProfileForUser(user);
}

void VRFindUserController::searchBarSearchButtonClicked(SearchBar& bar)
{
    showLoadingScreen();
    VRViewHelper::resignFirstResponder(view());
    // Must be stored before the reload, because doIndexActionWithPage() reads it.
    mCurrentName = bar.text();
    reloadDataFromServer();
}

namespace {
// Registered before main: loaded as "FindUser" and "FindUserHeader".
const bool s_bVRFindUserControllerRegistered = (VRFindUserController::staticClass(), VRFindUserHeaderController::staticClass(), true);
} // namespace
