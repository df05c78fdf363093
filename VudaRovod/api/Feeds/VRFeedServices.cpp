// The social-post, push-token and ticker services.
#include "Feeds/VRFeedServices.h"

#include "Achievement/VRAchievement.h"
#include "Credential/VRUsersCredential.h"
#include "Credential/VRUsersCredentialService.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "zroauthconnection/ZRURLEscaping.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"

#include <cstdio>

namespace {

// The achievement a by-name call hands over: an achievement, or an unlock's achievement.
const VRAchievement* achievementOf(const platform::Object* object)
{
    if (const auto* achievement = dynamic_cast<const VRAchievement*>(object))
        return achievement;
    const auto* unlocked = dynamic_cast<const VRUnlockedAchievement*>(object);
    return unlocked != nullptr ? unlocked->m_pAchievement.get() : nullptr;
}

// The credentials of a reply: the objects of its first section's page, or its objects.
VRPaginatedSeries::Objects credentialsOf(const VRPaginatedSeries* reply)
{
    if (reply == nullptr || reply->count() == 0)
        return {};
    if (const auto* section = dynamic_cast<const VRTableSectionDescription*>(reply->objectAtIndex(0)))
        return section->page() != nullptr ? section->page()->objects() : VRPaginatedSeries::Objects();
    return reply->objects();
}

} // namespace

// ---- Social posts ----

const platform::ClassInfo& VRSocialNotificationService::staticClass()
{
    using Self = VRSocialNotificationService;
    return platform::defineClassOnce<Self, VRService>("VRSocialNotificationService", [](platform::ClassInfo& cls) {
        VRServiceSingleton<Self>::addClassActions(cls);
        cls.action<&Self::onCredentialsForSocialNotification>("onSuccess:withSocialNotification:")
            .action<&Self::onCredentialsFailed>("onFailure")
            .action<&Self::_notificationSent>("_notificationSent")
            .action<&Self::_notificationFailed>("_notificationFailed");
        // The achievement service posts unlocks by name.
        cls.addClassAction(platform::Selector::named("sendWithAchievement:"),
                           [](const platform::ClassInfo&, platform::Object* achievement, platform::Object*) {
                               if (const VRAchievement* found = achievementOf(achievement))
                                   sendWithAchievement(*found);
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("sendWithAchievements:"),
                           [](const platform::ClassInfo&, platform::Object* achievements, platform::Object*) {
                               if (const auto* list = dynamic_cast<const platform::Array*>(achievements))
                                   sendWithAchievements(list->size());
                               return platform::Ref<platform::Object>();
                           });
    });
}

void VRSocialNotificationService::initializeService()
{
    VRServiceSingleton<VRSocialNotificationService>::shared();
}

void VRSocialNotificationService::shutdownService()
{
    VRServiceSingleton<VRSocialNotificationService>::release();
}

VRSocialNotificationService& VRSocialNotificationService::sharedInstance()
{
    return VRServiceSingleton<VRSocialNotificationService>::shared();
}

void VRSocialNotificationService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("image_url", VRImageUrl::staticClass());
}

void VRSocialNotificationService::sendWithText(const std::string& text)
{
    sendWithSocialNotification(*VRSocialNotification::initWithText(text));
}

void VRSocialNotificationService::sendWithTextImageNamed(const std::string& text, const std::string& imageName)
{
    sendWithSocialNotification(*VRSocialNotification::initWithTextImageNamed(text, imageName));
}

void VRSocialNotificationService::sendWithAchievement(const VRAchievement& achievement)
{
    const std::string text = "I unlocked \"" + achievement.m_sTitle.value_or("") + "\" in \"" +
                             VudaRovod::applicationShortDisplayName().value_or("") + "\"!";
    platform::Ref<VRSocialNotification> notification = platform::makeRef<VRSocialNotification>(
        text, std::string(VRSocialNotification::kAchievementDefinitions), achievement.resourceId());
    notification->m_sImageUrl = achievement.m_sIconUrl;
    sendWithSocialNotification(*notification);
}

void VRSocialNotificationService::sendWithAchievements(size_t count)
{
    const std::string text = "I unlocked " + std::to_string(count) + " achievements in \"" +
                             VudaRovod::applicationShortDisplayName().value_or("") + "\"!";
    platform::Ref<VRSocialNotification> notification = platform::makeRef<VRSocialNotification>(
        text, std::string(VRSocialNotification::kAchievementDefinitions), std::string("game_icon"));
    sendWithSocialNotification(*notification);
}

void VRSocialNotificationService::sendWithSocialNotification(VRSocialNotification& notification)
{
    VRSocialNotificationService& service = sharedInstance();
    VRUsersCredentialService::getIndex(
        VRDelegate(&service, platform::Selector::named("onSuccess:withSocialNotification:"), &notification),
        VRDelegate(&service, platform::Selector::named("onFailure")), true);
}

