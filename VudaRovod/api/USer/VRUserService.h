// Users: fetching one by id (the local user at once, offline from the store), by name and for
// this device, the e-mail credential of the login, the player's location, and the store's
// minimal row of each user who logged in on this device (id, name and picture).
#pragma once

#include "Services/Bases/VRService.h"
#include "USer/VRUser.h"

#include "Common/VRDelegate.h"

#include "location/Location.h"
#include "objects/Ref.h"

#include <optional>
#include <string>

class VRSqlQuery;

class VRUserService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserService() = default;
    ~VRUserService() override;  // finalises the store statements

    static void initializeService();
    static void shutdownService();
    static VRUserService& sharedInstance();
    // VRUser and VRHttpBasicCredential.
    void populateKnownResources(VRResourceNameMap& map) override;

    // The local user at once when the id is empty or the local user's; online a GET of
    // "users/ID/"; offline the stored row (failure with nil for an unknown id).
    static void getUser(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // GET "http_basic_credentials/ID.xml" ("@me" for none): a VRHttpBasicCredential.
    static void getEmailForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                const VRDelegate& onFailure);
    static void findUsersByName(const std::string& name, int pageIndex, const VRDelegate& onSuccess,
                                const VRDelegate& onFailure);
    // Sent without the user's access token, with the device's identifier as "udid".
    static void findUsersForLocalDevice(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // POST "users/ID/set_location.xml" ("@me" for none) with "lat", "lng" and, only when
    // allowed, "allowed" = 1.
    static void setUserLocation(const std::optional<std::string>& userId, const platform::Location& location, bool allowed,
                                const VRDelegate& onSuccess, const VRDelegate& onFailure);

    // The store's "users" table: created (dropped first when asked), version 1, statements.
    static void setupOfflineSupport(bool dropTables);
    // Writes the row; true when the write succeeded.
    static bool createLocalUser(const std::string& userId, const std::optional<std::string>& name,
                                const std::optional<std::string>& profilePictureUrl);
    // The stored user, or null.
    static platform::Ref<VRUser> getLocalUser(const std::string& userId);
    // Success with a series of the stored user, else failure with nil.
    static void getLocalUser(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // A user from the current row of a "users" query: id, name and picture URL; nothing else.
    static platform::Ref<VRUser> userFromLocalRow(const VRSqlQuery& row);

    static constexpr const char* kCreateTable =
        "CREATE TABLE IF NOT EXISTS users(id INTEGER NOT NULL,name TEXT DEFAULT NULL,profile_picture_url TEXT DEFAULT NULL)";
    static constexpr const char* kCreateIndex = "CREATE UNIQUE INDEX IF NOT EXISTS users_index ON users (id)";
};
