// The credential row and the known credentials.
#include "AccountSetup/VRUsersCredentialCell.h"

#include "Credential/VRUsersCredential.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <array>

using namespace platform;
using namespace platform::ui;

namespace {

// Looked up in this order.
constexpr std::array<VRKnownCredential, 3> kKnownCredentials = {{
    {"twitter", "VudaRovodAccountSetupTwitterConnectButton.png", "TwitterAccountLogin", nullptr},
    {"fbconnect", "VudaRovodAccountSetupFBLinkButton.png", "FacebookAccountLogin", nullptr},
    {"http_basic", nullptr, "HttpCredentialsCreate", "Create New Password"},
}};

// Building a string from a null pointer is undefined, so the table's null entries have to become
// nullopt here.
std::optional<std::string> text(const char* value)
{
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

const ClassInfo& VRUsersCredentialCell::staticClass()
{
    return defineClassOnce<VRUsersCredentialCell, VRTableCellHelper>("VRUsersCredentialCell", [](ClassInfo& cls) {
        cls.action<&VRUsersCredentialCell::setOwner>("setOwner:");
    });
}

// Compares whole strings by content, case included, so "Twitter" would not find the "twitter" row.
// The returned pointer leads into the constant table and stays valid for the life of the program;
// callers must check it for null.
const VRKnownCredential* VRUsersCredentialCell::getKnownCredential(std::string_view credentialType)
{
    for (const VRKnownCredential& known : kKnownCredentials)
        if (credentialType == known.m_sType)
            return &known;
    return nullptr;
}

std::optional<std::string> VRUsersCredentialCell::getCredentialImage(std::string_view credentialType)
{
    const VRKnownCredential* known = getKnownCredential(credentialType);
    // Nullopt has two meanings here: the kind is unknown, or it is known but has no picture, as
    // with "http_basic".
    return known != nullptr ? text(known->m_sButtonImage) : std::nullopt;
}

std::optional<std::string> VRUsersCredentialCell::getCredentialControllerName(std::string_view credentialType)
{
    const VRKnownCredential* known = getKnownCredential(credentialType);
    // Each row in the table names a screen, so nullopt here means that the kind is unknown.
    return known != nullptr ? text(known->m_sControllerName) : std::nullopt;
}

std::optional<std::string> VRUsersCredentialCell::getCredentialCellText(std::string_view credentialType)
{
    const VRKnownCredential* known = getKnownCredential(credentialType);
    // Of the known kinds, "http_basic" alone has a text; the other two give nullopt, just as an
    // unknown kind does.
    return known != nullptr ? text(known->m_sCellText) : std::nullopt;
}

void VRUsersCredentialCell::onResourceChanged(Object* resource)
{
    // A null resource or one of another class gives null, and the row keeps what it showed before.
    const auto* credential = dynamic_cast<const VRUsersCredential*>(resource);
    if (credential == nullptr)
        return;
    const std::string type = credential->m_sCredentialType.value_or("");
    if (auto* picture = dynamic_cast<ImageView*>(viewWithTag(1))) {
        const std::optional<std::string> image = getCredentialImage(type);
        // Sets null when there is no picture, so that a row given a new credential does not keep
        // the old one. Going from "twitter" to "http_basic" clears the button picture and shows
        // "Create New Password".
        picture->setImage(image ? Image::named(*image) : nullptr);
    }
    if (auto* label = dynamic_cast<Label*>(viewWithTag(2))) {
        const std::optional<std::string> cellText = getCredentialCellText(type);
        // The text is replaced even when the label is about to be hidden, so no earlier text
        // lingers in it.
        label->setText(cellText.value_or(""));
        label->setHidden(!cellText);
    }
}

namespace {
// Runs staticClass during static initialisation, so the cell's class is registered without an
// explicit call.
const bool s_bVRUsersCredentialCellRegistered = (VRUsersCredentialCell::staticClass(), true);
} // namespace
