// The user service's requests and its rows of the offline store.
#include "USer/VRUserService.h"

#include "Credential/VRHttpBasicCredential.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/Offline/VROfflineService.h"
#include "Services/Offline/VROfflineStore.h"
#include "VRLocation.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Sql/VRSqlQuery.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"

#include <cstdio>

namespace {

using UserServiceSingleton = VRServiceSingleton<VRUserService>;

// Both statements belong to the whole file, not to one service object. setupOfflineSupport
// prepares them, so it has to run before createLocalUser and getLocalUser, and the destructor ends
// them. Each use binds its values into the same statement, so one use must be finished before the
// next begins.
VRSqlQuery sCreateUserQuery;
VRSqlQuery sGetUserQuery;

// The user as one path segment, "@me" for none.
std::string userPart(const std::optional<std::string>& userId)
{
    // An empty id counts as none, so the path never gets an empty segment: none and "" give "@me",
    // "42" gives "42".
    return userId && !userId->empty() ? VRPathSegment::escaped(*userId) : "@me";
}

} // namespace

const platform::ClassInfo& VRUserService::staticClass()
{
    // VRUser::getService finds the service by this name, so the two strings must stay equal.
    return platform::defineClassOnce<VRUserService, VRService>("VRUserService", [](platform::ClassInfo& cls) {
        UserServiceSingleton::addClassActions(cls);
    });
}

VRUserService::~VRUserService()
{
    // The statements are shared by the file, so a service object that does not pass this test must
    // leave them alone; destroying them here would take them from the instance still in use.
    if (!VRServiceSingleton<VRUserService>::isCurrentOrGone(this))
        return;
    sCreateUserQuery.destroyQueryNow();
    sGetUserQuery.destroyQueryNow();
}

void VRUserService::initializeService()
{
    // The instance is made before the sender is installed, because a position handed to the sender
    // goes through setUserLocation, which needs the instance.
    UserServiceSingleton::shared();
    // The position the location tracker finds reaches the service through this service.
    VRLocation::installSender([](const platform::Location& location, bool allowed, const VRDelegate& onFailure) {
        // No user id means "@me", the logged-in player. Success is told to nobody; only the
        // tracker's failure delegate is passed on.
        setUserLocation(std::nullopt, location, allowed, VRDelegate(), onFailure);
    });
}

void VRUserService::shutdownService()
{
    // The sender is taken out before the instance is released. Left in place, it would still call
    // setUserLocation, which reaches for the shared instance again.
    if (UserServiceSingleton::existing() != nullptr)
        VRLocation::installSender(nullptr);
    UserServiceSingleton::release();
}

VRUserService& VRUserService::sharedInstance()
{
    return UserServiceSingleton::shared();
}

void VRUserService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("user", VRUser::staticClass());
    map.addResource("http_basic_credential", VRHttpBasicCredential::staticClass());
}

