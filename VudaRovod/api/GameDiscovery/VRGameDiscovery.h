// The game catalogue's pages: rows that lead to another page, banner images that lead to a page
// or to a game's purchase, news items, and a game's description.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>

class VRGameDiscoveryCategory final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryCategory() = default;

    std::string getResourceName() const override { return "game_discovery_category"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::optional<std::string> m_sIconUrl;                    // "icon_url"
    std::optional<std::string> m_sName;                       // "name"
    std::optional<std::string> m_sSubtext;                    // "subtext"
    std::optional<std::string> m_sSecondaryText;              // "secondary_text"
    std::optional<std::string> m_sTargetDiscoveryActionName;  // "target_discovery_action_name", the page to load
    std::optional<std::string> m_sTargetDiscoveryPageTitle;   // "target_discovery_page_title"
};

class VRGameDiscoveryImageHyperlink final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryImageHyperlink() = default;

    std::string getResourceName() const override { return "game_discovery_image_hyperlink"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // A purchase id, or a page name, that is set and not empty.
    bool isIPurchaseLink() const { return m_sTargetApplicationIPurchaseId && !m_sTargetApplicationIPurchaseId->empty(); }
    bool isCategoryLink() const { return m_sTargetDiscoveryActionName && !m_sTargetDiscoveryActionName->empty(); }

    double m_fSecondsToDisplay = 0.0;                            // "seconds_to_display"
    std::optional<std::string> m_sImageUrl;                      // "image_url"
    std::optional<std::string> m_sTargetApplicationIPurchaseId;  // "target_application_ipurchase_id"
    std::optional<std::string> m_sTargetDiscoveryPageTitle;      // "target_discovery_page_title"
    std::optional<std::string> m_sTargetDiscoveryActionName;     // "target_discovery_action_name"
    std::optional<std::string> m_sAppBannerPlacement;            // "app_banner_placement"
};

class VRGameDiscoveryNewsItem final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryNewsItem() = default;

    std::string getResourceName() const override { return "game_discovery_news_item"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::optional<std::string> m_sIconUrl;   // "icon_url"
    std::optional<std::string> m_sTitle;     // "title"
    std::optional<std::string> m_sSubtitle;  // "subtitle"
};

class VRApplicationDescription final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRApplicationDescription() = default;

    std::string getResourceName() const override { return "application_description"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::optional<std::string> m_sName;                 // "name"
    std::optional<std::string> m_sIconUrl;              // "icon_url"; an empty text is none
    std::optional<std::string> m_sPrice;                // "price"
    std::optional<std::string> m_sItunesId;             // "itunes_id"
    std::optional<std::string> m_sCurrentVersion;       // "current_version"
    std::optional<std::string> m_sBriefDescription;     // "description_brief"
    std::optional<std::string> m_sExtendedDescription;  // "description_extended"
    std::optional<std::string> m_sApplicationId;        // "client_application_id"
};
