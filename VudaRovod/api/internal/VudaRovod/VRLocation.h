// The location tracker: asks the location service for one position (for at most a minute),
// notes whether the player shares it, and sends it to the service once online.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "location/LocationManager.h"
#include "objects/Object.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VRLocation final : public platform::Object, public platform::LocationManagerDelegate, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // Starts updating at once; stops by itself after kUpdateSeconds.
    VRLocation();
    ~VRLocation() override;

    bool canReceiveCallbacksNow() const override { return true; }

    const std::optional<platform::Location>& userLocation() const { return m_userLocation; }
    bool userAllowed() const { return m_bUserAllowed; }
    bool isUpdating() const { return m_pLocationManager != nullptr; }

    void didUpdateToLocation(const platform::Location& location) override;
    void didFailWithError(int code) override;
    void stopUpdatingLocation();
    // Sends the position while online; offline, tries again later (a few times per process).
    void updateUserLocation();
    // The service refused the position: sharing turns off and the facade drops the tracker.
    void _onSetLocationFailed(platform::Object* ignored);

    // How a position reaches the service: the user service sends it (with "allowed" only when
    // allowed) and runs onFailure when the request fails. Installed by whoever provides that
    // service; with none installed nothing is sent.
    using Sender = std::function<void(const platform::Location& location, bool allowed, const VRDelegate& onFailure)>;
    static Sender installSender(Sender sender);

    // A latitude or longitude as the requests carry it ("%f": six decimals).
    static std::string coordinateText(double degrees)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%f", degrees);
        return text;
    }
    // Forgets how many offline retries were spent (tests).
    static void resetRetries();

    static constexpr int64_t kUpdateSeconds = 60;
    static constexpr int64_t kRetrySeconds = 10;
    static constexpr int kMaxRetries = 10;  // per process

private:
    std::unique_ptr<platform::LocationManager> m_pLocationManager;  // null once stopped
    std::optional<platform::Location> m_userLocation;
    bool m_bUserAllowed = false;
};
