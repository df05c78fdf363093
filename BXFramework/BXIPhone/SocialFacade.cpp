// RecordingSocialFacade: the calls as text.
#include "SocialFacade.h"

#include <cstdio>

// Turns the shell's social calls into lines of text, kept in call order and, with echo on, printed
// to stdout too. The overrides here only build a line; storing and printing happen in record
// alone.
void RecordingSocialFacade::record(std::string line)
{
    // Printing comes before the move below, which may leave line empty.
    if (m_bEcho)
        std::printf("social: %s\n", line.c_str());
    m_Calls.push_back(std::move(line));
}

void RecordingSocialFacade::initialize(const std::string& productKey, const std::string& productSecret,
                                       const std::string& displayName, const SocialSettings& settings)
{
    // The secret itself is never written, only its length: 12 characters give "secret 12 chars".
    // The last setting is a disabling flag, so false reads "user content on".
    record("initialize " + productKey + " secret " + std::to_string(productSecret.size()) + " chars, \"" + displayName +
           "\", orientation " + std::to_string(settings.m_nDashboardOrientation) + ", short name \"" +
           settings.m_sShortDisplayName + "\", push " + (settings.m_bEnablePushNotifications ? "on" : "off") +
           ", user content " + (settings.m_bDisableUserGeneratedContent ? "off" : "on"));
}

void RecordingSocialFacade::shutdown()
{
    record("shutdown");
}

void RecordingSocialFacade::launchDashboard()
{
    record("dashboard");
}

void RecordingSocialFacade::applicationWillResignActive()
{
    record("resign active");
}

void RecordingSocialFacade::applicationDidBecomeActive()
{
    record("become active");
}

void RecordingSocialFacade::unlockAchievement(const std::string& id)
{
    record("achievement " + id);
}

void RecordingSocialFacade::setHighScore(int64_t nScore, const char* pDisplayText, const std::string& leaderboard,
                                         bool bSilently)
{
    // A score of 1500 on board "7", silent and without text, gives "high score 1500 on 7
    // silently".
    record("high score " + std::to_string(nScore) + " on " + leaderboard +
           (pDisplayText != nullptr ? " shown as \"" + std::string(pDisplayText) + "\"" : std::string()) +
           (bSilently ? " silently" : ""));
}
