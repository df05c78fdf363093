// The facade's usage statistics: five counters in the user defaults and the two times they are
// measured from, the session's start and the open dashboard's launch. Whole seconds on the main
// loop's monotonic clock, so a virtual clock runs them too. A counter is raised inside the store's
// write, from what the store holds then: never from a value that could not be read, and never over
// another program's count made meanwhile.
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "defaults/UserDefaults.h"
#include "runloop/RunLoop.h"

#include <optional>

namespace {

// Process-wide, main thread only: microseconds on the main loop's monotonic clock.
std::optional<int64_t> s_nSessionStart;
std::optional<int64_t> s_nDashboardLaunch;

int64_t nowMicros()
{
    return platform::RunLoop::main().clock().monotonicMicros();
}

int64_t wholeSecondsSince(int64_t start)
{
    const int64_t elapsed = nowMicros() - start;
    return elapsed > 0 ? elapsed / 1'000'000 : 0;
}

// What the counter is shown and sent as: 0 when it cannot be read.
int64_t counter(const char* key)
{
    return platform::UserDefaults::standard().integer(key).valueOr(0);
}

void add(const char* key, int64_t amount)
{
    platform::UserDefaults::standard().addToInteger(key, amount);
}

} // namespace

void VudaRovod::intiailizeUserStats()
{
    s_nSessionStart = nowMicros();
    s_nDashboardLaunch.reset();
}

void VudaRovod::sessionClosed()
{
    if (s_nSessionStart)
        incrementTotalGameSessionsDurationBy(wholeSecondsSince(*s_nSessionStart));
    platform::UserDefaults::standard().synchronize();
}

void VudaRovod::dashboardLaunched()
{
    s_nDashboardLaunch = nowMicros();
    incrementNumberOfDashboardLaunches();
}

void VudaRovod::dashboardClosed()
{
    if (!s_nDashboardLaunch)
        return;
    incrementTotalDashboardDurationBy(wholeSecondsSince(*s_nDashboardLaunch));
    s_nDashboardLaunch.reset();
}

void VudaRovod::incrementNumberOfGameSessions()
{
    add(kUserStatNumberOfGameSessions, 1);
}

void VudaRovod::incrementNumberOfOnlineGameSessions()
{
    add(kUserStatNumberOfOnlineGameSessions, 1);
}

void VudaRovod::incrementTotalGameSessionsDurationBy(int64_t seconds)
{
    add(kUserStatTotalGameSessionsDuration, seconds);
}

void VudaRovod::incrementTotalDashboardDurationBy(int64_t seconds)
{
    add(kUserStatTotalDashboardDuration, seconds);
}

void VudaRovod::incrementNumberOfDashboardLaunches()
{
    add(kUserStatNumberOfDashboardLaunches, 1);
}

void VudaRovod::_incrementSessionTime()
{
    incrementTotalGameSessionsDurationBy(1);
}

int64_t VudaRovod::numberOfGameSessions()
{
    return counter(kUserStatNumberOfGameSessions);
}

void VudaRovod::setNumberOfGameSessions(int64_t count)
{
    platform::UserDefaults::standard().setInteger(kUserStatNumberOfGameSessions, count);
}

int64_t VudaRovod::numberOfOnlineGameSessions()
{
    return counter(kUserStatNumberOfOnlineGameSessions);
}

void VudaRovod::setNumberOfOnlineGameSessions(int64_t count)
{
    platform::UserDefaults::standard().setInteger(kUserStatNumberOfOnlineGameSessions, count);
}

int64_t VudaRovod::totalGameSessionsDuration()
{
    return counter(kUserStatTotalGameSessionsDuration);
}

void VudaRovod::setTotalGameSessionsDuration(int64_t seconds)
{
    platform::UserDefaults::standard().setInteger(kUserStatTotalGameSessionsDuration, seconds);
}

int64_t VudaRovod::numberOfDashboardLaunches()
{
    return counter(kUserStatNumberOfDashboardLaunches);
}

void VudaRovod::setNumberOfDashboardLaunches(int64_t count)
{
    platform::UserDefaults::standard().setInteger(kUserStatNumberOfDashboardLaunches, count);
}

int64_t VudaRovod::totalDashboardDuration()
{
    return counter(kUserStatTotalDashboardDuration);
}

void VudaRovod::setTotalDashboardDuration(int64_t seconds)
{
    platform::UserDefaults::standard().setInteger(kUserStatTotalDashboardDuration, seconds);
}

void VudaRovod::getUserStatsParams(VRHttpNestedQueryStringWriter& parameters)
{
    parameters.addAsciiParameter("[user_stats]total_dashboard_duration", std::to_string(totalDashboardDuration()));
    parameters.addAsciiParameter("[user_stats]total_dashboard_launches", std::to_string(numberOfDashboardLaunches()));
    parameters.addAsciiParameter("[user_stats]total_game_session_duration", std::to_string(totalGameSessionsDuration()));
    parameters.addAsciiParameter("[user_stats]total_game_sessions", std::to_string(numberOfGameSessions()));
    parameters.addAsciiParameter("[user_stats]total_online_game_sessions", std::to_string(numberOfOnlineGameSessions()));
}
