// Settings construction: defaults, local facts, the bundle file's overrides.
#include "VRSettings.h"

#include "Common/VRPointer.h"
#include "Kernel/IO/VRISerializer.h"
#include "Kernel/Xml/VRXmlReader.h"

#include "device/DeviceInfo.h"

// Builds the process-wide settings in layers: built-in endpoints first, then facts about the
// device, then overrides from the settings file. The order matters, because each file key that is
// found replaces what the earlier layers stored. All of this happens in the constructor, so an
// instance is complete once Instance returns it.
std::unique_ptr<VRSettings> VRSettings::s_UniqueInstance;

namespace {

// The service's own endpoints and the social network application key.
constexpr const char* kServerUrl = "https://api.vudarovod.example/";
constexpr const char* kMultiplayerServerUrl = "http://sandbox.vudarovod.example";
constexpr const char* kPresenceHost = "presence.vudarovod.example";
constexpr const char* kStoreLinkHost = "store.apps.example";
constexpr const char* kAffiliateLinkHost = "click.apps.example";
constexpr const char* kOAuthRedirectHost = "oauth.vudarovod.example";
constexpr const char* kFacebookApplicationKey = "5e0c9a7d21f4b38e6a90c2d7f15b4e83";
constexpr const char* kFacebookApiUrl = "http://api.fblink.example/";
constexpr const char* kFacebookApiSecureUrl = "https://api.fblink.example/";
constexpr const char* kFacebookVideoUrl = "http://api-video.fblink.example/";
constexpr const char* kFacebookWebUrl = "http://www.fblink.example/";

} // namespace

void VRSettings::Initialize()
{
    // The new object is fully built before the old one is destroyed, so during construction
    // Instance still gives the earlier one, or null. Pointers obtained before this call dangle
    // after it.
    s_UniqueInstance.reset(new VRSettings);
}

VRSettings* VRSettings::Instance()
{
    return s_UniqueInstance.get();
}

void VRSettings::Shutdown()
{
    s_UniqueInstance.reset();
}

VRSettings::VRSettings()
{
    serverUrl = kServerUrl;
    multiplayerServerUrl = kMultiplayerServerUrl;
    presenceHost = kPresenceHost;
    facebookApplicationKey = kFacebookApplicationKey;
    storeLinkHost = kStoreLinkHost;
    affiliateLinkHost = kAffiliateLinkHost;
    oauthRedirectHost = kOAuthRedirectHost;
    facebookApiUrl = kFacebookApiUrl;
    facebookApiSecureUrl = kFacebookApiSecureUrl;
    facebookVideoUrl = kFacebookVideoUrl;
    facebookWebUrl = kFacebookWebUrl;
    // Copied before the file is read: overriding "server-url" alone leaves this one built in.
    facebookCallbackUrl = serverUrl;
    // None of the keys read from the file maps to a client field, so the values found here stand.
    discoverLocalConfiguration();
    loadSettingsFile();
}

void VRSettings::discoverLocalConfiguration()
{
    // The device is asked once per construction; a later change, such as a new locale, shows only
    // after another Initialize.
    const platform::DeviceInfo& device = platform::DeviceInfo::current();
    clientBundleIdentifier = device.m_sBundleIdentifier;
    clientBundleVersion = device.m_sBundleVersion;
    clientLocale = device.m_sLocale;
    clientDeviceType = device.m_sDeviceModel;
    clientDeviceSystemName = device.m_sSystemName;
    clientDeviceSystemVersion = device.m_sSystemVersion;
}

void VRSettings::loadSettingsFile()
{
    VRPointer<VRXmlReader> reader(new VRXmlReader(kSettingsFileName));
    const std::string environment = std::string("environment-") + "release";
    // The guards nest, so the reads below look under "config" and then "environment-release". They
    // are destroyed in reverse order, inner scope first, and both before the reader they borrow.
    VRISerializer::Scope config(reader.get(), "config");
    VRISerializer::Scope release(reader.get(), environment.c_str());

    // A key that is present replaces the value; a missing one leaves it.
    auto read = [&](const char* key, Value& field) {
        std::string text;
        VRPointer<VRISerializerKey> keyObject = reader->createKey(key);
        // The reader is asked directly instead of through io, because io returns nothing and could
        // not tell a missing key from a found one. The field is assigned only on success, after
        // the text has gone through decodeString.
        if (reader->getNextValueAtCurrentScope(keyObject.get(), text))
            field = reader->decodeString(text);
    };
    read("server-url", serverUrl);
    read("multiplayer-server-url", multiplayerServerUrl);
    read("presence-host", presenceHost);
    read("facebook-callback-url", facebookCallbackUrl);
    read("facebook-application-key", facebookApplicationKey);
    read("facebook-api-url", facebookApiUrl);
    read("facebook-api-secure-url", facebookApiSecureUrl);
    read("facebook-video-url", facebookVideoUrl);
    read("facebook-web-url", facebookWebUrl);
    // The constructor gives the two debug overrides no built-in value, so without these keys they
    // stay as the class initialises them.
    read("debug-override-key", debugOverrideKey);
    read("debug-override-secret", debugOverrideSecret);
    read("store-link-host", storeLinkHost);
    read("affiliate-link-host", affiliateLinkHost);
    read("oauth-redirect-host", oauthRedirectHost);
    // This field has no built-in value either; code that uses it must allow for the file not
    // supplying one.
    read("map-tile-url", mapTileUrl);
}
