// The local user's credentials: the linked (or not linked, or friends') credentials, importing
// friends from a social network, and the profile picture: its sources, a refresh, choosing a
// source and uploading a picture.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include "ui/Image.h"

#include <optional>
#include <string>

class VRUsersCredentialService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // JPEG quality of an uploaded picture, 0..1.
    static constexpr double kUploadJpegQuality = 0.7;

    VRUsersCredentialService() = default;

    static void initializeService();
    static void shutdownService();
    static VRUsersCredentialService& sharedInstance();
    // VRUsersCredential.
    void populateKnownResources(VRResourceNameMap& map) override;

    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure, bool onlyIncludeLinkedCredentials);
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure, bool onlyIncludeNotLinkedCredentials,
                         bool onlyIncludeFriendsCredentials);
    static void importFriendsFromCredentialType(const std::string& credentialType, const VRDelegate& onSuccess,
                                                const VRDelegate& onFailure);
    static void getProfilePictureCredentialsForLocalUser(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void requestProfilePictureUpdateForLocalUser(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // POST "profile_picture/select/TYPE" ("http_basic" for none or an empty type).
    static void selectProfilePictureSourceForLocalUser(const std::optional<std::string>& credentialType,
                                                       const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // POST "profile_picture/select/http_basic" with the picture as JPEG of quality 0.7 in the file
    // part "uploaded_profile_picture"; without a picture the field is empty. A picture that cannot
    // be encoded sends nothing and fails.
    static void uploadProfilePictureLocalUser(const platform::ui::Image* image, const VRDelegate& onSuccess,
                                              const VRDelegate& onFailure);
};
