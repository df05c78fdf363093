// The profile picture page.
#include "PageControllers/Settings/VRSelectProfilePictureController.h"

#include "PageControllers/Settings/VRCustomImagePickerController.h"
#include "PageControllers/Settings/VRProfilePictureCell.h"

#include "AccountSetup/VRUsersCredentialCell.h"
#include "Common/VRPageAlert.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Credential/VRUsersCredentialService.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/GraphicsContext.h"
#include "ui/PaintedImage.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Lists the possible sources of the player's picture and lets the player choose, upload or refresh
// one. A choice goes to the credential service, and its success updates the local user before the
// rows are redrawn. An upload or refresh first copies the listed credentials it waits for, asks
// for an update, then downloads the list repeatedly until their time stamps change or the tries
// run out. The waiting copies, the download count and the flags for the next appearance carry this
// state between the callbacks.
Ref<VRUsersCredential> copyOf(const VRUsersCredential& credential)
{
    Ref<VRUsersCredential> copy = makeRef<VRUsersCredential>();
    copy->setResourceId(credential.resourceId());
    copy->m_sCredentialType = credential.m_sCredentialType;
    copy->m_sCredentialProfilePictureUrl = credential.m_sCredentialProfilePictureUrl;
    // The stamp from before the refresh is what later replies are compared with, so it has to be
    // frozen in a copy.
    copy->m_sProfilePictureUpdatedAt = credential.m_sProfilePictureUpdatedAt;
    copy->m_bIsLinked = credential.m_bIsLinked;
    return copy;
}

// Whether a credential of the reply is the kind of the waiting one and its picture changed.
bool refreshed(const Ref<VRUsersCredential>& waiting, const VRUsersCredential& now)
{
    // Any difference in the stamp counts, not just a later time. A null waiting copy never
    // matches, so a kind already settled is not settled twice.
    return waiting && waiting->m_sCredentialType == now.m_sCredentialType &&
           waiting->m_sProfilePictureUpdatedAt != now.m_sProfilePictureUpdatedAt;
}

} // namespace

const ClassInfo& VRSelectProfilePictureController::staticClass()
{
    return defineClassOnce<VRSelectProfilePictureController, VRTableSequenceControllerHelper>(
        "VRSelectProfilePictureController", [](ClassInfo& cls) {
            // The callbacks are found by these names, so each string must stay equal to the one
            // given to Selector::named where the delegate is made.
            cls.action<&VRSelectProfilePictureController::_uploadSuccessWithIgnored>("_uploadSuccessWithIgnored:");
            cls.action<&VRSelectProfilePictureController::_selectSourceSuccessWithIgnored>("_selectSourceSuccessWithIgnored:andCredential:");
            cls.action<&VRSelectProfilePictureController::_selectSourceFailure>("_selectSourceFailure");
            cls.action<&VRSelectProfilePictureController::_clickedRefresh>("_clickedRefresh");
            cls.action<&VRSelectProfilePictureController::_redownloadCredentials>("_redownloadCredentials");
            cls.action<&VRSelectProfilePictureController::_refreshSuccess>("_refreshSuccess:");
            cls.action<&VRSelectProfilePictureController::_refreshFailure>("_refreshFailure");
        });
}

VRSelectProfilePictureController::~VRSelectProfilePictureController()
{
    // The observer's lambda captures this, so it must be gone before the object is. The popover
    // has this page as its delegate and is dropped for the same reason.
    NotificationCenter::defaultCenter().removeObserver(this);
    dropPopover(true);
}

const ClassInfo* VRSelectProfilePictureController::getService()
{
    return &VRUsersCredentialService::staticClass();
}

void VRSelectProfilePictureController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The same request as in _redownloadCredentials, so the first load and later refreshes show
    // the same kind of list.
    VRUsersCredentialService::getProfilePictureCredentialsForLocalUser(onSuccess, onFailure);
}

void VRSelectProfilePictureController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUsersCredential::staticClass(), "ProfilePicture");
}

// The added credential's empty type is what the cell and onCellWasClicked recognise the row by. It
// goes in after the service's own entries.
void VRSelectProfilePictureController::onBeforeResourcesProcessed(VRPaginatedSeries* series)
{
    // The default icon's row: a credential of no type.
    if (series != nullptr)
        series->addObject(makeRef<VRUsersCredential>());
}

