// The complete state of one battle: unit types, wave schedule, guild slots, live enemies,
// projectiles and decals, gold, lives, score and mana, and the queue of the player's commands.
#pragma once

#include "BXPoint.h"
#include "BXRandom.h"
#include "BXRect.h"
#include "BXVector.h"
#include "model/DataTowerType.h"
#include "model/DataTracker.h"
#include "model/DataUserInput.h"
#include "model/DataWave.h"

#include <cstdint>

class BattleHost;
class BXBuffer;
class BXImage;
class BXForm;
class Data;
class DataProfile;
class DataTower;
class DataWalker;
class DataWalkerType;
class TowerActor;
class WalkerActor;
struct DataArrow;
struct DataSpawn;
struct DataSpecialSpawn;
struct DataStaticImage;
struct UnitPath;

class DataGame {
public:
    using DataWave = ::DataWave;

    enum { TURN_PREPARED = -1000 };
    // Spell and potion codes the state carries out.
    enum { POTION_HEALING = 3029, SPELL_LIGHTNING = 3030, SPELL_HEALING = 3032, SPELL_ARMAGEDDON = 3034,
           SPELL_METEOR_SHOWER = 3037 };
    // Free Halfling guilds and poison reach slots within this box around the source slot.
    static constexpr int NEAR_SLOT_DX = 170;
    static constexpr int NEAR_SLOT_DY = 84;
    static constexpr int FREE_HALFLING_DELAY = 240; // ticks
    // A saved battle longer than this is refused: replaying it would never end.
    static constexpr int MAX_SAVED_TURN = 5000000;

    // A battle record read and checked, not yet applied.
    struct SavedBattle {
        int nTurn = 0;
        int nGold = 0;
        int nLives = 0;
        int nScore = 0;
        bool bLifeLost = false;
        bool bGuildSold = false;
        bool bOwnRandom = false; // the record keeps the battle's random seed
        uint32_t nRandomSeed = 0;
        DataUserInputVector inputs;
    };

    DataGame();
    virtual ~DataGame();
    DataGame(const DataGame&) = delete;
    DataGame& operator=(const DataGame&) = delete;

    // Links the state to the root, which gives the map, difficulty, mode, paths, profile and types.
    void init(Data* pData);
    // The battle screen that owns the actors; borrowed, may be null for a state that is never drawn.
    void setHost(BattleHost* pHost) { m_pHost = pHost; }
    BattleHost* getHost() const { return m_pHost; }
    // For the actors of a state the battle screen drives, which always has its host and root
    // (asserted): the host, the root, and a number in nLow..nHigh from the host (nLow, without
    // drawing, when nHigh is not above nLow).
    BattleHost& host() const;
    Data& data() const;
    int randomIn(int nLow, int nHigh) const;
    void loadTowerData();
    void initDataForNewMap();

    void removeAllWaves();
    // Frees every enemy record; none may still have its actor (assertion "m_pObject == nullptr"):
    // the battle screen removes its actors and calls detachActors first.
    void removeAllWalkers();
    void removeAllTowers();
    void removeAllArrows();
    void removeAllStaticImages();
    void removeAllSpawnObjects();
    // The battle screen has deleted every actor: the enemy and slot records forget theirs.
    void detachActors();
    // Takes ownership of the record.
    void addTower(DataTower* pTower);
    void addWalker(DataWalker* pWalker);

    // Economy: gold and score only move the way the call says; lives never go below 0.
    int getGold() const { return m_nGold; }
    int getScore() const { return m_nScore; }
    int getLives() const { return m_nLives; }
    int addGold(int n);
    int decGold(int n);
    int addScore(int n);
    int decScore(int n);
    int addGoldForKillingEnemy(int nGold);
    int reduceLive(int n);

    // Commands and the tick.
    void processUserInputs();
    void doUserInput(const DataUserInput& input);
    void tick();
    void constructFreeHalflingGuild();
    void unlockAchievements(int nSlot);

