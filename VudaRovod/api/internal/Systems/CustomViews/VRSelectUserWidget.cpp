// The device's player accounts.
#include "CustomViews/VRSelectUserWidget.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Provider/VRProvider.h"
#include "USer/VRUser.h"
#include "VRRequestHandle.h"
#include "USer/VRUserService.h"
#include "VudaRovod.h"
#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"
#include "ui/TableView.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

// Lists the device's players in a table inside a widget and reports the tapped one. The widget
// owns the controller and the controller points back to the widget, asking it for the delegate and
// for the header and editing switches whenever it needs them. Users arrive from the service or
// through setUserResources, and _onDataLoaded wraps them in a titled section before the base shows
// them. The widget's awakeFromNib must run first, as it creates the controller.
const ClassInfo& VRSelectUserController::staticClass()
{
    return defineClassOnce<VRSelectUserController, VRTableSequenceControllerHelper>("VRSelectUserController");
}

const ClassInfo& VRSelectUserWidget::staticClass()
{
    return defineClassOnce<VRSelectUserWidget, View>("VRSelectUserWidget", [](ClassInfo& cls) {
        cls.addAction(Selector::named("setDelegate:"), [](Object& self, Object* delegate, Object*) -> Ref<Object> {
            // The delegate arrives as a plain object; one that does not implement the delegate
            // interface becomes null, and taps are then reported to nobody.
            static_cast<VRSelectUserWidget&>(self).setDelegate(dynamic_cast<VRSelectUserWidgetDelegate*>(delegate));
            return nullptr;
        });
        addSetter(cls, "setHideHeader:", &VRSelectUserWidget::setHideHeader);
        addSetter(cls, "setDisallowEdit:", &VRSelectUserWidget::setDisallowEdit);
        cls.action<&VRSelectUserWidget::reloadUserList>("reloadUserList");
    });
}

namespace {
// Registered before main: interface files name the widget.
const bool s_bVRSelectUserWidgetRegistered = (VRSelectUserWidget::staticClass(), VRSelectUserController::staticClass(), true);
} // namespace

void VRSelectUserController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRUserService::findUsersForLocalDevice(onSuccess, onFailure);
}

void VRSelectUserController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), kCellName);
}

void VRSelectUserController::_onDataLoaded(VRPaginatedSeries* result, bool isIncremental)
{
    // A null result must leave here because it is dereferenced below. With the header hidden, the
    // users go to the base as a flat list.
    if (result == nullptr || (mOwner != nullptr && mOwner->hideHeader())) {
        VRTableSequenceControllerHelper::_onDataLoaded(result, isIncremental);
        return;
    }
    Ref<VRTableSectionDescription> section =
        VRTableSectionDescription::sectionWithTitle(kSectionTitle, VRPaginatedSeries::paginatedSeriesFromSeries(*result));
    // If the view cannot be loaded, the section keeps just its title.
    if (Ref<View> header = VRControllerLoader::loadView(kHeaderViewName, this))
        section->setHeaderView(header);
    // The section is itself wrapped in a series, so the base receives one section that holds the
    // series of users.
    Ref<VRPaginatedSeries> sections = VRPaginatedSeries::paginatedSeriesWithObject(Ref<Object>(section));
    VRTableSequenceControllerHelper::_onDataLoaded(sections.get(), isIncremental);
}

void VRSelectUserController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    // The delegate is looked up at the tap, so it may be set or changed after the list is shown.
    if (user != nullptr && mOwner != nullptr && mOwner->delegate() != nullptr)
        mOwner->delegate()->selectUserWidgetDidSelectUser(*mOwner, *user);
}

bool VRSelectUserController::allowEditing()
{
    // Editing is allowed when there is no owner to forbid it.
    return mOwner == nullptr || !mOwner->disallowEdit();
}

