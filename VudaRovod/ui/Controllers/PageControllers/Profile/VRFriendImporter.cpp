// The friend import.
#include "PageControllers/Profile/VRFriendImporter.h"
#include "PageControllers/VRPageHelpers.h"

#include "Common/VRShowMessageAndReturnController.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Credential/VRUsersCredential.h"
#include "Credential/VRUsersCredentialService.h"
#include "CustomViews/VRDefaultButton.h"
#include "VRPaginatedSeries.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Whether the reply (sections of credentials, or credentials) holds one of the type.
bool holdsCredential(const Object* reply, const std::string& type)
{
    // A null reply, or one of another class, fails the cast and counts as holding no credential.
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(reply);
    if (series == nullptr)
        return false;
    for (const Ref<Object>& object : series->objects()) {
        // A section is searched by calling this function again on its page, so a credential is
        // found whether it stands directly in the series or inside a section. Objects of other
        // classes are passed over.
        if (const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get())) {
            if (holdsCredential(section->page(), type))
                return true;
        } else if (const auto* credential = dynamic_cast<const VRUsersCredential*>(object.get())) {
            // The type is optional, so it is tested before it is read; a credential without a type
            // never matches.
            if (credential->m_sCredentialType && *credential->m_sCredentialType == type)
                return true;
        }
    }
    return false;
}

} // namespace

const ClassInfo& VRFriendImporter::staticClass()
{
    // Replies arrive by selector name, so each name here must stay the same as the one given to
    // Selector::named in the requests below.
    return defineClassOnce<VRFriendImporter, Object>("VRFriendImporter", [](ClassInfo& cls) {
        cls.action<&VRFriendImporter::onUsersCredentialsDownloaded>("onUsersCredentialsDownloaded:");
        cls.action<&VRFriendImporter::importFriendsSucceeded>("importFriendsSucceeded:");
        cls.action<&VRFriendImporter::importFriendsFailed>("importFriendsFailed:");
    });
}

Ref<VRFriendImporter> VRFriendImporter::friendImporterWithController(ViewController* controller)
{
    Ref<VRFriendImporter> importer = makeRef<VRFriendImporter>();
    // Only a raw pointer is kept. The methods below test it for null, because
    // controllerDealloced() can clear it while a request is still under way.
    importer->mController = controller;
    return importer;
}

void VRFriendImporter::importFromFacebook()
{
    // The type and the login page's name are set before the request, because
    // onUsersCredentialsDownloaded() reads both when the reply comes.
    mCredentialType = VRUsersCredential::kFacebook;
    mLinkCredentialControllerName = "FacebookAccountLogin";
    importFromSocialNetwork();
}

void VRFriendImporter::importFromTwitter()
{
    mCredentialType = VRUsersCredential::kTwitter;
    mLinkCredentialControllerName = "TwitterAccountLogin";
    importFromSocialNetwork();
}

void VRFriendImporter::importFromSocialNetwork()
{
    // The controller is known only as a ViewController, so the overlay is asked for by name and
    // skipped when its class has no such action.
    if (mController != nullptr && mController->respondsTo(Selector::named("showLoadingScreen")))
        mController->perform("showLoadingScreen");
    // The import itself starts only in the reply to this request. A failure here ends in the same
    // handler as a failure of the import.
    VRUsersCredentialService::getIndex(VRDelegate(this, Selector::named("onUsersCredentialsDownloaded:")),
                                       VRDelegate(this, Selector::named("importFriendsFailed:")), true);
}

void VRFriendImporter::hideLoading()
{
    if (mController != nullptr && mController->respondsTo(Selector::named("hideLoadingScreen")))
        mController->perform("hideLoadingScreen");
}

void VRFriendImporter::onUsersCredentialsDownloaded(Object* result)
{
    // With the screen gone the chain stops here: no import is requested and no page is pushed.
    if (mController == nullptr)
        return;
    if (holdsCredential(result, mCredentialType)) {
        // The text is made ready now and shown by importFriendsSucceeded(). A type without a
        // display name appears under its raw name.
        mImportCompleteMessage = "Allow some time for us to find your " +
                                 VRUsersCredential::getDisplayNameForCredentialType(mCredentialType).value_or(mCredentialType) +
                                 " friends with VudaRovod. Any matches will appear in the friends tab.";
        // The loading overlay is left up during this second request; whichever reply comes takes
        // it down.
        VRUsersCredentialService::importFriendsFromCredentialType(mCredentialType,
                                                                  VRDelegate(this, Selector::named("importFriendsSucceeded:")),
                                                                  VRDelegate(this, Selector::named("importFriendsFailed:")));
        return;
    }
    // Not linked: the network's login screen, to link it first; the import waits for the next try.
    hideLoading();
    Ref<ViewController> link = VRControllerLoader::load(mLinkCredentialControllerName, nullptr);
    NavigationController* navigation = mController->navigationController();
    if (!link || navigation == nullptr)
        return;
    // The login page is told before it is pushed that the credential is an additional one,
    // provided it has that action.
    if (link->respondsTo(Selector::named("setAddingAdditionalCredential:")))
        link->perform("setAddingAdditionalCredential:", Number::fromBool(true).get());
    navigation->pushViewController(link.get(), true);
}

void VRFriendImporter::importFriendsSucceeded(Object*)
{
    if (mController == nullptr)
        return;
    hideLoading();
    pushCompleteControllerWithMessage(mImportCompleteMessage, "Finding Friends");
}

void VRFriendImporter::importFriendsFailed(Object*)
{
    if (mController == nullptr)
        return;
    hideLoading();
    pushCompleteControllerWithMessage(kErrorMessage, "Error");
}

void VRFriendImporter::pushCompleteControllerWithMessage(const std::string& message, const std::string& title)
{
    Ref<ViewController> loaded = VRControllerLoader::load("ShowMessageAndReturn", nullptr);
    // The reference in loaded keeps the page alive while this plain pointer is used. A page of
    // another class, or a controller without navigation, means that nothing is shown.
    auto* page = dynamic_cast<VRShowMessageAndReturnController*>(loaded.get());
    NavigationController* navigation = mController != nullptr ? mController->navigationController() : nullptr;
    if (page == nullptr || navigation == nullptr)
        return;
    // The view is asked for before the labels and the button are filled in, as they come with it.
    // Each of them may be absent and is then skipped.
    page->view();
    if (page->messageLabel() != nullptr)
        page->messageLabel()->setText(message);
    if (page->messageTitleLabel() != nullptr)
        page->messageTitleLabel()->setText("Find Friends");
    page->setTitle(title);
    // A VRDefaultButton takes the title for all its states; another kind of button gets only its
    // normal title.
    if (auto* button = dynamic_cast<VRDefaultButton*>(page->continueButton()))
        button->setTitleForAllStates("OK");
    else if (page->continueButton() != nullptr)
        page->continueButton()->setNormalTitle("OK");
    // The stack is read before the push, so its last entry is the page now on top. With pages A, B
    // and C the target is B, so returning skips C. With a single page no target is set, and the
    // size test also keeps the unsigned subtraction from wrapping.
    const auto& stack = navigation->viewControllers();
    if (stack.size() > 1)
        page->setControllerToPopTo(stack[stack.size() - 2].get());
    navigation->pushViewController(page, true);
}

void VRFriendImporter::findByName()
{
    if (mController != nullptr)
        VRPageHelpers::pushPageNamed(*mController, "FindUser", std::string("Find User"));
}

namespace {
const bool s_bVRFriendImporterRegistered = (VRFriendImporter::staticClass(), true);
} // namespace
