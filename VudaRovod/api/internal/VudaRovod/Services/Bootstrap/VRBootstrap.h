// The bootstrap reply: the access token, the user and the game's profile, what the server knows
// of the user's credentials and counts, the polling frequencies and the presence settings.
// Read from the reply only (never written back).
#pragma once

#include "Services/Bases/VRResource.h"

#include <cstdint>
#include <optional>
#include <string>

class VRBootstrap final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRBootstrap() = default;

    std::string getResourceName() const override { return "bootstrap"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // Counts and seconds read with the text's integer conversion; truth values with its boolean
    // conversion; texts kept as given (absent when the element was not there).
    uint32_t minimumVudaRovodVersionSupported = 0;  // stored, not used
    uint32_t pollingFrequencyInChat = 0;
    uint32_t pollingFrequencyDefault = 0;
    platform::Ref<VRResource> gameProfilePageInfo;  // the nested game profile
    platform::Ref<VRResource> user;                 // the nested user
    bool loggedInUserHasSetName = false;
    bool loggedInUserHadFriendsOnBootup = false;
    bool loggedInUserIsNewUser = false;
    bool loggedInUserHasChatEnabled = false;
    std::optional<std::string> accessToken;
    std::optional<std::string> accessTokenSecret;
    bool loggedInUserHasHttpBasicCredential = false;
    bool loggedInUserHasFbconnectCredential = false;
    bool loggedInUserHasTwitterCredential = false;
    std::optional<std::string> clientApplicationId;
    std::optional<std::string> clientApplicationIconUrl;
    uint32_t unviewedChallengesCount = 0;
    uint32_t pendingFriendsCount = 0;
    uint32_t imsUnreadCount = 0;
    uint32_t subscribedThreadsUnreadCount = 0;
    uint32_t invitesUnreadCount = 0;
    uint32_t unfulfilledInvitesCount = 0;  // stored, not used
    std::optional<std::string> suggestionsForumId;
    std::optional<std::string> initialDashboardScreen;
    std::optional<std::string> initialDashboardModalContentURL;
    bool initializePresenceService = false;
    bool pipeHttpOverPresenceService = false;
    std::optional<std::string> presenceQueue;
    bool loggedInUserHasShareLocationEnabled = false;

    // A reply that logs somebody in: an access token that is not empty and a user whose id is
    // neither empty nor "0" (the id of nobody). Anything less is no login, whatever the status.
    bool logsUserIn() const;

    // The text conversions the fields are read with: an optional sign and leading digits (else 0,
    // clamped to the unsigned range); true for a leading "Y", "y", "T", "t" or digit 1 to 9.
    static uint32_t unsignedFromText(const std::string& text);
    static bool boolFromText(const std::string& text);
};
