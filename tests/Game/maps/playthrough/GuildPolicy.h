// The playthrough's player: every 15 turns it queues, at the current turn, the one command the
// guild menu would give for it, each only with the gold to pay. Everything it weighs is read once,
// at its first decision, from the battle as the map built it, so the same battle gets the same
// commands.
// - Build, while a slot is empty: of the cheapest unit types the menu offers, those that strike
//   the most of the enemies the map's schedule sends (melee units strike the ground enemies,
//   ranged units the fliers as well, magic the physically immune too), and of those the type with
//   the fewest guilds, so that the army mixes them. So a map that sends no fliers and no immune
//   enemies gets every cheapest type in turn, one that sends fliers ranged and magic guilds, one
//   that sends the immune as well magic guilds. It builds on the empty slot whose reach covers the
//   most of the roads, each point of a road counted as many times as the map sends enemies along it
//   that the type strikes (melee: 40 pixels up or down and the type's radius across from the slot;
//   ranged and magic: the ring between its two radii; the waiting area does not count); of equal
//   slots, the lowest-numbered.
// - Else upgrade the guild with the lowest level (of equal ones the lowest-numbered). When every
//   guild stands at its last level, the menu's upgrade is the advance to another guild ("Upgrade
//   to Berserkers Guild"): the cheapest, on the lowest-numbered guild that has one.
// In an endless battle it stops spending after the first pass and sells its guilds when the second
// pass starts, so that the battle ends in a loss.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

class DataGame;
class DataProfile;

// The playthrough's seasoned profile, put back before every battle: every map starred, every unit
// unlocked but the two embassies that come with purchases, both heroes at level 20, no items,
// ultimate levels 0, the music off; nHero (0 or 3) active.
void seasonProfile(DataProfile& profile, int nHero);

// The playthrough's sound: the silent output that mixes as the game updates, not by the wall clock.
// Its battles run many times faster than they are heard, and on the wall clock's output every
// sound lasted as many times longer, so all the sound engine's 100 channels stayed busy and their
// updates took most of the time; in step, a sound ends when its battle has played it through.
// A choice made in the environment ($RAVELMOOR_AUDIO_OUTPUT) wins. Call it before any game starts.
void useSilentOutputInStep();

class GuildPolicy {
public:
    static constexpr int PERIOD = 15; // turns between two decisions

    explicit GuildPolicy(bool bEndless) : m_bEndless(bEndless) {}

    // Called after every update step; decides on turns that are multiples of PERIOD.
    void play(DataGame& side);

private:
    // What a guild's units may strike: every class the ground enemies, ranged and magic units the
    // fliers as well, magic alone the physically immune.
    enum { KIND_GROUND, KIND_FLYING, KIND_IMMUNE, KIND_COUNT };
    static constexpr int PATHS = 6;
    static constexpr int POINT_STEP = 4; // roads are counted every fourth point (two pixels)
    using Kinds = std::array<long long, KIND_COUNT>;

    // At the first decision: how many enemies of each kind the schedule sends (its waves'
    // groups as the script gives them, and its rising and appearing enemies) along each road, an
    // enemy counted on every road it walks (a road that continues into another, or respawns its
    // enemies there, passes them on).
    void survey(const DataGame& side);
    int buildType(const DataGame& side) const;
    // Per slot, the road points in reach of a guild of the type, each weighted by the enemies the
    // map sends along its road that the type strikes.
    const std::vector<long long>& reach(const DataGame& side, int nType);
    bool build(DataGame& side);
    bool upgrade(DataGame& side);
    bool advance(DataGame& side);
    // Of the types given, the cheapest; of equally cheap ones the one with the fewest guilds. -1 for none.
    static int cheapest(const DataGame& side, std::span<const int> types);
    void sellAll(DataGame& side);

    bool m_bEndless;
    int m_nLastTurn = -1; // the last turn decided on, so that an update without a tick decides nothing
    bool m_bSold = false;
    bool m_bSurveyed = false;
    std::array<Kinds, PATHS> m_Sent{}; // enemies of each kind along each road
    Kinds m_Total{};                   // enemies of each kind the map sends
    std::vector<std::pair<int, std::vector<long long>>> m_Reach; // by unit type, per slot
};