void VRSelectProfilePictureController::onTableHeaderCreated(ViewController*)
{
    View* header = tableHeaderView();
    View* page = ownView();
    if (header == nullptr || page == nullptr)
        return;
    // Only the width follows the page; the header's origin and height stay as they were.
    Rect frame = header->frame();
    frame.size.width = page->bounds().size.width;
    header->setFrame(frame);
}

void VRSelectProfilePictureController::viewDidLoad()
{
    setTitle(kTitle);
    VRTableSequenceControllerHelper::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(this, VRNSNotificationDashboardOrientationChanged, nullptr,
                                                    [this](const Notification& n) { orientationDidChange(n); });
    mRefreshButton = BarButtonItem::withSystemItem(BarButtonSystemItem::Refresh);
    mRefreshButton->setTarget(this, Selector::named("_clickedRefresh"));
    navigationItem().setRightBarButtonItem(mRefreshButton);
}

void VRSelectProfilePictureController::viewDidAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    // Set when a login page was opened from a row. The list is fetched again whether or not the
    // player linked the network there, and the second flag makes _refreshSuccess show that list
    // before it starts a full refresh.
    if (mRedownloadOnNextAppear) {
        mRedownloadOnNextAppear = false;
        mRefreshOnNextRedownload = true;
        _redownloadCredentials();
    }
}

void VRSelectProfilePictureController::orientationDidChange(const Notification& notification)
{
    const Dictionary* info = notification.userInfo();
    if (info == nullptr)
        return;
    const auto* now = dynamic_cast<const Number*>(info->get(VRNSNotificationInfoNewOrientation));
    const auto* before = dynamic_cast<const Number*>(info->get(VRNSNotificationInfoOldOrientation));
    // The popover points at a place on the screen that a rotation moves, so it is closed. A notice
    // with equal or missing orientations leaves it open.
    if (now != nullptr && before != nullptr && now->integerValue() != before->integerValue())
        dropPopover(true);
}

void VRSelectProfilePictureController::dropPopover(bool bDismiss)
{
    // The member is emptied before the dismissal, so a dismissal callback that arrives meanwhile
    // finds nothing left to drop. bDismiss is false when the popover has already gone by itself.
    const Ref<PopoverController> popover = std::move(mImagePickerPopover);
    if (popover && bDismiss)
        popover->dismissPopoverAnimated(true);
}

void VRSelectProfilePictureController::popoverControllerDidDismissPopover(PopoverController&)
{
    dropPopover(false);
}

void VRSelectProfilePictureController::alert(const char* message)
{
    mLastAlert = VRPageAlert::showFailure(*this, kFailedTitle, message, "Ok");
}

void VRSelectProfilePictureController::onCellWasClicked(Object* resource, IndexPath indexPath)
{
    auto* credential = dynamic_cast<VRUsersCredential*>(resource);
    if (credential == nullptr)
        return;
    const std::string type = credential->m_sCredentialType.value_or("");
    // A network that is not linked cannot supply a picture yet, so the tap opens its login page
    // instead of choosing it.
    if ((credential->isFacebook() || credential->isTwitter()) && !credential->m_bIsLinked) {
        mRedownloadOnNextAppear = true;
        const std::optional<std::string> name = VRUsersCredentialCell::getCredentialControllerName(type);
        Ref<ViewController> login = name ? VRControllerLoader::load(*name, nullptr) : nullptr;
        if (login) {
            // Tells the login page that it adds a credential to the present account. It is set
            // before the push so that the page knows when it appears.
            login->perform("setAddingAdditionalCredential:", Number::fromBool(true).get());
            if (NavigationController* navigation = navigationController())
                navigation->pushViewController(login.get(), true);
        }
        return;
    }
    // The default icon is chosen by uploading no picture. It takes the same success path as a real
    // upload, so it too ends in a refresh of the uploaded picture.
    if (type.empty()) {
        showLoadingScreen();
        VRUsersCredentialService::uploadProfilePictureLocalUser(nullptr, VRDelegate(this, Selector::named("_uploadSuccessWithIgnored:")),
                                                                VRDelegate(this, Selector::named("_selectSourceFailure")));
    } else if (credential->isHttpBasic()) {
        // Remembered so that _showImagePicker can find this row's logo and point the popover at
        // it.
        mSelectedRow = indexPath;
        _presentCustomImageActionSheet();
    } else {
        showLoadingScreen();
        // The credential travels with the delegate and comes back as the second argument of the
        // success callback, which reads the picture address and the network from it.
        VRUsersCredentialService::selectProfilePictureSourceForLocalUser(
            type, VRDelegate(this, Selector::named("_selectSourceSuccessWithIgnored:andCredential:"), credential),
            VRDelegate(this, Selector::named("_selectSourceFailure")));
    }
    if (TableView* table = tableView())
        table->deselectRow(indexPath, true);
}

