// What the outward feeds carry: a post for the social networks the player linked (a plain
// value), the address of an image a game registered for such posts, and a message of the
// dashboard's ticker strip.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>

class VRSocialNotification final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNotificationImages = "notification_images";
    static constexpr const char* kAchievementDefinitions = "achievement_definitions";

    VRSocialNotification() = default;
    // The text, the kind of image ("notification_images", "achievement_definitions" or none) and
    // the image's name or id within its kind; no image address.
    VRSocialNotification(std::string text, std::optional<std::string> imageType, std::optional<std::string> imageIdentifier)
        : m_sText(std::move(text)), m_sImageType(std::move(imageType)), m_sImageIdentifier(std::move(imageIdentifier)) {}
    static platform::Ref<VRSocialNotification> initWithText(std::string text)
    {
        return platform::makeRef<VRSocialNotification>(std::move(text), std::nullopt, std::nullopt);
    }
    // A named image the game registered.
    static platform::Ref<VRSocialNotification> initWithTextImageNamed(std::string text, std::string imageName)
    {
        return platform::makeRef<VRSocialNotification>(std::move(text), kNotificationImages, std::move(imageName));
    }

    std::optional<std::string> m_sText;
    std::optional<std::string> m_sImageType;
    std::optional<std::string> m_sImageIdentifier;
    std::optional<std::string> m_sImageUrl;  // when already known (the permission page shows it)
};

class VRImageUrl final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRImageUrl() = default;

    std::string getResourceName() const override { return "image_url"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::optional<std::string> m_sUrl;  // "url"
};

class VRTicker final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRTicker() = default;

    std::string getResourceName() const override { return "ticker"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_ticker_discovered"; }

    std::optional<std::string> m_sMessage;  // "message"
    std::optional<std::string> m_sDate;     // "date", the server's text
};