    // Queries and relays for the actors and screens.
    DataTower* findTower(int nUnitType) const;
    bool hasTowerOfType(int nUnitType) const;
    bool hasTowerOfGroupExclude(int nGroup, int nExcludedType) const;
    void calcTowerSpecial();
    void destroyTower(int nX, int nY, int nRadius);
    void dealSplashDamageWithPush(DataWalker* pWalker, const DataWalkerType& type, int nLevel, BXPoint point);
    void dealArmageddonDamage(int nPower, DataWalker* pWalker, DataTower* pTower);
    void castMeteorShowerToAll(int nPower, bool bOnWalkers);
    void incAttackingWalkerCount(DataWalker* pWalker);
    // Battle preparation, in this order after loadTowerData and the map script. applyProfile
    // also runs on its own, any number of times, to show the unit values a battle would use.
    void preparePlayerData();
    // gold and lives receive the items' changes to the starting amounts, doubleLives whether the
    // items double the starting lives. A damaged profile's entries are skipped with a log line.
    void applyProfile(const DataProfile* pProfile, int& gold, int& lives, bool& doubleLives);
    // Commander skills (percent) on the infantry, bowmen and mage guilds; the bowmen's radius grows
    // only under the warrior hero, the mages' only under the mage hero.
    void applyInfantryCommander(int nPercent, bool bMage);
    void applyBowmenCommander(int nPercent, bool bMage);
    void applyMageCommander(int nPercent, bool bMage);
    // Starting gold and lives and enemy strength by difficulty, the schedule, the guild slots with
    // their actors (made by the host; the duel opponent's without a menu) and the effect engines on
    // the form (owned by it). gold and lives come from applyProfile; nEndTurn is the map's cycle
    // length; nMirrorX 0 for the player's state, the mirror axis for the duel opponent's.
    void prepareMapData(BXForm* pForm, int gold, int lives, int nEndTurn, BXImage* pInterfaceImage,
                        BXImage* pSoldiersImage, int nMirrorX, bool bDoubleLives);
    // Marks the special item this battle awards (campaign only; items the profile owns are not
    // awarded again).
    void addBonusItem(int n);
    bool removeWalker(DataWalker* pWalker);
    void notifyWalkerIsGone(DataWalker* pWalker);
    int calcAllAttackDelay() const;
    int calcUnspawnedAttackDelay() const;
    int getStarRating() const;
    int getMusicTrack() const;
    int getNextMusicTrackTime() const;
    int getNormalizedTurnCounter() const;
    bool isMageHeroExists() const;

    // Games in progress.
    void setAssetsTemporarily();
    void restoreSavedAssets();
    // Writes the battle record, or reads, checks and applies one; a damaged record changes nothing.
    bool persist(BXBuffer& buffer, bool bReading);
    static bool readRecord(BXBuffer& buffer, SavedBattle& out);
    void applyRecord(SavedBattle& saved);