std::string VRSelectUserController::getResourceDeletePromptText(Object* resource)
{
    const auto* user = dynamic_cast<const VRUser*>(resource);
    const std::string name = user != nullptr ? user->name().value_or("") : std::string();
    // Each name replaces a two-character %s, so the buffer always suffices. For a prompt of F
    // characters and a name of 5 bytes, the text needs F - 4 + 10 = F + 6 and the buffer has F +
    // 11, terminator included.
    std::string text(std::string(kRemovePrompt).size() + 2 * name.size() + 1, '\0');
    const int length = std::snprintf(text.data(), text.size(), kRemovePrompt, name.c_str(), name.c_str());
    // snprintf returns the length without the terminator, so this trims the spare bytes; a
    // negative result, meaning failure, gives an empty text.
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

void VRSelectUserController::onResourceWasDeleted(Object* resource)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    VRProvider* provider = VudaRovod::provider();
    // Without a user or a provider no request is sent.
    if (user == nullptr || provider == nullptr)
        return;
    const std::vector<ZRURLRequestParameter> parameters = {{"user_id", user->resourceId()},
                                                           {"udid", DeviceIdentifier::current()}};
    // The reply tells nothing the list needs.
    provider->performAction(kRemovePath, parameters, "GET", VRDelegate(), VRDelegate(), 0, nullptr, false);
}

void VRSelectUserController::showLoadingScreen()
{
    // The cover is built once and then reused for later loads.
    if (!mLoadingView) {
        mLoadingView = View::make({{0, 0}, view()->bounds().size});
        mLoadingView->setBackgroundColour(Colour::black().withAlpha(kLoadingAlpha));
        mLoadingView->setOpaque(false);
        mLoadingView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        Ref<ActivityIndicator> spinner = ActivityIndicator::withStyle(ActivityIndicatorStyle::WhiteLarge);
        spinner->setCenter({mLoadingView->bounds().midX(), mLoadingView->bounds().midY()});
        // Flexible margins on all four sides keep the spinner centred when the cover is resized.
        spinner->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
        spinner->startAnimating();
        mLoadingView->addSubview(spinner.get());
    }
    // The table may have changed size while the cover was off it, so the frame is set on each
    // showing.
    mLoadingView->setFrame({{0, 0}, view()->bounds().size});
    view()->addSubview(mLoadingView.get());
}

void VRSelectUserController::hideLoadingScreen()
{
    if (mLoadingView)
        mLoadingView->removeFromSuperview();
}

VRSelectUserWidget::~VRSelectUserWidget()
{
    // The controller is reference counted and may outlive the widget, for instance during a
    // request. Clearing the owner prevents a dangling pointer and makes canReceiveCallbacksNow
    // return false.
    if (mWidgetController)
        mWidgetController->setOwner(nullptr);
}

void VRSelectUserWidget::awakeFromNib()
{
    (void)s_bVRSelectUserWidgetRegistered;
    View::awakeFromNib();
    setBackgroundColour(Colour::clear());
    setOpaque(false);
    // A second call keeps the existing controller and its table.
    if (mWidgetController)
        return;
    mWidgetController = makeRef<VRSelectUserController>();
    // Set before view() is called, so the controller already has its owner if creating the view
    // leads it to ask.
    mWidgetController->setOwner(this);
    View* table = mWidgetController->view();
    table->setFrame({{0, 0}, bounds().size});
    table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(table);
}

void VRSelectUserWidget::setUserResources(VRPaginatedSeries* users)
{
    // Before awakeFromNib there is no controller; the users are then not kept for later.
    if (!mWidgetController)
        return;
    mWidgetController->_onDataLoadedWrapper(users, false);
}

void VRSelectUserWidget::reloadUserList()
{
    if (mWidgetController)
        mWidgetController->reloadDataFromServer();
}

void VRSelectUserWidget::setEditing(bool bEditing)
{
    // Does nothing until both the controller and its table exist.
    if (mWidgetController)
        if (TableView* table = mWidgetController->tableView())
            table->setEditing(bEditing, true);
}