void VRSelectProfilePictureController::_selectSourceSuccessWithIgnored(Object*, Object* chosen)
{
    const auto* credential = dynamic_cast<const VRUsersCredential*>(chosen);
    // The user has to change before the reload below, because the rows work out their check marks
    // from the local user when they are filled.
    if (Ref<VRUser> local = VudaRovod::localUser(); local && credential != nullptr) {
        local->changeProfilePictureUrl(credential->m_sCredentialProfilePictureUrl, credential->isFacebook(), credential->isTwitter(),
                                       credential->isHttpBasic());
        VudaRovod::setLocalUser(local.get());
    }
    if (TableView* table = tableView())
        table->reloadData();
    hideLoadingScreen();
}

void VRSelectProfilePictureController::_selectSourceFailure(Object*)
{
    hideLoadingScreen();
    alert(kSaveFailed);
}

void VRSelectProfilePictureController::_uploadSuccessWithIgnored(Object*)
{
    // Waiting for the upload alone leaves mNetworkPictureAsked false, which lets _refreshSuccess
    // make the uploaded picture the player's.
    _refreshProfilePictures(kUploadBit);
}

// Own photo.

void VRSelectProfilePictureController::_presentCustomImageActionSheet()
{
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        // No camera: straight to the pictures.
        _pickFrom(ImagePickerSourceType::PhotoLibrary);
        return;
    }
    // The order of the last two titles matters: clickedButtonAtIndex takes index 0 for the camera
    // and any other index but Cancel for the library.
    mCustomImageSheet = ActionSheet::make("", this, "Cancel", "", {"Take Photo With Camera", "Choose From Library"});
    View* where = VudaRovod::getTopLevelView();
    mCustomImageSheet->showInView(where != nullptr ? *where : *view());
}

void VRSelectProfilePictureController::clickedButtonAtIndex(ActionSheet& sheet, int index)
{
    // The base class may have sheets of its own, so clicks on others are passed up to it.
    if (&sheet != mCustomImageSheet.get()) {
        VRTableSequenceControllerHelper::clickedButtonAtIndex(sheet, index);
        return;
    }
    // Held locally to ask for the cancel index, while the member is free again for the next sheet.
    const Ref<ActionSheet> shown = std::move(mCustomImageSheet);
    if (index != shown->cancelButtonIndex())
        _pickFrom(index == 0 ? ImagePickerSourceType::Camera : ImagePickerSourceType::PhotoLibrary);
}

void VRSelectProfilePictureController::_pickFrom(ImagePickerSourceType source)
{
    Ref<VRCustomImagePickerController> picker = makeRef<VRCustomImagePickerController>();
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(this);
    _showImagePicker(picker.get(), VudaRovod::isLargeScreen());
}

void VRSelectProfilePictureController::_showImagePicker(VRCustomImagePickerController* picker, bool bUsingPopover)
{
    // The page holds the picker while it is open; both picker callbacks let it go.
    mImagePicker.reset(picker);
    if (bUsingPopover) {
        // Created by class name, so the result may be null or of another type. Then, or when the
        // tapped row has no cell or logo to point at, the picker is shown modally.
        Ref<PopoverController> popover(dynamic_cast<PopoverController*>(ClassRegistry::instance().create("UIPopoverController").get()));
        TableView* table = tableView();
        auto* cell = mSelectedRow && table != nullptr ? dynamic_cast<VRProfilePictureCell*>(table->cellForRow(*mSelectedRow)) : nullptr;
        if (popover && cell != nullptr && cell->credentialImageView() != nullptr) {
            // Besides keeping the popover, this member later tells the picker callbacks which way
            // the picker was shown and so how to close it.
            mImagePickerPopover = popover;
            popover->setContentViewController(picker);
            popover->setDelegate(this);
            ImageView* logo = cell->credentialImageView();
            // The logo's frame is measured in its superview, so the popover is given that view
            // together with the rectangle.
            View* holder = logo->superview() != nullptr ? logo->superview() : cell;
            popover->presentPopoverFromRect(logo->frame(), *holder, PopoverController::ArrowAny, true);
            return;
        }
        // No popover here: the picker shows as a modal page instead.
    }
    picker->show(this);
}

