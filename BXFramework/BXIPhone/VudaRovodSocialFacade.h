// The shell's social calls on the real client: start and stop, suspend and resume and the
// dashboard through the client's facade, achievements and high scores through the client's
// services found by name. Each call is first printed as the recording twin prints it
// ("social: ..."), so scripted runs read the same lines whichever facade the game runs with.
#pragma once

#include "SocialFacade.h"

#include <set>
#include <string>

class VudaRovodSocialFacade final : public SocialFacade {
public:
    VudaRovodSocialFacade();
    // Stops the client when the shell did not.
    ~VudaRovodSocialFacade() override;

    void initialize(const std::string& productKey, const std::string& productSecret, const std::string& displayName,
                    const SocialSettings& settings) override;
    void shutdown() override;
    void rememberApproval(bool bApproved) override;
    void launchDashboard() override;
    void applicationWillResignActive() override;
    void applicationDidBecomeActive() override;
    void unlockAchievement(const std::string& id) override;
    void setHighScore(int64_t nScore, const char* pDisplayText, const std::string& leaderboard, bool bSilently) override;

    // The printed lines, as the recording twin keeps them.
    const RecordingSocialFacade& getEcho() const { return m_Echo; }

private:
    // False, with one line on standard error the first time, when the service class is missing.
    bool hasService(const char* pClassName, const char* pSelector);

    RecordingSocialFacade m_Echo;
    std::set<std::string> m_Reported;  // services reported missing
};
