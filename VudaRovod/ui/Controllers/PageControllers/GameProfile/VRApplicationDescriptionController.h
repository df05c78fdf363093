// A game's description with its purchase offer, as the service's web page ("ApplicationDescription",
// titled "Info"). Opened by name from wherever a game is offered, with the game's client
// application id and the place it was offered from, which the page request carries.
#pragma once

#include "Web/VRWebViewController.h"

#include <string>

class VRApplicationDescriptionController : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    VRApplicationDescriptionController() = default;

    // Loads "ApplicationDescription" for the game, offered from that placement ("" for none).
    static platform::Ref<VRApplicationDescriptionController> applicationDescriptionForId(const std::string& applicationId,
                                                                                        const std::string& placement);

    const std::string& resourceId() const { return mResourceId; }
    void setResourceId(std::string id) { mResourceId = std::move(id); }
    const std::string& appBannerPlacement() const { return mAppBannerPlacement; }
    void setAppBannerPlacement(std::string placement) { mAppBannerPlacement = std::move(placement); }

    std::string getTitle() override { return "Info"; }
    std::string getAction() override;
    std::vector<ZRURLRequestParameter> getParameters() override;
    std::string notificationString() override { return "Downloaded Application Description"; }

private:
    std::string mResourceId;
    std::string mAppBannerPlacement;
};
