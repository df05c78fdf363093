// The notice dispatcher.
#include "VRNotification.h"

#include "Notifications/VRServerNotification.h"
#include "VudaRovod.h"

#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "objects/ClassRegistry.h"
#include "objects/Values.h"

namespace {

// Decides whether a notice may appear, tells the game's delegate, then hands a dictionary of parts
// to a view class found by name. The show methods share one order: allowNotice, then either
// handleDisallowedNotification or onNotificationWillShow followed by partsOf and showInView. The
// delegate hears of a notice before the view is looked up, so an announced notice may still go
// undrawn. One pending default notice is kept on the shared instance with its status and response;
// showServerNotification borrows its category and type and then clears it.
platform::Ref<platform::Dictionary> partsOf(VRNotificationData* data, VRNotificationStatus status,
                                            VRNotificationInputResponse* inputResponse)
{
    platform::Ref<platform::Dictionary> parts = platform::Dictionary::make();
    if (data != nullptr) {
        parts->setString("text", data->notificationText());
        parts->set("data", platform::Ref<platform::Object>(data));
    }
    // The success status is a null pointer, so a successful notice has no "status" key in its
    // parts; nor do achievement, challenge and server notices, which pass null.
    if (status != nullptr)
        parts->setString("status", status);
    parts->set("inputResponse", platform::Ref<platform::Object>(inputResponse));
    return parts;
}

} // namespace

VRNotification& VRNotification::sharedInstance()
{
    static VRNotification s_instance;
    return s_instance;
}

bool VRNotification::showInView(const char* className, const char* selector, platform::Dictionary& parts)
{
    // Without a window the notice is simply not shown: a notice is no reason to stop the game.
    platform::Object* window = VudaRovod::findTopApplicationWindow();
    if (window == nullptr)
        return false;
    const platform::ClassInfo* view = platform::ClassRegistry::instance().find(className);
    const platform::Selector action = platform::Selector::named(selector);
    // Checked before the call, so false means the view was not called at all;
    // showBackgroundNoticeForLoader relies on that to decide who starts the request.
    if (view == nullptr || !view->respondsToClassAction(action))
        return false;
    view->performClassAction(action, &parts, window);
    return true;
}

bool VRNotification::allowNotice(VRNotificationData* data) const
{
    // Comes first, so a disabled client refuses a notice without asking the delegate.
    if (VudaRovod::isDisabled())
        return false;
    static const platform::Selector s_allowed = platform::Selector::named("isVudaRovodNotificationAllowed:");
    platform::Object* delegate = VudaRovod::getNotificationDelegate();
    if (delegate == nullptr || !delegate->respondsTo(s_allowed))
        return true;
    const platform::Ref<platform::Object> answer = delegate->perform(s_allowed, data);
    const auto* number = dynamic_cast<const platform::Number*>(answer.get());
    // An answer that is not a Number counts as a refusal, null included: a String "YES" fails the
    // cast and gives false, while a Number made from true gives true.
    return number != nullptr && number->boolValue();
}

void VRNotification::onNotificationWillShow(VRNotificationData* data) const
{
    static const platform::Selector s_willShow = platform::Selector::named("notificationWillShow:");
    platform::Object* delegate = VudaRovod::getNotificationDelegate();
    if (delegate != nullptr && delegate->respondsTo(s_willShow))
        delegate->perform(s_willShow, data);
}

void VRNotification::handleDisallowedNotification(VRNotificationData* data) const
{
    static const platform::Selector s_disallowed = platform::Selector::named("handleDisallowedNotification:");
    platform::Object* delegate = VudaRovod::getNotificationDelegate();
    if (delegate != nullptr && delegate->respondsTo(s_disallowed))
        delegate->perform(s_disallowed, data);
}

void VRNotification::showBackgroundNotice(VRNotificationData* data, VRNotificationStatus status,
                                          VRNotificationInputResponse* inputResponse)
{
    // Tested before allowNotice, so with the hub open the delegate hears neither of a showing nor
    // of a refusal. The loader, achievement, challenge and server notices have no such test.
    if (VudaRovod::isDashboardHubOpen())
        return;
    if (!allowNotice(data)) {
        handleDisallowedNotification(data);
        return;
    }
    onNotificationWillShow(data);
    platform::Ref<platform::Dictionary> parts = partsOf(data, status, inputResponse);
    showInView(kNotificationViewClass, "showNotificationWithText:andStatus:inView:withInputResponse:", *parts);
}