    // Wave construction (map scripts), see DataGameWaves.cpp.
    void addWave(int nAttackTime);
    int addSpawnToWave(int nType, int nCount, int nSpacing, int nLevel, int nPath, int w);
    void setSpawnModHP(int nDelta, int w);
    void setSpawnExtraDelay(int nSpawnDelay, int nAttackDelay, int w);
    void setSpawnPriority(int w);
    void setSpawnModSpawnHP(int nValue, int w);
    void setSpawnFeature(int nBits);
    void setSpawnDistanceIf(int nDifficulty, int nSpacing);
    void setSpawnLevelIfNotHeroic(int nLevel);
    void addFallingToWave(int nType, int nLevel, int nX, int t, int nHPDelta, bool bNewWave, int nY);
    void addRisingToWave(int nType, int nLevel, int nPath, int nIdx, int nAnim, int nFrame, int t, int nHPDelta,
                         bool bNewWave);
    void addAppearToWave(int nType, int nLevel, int nPath, int nIdx, int t, int nHPDelta, bool bNewWave);
    // Seeded showers: the same seed builds the same enemies on every load.
    void addFallingToWave(int nType, int nLevel, int t0, int tRange, int nCount, int nHPDelta, bool bNewWave,
                          int nSeed);
    void addAppearToWave(int nType, int nLevel, int nPath, int nIdxMin, int nIdxMax, int t0, int tRange, int nCount,
                         int nHPDelta, bool bNewWave, int nSeed);
    void addRisingToWave(int nType, int nLevel, int nPath, int nIdxMin, int nIdxMax, int nAnim, int t0, int tRange,
                         int nCount, int nHPDelta, bool bNewWave, int nSeed);
    void addRisingToWave(int nType, int nLevel, int nPath1, int nIdxMin1, int nIdxMax1, int nPath2, int nIdxMin2,
                         int nIdxMax2, int nAnim, int t0, int tRange, int nCount, int nHPDelta, bool bNewWave,
                         int nSeed);
    int addWaveRandom(BXRandom& random, int nAttackTime, int nType, int nPath, int nStrength, int& nOutLength,
                      int& nOutWalkTime);
    int addBossRandom(BXRandom& random, int nAttackTime, int nType, int nPath, int nStrength, int& nOutLength,
                      int& nOutWalkTime, int w);

    // Preparation: the difficulty's stretch of the schedule (nRepeatAdvanceTime is the map's cycle
    // length), then the spawn times and the scheduler's counters.
    void rescaleSchedule(int nRepeatAdvanceTime);
    void scheduleWaves();

    // Battle time.
    bool checkForWave(int nMirrorX);
    void spawnMonster(int nType, int nLevel, int nPath, int nAttackBase, int nSpawnDelay, int nAttackDelay,
                      int nOffset, int nMirrorX, bool bImmediate, bool bPriority, int nHP, int nAttackGroup,
                      int nSpawnHP, int nFeatures);
    DataWalker* spawnMonsterImmediate(int nType, int nLevel, int nPath, int nPathIdx, int nMirrorX, int nHPDelta);
    void addFallingWalker(int nX, int nY, int nType, int nLevel, bool bFacing, int nHPDelta, bool bLowest,
                          bool bNewWave, int nVelocityY, int nStartDelay, int nPath);
    void addRisingWalker(int nPath, int nIdx, int nAnim, int nFrame, int nType, int nLevel, int nHPDelta,
                         bool bNewWave, int nStartDelay);
    void addAppearWalker(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave, int nStartDelay);
    void addSpawnWalker(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave, int nStartDelay,
                        int nExtra);
    int calcMonsterHP(int nHP, int nTime, bool bImmediate) const;

    // Combat, see DataGameCombat.cpp. Damage and attack ratings in tenths.
    static int calcDamage(int nAttack, int nArmor);
    void addArrow(int nX, int nY, int nDamage, DataWalker* pTarget, int nImage, unsigned nFlags);
    void addStraightArrow(int nFromX, int nFromY, int nX, int nY, int nDamage, DataWalker* pTarget, int nImage,
                          unsigned nFlags);
    void addFrost(int nX, int nY, int nDamage, DataWalker* pTarget, int nAngle, bool bFlag);
    bool addLightning(DataTower* pSlot, int nX, int nY, int nDamage, DataWalker* pTarget, bool bSound);
    void addMeteor(DataWalker* pTarget, int nDamage);
    void addMeteor(TowerActor* pSlotActor, int nUnit, int nDamage);
    void addDroppedCoin(int nX, int nY);
    void addStaticImage(int nX, int nY, BXImage* pImage, const BXRect& rect, int nDuration, int nAngle);
    void addStaticAlphaImage(int nX, int nY, BXImage* pImage, const BXRect& rect, int nAlpha, int nStep,
                             int nAngle);

