// The achievement service's requests, replies and notices.
#include "Achievement/VRAchievementService.h"

#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Session/VRByName.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Xml/VRXmlText.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

namespace {

using AchievementServiceSingleton = VRServiceSingleton<VRAchievementService>;

// Carries an unlock from the game to the server and back, and serves the achievement list. An
// unlock needs a logged-in user and no earlier record in the store; it is written locally, then
// posted at once or left for a later batch. The reply reaches a handler by selector name, which
// marks the confirmed rows, shows a notice, may prompt the user to post the news, and then passes
// the reply to the caller's own delegate. The prompt depends on one flag kept in the shared
// service instance. Lists come from the server when online and from the store otherwise.
bool isLoggedIn(const std::string& userId)
{
    // The id is compared as a number, so "42" counts as logged in and "0" does not.
    return VRXmlText::longLongValue(userId) > 0;
}

} // namespace

const platform::ClassInfo& VRAchievementService::staticClass()
{
    using Self = VRAchievementService;
    return platform::defineClassOnce<Self, VRService>("VRAchievementService", [](platform::ClassInfo& cls) {
        AchievementServiceSingleton::addClassActions(cls);
        // Delegates find these handlers by selector text. unlockAchievement builds its delegates
        // with the same strings, so a change to one must be made in both places.
        cls.action<&Self::_onAchievementUnlocked>("_onAchievementUnlocked:nextCall:")
            .action<&Self::_onAchievementUnlockedFromBatch>("_onAchievementUnlockedFromBatch:nextCall:")
            .action<&Self::_onAchievementUnlockedDuringSync>("_onAchievementUnlockedDuringSync:nextCall:")
            .action<&Self::_onAchievementUnlockFailed>("_onAchievementUnlockFailed:nextCall:");
        // The game's call (the shell's command 6) and the facade's setting.
        cls.addClassAction(platform::Selector::named("unlockAchievement:"),
                           [](const platform::ClassInfo&, platform::Object* id, platform::Object*) {
                               // An argument that is not a String is ignored, and the action
                               // returns a null reference either way, so the caller cannot tell
                               // from it whether an unlock was made.
                               if (const auto* text = dynamic_cast<const platform::String*>(id))
                                   unlockAchievement(text->value());
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("setAutomaticallyPromptToPostUnlocks:"),
                           [](const platform::ClassInfo&, platform::Object* flag, platform::Object*) {
                               const auto* number = dynamic_cast<const platform::Number*>(flag);
                               // Anything other than a Number, null included, turns the prompt
                               // off.
                               setAutomaticallyPromptToPostUnlocks(number != nullptr && number->boolValue());
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("queueUnlockedAchievement:"),
                           [](const platform::ClassInfo&, platform::Object* id, platform::Object*) {
                               const auto* text = dynamic_cast<const platform::String*>(id);
                               // The answer is a boxed Number even for a wrong argument, so a
                               // caller by name gets false and not null.
                               return platform::Ref<platform::Object>(
                                   platform::Number::fromBool(text != nullptr && queueUnlockedAchievement(text->value())));
                           });
        cls.addClassAction(platform::Selector::named("submitQueuedUnlockedAchievements:onFailure:"),
                           [](const platform::ClassInfo&, platform::Object* onSuccess, platform::Object* onFailure) {
                               submitQueuedUnlockedAchievements(delegateFromArgument(onSuccess), delegateFromArgument(onFailure));
                               return platform::Ref<platform::Object>();
                           });
    });
}

void VRAchievementService::initializeService()
{
    AchievementServiceSingleton::shared();
}

void VRAchievementService::shutdownService()
{
    AchievementServiceSingleton::release();
}

VRAchievementService& VRAchievementService::sharedInstance()
{
    return AchievementServiceSingleton::shared();
}

void VRAchievementService::populateKnownResources(VRResourceNameMap& map)
{
    // These keys are the same words that the two classes return from getResourceName, and they
    // must stay equal to the element names in the replies.
    map.addResource("achievement", VRAchievement::staticClass());
    map.addResource("unlocked_achievement", VRUnlockedAchievement::staticClass());
}

void VRAchievementService::setAutomaticallyPromptToPostUnlocks(bool prompt)
{
    // Asks for an existing instance, so setting the flag does not start the service. With no
    // instance the value is dropped and not remembered for a later one.
    if (VRAchievementService* service = AchievementServiceSingleton::existing())
        service->mAutomaticallyPromptToPostUnlocks = prompt;
}

void VRAchievementService::unlockAchievement(const std::string& achievementId)
{
    unlockAchievement(achievementId, VRDelegate(), VRDelegate());
}

void VRAchievementService::unlockAchievement(const std::string& achievementId, const VRDelegate& onSuccess,
                                             const VRDelegate& onFailure)
{
    const std::string userId = VudaRovod::lastLoggedInUserId();
    // This return calls neither delegate, so a caller must not wait for one after a repeated
    // unlock or without a login.
    if (!isLoggedIn(userId) || alreadyUnlockedAchievement(achievementId, userId))
        return;
    // The row is written before the request goes out, so the unlock is kept when the POST fails.
    // The result is not tested: the request is sent even if no row was written.
    localUnlockAchievement(achievementId, userId);
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("achievement_definition_id", achievementId);
    VRAchievementService& service = sharedInstance();
    // The caller's delegates travel as the third argument of the service's own and come back to
    // the handlers as next. No notice data is passed, because the handlers show the notice
    // themselves.
    service.postAction(kUnlockPath, &parameters,
                       VRDelegate(&service, platform::Selector::named("_onAchievementUnlocked:nextCall:"), onSuccess),
                       VRDelegate(&service, platform::Selector::named("_onAchievementUnlockFailed:nextCall:"), onFailure), 0,
                       nullptr);
}

void VRAchievementService::unlockAchievements(const std::vector<std::string>& achievementIds, const VRDelegate& onSuccess,
                                              const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The braces end the list's scope before the parameters are posted. Ids "7" and "9" give
        // one "achievement_list" holding two "achievement" elements, each with its own
        // "achievement_definition_id".
        VRISerializer::Scope list(&parameters, "achievement_list", true);
        for (const std::string& id : achievementIds) {
            VRISerializer::Scope element(&parameters, "achievement");
            parameters.io("achievement_definition_id", id);
        }
    }
    platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText("Submitted Unlocked Achivements", 6, 1);
    // The delegates go through unchanged, unlike in the single unlock. Rows are therefore marked
    // as confirmed only if the success delegate given by the caller leads to a handler that does
    // it.
    sharedInstance().postAction(kUnlockPath, &parameters, onSuccess, onFailure, 0, notice.get());
}

bool VRAchievementService::queueUnlockedAchievement(const std::string& achievementId)
{
    const std::string userId = VudaRovod::lastLoggedInUserId();
    if (!isLoggedIn(userId) || alreadyUnlockedAchievement(achievementId, userId))
        return false;
    // Without a written row there is nothing to send later, so the caller gets false and no notice
    // appears.
    if (!localUnlockAchievement(achievementId, userId))
        return false;
    // No request is made here; the row waits for submitQueuedUnlockedAchievements. The temporary
    // reference from getAchievement lives until the end of this statement, which keeps the raw
    // pointer valid during the call.
    VRNotification::sharedInstance().showAchievementNotice(getAchievement(achievementId).get(), nullptr);
    return true;
}

void VRAchievementService::submitQueuedUnlockedAchievements(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sendPendingAchievements(VudaRovod::lastLoggedInUserId(), false, onSuccess, onFailure);
}

void VRAchievementService::getAchievementsForApplication(const std::optional<std::string>& applicationId,
                                                         const std::optional<std::string>& comparedToUserId, unsigned page,
                                                         bool silently, const VRDelegate& onSuccess,
                                                         const VRDelegate& onFailure)
{
    if (!VudaRovod::isOnline()) {
        // The application, the compared user and the page have no effect offline, since the
        // store's query takes none of them.
        getAchievementsLocal(onSuccess, onFailure);
        return;
    }
    VRHttpNestedQueryStringWriter parameters;
    // The path already names the current application with "@me", so "by_app" is added only for a
    // different id. A missing, empty or "@me" id leaves it out, while "123" is sent as given.
    if (applicationId && !applicationId->empty() && *applicationId != "@me")
        parameters.io("by_app", *applicationId);
    if (comparedToUserId)
        parameters.io("compared_to_user_id", *comparedToUserId);
    parameters.io("page", page);
    parameters.io("per_page", "25");
    parameters.io("get_unlocked_info", "1");
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloaded Achievement Information");
    // The silent option changes this one argument; the parameters and the notice are the same in
    // both cases.
    sharedInstance().getAction(kListPath, &parameters, onSuccess, onFailure, silently ? 0 : 2, notice.get());
}

platform::Ref<VRNotificationInputResponse> VRAchievementService::createAchievementInputResponse()
{
    platform::Ref<platform::Object> list = VRByName::loadController("AchievementList");
    // If the page cannot be loaded, its name is handed over in place of the object, so the notice
    // still has a response attached.
    if (!list)
        return VRInputResponseOpenDashboard::initWithTab(VudaRovodDashBoardTabNowPlaying, std::string("AchievementList"));
    auto set = [&](const char* selector, platform::Ref<platform::Object> value) {
        // The controller is reached by name, so a setter it does not have is skipped and the
        // others are still applied.
        if (list->respondsTo(platform::Selector::named(selector)))
            list->perform(selector, value.get());
    };
    auto text = [](const std::optional<std::string>& value) {
        // A missing value becomes a null argument, and the setter is still called with it.
        return value ? platform::Ref<platform::Object>(platform::String::make(*value)) : nullptr;
    };
    set("setApplicationName:", text(VudaRovod::applicationDisplayName()));
    set("setApplicationId:", text(VudaRovod::clientApplicationId()));
    set("setApplicationIconUrl:", text(VudaRovod::clientApplicationIconUrl()));
    set("setDoesUserHaveApplication:", platform::Number::fromBool(true));
    return VRInputResponseOpenDashboard::initWithTab(VudaRovodDashBoardTabNowPlaying, list);
}

void VRAchievementService::_onAchievementUnlocked(platform::Object* series, platform::Object* next)
{
    // A single unlock sent at once: both flags are off, so the reply shows the achievement's own
    // notice and may prompt.
    onAchievementUnlocked(series, next, false, false);
}

void VRAchievementService::_onAchievementUnlockedFromBatch(platform::Object* series, platform::Object* next)
{
    // The batch flag holds back the notice for a reply with one element. The prompt and the
    // summary notice for several elements remain.
    onAchievementUnlocked(series, next, false, true);
}

void VRAchievementService::_onAchievementUnlockedDuringSync(platform::Object* series, platform::Object* next)
{
    // With the sync flag set, the rows are still written and the chained delegate is still called,
    // but no notice or prompt appears.
    onAchievementUnlocked(series, next, true, true);
}

void VRAchievementService::onAchievementUnlocked(platform::Object* seriesObject, platform::Object* next, bool duringSync,
                                                 bool fromBatch)
{
    std::vector<VRUnlockedAchievement*> elements;
    // A reply of another type, or null, leaves the list empty: nothing is written or shown, yet
    // the chained delegate at the end still runs. The raw pointers stay valid because the series
    // holds the references.
    if (const auto* series = dynamic_cast<const VRPaginatedSeries*>(seriesObject)) {
        for (const platform::Ref<platform::Object>& object : series->objects()) {
            if (auto* element = dynamic_cast<VRUnlockedAchievement*>(object.get()))
                elements.push_back(element);
        }
    }
    const std::string userId = VudaRovod::lastLoggedInUserId();
    // Microseconds become seconds, the unit of m_unlockDate: 1500000 gives 1.5. The clock is read
    // once, so all elements without a date of their own get the same time.
    const double now = static_cast<double>(platform::RunLoop::main().clock().wallMicros()) / 1e6;
    for (VRUnlockedAchievement* element : elements) {
        // Only a fresh unlock with a definition is written to the store. The null test has to stay
        // ahead of the dereference that follows.
        if (element->m_nResult != VRUnlockedAchievement::kUnlocked || !element->m_pAchievement)
            continue;
        const VRAchievement& achievement = *element->m_pAchievement;
        synchUnlockedAchievement(achievement.resourceId(), userId, std::to_string(achievement.m_nGamerscore),
                                 achievement.m_unlockDate.value_or(now));
    }
    // The count covers the elements of the reply, not the rows written above, so it can be higher
    // than the number of new unlocks.
    if (elements.size() == 1) {
        if (!fromBatch && !duringSync) {
            VRNotification::sharedInstance().showAchievementNotice(elements[0]->m_pAchievement.get(),
                                                                   createAchievementInputResponse().get());
        }
        if (!duringSync && mAutomaticallyPromptToPostUnlocks)
            VRByName::classAction("VRSocialNotificationService", "sendWithAchievement:", elements[0]);
    } else if (elements.size() > 1 && !duringSync) {
        platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText("Submitted Achievements To Server", 6, 4);
        VRNotification::sharedInstance().showBackgroundNotice(notice.get(), VRNotificationStatusSuccess,
                                                              createAchievementInputResponse().get());
        if (mAutomaticallyPromptToPostUnlocks) {
            // The whole batch goes out in one call, so the user gets a single prompt and not one
            // for each achievement. The array takes references to the elements.
            platform::Ref<platform::Array> all = platform::Array::make();
            for (VRUnlockedAchievement* element : elements)
                all->add(platform::Ref<platform::Object>(element));
            VRByName::classAction("VRSocialNotificationService", "sendWithAchievements:", all.get());
        }
    }
    // The caller's delegate runs last, so it finds the store already updated. A null next fails
    // the cast and is skipped.
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invokeWith(seriesObject);
}

void VRAchievementService::_onAchievementUnlockFailed(platform::Object* result, platform::Object* next)
{
    // There is no achievement to name, so null is passed with the page to open. The local row is
    // not touched here, and an unlock recorded before the request stays in the store.
    VRNotification::sharedInstance().showAchievementNotice(nullptr, createAchievementInputResponse().get());
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invokeWith(result);
}