void VRNotification::showBackgroundNoticeForLoader(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice)
{
    // Holds the loader through the delegate calls below, which run game code that may drop the
    // last other reference to it.
    const platform::Ref<ZROAuthAPIRequestLoader> keep(&loader);
    if (!allowNotice(notice)) {
        // A refused notice still has its request started, and before the delegate is told of the
        // refusal.
        loader.loadSynchronously(false);
        handleDisallowedNotification(notice);
        return;
    }
    onNotificationWillShow(notice);
    platform::Ref<platform::Dictionary> parts = partsOf(notice, VRNotificationStatusSuccess, nullptr);
    parts->set("request", keep);
    parts->set("notice", platform::Ref<platform::Object>(notice));
    // The view starts the request it follows. Without a window or a view nothing would start
    // it, and a request that never starts never ends: start it here.
    if (!showInView(kNotificationViewClass, "showNotificationWithRequest:andNotice:inView:withInputResponse:", *parts))
        loader.loadSynchronously(false);
}

void VRNotification::showAchievementNotice(platform::Object* achievement, VRNotificationInputResponse* inputResponse)
{
    // The local reference keeps the payload alive through the delegate calls and the view. The
    // record travels twice: as the payload's user data and under "achievement" in the parts.
    platform::Ref<VRUnlockedAchievementNotificationData> data =
        VRUnlockedAchievementNotificationData::dataWithAchievement(achievement);
    if (!allowNotice(data.get())) {
        handleDisallowedNotification(data.get());
        return;
    }
    onNotificationWillShow(data.get());
    platform::Ref<platform::Dictionary> parts = partsOf(data.get(), nullptr, inputResponse);
    parts->set("achievement", platform::Ref<platform::Object>(achievement));
    showInView(kAchievementViewClass, "showAchievementNotice:inView:withInputResponse:", *parts);
}

void VRNotification::showChallengeNotice(platform::Object* challengeToUser, VRNotificationInputResponse* inputResponse)
{
    platform::Ref<VRReceivedChallengeNotificationData> data =
        VRReceivedChallengeNotificationData::dataWithChallengeToUser(challengeToUser);
    if (!allowNotice(data.get())) {
        handleDisallowedNotification(data.get());
        return;
    }
    onNotificationWillShow(data.get());
    platform::Ref<platform::Dictionary> parts = partsOf(data.get(), nullptr, inputResponse);
    parts->set("challenge", platform::Ref<platform::Object>(challengeToUser));
    showInView(kChallengeViewClass, "showChallengeNotice:inView:withInputResponse:", *parts);
}

void VRNotification::showServerNotification(VRServerNotification* notification)
{
    if (notification == nullptr)
        return;
    const std::string text = notification->m_sText.value_or(std::string());
    // Only the text comes from the server notice, an absent one becoming "". With a pending
    // default of category 2 and type 0, the text "Hi" gives ("Hi", 2, 0); with none pending it
    // gives ("Hi", 8, 0).
    platform::Ref<VRNotificationData> data =
        m_pDefaultBackgroundNotice
            ? VRNotificationData::dataWithText(text, m_pDefaultBackgroundNotice->notificationCategory(),
                                               m_pDefaultBackgroundNotice->notificationType())
            : VRNotificationData::dataWithText(text, 8, 0);
    // A refusal returns before clearDefaultNotice, so the pending default notice survives a
    // refused server notice.
    if (!allowNotice(data.get())) {
        handleDisallowedNotification(data.get());
        return;
    }
    onNotificationWillShow(data.get());
    // The server's notice takes the place of the pending default one, drawn or not.
    clearDefaultNotice();
    platform::Ref<platform::Dictionary> parts = partsOf(data.get(), nullptr, nullptr);
    parts->set("serverNotification", platform::Ref<platform::Object>(notification));
    showInView(kServerViewClass, "showServerNotification:inView:", *parts);
}

void VRNotification::setDefaultBackgroundNotice(VRNotificationData* data, VRNotificationStatus status,
                                                VRNotificationInputResponse* inputResponse)
{
    m_pDefaultBackgroundNotice.reset(data);
    // Copied into a string, so the caller's pointer need not outlive this call; null, the success
    // status, is kept as no value.
    m_defaultStatus = status != nullptr ? std::optional<std::string>(status) : std::nullopt;
    m_pDefaultInputResponse.reset(inputResponse);
}

void VRNotification::showDefaultNotice()
{
    if (!m_pDefaultBackgroundNotice)
        return;
    // Cleared first: the notice's own delegate calls may set a new one.
    const platform::Ref<VRNotificationData> data = std::move(m_pDefaultBackgroundNotice);
    // Moving from an optional leaves it engaged with a moved-from string, so it is
    // clearDefaultNotice below that really empties the member.
    const std::optional<std::string> status = std::move(m_defaultStatus);
    const platform::Ref<VRNotificationInputResponse> response = std::move(m_pDefaultInputResponse);
    clearDefaultNotice();
    // c_str() points into the local status, which outlives the call. With the dashboard hub open
    // the call returns at once, and the notice, already cleared, is not shown later.
    showBackgroundNotice(data.get(), status ? status->c_str() : VRNotificationStatusSuccess, response.get());
}

void VRNotification::clearDefaultNotice()
{
    m_pDefaultBackgroundNotice = nullptr;
    m_defaultStatus.reset();
    m_pDefaultInputResponse = nullptr;
}
