// The achievement counters: per hero and counter index, counted only while enabled.
#pragma once

#include <optional>

class BXBuffer;
class DataProfile;

class DataTracker {
public:
    static constexpr int HERO_COUNT = 4;
    static constexpr int COUNTER_COUNT = 100;
    // Counter indices fixed here: kills by kind (trackKill) and healing casts (trackCast).
    static constexpr int KILLS_FIRST = 47;
    static constexpr int KILLS_LAST = 52;
    static constexpr int HEALING_CASTS = 53;

    // Receives the achievements the counters unlock, by numeric identifier as text.
    class AchievementSink {
    public:
        virtual ~AchievementSink() = default;
        virtual void unlockAchievement(const char* pIdentifier) = 0;
    };

    void reset();
    void enable() { m_bEnabled = true; }
    void disable() { m_bEnabled = false; }
    bool isEnabled() const { return m_bEnabled; }
    void setProfile(const DataProfile* pProfile) { m_pProfile = pProfile; }
    void setAchievementSink(AchievementSink* pSink) { m_pSink = pSink; }

    void track(int n);
    void trackDec(int n);
    int getTotal(int n) const;
    int getCount(int nHero, int n) const;
    void trackKill(int n);
    void trackCast(int n);

    // The flag and the 400 counters, hero 0 first.
    bool persistData(BXBuffer& buffer, bool bReading);

    bool m_bFlag = false;                                  // stored and read back unchanged
    int m_nCounters[HERO_COUNT][COUNTER_COUNT] = {};

private:
    // Moves the active hero's counter n by nDelta, stopping at the ends of int (a damaged save may
    // hold any count); the new count, or nothing while counting is off or no profile is attached.
    std::optional<int> step(int n, int nDelta);

    const DataProfile* m_pProfile = nullptr;   // borrowed: the owning profile, for the active hero
    AchievementSink* m_pSink = nullptr;        // borrowed; null drops unlocks
    bool m_bEnabled = false;
};
