// What the shell asks of the social-service client: start and stop it, open its dashboard, tell
// it of suspend and resume, unlock achievements and post high scores. The recording stand-in
// below serves until the client itself is wired in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings the game starts the client with.
struct SocialSettings {
    int m_nDashboardOrientation = 1;
    std::string m_sShortDisplayName;
    bool m_bEnablePushNotifications = false;
    bool m_bDisableUserGeneratedContent = false;
};

class SocialFacade {
public:
    SocialFacade() = default;
    SocialFacade(const SocialFacade&) = delete;
    SocialFacade& operator=(const SocialFacade&) = delete;
    virtual ~SocialFacade() = default;

    virtual void initialize(const std::string& productKey, const std::string& productSecret,
                            const std::string& displayName, const SocialSettings& settings) = 0;
    virtual void shutdown() = 0;
    // The player's answer to the service's approval, stored as if given at an earlier start
    // (before initialize; the host's --social-approval). A facade without approvals ignores it.
    virtual void rememberApproval(bool /*bApproved*/) {}
    virtual void launchDashboard() = 0;
    virtual void applicationWillResignActive() = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void unlockAchievement(const std::string& id) = 0;
    // pDisplayText null: the score is shown as a number.
    virtual void setHighScore(int64_t nScore, const char* pDisplayText, const std::string& leaderboard, bool bSilently) = 0;
};

// Records every call as one line of text, in order; does nothing else.
class RecordingSocialFacade final : public SocialFacade {
public:
    void initialize(const std::string& productKey, const std::string& productSecret, const std::string& displayName,
                    const SocialSettings& settings) override;
    void shutdown() override;
    void launchDashboard() override;
    void applicationWillResignActive() override;
    void applicationDidBecomeActive() override;
    void unlockAchievement(const std::string& id) override;
    void setHighScore(int64_t nScore, const char* pDisplayText, const std::string& leaderboard, bool bSilently) override;

    const std::vector<std::string>& getCalls() const { return m_Calls; }
    // Also print every call on stdout as "social: <line>".
    void setEcho(bool bEcho) { m_bEcho = bEcho; }

private:
    void record(std::string line);

    std::vector<std::string> m_Calls;
    bool m_bEcho = false;
};