void VRUserService::getUser(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    platform::Ref<VRUser> local = VudaRovod::localUser();
    // The local user is answered from memory before the online check, so this works offline too.
    // onSuccess then runs before getUser returns, so a caller must have its state ready before
    // calling. The null test on local has to precede the read of its id.
    if (userId.empty() || (local && local->resourceId() == userId)) {
        onSuccess.invoke(VRPaginatedSeries::paginatedSeriesWithObject(local).get());
        return;
    }
    // Offline the answer also comes before the return, from the stored row, which fills in only
    // id, name and picture.
    if (!VudaRovod::isOnline()) {
        getLocalUser(userId, onSuccess, onFailure);
        return;
    }
    sharedInstance().getAction("users/" + VRPathSegment::escaped(userId) + "/", nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRUserService::getEmailForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                    const VRDelegate& onFailure)
{
    sharedInstance().getAction("http_basic_credentials/" + userPart(userId) + ".xml", nullptr, onSuccess, onFailure, 0,
                               nullptr);
}

void VRUserService::findUsersByName(const std::string& name, int pageIndex, const VRDelegate& onSuccess,
                                    const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("name", name);
    parameters.io("page", pageIndex);
    sharedInstance().getAction("users.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRUserService::findUsersForLocalDevice(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("udid", platform::DeviceIdentifier::current());
    // The device's accounts are asked for without the user's authentication: the consumer signs.
    sharedInstance()._performAction("users/for_device.xml", &parameters, "GET", onSuccess, onFailure, 0, nullptr, false,
                                    true);
}

void VRUserService::setUserLocation(const std::optional<std::string>& userId, const platform::Location& location,
                                    bool allowed, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("lat", VRLocation::coordinateText(location.latitude));
    parameters.io("lng", VRLocation::coordinateText(location.longitude));
    if (allowed)
        parameters.io("allowed", "1");
    sharedInstance().postAction("users/" + userPart(userId) + "/set_location.xml", &parameters, onSuccess, onFailure, 0,
                                nullptr);
}

void VRUserService::setupOfflineSupport(bool dropTables)
{
    // The drop must come before the creation: with IF NOT EXISTS an old table would simply be
    // kept, along with its rows.
    if (dropTables)
        VROfflineStore::run("DROP TABLE IF EXISTS users");
    VROfflineStore::run(kCreateTable);
    // The unique index is what makes REPLACE work per user. Writing id 42 twice leaves one row,
    // the later one; without the index each write would add another.
    VROfflineStore::run(kCreateIndex);
    VROfflineService::setTableVersion("users", 1);
    sqlite3* database = VROfflineStore::database();
    // The statements are prepared last because SQLite looks up the table and its columns while
    // preparing, so "users" must exist by then.
    sCreateUserQuery.reset(database, "REPLACE INTO users (id, name, profile_picture_url) VALUES (:id, :name, :profile_picture_url)");
    sGetUserQuery.reset(database, "SELECT * FROM users WHERE id = :id");
}

bool VRUserService::createLocalUser(const std::string& userId, const std::optional<std::string>& name,
                                    const std::optional<std::string>& profilePictureUrl)
{
    // All three values are bound on every call, so none is left from the user written before.
    // REPLACE swaps the whole row: a call without a name also removes a name stored earlier.
    sCreateUserQuery.bind("id", userId);
    sCreateUserQuery.bind("name", name);
    sCreateUserQuery.bind("profile_picture_url", profilePictureUrl);
    return sCreateUserQuery.executeWrite();
}

platform::Ref<VRUser> VRUserService::userFromLocalRow(const VRSqlQuery& row)
{
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    // The id column is INTEGER while resource ids are text, so the number is read in its text
    // form. The row must stand on a result, as it does after execute returned true in
    // getLocalUser.
    user->setResourceId(row.getFormattedText("id"));
    // A row without a picture gives none (not the text "(null)", which is no address).
    user->setProfilePictureUrl(row.getText("profile_picture_url"));
    user->setName(row.getText("name"));
    return user;
}

platform::Ref<VRUser> VRUserService::getLocalUser(const std::string& userId)
{
    sGetUserQuery.bind("id", userId);
    platform::Ref<VRUser> user;
    // The user is copied out of the row before the reset, after which the row can no longer be
    // read. The reset runs whether or not a row was found, so the statement is free for the next
    // id; with no row, user stays null.
    if (sGetUserQuery.execute())
        user = userFromLocalRow(sGetUserQuery);
    sGetUserQuery.resetQuery();
    return user;
}

void VRUserService::getLocalUser(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The store is read at once, so one of the two delegates has run by the time this returns. The
    // user is wrapped in a series, the same form getUser hands over for the local user.
    platform::Ref<VRUser> user = getLocalUser(userId);
    if (user)
        onSuccess.invoke(VRPaginatedSeries::paginatedSeriesWithObject(user).get());
    else
        onFailure.invoke(nullptr);
}
