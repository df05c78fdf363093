// The user resource: a player's name, picture, last played game, gamer score, follow relations
// to the local user, online state and location. Replies nest it, the facade keeps the local user
// as one (archived with the keyed coder), and most pages show one.
#pragma once

#include "Services/Bases/VRResource.h"

#include "coding/KeyedArchive.h"

#include <cstdint>
#include <optional>
#include <string>

class VRUser final : public VRResource, public platform::KeyedCoding {
    PLATFORM_OBJECT_CLASS()
public:
    VRUser() = default;

    std::string getResourceName() const override { return "user"; }
    const VRResourceDataMap& getDataMap() const override;
    // VRUserService, found by name (null until that service is built into the program).
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "user_discovered"; }

    // Id "0", name "Not Logged In", last played game "VudaRovod Game", nothing else.
    static platform::Ref<VRUser> invalidUser();
    // The id is "0" or the last logged-in user's.
    bool isLocalUser() const;
    // Sets the picture and where it came from: "FbconnectCredential" when facebook, else
    // "TwitterCredential" when twitter, else "Upload" when uploaded, else none.
    void changeProfilePictureUrl(const std::optional<std::string>& url, bool facebook, bool twitter, bool uploaded);

    // Element texts, as the reply reader hands them over: numbers and truth values read the
    // client's way (not a number reads as 0 or NO); an empty picture URL or source clears it.
    void setName(std::optional<std::string> name) { m_sName = std::move(name); }
    void setProfilePictureUrl(const std::optional<std::string>& url);
    void setProfilePictureSource(const std::optional<std::string>& source);
    void setUsesFacebookProfilePictureFromText(std::string_view text);
    void setLastPlayedGameId(std::optional<std::string> id) { m_sLastPlayedGameId = std::move(id); }
    void setLastPlayedGameName(std::optional<std::string> name) { m_sLastPlayedGameName = std::move(name); }
    void setGamerScoreFromText(std::string_view text);
    void setFollowsLocalUserAsString(std::string_view text);
    void setFollowedByLocalUserAsString(std::string_view text);
    void setOnlineAsString(std::string_view text);
    void setLatitudeFromText(std::string_view text);
    void setLongitudeFromText(std::string_view text);

    // Plain setters.
    void setUsesFacebookProfilePicture(bool uses) { m_bUsesFacebookProfilePicture = uses; }
    void setGamerScore(uint32_t score) { m_nGamerScore = score; }
    void setFollowsLocalUser(bool follows) { m_bFollowsLocalUser = follows; }
    void setFollowedByLocalUser(bool followed) { m_bFollowedByLocalUser = followed; }
    void setOnline(bool online) { m_bOnline = online; }
    void setLatitude(double latitude) { m_fLatitude = latitude; }
    void setLongitude(double longitude) { m_fLongitude = longitude; }
    // Adds a signed amount; the score stays within 0 .. 4294967295.
    void adjustGamerscore(int amount);

    const std::optional<std::string>& name() const { return m_sName; }
    const std::optional<std::string>& profilePictureUrl() const { return m_sProfilePictureUrl; }
    const std::optional<std::string>& profilePictureSource() const { return m_sProfilePictureSource; }
    bool usesFacebookProfilePicture() const { return m_bUsesFacebookProfilePicture; }
    const std::optional<std::string>& lastPlayedGameId() const { return m_sLastPlayedGameId; }
    const std::optional<std::string>& lastPlayedGameName() const { return m_sLastPlayedGameName; }
    uint32_t gamerScore() const { return m_nGamerScore; }
    bool followsLocalUser() const { return m_bFollowsLocalUser; }
    bool followedByLocalUser() const { return m_bFollowedByLocalUser; }
    bool online() const { return m_bOnline; }
    double latitude() const { return m_fLatitude; }
    double longitude() const { return m_fLongitude; }

    // The written forms: "%u" for the score, 0 or 1 for truth values, "%f" for coordinates.
    std::string getUsesFacebookProfilePictureAsString() const { return m_bUsesFacebookProfilePicture ? "1" : "0"; }
    std::string getGamerScoreAsString() const { return std::to_string(m_nGamerScore); }
    std::string getFollowsLocalUserAsString() const { return m_bFollowsLocalUser ? "1" : "0"; }
    std::string getFollowedByLocalUserAsString() const { return m_bFollowedByLocalUser ? "1" : "0"; }
    std::string getOnlineAsString() const { return m_bOnline ? "1" : "0"; }
    std::string getLatitudeAsString() const;
    std::string getLongitudeAsString() const;

    // Keys "resourceId", "name", "profilePictureUrl", "profilePictureSource",
    // "usesFacebookProfilePicture", "lastPlayedGameId", "lastPlayedGameName", "followsLocalUser",
    // "followedByLocalUser", "gamerScore", "online", "latitude", "longitude".
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(const platform::KeyedUnarchiver& coder) override;
    std::string description() const override;

private:
    std::optional<std::string> m_sName;
    std::optional<std::string> m_sProfilePictureUrl;     // never empty: "" is none
    std::optional<std::string> m_sProfilePictureSource;  // never empty: "" is none
    bool m_bUsesFacebookProfilePicture = false;
    std::optional<std::string> m_sLastPlayedGameId;
    std::optional<std::string> m_sLastPlayedGameName;
    uint32_t m_nGamerScore = 0;  // points
    bool m_bFollowsLocalUser = false;
    bool m_bFollowedByLocalUser = false;
    bool m_bOnline = false;
    double m_fLatitude = 0.0;   // degrees
    double m_fLongitude = 0.0;  // degrees
};
