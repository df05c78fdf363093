// The bootstrap request: one unsigned POST of "bootstrap.xml" that names the device (and the user
// when known) and whose reply is applied to the session before the caller hears of it.
#pragma once

#include "Services/Bases/VRService.h"
#include "VRPaginatedSeries.h"

#include <optional>
#include <string>

class VRBootstrapService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRBootstrapService() = default;

    static void initializeService();
    static void shutdownService();
    // The singleton, made when missing.
    static VRBootstrapService& sharedInstance();
    static bool hasInstance();

    void populateKnownResources(VRResourceNameMap& map) override;

    // Sends the request (nothing while the service is not approved or is disabled). The success
    // delegate hears after the reply has been applied; the failure delegate gets nothing.
    static void doBootstrapWithDeviceToken(const std::optional<std::string>& deviceToken, bool forceCreateNewAccount,
                                           const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                           const VRDelegate& onFailure);
    // The same with no user id and never a new account.
    static void doBootstrapWithDeviceToken(const std::optional<std::string>& deviceToken, const VRDelegate& onSuccess,
                                           const VRDelegate& onFailure)
    {
        doBootstrapWithDeviceToken(deviceToken, false, std::nullopt, onSuccess, onFailure);
    }
    // The request's parameters, in the order they are sent.
    static void writeParameters(VRHttpNestedQueryStringWriter& parameters, const std::optional<std::string>& deviceToken,
                                bool forceCreateNewAccount, const std::optional<std::string>& userId);
    // The device token as sent: the bytes' printed form (hexadecimal, a space after every four
    // bytes) without the angle brackets.
    static std::string printedDeviceToken(const std::string& token);

    // The reply (a VRPaginatedSeries); next: the caller's success delegate, chained. A reply
    // without objects, or whose bootstrap logs nobody in, runs the failure delegate given as the
    // chain's user parameter instead and is not applied.
    void _onReceivedConfiguration(platform::Object* series, platform::Object* next);
    // Applies the first object of a reply; the second, when there is one, goes to the offline service.
    static void applyReply(const VRPaginatedSeries& series);

    static constexpr const char* kAction = "bootstrap.xml";
};
