// Invitations: the game's default or a named invite definition, sending an invite to friends,
// the local user's invites (listing marks them viewed), ignoring one, and the friend picker.
#pragma once

#include "Invite/VRInvite.h"
#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

class VRInviteService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRInviteService() = default;

    static void initializeService();
    static void shutdownService();
    static VRInviteService& sharedInstance();
    // VRUser, VRInvite and VRInviteDefinition.
    void populateKnownResources(VRResourceNameMap& map) override;

    static void getDefaultInviteDefinitionForApplication(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getInviteDefinition(const std::string& definitionId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // POST "invites.xml": "key", "invite[sender_message]", then one "invite[receivers][]" per
    // user in order.
    static void sendInvite(const VRInviteDefinition& definition, const std::string& message,
                           const std::vector<platform::Ref<VRUser>>& users, const VRDelegate& onSuccess,
                           const VRDelegate& onFailure);
    // The logged-in user's invites (no user is sent).
    static void getInvitesForUser(const VRUser* user, uint32_t pageIndex, const VRDelegate& onSuccess,
                                  const VRDelegate& onFailure);
    // PUT "invites/ID/ignore" with no parameters.
    static void ignoreInvite(const std::string& inviteId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // Opens the friend picker for the invite as a modal page; no request. Nothing (and a log
    // line) while that page is not available.
    static void displaySendInviteModal(const std::string& inviteIdentifier);
};
