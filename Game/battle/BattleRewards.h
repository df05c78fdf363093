// The end of a battle turned into lasting rewards: tokens, experience and levels, the score list,
// campaign stars and what they unlock, new units and bonus items, log-book entries, and the
// achievements and leaderboard values queued for the social service. The battle screen decides
// which ending applies and which screen follows; this class changes the profile, saves it once
// and queues what the social service should hear.
#pragma once

class BattleApp;
class Data;
class DataArtifact;
class DataGame;

class BattleRewards {
public:
    // What the battle screen carries besides the battle state.
    struct Battle {
        int nHeroicScore = 0;    // the map's heroic score, for the experience rule
        int nUnlockUnitType = -1; // the unit a campaign victory adds, -1 none
    };
    // What an ending gave.
    struct Result {
        int nTokens = 0;
        int nExp = 0;
        int nLevels = 0;         // levels the active hero gained
        bool bNewEntries = false; // the log book should show that it has new entries
        bool bSaved = false;     // the profile reached the store
    };

    // Achievement identifiers.
    static constexpr const char* ACH_GOLD_STAR = "19183";
    static constexpr const char* ACH_DOUBLE_GOLD_STAR = "19193";
    static constexpr const char* ACH_FREESTYLE = "19203";
    static constexpr const char* ACH_INVISIBILITY = "19223";
    static constexpr const char* ACH_AMULETS = "19263";
    // Statistics counter of victories on map m: VICTORY_COUNTER + m.
    static constexpr int VICTORY_COUNTER = 27;
    static constexpr int TOKENS_FOR_QUIT = 1;
    static constexpr int TOKENS_FOR_DEFEAT = 2;
    static constexpr int TOKENS_FOR_SHORT_EXTENDED_RUN = 2;

    // Both borrowed: the root (profile, battle state, types and the platform's random numbers) and
    // the application (achievements, leaderboards, shop stock).
    BattleRewards(Data& data, BattleApp& app, const Battle& battle) : m_Data(data), m_App(app), m_Battle(battle) {}

    // A won campaign or Freestyle battle with s stars (1..7).
    Result victory(int nStars);
    // A lost battle; bQuit when the player gave up through the options.
    Result defeat(bool bQuit);
    // The end of an Extended run (won or lost) or a won Classic battle with s stars.
    Result endlessOrClassic(int nStars, bool bWon);

    // Tokens for an ending with s stars: every term of the rule, the remainder of the bonus
    // settled by the platform's random(100). bVictory selects the victory's star condition and the
    // Freestyle doubling; otherwise the Extended/Classic rule applies.
    int calcTokens(int nStars, bool bVictory) const;
    // The token bonus percent: morale and the difficulty's bonus.
    int calcBonusPercent(int nStars, bool bVictory) const;
    int calcExperience() const;

    // Queues the leaderboard values for the battle just ended, in their fixed order.
    void updateLeaderboards();
    void setItemLeaderboard(const char* pId, const DataArtifact& item);

private:
    DataGame& game() const;
    // Stars, unlocks and the ultimate level of a campaign victory; true when an entry that counts
    // as new for the log book was added.
    bool campaignStars(int nStars);
    bool unlockByMap(int nMap);
    // The first empty open storage slot gets the special item; false when none is free.
    bool giveBonusItem(int nItem);
    // Every ending first removes the battle's stored game, so that it cannot be resumed.
    void removeStoredGame();
    // The ending's score into the high scores and its log-book entry (outcome 1 won, -1 not).
    void recordEnding(const Result& result, int nStars, int nOutcome);
    // Adds tokens and experience, logs a level gain; saturating.
    void pay(Result& result);
    const char* mapName(int nMap) const;

    Data& m_Data;
    BattleApp& m_App;
    Battle m_Battle;
};
