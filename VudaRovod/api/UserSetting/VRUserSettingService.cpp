// The settings service's requests.
#include "UserSetting/VRUserSettingService.h"

#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "UserSetting/VRUserSetting.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"

namespace {

using UserSettingServiceSingleton = VRServiceSingleton<VRUserSettingService>;

// The list is read from this path and both setters post to it, so the setting to change is named
// in the parameters and not in the path.
const char* const kSettingsPath = "users/@me/settings.xml";

std::string newsletterPath(const std::optional<std::string>& clientApplicationId)
{
    // Only an absent id falls back to the stored one; a present but empty id is used as given.
    // When no id is stored either, an empty text takes its place and a path is still returned, so
    // callers get no sign that the id was missing.
    const std::string game = clientApplicationId ? *clientApplicationId : VudaRovod::clientApplicationId().value_or("");
    return "client_applications/" + VRPathSegment::escaped(game) + "/news_letter_subscription.xml";
}

// POSTs user_setting[name] = value and user_setting[value] = the flag.
void setSetting(const char* name, const std::string& value, bool flag, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The scope nests the names written while it lives, so "key" goes out as
        // user_setting[key]. The inner block ends it before the writer is handed to postAction.
        VRISerializer::Scope scope(&parameters, "user_setting");
        parameters.io(name, value);
        parameters.io("value", flag);
    }
    // Held in a named Ref because postAction takes a raw pointer: the notice has to live at least
    // until that call returns.
    const platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Updated Setting");
    VRUserSettingService::sharedInstance().postAction(kSettingsPath, &parameters, onSuccess, onFailure, 2, notice.get());
}

} // namespace

const platform::ClassInfo& VRUserSettingService::staticClass()
{
    return platform::defineClassOnce<VRUserSettingService, VRService>(
        "VRUserSettingService", [](platform::ClassInfo& cls) {
            // The facade starts and stops services through class actions looked up by name; a
            // service without them is skipped with just a log line.
            UserSettingServiceSingleton::addClassActions(cls);
            addIndexRequest(cls, &VRUserSettingService::getIndex);
        });
}

void VRUserSettingService::initializeService()
{
    // Called for its effect alone, the returned reference being dropped; sharedInstance() makes
    // the same call.
    UserSettingServiceSingleton::shared();
}

void VRUserSettingService::shutdownService()
{
    // Gives up the object that sharedInstance() hands out by reference, which is why the requests
    // below fetch it per call and do not keep it.
    UserSettingServiceSingleton::release();
}

VRUserSettingService& VRUserSettingService::sharedInstance()
{
    return UserSettingServiceSingleton::shared();
}

void VRUserSettingService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("user_setting", VRUserSetting::staticClass());
    // A second name for the same class: elements called "setting" and "user_setting" both map to
    // VRUserSetting, though its getResourceName() answers just "user_setting".
    map.addResource("setting", VRUserSetting::staticClass());
    map.addResource("user_setting_push_controller", VRUserSettingPushController::staticClass());
    map.addResource("news_letter_subscription", VRNewsletterSubscription::staticClass());
}

void VRUserSettingService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("udid", platform::DeviceIdentifier::current());
    // The temporary Ref made for the notice lives until the end of the full expression, so the
    // pointer from get() stays valid throughout the call.
    sharedInstance().getAction(kSettingsPath, &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Settings").get());
}

void VRUserSettingService::getUserSettingWithKey(const std::string& key, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The key becomes one segment of the path, hence the escaping: a "/" left in it would split it
    // in two and address another resource.
    sharedInstance().getAction("users/@me/settings/" + VRPathSegment::escaped(key) + ".xml", nullptr, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Settings").get());
}

void VRUserSettingService::setUserSettingWithId(const std::string& settingId, bool value, const VRDelegate& onSuccess,
                                                const VRDelegate& onFailure)
{
    // Differs from the key variant in the parameter name alone: id "12" is sent as
    // user_setting[id] = 12 beside user_setting[value].
    setSetting("id", settingId, value, onSuccess, onFailure);
}

void VRUserSettingService::setUserSettingWithKey(const std::string& key, bool value, const VRDelegate& onSuccess,
                                                 const VRDelegate& onFailure)
{
    setSetting("key", key, value, onSuccess, onFailure);
}

void VRUserSettingService::getSubscribingToDeveloperNewsLetter(const std::optional<std::string>& clientApplicationId,
                                                               const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().getAction(newsletterPath(clientApplicationId), nullptr, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Retrieving Data").get());
}

void VRUserSettingService::setSubscribeToDeveloperNewsLetter(bool subscribe, const std::optional<std::string>& clientApplicationId,
                                                             const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRUserSettingService& service = sharedInstance();
    // Path and null parameters are the same in both branches, so the HTTP method alone tells the
    // server whether to subscribe or unsubscribe.
    if (subscribe)
        service.postAction(newsletterPath(clientApplicationId), nullptr, onSuccess, onFailure, 2,
                           VRNotificationData::foreGroundDataWithText("Subscribing").get());
    else
        service.deleteAction(newsletterPath(clientApplicationId), nullptr, onSuccess, onFailure, 2,
                             VRNotificationData::foreGroundDataWithText("Unsubscribing").get());
}