void VRSelectProfilePictureController::imagePickerDidFinishPicking(ImagePickerController& picker, const PickedImage& picked)
{
    // Closing the picker may release the page, which is still needed for the upload below.
    const Ref<VRSelectProfilePictureController> keep(this);
    if (mImagePickerPopover)
        dropPopover(true);
    else if (auto* custom = dynamic_cast<VRCustomImagePickerController*>(&picker))
        custom->hide();
    mImagePicker = nullptr;
    // The player's edited version is preferred to the original. If neither is there,
    // _imageSelected gets null and uploads nothing.
    _imageSelected(picked.edited ? picked.edited.get() : picked.original.get());
}

void VRSelectProfilePictureController::imagePickerDidCancel(ImagePickerController& picker)
{
    if (mImagePickerPopover)
        dropPopover(true);
    else if (auto* custom = dynamic_cast<VRCustomImagePickerController*>(&picker))
        custom->hide();
    mImagePicker = nullptr;
}

Ref<Image> VRSelectProfilePictureController::uploadPicture(const Image& image)
{
    // Drawn in the picture's own orientation: its top row becomes the upload's top row.
    return paintedImage(kSide, kSide, [&](GraphicsContext& context) { context.drawImage(image, {0, 0, kSide, kSide}); });
}

void VRSelectProfilePictureController::_imageSelected(Image* image)
{
    if (image == nullptr)
        return;
    const Ref<Image> upload = uploadPicture(*image);
    VRUsersCredentialService::uploadProfilePictureLocalUser(upload.get(), VRDelegate(this, Selector::named("_uploadSuccessWithIgnored:")),
                                                            VRDelegate(this, Selector::named("_selectSourceFailure")));
    showLoadingScreen();
}

// Refreshing.

void VRSelectProfilePictureController::setRefreshEnabled(bool bEnabled)
{
    if (mRefreshButton)
        mRefreshButton->setEnabled(bEnabled);
}

void VRSelectProfilePictureController::_clickedRefresh()
{
    // All three kinds are asked for, so when a linked network is listed the uploaded picture will
    // not replace the player's choice.
    _refreshProfilePictures(kFacebookBit | kTwitterBit | kUploadBit);
}

void VRSelectProfilePictureController::_refreshProfilePictures(int mask)
{
    mRefreshCount = 0;
    setRefreshEnabled(false);
    mFacebookWaiting = mTwitterWaiting = mHttpBasicWaiting = nullptr;
    // Before any list has loaded there is nothing to copy, and the refresh goes on with no waiting
    // credentials.
    if (sections() && !sections()->empty() && sections()->front()->page() != nullptr) {
        for (const Ref<Object>& object : sections()->front()->page()->objects()) {
            const auto* credential = dynamic_cast<const VRUsersCredential*>(object.get());
            if (credential == nullptr)
                continue;
            // A network must be linked to be waited for; the upload has no such condition. With
            // kUploadBit alone, the first two tests fail for every row and just the e-mail
            // credential is copied.
            if ((mask & kFacebookBit) != 0 && credential->isFacebook() && credential->m_bIsLinked)
                mFacebookWaiting = copyOf(*credential);
            else if ((mask & kTwitterBit) != 0 && credential->isTwitter() && credential->m_bIsLinked)
                mTwitterWaiting = copyOf(*credential);
            else if ((mask & kUploadBit) != 0 && credential->isHttpBasic())
                mHttpBasicWaiting = copyOf(*credential);
        }
    }
    // Noted now because the waiting copies are cleared one by one as pictures change. Later it
    // must still be known what was asked for, not merely what is outstanding.
    mNetworkPictureAsked = mFacebookWaiting || mTwitterWaiting;
    showLoadingScreen();
    VRUsersCredentialService::requestProfilePictureUpdateForLocalUser(VRDelegate(this, Selector::named("_redownloadCredentials")),
                                                                      VRDelegate(this, Selector::named("_refreshFailure")));
}

