// Where the social service lives and what the client says about itself: built-in defaults,
// bundle and device facts, then the optional bundle file "vudarovod_internal_settings.xml"
// (config / environment-release / <key>). Built once at start-up, read-only afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>

class VRSettings {
public:
    using Value = std::optional<std::string>; // absent for "not set"

    static void Initialize();
    // The current instance, or null before Initialize and after Shutdown.
    static VRSettings* Instance();
    static void Shutdown();

    ~VRSettings() = default;
    VRSettings(const VRSettings&) = delete;
    VRSettings& operator=(const VRSettings&) = delete;

    Value serverUrl;                 // "server-url": base of every request, https, ends in "/"
    Value multiplayerServerUrl;      // "multiplayer-server-url": the sandbox host, http, no trailing "/"
    Value presenceHost;              // "presence-host": bare host name of the presence connection
    Value facebookCallbackUrl;       // "facebook-callback-url": the built-in server URL unless overridden
    Value facebookApplicationKey;    // "facebook-application-key": 32 lowercase hexadecimal digits
    // The social network's hosts, each an absolute URL ending in "/": its REST API over plain HTTP
    // ("facebook-api-url") and over HTTPS ("facebook-api-secure-url"), its video upload host
    // ("facebook-video-url") and its web pages, whose cookies the login leaves ("facebook-web-url").
    Value facebookApiUrl;
    Value facebookApiSecureUrl;
    Value facebookVideoUrl;
    Value facebookWebUrl;
    Value clientBundleIdentifier;    // from the bundle; not overridable
    Value clientBundleVersion;
    Value clientLocale;              // "en_US"
    Value clientDeviceType;          // the device's model
    Value clientDeviceSystemName;
    Value clientDeviceSystemVersion;
    Value debugOverrideKey;          // "debug-override-key": replaces the game's product key when set
    Value debugOverrideSecret;       // "debug-override-secret": replaces the game's product secret when set
    // Hosts the web pages treat apart (bare host names): links to the platform store and to its
    // affiliate redirector open outside, through the system; the service's OAuth redirect host is
    // requested again, signed.
    Value storeLinkHost;             // "store-link-host"
    Value affiliateLinkHost;         // "affiliate-link-host"
    Value oauthRedirectHost;         // "oauth-redirect-host"
    // "map-tile-url": the map's tiles, a URL with {z}, {x} and {y} in it; unset: no tiles.
    Value mapTileUrl;

    static constexpr const char* kSettingsFileName = "vudarovod_internal_settings";

private:
    VRSettings();
    void discoverLocalConfiguration();
    void loadSettingsFile();

    static std::unique_ptr<VRSettings> s_UniqueInstance;
};
