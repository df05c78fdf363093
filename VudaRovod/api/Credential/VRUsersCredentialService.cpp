// The credential service's requests.
#include "Credential/VRUsersCredentialService.h"

#include "Credential/VRUsersCredential.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using UsersCredentialServiceSingleton = VRServiceSingleton<VRUsersCredentialService>;

const char* const kPictureSelectPath = "profile_picture/select/";

} // namespace

const platform::ClassInfo& VRUsersCredentialService::staticClass()
{
    return platform::defineClassOnce<VRUsersCredentialService, VRService>(
        "VRUsersCredentialService", [](platform::ClassInfo& cls) {
            UsersCredentialServiceSingleton::addClassActions(cls);
        });
}

void VRUsersCredentialService::initializeService()
{
    UsersCredentialServiceSingleton::shared();
}

void VRUsersCredentialService::shutdownService()
{
    UsersCredentialServiceSingleton::release();
}

VRUsersCredentialService& VRUsersCredentialService::sharedInstance()
{
    return UsersCredentialServiceSingleton::shared();
}

void VRUsersCredentialService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("users_credential", VRUsersCredential::staticClass());
}

void VRUsersCredentialService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                        bool onlyIncludeLinkedCredentials)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("only_include_linked_credentials", onlyIncludeLinkedCredentials);
    parameters.io("user_id", "me");
    sharedInstance().getAction("users_credentials", &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRUsersCredentialService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                        bool onlyIncludeNotLinkedCredentials, bool onlyIncludeFriendsCredentials)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("only_include_not_linked_credentials", onlyIncludeNotLinkedCredentials);
    parameters.io("only_include_friends_credentials", onlyIncludeFriendsCredentials);
    parameters.io("user_id", "me");
    sharedInstance().getAction("users_credentials", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded").get());
}

void VRUsersCredentialService::importFriendsFromCredentialType(const std::string& credentialType, const VRDelegate& onSuccess,
                                                               const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("credential_name", credentialType);
    parameters.io("user_id", "me");
    sharedInstance().getAction("users_credentials/import_friends", &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRUsersCredentialService::getProfilePictureCredentialsForLocalUser(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().getAction("profile_picture", nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRUsersCredentialService::requestProfilePictureUpdateForLocalUser(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().postAction("profile_picture/refresh", nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRUsersCredentialService::selectProfilePictureSourceForLocalUser(const std::optional<std::string>& credentialType,
                                                                      const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    const std::string type = credentialType && !credentialType->empty() ? *credentialType : VRUsersCredential::kHttpBasic;
    sharedInstance().postAction(kPictureSelectPath + VRPathSegment::escaped(type), nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRUsersCredentialService::uploadProfilePictureLocalUser(const platform::ui::Image* image, const VRDelegate& onSuccess,
                                                             const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    if (image != nullptr) {
        VRData jpeg = image->jpegData(kUploadJpegQuality);
        if (jpeg.empty()) {
            VRLog("VRUsersCredentialService: the picture could not be encoded as JPEG; nothing was uploaded");
            onFailure.invoke(nullptr);
            return;
        }
        parameters.io("uploaded_profile_picture", jpeg);
    } else {
        parameters.io("uploaded_profile_picture", "");
    }
    sharedInstance().postAction(std::string(kPictureSelectPath) + VRUsersCredential::kHttpBasic, &parameters, onSuccess,
                                onFailure, 0, nullptr);
}
