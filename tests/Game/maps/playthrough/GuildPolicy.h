// The playthrough's player: every 15 turns it queues, at the current turn, the one command the
// guild menu would give for it: build the cheapest unit type it may build (of equally cheap ones
// the one with the fewest guilds) on the empty slot with the lowest number, else upgrade the
// guild with the lowest level, each only with the gold to pay. When every guild stands at its last
// level, the menu's upgrade is the advance to another guild ("Upgrade to Berserkers Guild"): the
// cheapest, on the lowest-numbered guild that has one. In an endless battle it stops spending after
// the first pass and sells its guilds when the second pass starts, so that the battle ends in a loss.
#pragma once

#include <span>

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
    bool build(DataGame& side);
    bool upgrade(DataGame& side);
    bool advance(DataGame& side);
    static int cheapest(const DataGame& side, std::span<const int> types, bool (*offered)(const DataGame&, int));
    void sellAll(DataGame& side);

    bool m_bEndless;
    int m_nLastTurn = -1; // the last turn decided on, so that an update without a tick decides nothing
    bool m_bSold = false;
};