    DataTower* getTower(int nSlot) const { return m_Towers.at<DataTower>(nSlot); }
    DataWalker* getWalker(int nIndex) const { return m_Walkers.at<DataWalker>(nIndex); }
    DataWave* getWave(int nIndex) const { return m_Waves.at<DataWave>(nIndex); }
    DataSpecialSpawn* getSpecialSpawn(int nIndex) const { return m_SpecialSpawns.at<DataSpecialSpawn>(nIndex); }
    Data* getData() const { return m_pData; }
    // The player's profile and its statistics, which only the player's battle changes: null for
    // the duel opponent's mirrored state, whose kills, casts, guilds and fallen heroes count for
    // nobody.
    DataProfile* changedProfile() const;
    // The profile's statistics tracker in the player's state; in the opponent's, one that is never
    // switched on and so counts nothing.
    DataTracker& tracker();

    DataTowerType m_TowerTypes[DataTowerType::TYPE_COUNT]; // this battle's unit types
    BXVector m_ChainTargets;     // DataWalker*, borrowed: enemies struck by the chain being resolved
    int m_nTurnCounter = 0;      // the current turn; -1000 after preparation, negative in the introduction
    DataUserInputVector m_UserInputs;
    // The battle's random numbers: the battle screen's actors draw from a generator of the state,
    // seeded from m_nRandomSeed when the map is prepared; the battle record keeps the seed, so a
    // restored battle draws what the original drew. A battle restored from a record without a
    // seed draws from the system object, as it was played (m_bOwnRandom false).
    uint32_t m_nRandomSeed = 0;
    bool m_bOwnRandom = true;
    BXRandom m_Random;
    // Draws of the battle's generator: 0..n - 1 (0 for n <= 0), lo..hi inclusive (lo when hi <= lo),
    // and a 31-bit draw AND mask, as the system object's draws are made.
    int drawRandom(int n);
    int drawRandom(int nLow, int nHigh);
    int drawRandomBit(int nMask);
    BXVector m_FreeHalflingGuildToConstruct; // slot numbers stored as intptr_t
    int m_nFreeHalflingGuildTime = 0;
    int m_nSavedGold = 0;
    int m_nSavedScore = 0;
    int m_nSavedLives = 0;
    bool m_bSavedGuildSold = false;
    bool m_bSavedLifeLost = false;
    int m_nGold = 0;
    int m_nScore = 0;
    int m_nLives = 0;
    int m_nAttackingWalkerCount = 0;
    bool m_bGuildSold = false;
    bool m_bLifeLost = false;
    int m_nWalkerSerial = 0;
    int m_nAttackGroup = 0;      // attack groups begun, shown as "Wave %d"
    int m_nLastAttackGroupId = -1;
    int m_nCycleStart = 0;       // turn at which the current pass began
    int m_nCycleCount = 0;       // completed endless passes
    int m_nCycleHPMultiplier = 1;
    int m_nNextWave = 0;
    int m_nAttackGroupCount = 0;
    BXVector m_Waves;            // DataWave*, owned
    BXVector m_SpecialSpawns;    // DataSpecialSpawn*, owned, sorted by turn by the scripts
    int m_nNextSpecialSpawn = 0;
    int m_nBonusItem = -1;
    int m_nMaxMana = 0;
    int m_nManaRegen = 10;       // thousandths of a point per 4 ticks
    int m_nMana = 0;
    int m_nManaFraction = 0;     // thousandths, 0..999 between ticks
    int m_nHeroMageAttack = 4;
    int m_nHeroMageAttack2 = -1;
    int m_nSpellPower = 0;       // percent
    int m_nArchmageAttack = 2;
    int m_nArmageddonCost = 160;
    int m_nMeteorShowerCost = 100;
    int m_nHealingCost = 40;
    int m_nRepeatAdvanceTime = 0; // the map's cycle length in turns
    int m_nAttackGroupGap = 150;  // ticks
    int m_nKillGoldCarry = 0;     // 0..99
    int m_nHeroSkills[9] = {};    // entry 2: kill-gold bonus in percent
    bool m_bAchievementFirstGuilds = false;
    bool m_bAchievementLevel6 = false;
    int m_nEnemyHPFactor = 1000;  // thousandths
    int m_nEnemyAttackFactor = 1000;
    int m_nEnemyArmorFactor = 1000;
    BXVector m_Walkers;           // DataWalker*, owned, creation order
    BXVector m_Towers;            // DataTower*, owned, index = slot number
    BXVector m_Arrows;            // DataArrow*, owned, each of the six projectile lists
    BXVector m_StraightArrows;
    BXVector m_Lightnings;
    BXVector m_Frosts;
    BXVector m_Coins;
    BXVector m_Meteors;
    BXVector m_StaticImages;      // DataStaticImage*, owned
    BXVector m_SpawnObjects;      // DataSpawn*, owned
    BattleHost* m_pHost = nullptr; // borrowed: the battle screen
    Data* m_pData = nullptr;       // borrowed: the root
    DataTracker m_IdleTracker;     // never enabled: what the opponent's battle counts into

private:
    // The wave and group addressed by w: -1 the last group of the last wave, n group 0 of wave n.
    DataWave* groupOf(int w, int& nGroup) const;
    const DataWalkerType& walkerTypeOf(int nType) const;
    UnitPath& path(int nPath) const;
    int difficulty() const;
    // The abilities preparePlayerData resets, achievement flags aside.
    void resetPlayerAbilities();
    // Starting gold, lives and enemy factors by difficulty, then the campaign's map adjustments.
    void applyDifficulty(int gold, int lives, bool bDoubleLives);
    void log(const char* pText) const;
    // A seeded shower of special spawns on one path, or on either of two.
    struct Shower {
        int nKind;       // DataSpecialSpawn::KIND_*
        int nType;
        int nLevel;
        int nPath[2];
        int nIdxMin[2];
        int nIdxMax[2];
        bool bTwoPaths;  // each enemy picks path 0 or 1 of the pair
        int nAnim;       // rising: the animation shown
        int t0;          // turns after the last wave's attack time
        int tRange;
        int nCount;      // before the difficulty's scaling
        int nHPDelta;
        bool bNewWave;
        int nSeed;
    };
    void addShower(const Shower& shower);
    // A point index on a level stretch of the path, or -1 when the draws find none.
    int pickLevelPoint(BXRandom& random, const UnitPath& path, int nIdxMin, int nIdxMax) const;
    static DataSpecialSpawn* newSpecialSpawn(int nKind, int nType, int nLevel, int nPath, int nPos, int nTime,
                                             int nHPDelta);
    void addSpecialSpawn(DataSpecialSpawn* pSpawn);
    void insertSpecialSpawnsSorted(DataSpecialSpawn** ppSpawns, int nCount, bool bNewWave);
    // Shows step nStep of animation nAnim of the enemy type on the spawn animation; the cell index
    // shown, or -1 when the type has no such step.
    static int showFrame(DataSpawn& spawn, const DataWalkerType& type, int nAnim, int nStep);
    DataSpawn* newSpawnObject(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave,
                              int nStartDelay);
    void fillWalkerStats(DataWalker& walker, int nType, int nLevel);
    WalkerActor* createActor(DataWalker& walker, int nDrawLevel);
    // An arcing arrow or ice bolt from (x, y) at the enemy, aimed off by delta, appended to the list.
    DataArrow* launchArcing(BXVector& list, int nX, int nY, DataWalker* pTarget, BXPoint delta);
    // A meteor aimed at the point, appended to m_Meteors; the caller sets its target and damage.
    DataArrow* launchMeteor(BXPoint target);
    // A decal appended to m_StaticImages: plain when nAlpha is 0, fading by nDuration per update otherwise.
    void addDecal(int nX, int nY, BXImage* pImage, const BXRect& rect, int nDuration, int nAlpha, int nAngle);
    int rand(int nLow, int nHigh) const;
    void playSound(int nSound) const;
    void playSound3D(int nX, int nY, int nSound) const;
};
