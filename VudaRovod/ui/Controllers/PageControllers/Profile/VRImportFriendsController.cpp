// The import page and the empty list that invites an import.
#include "PageControllers/Profile/VRImportFriendsController.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Credential/VRUsersCredential.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Offers the ways to find friends, and a message that invites the player to use them. The import
// page passes its button presses to an importer it holds, which shows its overlay and pushes its
// pages through the controller last given to it. The message page turns a list of credentials and
// an optional notice into one text, and its button opens the import page from its owner. Methods
// are registered as actions so that they can be called by name.
const ClassInfo& VRImportFriendsController::staticClass()
{
    return defineClassOnce<VRImportFriendsController, VRViewController>(
        "VRImportFriendsController", [](ClassInfo& cls) {
            cls.action<&VRImportFriendsController::setController>("setController:");
            cls.action<&VRImportFriendsController::onImportFromFacebook>("onImportFromFacebook");
            cls.action<&VRImportFriendsController::onImportFromTwitter>("onImportFromTwitter");
            cls.action<&VRImportFriendsController::onFindByName>("onFindByName");
        });
}

// The importer works through this page at first; setController() redirects it, as the empty
// friends list does when it shows this page in its place.
VRImportFriendsController::VRImportFriendsController() : mImporter(VRFriendImporter::friendImporterWithController(this)) {}

VRImportFriendsController::~VRImportFriendsController()
{
    // The importer is reference counted and can outlive this page, so its controller is cleared to
    // make late replies return early.
    mImporter->controllerDealloced();
}

void VRImportFriendsController::setController(ViewController* controller)
{
    mImporter->setController(controller);
}

void VRImportFriendsController::onImportFromFacebook()
{
    mImporter->importFromFacebook();
}

void VRImportFriendsController::onImportFromTwitter()
{
    mImporter->importFromTwitter();
}

void VRImportFriendsController::onFindByName()
{
    mImporter->findByName();
}

const ClassInfo& VRFullScreenImportFriendsMessage::staticClass()
{
    return defineClassOnce<VRFullScreenImportFriendsMessage, VRViewController>(
        "VRFullScreenImportFriendsMessage", [](ClassInfo& cls) {
            cls.action<&VRFullScreenImportFriendsMessage::setOwner>("setOwner:");
            cls.action<&VRFullScreenImportFriendsMessage::setMessageLabel>("setMessageLabel:");
            cls.action<&VRFullScreenImportFriendsMessage::onImportFriendsPressed>("onImportFriendsPressed");
            // Registered by hand because the arguments arrive as plain objects and must first be
            // turned into a vector and an optional string.
            cls.addAction(Selector::named("setMissingCredentials:withNotice:"), [](Object& self, Object* list, Object* notice) {
                std::vector<Ref<Object>> credentials;
                // Anything other than an Array leaves the vector empty, which leads to the wording
                // for no networks.
                if (const auto* array = dynamic_cast<const Array*>(list))
                    credentials.assign(array->begin(), array->end());
                const auto* text = dynamic_cast<const String*>(notice);
                static_cast<VRFullScreenImportFriendsMessage&>(self).setMissingCredentials(
                    credentials, text != nullptr ? std::optional<std::string>(text->value()) : std::nullopt);
                return Ref<Object>();
            });
        });
}

VRFullScreenImportFriendsMessage::~VRFullScreenImportFriendsMessage()
{
    mOwner = nullptr;
    mMessageLabel = nullptr;
}

std::string VRFullScreenImportFriendsMessage::invitationText(const std::vector<std::string>& networkNames,
                                                              const std::optional<std::string>& notice)
{
    std::string names;
    if (networkNames.empty()) {
        names = kNoNetworks;
    } else {
        // One name stands alone; two give "A or B"; three give "A, B, or C". The "or" is joined to
        // the last name in the loop, so two names need only a space between them.
        const std::string separator = networkNames.size() == 2 ? " " : ", ";
        for (size_t i = 0; i < networkNames.size(); ++i) {
            if (i > 0)
                names += separator;
            names += networkNames.size() > 1 && i + 1 == networkNames.size() ? "or " + networkNames[i] : networkNames[i];
        }
    }
    // A notice goes first, followed by a space; without one the text begins at "Import".
    return notice.value_or("") + (notice ? " " : "") + "Import your friends from " + names +
           " to see what VudaRovod games they're playing, compare progress, and more.";
}

void VRFullScreenImportFriendsMessage::setMissingCredentials(const std::vector<Ref<Object>>& credentials,
                                                             const std::optional<std::string>& notice)
{
    std::vector<std::string> names;
    // Objects that are not credentials are skipped. A type without a display name is listed by its
    // raw name.
    for (const Ref<Object>& object : credentials)
        if (const auto* credential = dynamic_cast<const VRUsersCredential*>(object.get()))
            names.push_back(VRUsersCredential::getDisplayNameForCredentialType(credential->m_sCredentialType.value_or(""))
                                .value_or(credential->m_sCredentialType.value_or("")));
    // The view is asked for before the label is tested, as the label is connected along with it.
    view();
    if (mMessageLabel != nullptr)
        mMessageLabel->setText(invitationText(names, notice));
}

void VRFullScreenImportFriendsMessage::onImportFriendsPressed()
{
    // The page is pushed from the owner rather than from this message; without an owner the press
    // does nothing.
    if (mOwner != nullptr)
        VRPageHelpers::pushPageNamed(*mOwner, "ImportFriends");
}

namespace {
// Registered before main: loaded as "ImportFriends" and "FullscreenImportFriendsMessage".
const bool s_bVRImportFriendsControllerRegistered = (VRImportFriendsController::staticClass(), VRFullScreenImportFriendsMessage::staticClass(), true);
} // namespace
