// VudaRovodSocialFacade: the shell's calls on the client.
#include "VudaRovodSocialFacade.h"

#include "VudaRovod.h"

#include "Common/VRDelegate.h"
#include "Common/VRDelegateChained.h"

#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <cstdio>

// Passes the shell's social calls on to the client, with most of them first written by an echoing
// recorder, so a line appears even when the client does nothing with the call. Start, stop,
// suspend, resume and the dashboard go to the client's static functions. Achievements and high
// scores instead look up a service class by name in the class registry and are dropped when it
// does not answer the wanted selector. The client's shared instance, not a flag kept here, tells
// whether it is already running.
VudaRovodSocialFacade::VudaRovodSocialFacade()
{
    m_Echo.setEcho(true);
}

VudaRovodSocialFacade::~VudaRovodSocialFacade()
{
    if (VudaRovod::sharedInstance() != nullptr)
        VudaRovod::shutdown();
}

void VudaRovodSocialFacade::initialize(const std::string& productKey, const std::string& productSecret,
                                       const std::string& displayName, const SocialSettings& settings)
{
    // Echoed before the instance test, so a repeated initialize still leaves its line while the
    // running client keeps its first settings.
    m_Echo.initialize(productKey, productSecret, displayName, settings);
    if (VudaRovod::sharedInstance() != nullptr)
        return;  // the game starts the client once
    // The local reference keeps the dictionary alive during the initialize call, which is given a
    // bare pointer.
    platform::Ref<platform::Dictionary> dictionary = platform::Dictionary::make();
    dictionary->set(VudaRovodSettingDashboardOrientation, platform::Number::fromInteger(settings.m_nDashboardOrientation));
    dictionary->setString(VudaRovodSettingShortDisplayName, settings.m_sShortDisplayName);
    dictionary->set(VudaRovodSettingEnablePushNotifications, platform::Number::fromBool(settings.m_bEnablePushNotifications));
    dictionary->set(VudaRovodSettingDisableUserGeneratedContent,
                    platform::Number::fromBool(settings.m_bDisableUserGeneratedContent));
    VudaRovod::initializeWithProductKey(productKey, productSecret, displayName, dictionary.get(), nullptr);
}

void VudaRovodSocialFacade::rememberApproval(bool bApproved)
{
    // No line is echoed for the approval, so it shows up neither in the output nor in getEcho.
    if (bApproved)
        VudaRovod::setUserApprovedVarod();
    else
        VudaRovod::setUserDeniedVarod();
}

void VudaRovodSocialFacade::shutdown()
{
    m_Echo.shutdown();
    if (VudaRovod::sharedInstance() != nullptr)
        VudaRovod::shutdown();
}

void VudaRovodSocialFacade::launchDashboard()
{
    m_Echo.launchDashboard();
    VudaRovod::launchDashboardWithDelegate(nullptr, "", nullptr);
}

void VudaRovodSocialFacade::applicationWillResignActive()
{
    m_Echo.applicationWillResignActive();
    VudaRovod::applicationWillResignActive();
}

void VudaRovodSocialFacade::applicationDidBecomeActive()
{
    m_Echo.applicationDidBecomeActive();
    VudaRovod::applicationDidBecomeActive();
}

bool VudaRovodSocialFacade::hasService(const char* pClassName, const char* pSelector)
{
    // Both the class and the selector must be there; a registered class that lacks the selector is
    // treated as missing too.
    const platform::ClassInfo* service = platform::ClassRegistry::instance().find(pClassName);
    if (service != nullptr && service->respondsToClassAction(platform::Selector::named(pSelector)))
        return true;
    // The set is keyed by class name alone, and insert yields true only for a new name. Two
    // scores, one with display text and one without, ask for different selectors but report a
    // missing VRHighScoreService once.
    if (m_Reported.insert(pClassName).second)
        std::fprintf(stderr, "social: %s is not available; its calls are dropped\n", pClassName);
    return false;
}

void VudaRovodSocialFacade::unlockAchievement(const std::string& id)
{
    m_Echo.unlockAchievement(id);
    static const char* const kSelector = "unlockAchievement:";
    if (!hasService("VRAchievementService", kSelector))
        return;
    // The result of find is used without a null test because hasService has just found this class
    // with this selector. Keep that check ahead of the call.
    platform::ClassRegistry::instance()
        .find("VRAchievementService")
        ->performClassAction(platform::Selector::named(kSelector), platform::String::make(id).get());
}

void VudaRovodSocialFacade::setHighScore(int64_t nScore, const char* pDisplayText, const std::string& leaderboard,
                                         bool bSilently)
{
    m_Echo.setHighScore(nScore, pDisplayText, leaderboard, bSilently);
    // The choice of selector and the "displayText" entry below hang on the same null test and must
    // stay in step: the selector with withDisplayText goes with a dictionary that has the entry,
    // the shorter one with a dictionary that lacks it.
    const char* pSelector = pDisplayText != nullptr ? "setHighScore:withDisplayText:forLeaderboard:silently:onSuccess:onFailure:"
                                                    : "setHighScore:forLeaderboard:silently:onSuccess:onFailure:";
    if (!hasService("VRHighScoreService", pSelector))
        return;
    // The service's arguments travel as one dictionary; the game relies on no result.
    platform::Ref<platform::Dictionary> arguments = platform::Dictionary::make();
    arguments->set("score", platform::Number::fromInteger(nScore));
    if (pDisplayText != nullptr)
        arguments->setString("displayText", pDisplayText);
    arguments->setString("leaderboard", leaderboard);
    arguments->set("silently", platform::Number::fromBool(bSilently));
    arguments->set("onSuccess", VRDelegateChained::delegateWith(VRDelegate()));
    arguments->set("onFailure", VRDelegateChained::delegateWith(VRDelegate()));
    platform::ClassRegistry::instance()
        .find("VRHighScoreService")
        ->performClassAction(platform::Selector::named(pSelector), arguments.get());
}