void VRSelectProfilePictureController::_redownloadCredentials()
{
    // Counted when the request starts, so the first reply after _refreshProfilePictures finds 1.
    ++mRefreshCount;
    VRUsersCredentialService::getProfilePictureCredentialsForLocalUser(VRDelegate(this, Selector::named("_refreshSuccess:")),
                                                                       VRDelegate(this, Selector::named("_refreshFailure")));
}

void VRSelectProfilePictureController::_refreshSuccess(Object* result)
{
    Ref<VRPaginatedSeries> series(dynamic_cast<VRPaginatedSeries*>(result));
    // A result that is not a series counts as an empty one: it settles nothing, and the tries go
    // on.
    if (!series)
        series = VRPaginatedSeries::paginatedSeries();
    if (mRefreshOnNextRedownload) {
        // Back from linking a network: show what it brought, then ask for fresh pictures.
        mRefreshOnNextRedownload = false;
        // The list must be loaded before _clickedRefresh, which takes its waiting copies from the
        // rows. This way a newly linked network is already among them.
        _onDataLoaded(series.get(), false);
        _clickedRefresh();
        return;
    }
    {
        for (const Ref<Object>& object : *series) {
            const auto* credential = dynamic_cast<const VRUsersCredential*>(object.get());
            if (credential == nullptr)
                continue;
            if (refreshed(mFacebookWaiting, *credential)) {
                mFacebookWaiting = nullptr;
            } else if (refreshed(mTwitterWaiting, *credential)) {
                mTwitterWaiting = nullptr;
            } else if (refreshed(mHttpBasicWaiting, *credential)) {
                mHttpBasicWaiting = nullptr;
                // Only a refresh that asked for no network's picture makes the uploaded one the
                // player's: whichever order the reply lists the credentials in, and in whichever
                // download each picture changes, a chosen network picture stays.
                if (!mNetworkPictureAsked)
                    if (Ref<VRUser> local = VudaRovod::localUser()) {
                        // The last flag marks the picture as an upload, so its source is neither
                        // of the networks.
                        local->changeProfilePictureUrl(credential->m_sCredentialProfilePictureUrl, false, false, true);
                        VudaRovod::setLocalUser(local.get());
                    }
            }
        }
    }
    if (!isWaitingForUpdate()) {
        hideLoadingScreen();
        setRefreshEnabled(true);
        // Loaded after the user's change above, so rows filled from this list mark the new
        // picture.
        _onDataLoaded(series.get(), false);
        return;
    }
    // The limit includes the first download. Were kMaxDownloads 3, the replies to downloads 1 and
    // 2 would each schedule another and the reply to the third would give up.
    if (mRefreshCount < kMaxDownloads) {
        // The delay gives the service time to fetch the pictures. Meanwhile the loading screen
        // stays up and the refresh button stays disabled.
        VRDelegate(this, Selector::named("_redownloadCredentials")).invoke(nullptr, kRedownloadSeconds);
        return;
    }
    // Out of tries, the newest list is still shown, as some of the pictures may have changed; then
    // the failure is told.
    _onDataLoaded(series.get(), false);
    _refreshFailure(nullptr);
}

void VRSelectProfilePictureController::_refreshFailure(Object*)
{
    // A common end for a refused update, a failed download and running out of tries. The waiting
    // copies are dropped, so nothing from this refresh is matched against a later reply.
    mFacebookWaiting = mTwitterWaiting = mHttpBasicWaiting = nullptr;
    hideLoadingScreen();
    setRefreshEnabled(true);
    alert(kRefreshFailed);
}

namespace {
// Registered before main: the profile page's banner picture and a settings entry open it by name.
const bool s_bVRSelectProfilePictureControllerRegistered = (VRSelectProfilePictureController::staticClass(), true);
} // namespace