void VRSocialNotificationService::onCredentialsForSocialNotification(platform::Object* result, platform::Object* notificationObject)
{
    auto* notification = dynamic_cast<VRSocialNotification*>(notificationObject);
    if (notification == nullptr)
        return;
    const VRPaginatedSeries::Objects credentials = credentialsOf(dynamic_cast<const VRPaginatedSeries*>(result));
    const bool mayPost = std::any_of(credentials.begin(), credentials.end(), [](const platform::Ref<platform::Object>& item) {
        const auto* credential = dynamic_cast<const VRUsersCredential*>(item.get());
        return credential != nullptr && !credential->isHttpBasic() && credential->m_bHasGlobalPermissions;
    });
    if (!mayPost)
        return;
    if (!VudaRovod::userHasRememberedChoiceForNotifications()) {
        VudaRovod::launchRequestUserPermissionForSocialNotification(notification, credentials);
        return;
    }
    if (VudaRovod::userAllowsNotifications())
        sendWithoutRequestingPermissionWithSocialNotification(*notification);
}

void VRSocialNotificationService::sendWithoutRequestingPermissionWithSocialNotification(VRSocialNotification& notification)
{
    VRSocialNotificationService& service = sharedInstance();
    const std::string text = notification.m_sText.value_or("");
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("msg", text);
    if (notification.m_sImageType)
        parameters.io("image_type", *notification.m_sImageType);
    if (notification.m_sImageIdentifier) {
        const bool named = notification.m_sImageType == VRSocialNotification::kNotificationImages;
        parameters.io(named ? "image_name" : "image_id", *notification.m_sImageIdentifier);
    }
    platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText("Published Game Event: " + text, 7, 1);
    notice->setNotificationUserData(platform::Ref<platform::Object>(&notification));
    service.postAction("notifications.xml", &parameters, VRDelegate(&service, platform::Selector::named("_notificationSent")),
                       VRDelegate(&service, platform::Selector::named("_notificationFailed")), 1, notice.get());
}

void VRSocialNotificationService::getImageUrlForNotificationImageNamed(const std::string& imageName,
                                                                       const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("image_name", imageName);
    sharedInstance().getAction("client_applications/" + VRPathSegment::escaped(VudaRovod::clientApplicationId().value_or("")) +
                                   "/notification_images/show.xml",
                               &parameters, onSuccess, onFailure, 0, nullptr);
}

// ---- Push tokens ----

const platform::ClassInfo& VRPushNotificationService::staticClass()
{
    using Self = VRPushNotificationService;
    return platform::defineClassOnce<Self, VRService>("VRPushNotificationService", [](platform::ClassInfo& cls) {
        VRServiceSingleton<Self>::addClassActions(cls);
        // The facade hands the token over by name once the platform gave it one.
        cls.addClassAction(platform::Selector::named("setDeviceToken:"),
                           [](const platform::ClassInfo&, platform::Object* token, platform::Object*) {
                               const auto* data = dynamic_cast<const platform::Data*>(token);
                               setDeviceToken(data != nullptr ? std::optional<VRData>(data->bytes()) : std::nullopt, VRDelegate(),
                                              VRDelegate());
                               return platform::Ref<platform::Object>();
                           });
    });
}

void VRPushNotificationService::initializeService()
{
    VRServiceSingleton<VRPushNotificationService>::shared();
}

void VRPushNotificationService::shutdownService()
{
    VRServiceSingleton<VRPushNotificationService>::release();
}

VRPushNotificationService& VRPushNotificationService::sharedInstance()
{
    return VRServiceSingleton<VRPushNotificationService>::shared();
}

void VRPushNotificationService::populateKnownResources(VRResourceNameMap&)
{
}

std::string VRPushNotificationService::deviceTokenParameter(const VRData& token)
{
    // The platform's description of bytes: "<" groups of four bytes in hexadecimal ">", the
    // groups parted by spaces; the brackets go and the rest is escaped as UTF-8.
    std::string described;
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            described += ' ';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", token[i]);
        described += hex;
    }
    return ZRAddURIPercentEscapes(described);
}

void VRPushNotificationService::setDeviceToken(const std::optional<VRData>& token, const VRDelegate& onSuccess,
                                               const VRDelegate& onFailure)
{
    if (!token || token->empty()) {
        onFailure.invoke(nullptr);
        return;
    }
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("apns_environment", "sandbox");
    parameters.io("udid", platform::DeviceIdentifier::current());
    parameters.io("device_token", deviceTokenParameter(*token));
    sharedInstance().postAction("push_notification_device_tokens.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

// ---- Ticker ----

const platform::ClassInfo& VRTickerService::staticClass()
{
    return platform::defineClassOnce<VRTickerService, VRService>("VRTickerService", [](platform::ClassInfo& cls) {
        VRServiceSingleton<VRTickerService>::addClassActions(cls);
    });
}

void VRTickerService::initializeService()
{
    VRServiceSingleton<VRTickerService>::shared();
}

void VRTickerService::shutdownService()
{
    VRServiceSingleton<VRTickerService>::release();
}

VRTickerService& VRTickerService::sharedInstance()
{
    return VRServiceSingleton<VRTickerService>::shared();
}

void VRTickerService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("ticker", VRTicker::staticClass());
}

void VRTickerService::getPage(int page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    sharedInstance().getAction("tickers.xml", &parameters, onSuccess, onFailure, 3, nullptr);
}
