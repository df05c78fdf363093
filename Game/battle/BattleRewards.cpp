// BattleRewards: the rewards and unlocks of an ending, the profile saved once, then the
// leaderboard values.
#include "battle/BattleRewards.h"

#include "BXAssert.h"
#include "BXString.h"
#include "BXSystem.h"
#include "model/AbilityBits.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "model/DataType.h"
#include "screens/BattleApp.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Indices into m_nHeroSkills. Negative skill values are counted as 0 wherever these two are read.
enum { REWARD_SKILL_MORALE = 1, REWARD_SKILL_CUNNING = 2 };

constexpr int ULTIMATE_STEP = 20;     // ultimate levels per tier of the cap
// The cap is looked up from the lowest ultimate level: 0 to 19 gives 20, 20 to 39 gives 40, 40 to
// 59 gives 60, and from 60 on there is none.
constexpr int ULTIMATE_UNCAPPED = 60; // lowest ultimate level from which the cap no longer holds
constexpr int SHORT_NAME_WIDTH = 10;  // characters per word of an item's leaderboard name

// Leaderboards that name the hero: index 0 for the General, 1 for any other hero.
const char* const BOARD_LEVEL[2] = {"43763", "43773"};
const char* const BOARD_REPUTATION[2] = {"74573", "74583"};
const char* const BOARD_FREESTYLE_SCORE[2] = {"22393", "22403"};
const char* const BOARD_WEAPON[2] = {"22433", "22443"};
// First index is the hero group, second the map number. A new map needs an identifier in both
// rows, because updateLeaderboards indexes this table directly with the map.
const char* const BOARD_MAP_VICTORIES[2][Data::MAP_COUNT] = {
    {"22823", "22843", "22863", "22883", "22903", "22923", "22943", "22963", "43793"},
    {"22833", "22853", "22873", "22893", "22913", "22933", "22953", "22973", "43803"},
};
const char* const BOARD_NET_WORTH = "43783";
const char* const BOARD_HELMET = "22463";
const char* const BOARD_ARMOUR = "22483";
const char* const BOARD_EXTRA = "22503";

// Statistics totals over the four heroes, each posted once it is above its threshold.
struct TotalBoard {
    int nCounter;
    const char* pId;
    // The comparison is strict, so 9999 means the total is first posted at 10000.
    int nAbove;
};
constexpr TotalBoard TOTAL_BOARDS[] = {
    {47, "22513", 9999}, {48, "22533", 9999}, {49, "22543", 9999}, {50, "22553", 9999}, {51, "22563", 9999},
    {52, "22583", 9999}, {53, "22573", 99},   {3, "22603", 4999},  {4, "22613", 4999},  {5, "22623", 4999},
    {6, "22633", 4999},  {7, "22643", 4999},  {8, "22653", 1999},  {10, "22663", 499},  {11, "22673", 499},
    {12, "22683", 1999}, {13, "22693", 99},   {54, "75463", 99},   {15, "22703", 99},   {16, "22713", 99},
    {17, "22733", 99},   {19, "22743", 99},   {21, "22753", 99},   {18, "22763", 99},   {20, "22773", 99},
    {22, "22783", 99},   {23, "22793", 99},   {24, "22803", 99},   {0, "43813", 99},    {1, "43823", 99},
};

// The sum is formed in long long, so two large ints cannot overflow before the clamp brings the
// result back into int range.
int saturatingAdd(int a, int b)
{
    return clampToInt(static_cast<long long>(a) + b);
}

} // namespace

DataGame& BattleRewards::game() const
{
    return m_Data.m_Game;
}

const char* BattleRewards::mapName(int nMap) const
{
    return m_Data.getTypes().m_MapTypes[nMap].m_strName.getText();
}

// The percentages add up rather than multiply. Morale 5 with a double gold victory on Ultimate at
// capped level 20 gives 5 + 51 + 20 = 76; the same victory with fewer stars gives just the 5.
int BattleRewards::calcBonusPercent(int nStars, bool bVictory) const
{
    long long B = std::max(0, game().m_nHeroSkills[REWARD_SKILL_MORALE]);
    const int nDifficulty = m_Data.m_nDifficulty;
    // Victories earn the difficulty's bonus only with a double gold star; Extended and Classic
    // endings earn it whatever the stars.
    const bool bEarned = !bVictory || nStars == DataHero::MAX_STARS;
    if (bEarned && nDifficulty == Data::DIFFICULTY_LEGEND)
        B += 50;
    else if (bEarned && nDifficulty == Data::DIFFICULTY_ULTIMATE)
        B += 51LL + std::max(0, m_Data.getCappedUltimateLevel());
    return clampToInt(B);
}

// Works out a base T, adds B percent of it and settles the fraction by chance. Example: a
// Freestyle victory on map 3 with 5 stars and morale 5 has T = (5 + 3 + 4) * 2 = 24, and 24 * 5 =
// 120 gives a bonus of 1 with remainder 20. A draw of 0 to 19 adds one more, so the result is 26
// in 20 cases of 100 and 25 otherwise.
int BattleRewards::calcTokens(int nStars, bool bVictory) const
{
    const DataGame& g = game();
    const int nPasses = std::max(0, g.m_nCycleCount);
    long long T = static_cast<long long>(nStars) + m_Data.m_nMap + 4;
    if (bVictory && m_Data.m_nGameMode == Data::GAME_MODE_FREESTYLE)
        T *= 2;
    // The first pass adds nothing; from the second on all passes count, so 2 passes add 6 and 3
    // add 9.
    if (!bVictory && nPasses > 1)
        T += 3LL * nPasses;
    const long long B = calcBonusPercent(nStars, bVictory);
    long long nBonus = T * B / 100;
    const long long nRemainder = T * B % 100;
    // One draw per ending, so the platform's sequence moves alike whatever the remainder.
    const int nDraw = m_Data.getSystem() != nullptr ? m_Data.getSystem()->rand(100) : 99;
    if (nDraw < nRemainder)
        ++nBonus;
    long long nTokens = T + nBonus;
    // An Extended run that ends before its first full pass gets a flat amount in place of the
    // whole sum above. The doubling below still applies to it.
    if (!bVictory && m_Data.m_bEndless && nPasses == 0)
        nTokens = TOKENS_FOR_SHORT_EXTENDED_RUN;
    const int nHero = m_Data.m_Profile.m_nActiveHero;
    // The active hero's number is also its row in m_TowerTypes, so this reads the hero's own
    // special bits.
    if ((g.m_TowerTypes[nHero].m_nSpecial2[0] & Special2::DOUBLE_TOKENS) != 0)
        nTokens *= 2;
    return clampToInt(nTokens);
}

// The cunning percentage is added with rounding to the nearest point: 130 experience with cunning
// 5 gives (650 + 50) / 100 = 7, so 137. The hero's doubling comes last and therefore also doubles
// the cunning share.
int BattleRewards::calcExperience() const
{
    const DataGame& g = game();
    long long e = DataHero::calcExpGainedFromScore(g.getScore(), m_Battle.nHeroicScore, m_Data.m_bEndless);
    e += (e * std::max(0, g.m_nHeroSkills[REWARD_SKILL_CUNNING]) + 50) / 100;
    const int nHero = m_Data.m_Profile.m_nActiveHero;
    if ((g.m_TowerTypes[nHero].m_nSpecial2[0] & Special2::DOUBLE_EXPERIENCE) != 0)
        e *= 2;
    return clampToInt(std::max(0LL, e));
}

// Sets result.nLevels, so a caller that derives bNewEntries from it must do so after this call. It
// also has to run before saveProfile, or the tokens and experience would be missing from the saved
// profile.
void BattleRewards::pay(Result& result)
{
    DataProfile& profile = m_Data.m_Profile;
    profile.m_nTokens = saturatingAdd(profile.m_nTokens, result.nTokens);
    result.nLevels = profile.getActiveHero().addExpAndGainLevel(result.nExp);
    if (result.nLevels > 0)
        profile.addEventGainLevel(result.nLevels);
}

void BattleRewards::removeStoredGame()
{
    BX_ASSERT(m_Data.m_nMap >= 0 && m_Data.m_nMap < Data::MAP_COUNT);
    m_Data.removeGame(m_Data.m_nGameMode == Data::GAME_MODE_CAMPAIGN);
}

// Needs result.nTokens and result.nExp filled in beforehand, as both go into the log entry. The
// endings call it before pay, so the battle's entry precedes a level-gain entry.
void BattleRewards::recordEnding(const Result& result, int nStars, int nOutcome)
{
    DataProfile& p = m_Data.m_Profile;
    const int nScore = game().getScore();
    p.addScore(m_Data.m_nGameMode, m_Data.m_bEndless, m_Data.m_nMap, nScore);
    p.addEventMapComplete(mapName(m_Data.m_nMap), nStars, m_Data.m_nDifficulty, nScore, result.nTokens, result.nExp,
                          m_Data.m_nGameMode, m_Data.m_bEndless, nOutcome);
}

// Called on a map's first win by any hero, which keeps these entries from being added again when
// another hero wins the same map.
bool BattleRewards::unlockByMap(int nMap)
{
    DataProfile& p = m_Data.m_Profile;
    switch (nMap) {
    case DataType::MAP_DARIVIRUVO: p.addEventUnlockHumanShop(); break;
    case DataType::MAP_CLOUDPASS: p.addEventUnlockHumanLibray(); break;
    case DataType::MAP_MARSHWOOD:
        p.addEventMoreSecretsAtLibrary();
        p.addEventUnlockStronghold();
        break;
    case DataType::MAP_BREEWICH:
        p.addEventMoreSecretsAtLibrary();
        p.addEventUnlockElfShop();
        break;
    case DataType::MAP_TARNWOOD:
        p.addEventMoreSecretsAtLibrary();
        p.addEventUnlockElfShopLevel2();
        p.addEventUnlockMageHero();
        // The Elf Hut's second level widens its stock; a stock already drawn is drawn again.
        m_App.regenerateElfHut();
        break;
    default: p.addEventMoreSecretsAtLibrary(); break;
    }
    return true;
}

// Two separate cases: a better star result than this hero had on the map stores it and logs what
// it opens, while repeating the top result on Ultimate raises the map's ultimate level. The win
// that first earns the double gold star therefore does not raise that level.
bool BattleRewards::campaignStars(int nStars)
{
    DataProfile& p = m_Data.m_Profile;
    DataHero& hero = p.getActiveHero();
    const int nMap = m_Data.m_nMap;
    const char* pName = mapName(nMap);
    // The old best, the hero's old stars and the lowest ultimate level must be read before
    // anything is written. Read after the new stars are stored, nBest could no longer be 0 and the
    // first-win unlocks would be skipped.
    const int nBest = p.bestMapStars(nMap);
    const int nOld = hero.m_nStars[nMap];
    const int nLowest = p.lowestUltimateLevel();
    const int q = nLowest / ULTIMATE_STEP;
    bool bNew = false;
    if (nStars > nOld) {
        hero.m_nStars[nMap] = nStars;
        // Each threshold is tested by crossing it, so a jump from 1 star to 4 logs both Master and
        // Heroic, while going from 2 to 3 logs neither.
        if (nOld < 2 && nStars >= 2) {
            p.addEventUnlockDif(pName, Data::DIFFICULTY_MASTER);
            bNew = true;
        }
        if (nOld < 4 && nStars >= 4) {
            p.addEventUnlockDif(pName, Data::DIFFICULTY_HEROIC);
            bNew = true;
        }
        if (nOld < 6 && nStars == 6 && p.allGoldStar())
            p.addEventUnlockLegend();
        if (nStars == DataHero::MAX_STARS && nOld < DataHero::MAX_STARS && p.allDoubleGoldStar())
            p.addEventUnlockUltimate();
        if (nBest == 0) {
            // The map's first win by any hero.
            p.addEventUnlockMode(pName);
            const DataMapType* pTypes = m_Data.getTypes().m_MapTypes;
            for (int k = 0; k < Data::MAP_COUNT; ++k) {
                const DataMapType& type = pTypes[k];
                // Only maps that nobody has won yet and that list this map as a requirement can
                // have been opened by this win.
                if (p.bestMapStars(k) > 0 || !type.hasReq(nMap))
                    continue;
                // Every requirement must have been won, by whichever hero. A map that requires two
                // others stays closed after the first of them is won.
                bool bAll = true;
                for (int r = 0; r < type.m_nReqCount; ++r)
                    bAll = bAll && p.bestMapStars(type.m_nReq[r]) > 0;
                if (bAll)
                    p.addEventUnlockMap(mapName(k));
            }
            unlockByMap(nMap);
            bNew = true;
        }
    } else if (nStars == DataHero::MAX_STARS && m_Data.m_nDifficulty == Data::DIFFICULTY_ULTIMATE) {
        int& u = hero.m_nUltimate[nMap];
        // With the lowest level at 13, q is 0 and the cap 20: a map already at 20 stays there
        // until the lowest level reaches 20, which moves the cap to 40.
        const int nCap = (q + 1) * ULTIMATE_STEP;
        const bool bAtCap = nLowest < ULTIMATE_UNCAPPED && u >= nCap;
        if (!bAtCap && u < INT_MAX)
            ++u;
        // The lowest level is read again after the increment. Going from 19 to 20 changes the
        // quotient from 0 to 1 and logs the next tier; going from 18 to 19 logs nothing.
        if (p.lowestUltimateLevel() / ULTIMATE_STEP > q)
            p.addEventUnlockUltimate();
    }
    return bNew;
}

// The count of open slots is limited to the array's size. When all open slots are taken, no item
// is created and no entry is logged.
bool BattleRewards::giveBonusItem(int nItem)
{
    DataProfile& p = m_Data.m_Profile;
    const int nOpen = std::min(p.getOpenStorageCount(), DataProfile::STORAGE_COUNT);
    for (int i = 0; i < nOpen; ++i) {
        DataArtifact& slot = p.m_Storage[i];
        if (!slot.isEmpty())
            continue;
        slot.createSpecialItem(nItem);
        p.addEventReceiveItem(slot.m_strName.getText());
        return true;
    }
    return false;
}

// Order matters here: the stored game goes first, every profile change comes before the single
// save, and the leaderboards come last because they read the updated level, items and victory
// counter. Call it once per ending, since each call pays again.
BattleRewards::Result BattleRewards::victory(int nStars)
{
    BX_ASSERT(m_Data.useHeroProfile() && "pData->useHeroProfile()");
    DataProfile& p = m_Data.m_Profile;
    const DataGame& g = game();
    const int nMode = m_Data.m_nGameMode;
    const int nMap = m_Data.m_nMap;
    const bool bCampaign = nMode == Data::GAME_MODE_CAMPAIGN;
    removeStoredGame();

    Result result;
    result.nTokens = calcTokens(nStars, true);
    result.nExp = calcExperience();
    recordEnding(result, nStars, 1);
    p.m_Tracker.track(VICTORY_COUNTER + nMap);

    bool bNew = false;
    if (bCampaign)
        bNew = campaignStars(nStars);

    const int nUnit = m_Battle.nUnlockUnitType;
    // The range test also covers -1, the value for no unit. A unit that is already unlocked adds
    // no second entry.
    if (nUnit >= 0 && nUnit < DataTowerType::TYPE_COUNT && p.m_nUnitUnlocked[nUnit] == 0) {
        p.m_nUnitUnlocked[nUnit] = 1;
        p.addEventNewUnit(g.m_TowerTypes[nUnit].m_strName.getText());
        bNew = true;
    }

    if (bCampaign) {
        // The two achievements are exclusive: a double gold victory does not also report the gold
        // star one.
        if (nStars == 6)
            m_App.unlockAchievement(ACH_GOLD_STAR);
        else if (nStars == DataHero::MAX_STARS)
            m_App.unlockAchievement(ACH_DOUBLE_GOLD_STAR);
    } else {
        BX_ASSERT(nMode == Data::GAME_MODE_FREESTYLE && "gameMode == Data::GAME_MODE_FREESTYLE");
        m_App.unlockAchievement(ACH_FREESTYLE);
    }
    if (p.isEquipping("Invisibility", 1))
        m_App.unlockAchievement(ACH_INVISIBILITY);
    if (p.isEquipping("Vahn's Amulet", 33) || p.isEquipping("Juleck's Amulet", 22))
        m_App.unlockAchievement(ACH_AMULETS);

    if (g.m_nBonusItem == 1 || g.m_nBonusItem == 2)
        giveBonusItem(g.m_nBonusItem);

    pay(result);
    // A failed save is only reported through bSaved; the leaderboard values are queued either way.
    result.bSaved = m_Data.saveProfile();
    updateLeaderboards();
    result.bNewEntries = bNew || result.nLevels > 0;
    return result;
}

// Tokens are fixed amounts with no bonus, doubling or random draw, but experience still follows
// the score. No leaderboards are queued, and bNewEntries stays false even when a level is gained.
BattleRewards::Result BattleRewards::defeat(bool bQuit)
{
    removeStoredGame();
    Result result;
    result.nExp = calcExperience();
    result.nTokens = bQuit ? TOKENS_FOR_QUIT : TOKENS_FOR_DEFEAT;
    recordEnding(result, 0, -1);
    pay(result);
    result.bSaved = m_Data.saveProfile();
    return result;
}

// bWon affects only the outcome written to the log; tokens and experience are worked out alike for
// a won and a lost run. Campaign stars and the victory counter are left alone.
BattleRewards::Result BattleRewards::endlessOrClassic(int nStars, bool bWon)
{
    removeStoredGame();
    Result result;
    result.nTokens = calcTokens(nStars, false);
    result.nExp = calcExperience();
    recordEnding(result, nStars, bWon ? 1 : -1);
    pay(result);
    result.bSaved = m_Data.saveProfile();
    updateLeaderboards();
    result.bNewEntries = result.nLevels > 0;
    return result;
}

// Sends the item's value as the number and a text such as "12 (name)" beside it. snprintf cuts the
// text at 63 characters, so a long name cannot overrun the buffer.
void BattleRewards::setItemLeaderboard(const char* pId, const DataArtifact& item)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d (%s)", item.m_nValue, item.getShortName(SHORT_NAME_WIDTH).c_str());
    m_App.setLeaderboard(pId, item.m_nValue, text);
}

// Reads the profile as it stands, so it belongs after pay and after the victory has been tracked.
// Weapon, helmet and armour are posted only when their slot is filled.
void BattleRewards::updateLeaderboards()
{
    const DataProfile& p = m_Data.m_Profile;
    const int h = p.m_nActiveHero;
    const DataHero& H = p.getActiveHero();
    const int k = h == DataHero::GENERAL ? 0 : 1;

    m_App.setLeaderboard(BOARD_LEVEL[k], H.m_nLevel, nullptr);
    const int nReputation = H.getReputationInPercent();
    BXString percent;
    BXString::formatPercent(percent, "%s", nReputation);
    const std::string text = std::string(percent.getText()) + " (" + H.getReputationName(-1) + ")";
    m_App.setLeaderboard(BOARD_REPUTATION[k], nReputation, text.c_str());
    if (m_Data.m_nGameMode == Data::GAME_MODE_FREESTYLE)
        m_App.setLeaderboard(BOARD_FREESTYLE_SCORE[k], game().getScore(), nullptr);
    if (!H.m_Items[1].isEmpty())
        setItemLeaderboard(BOARD_WEAPON[k], H.m_Items[1]);
    const int nMap = m_Data.m_nMap;
    if (nMap >= 0 && nMap < Data::MAP_COUNT)
        m_App.setLeaderboard(BOARD_MAP_VICTORIES[k][nMap], p.m_Tracker.getCount(h, VICTORY_COUNTER + nMap), nullptr);

    m_App.setLeaderboard(BOARD_NET_WORTH, clampToInt(p.calcNetWorth()), nullptr);
    if (!H.m_Items[0].isEmpty())
        setItemLeaderboard(BOARD_HELMET, H.m_Items[0]);
    if (!H.m_Items[2].isEmpty())
        setItemLeaderboard(BOARD_ARMOUR, H.m_Items[2]);
    const DataArtifact& a = H.m_Items[3];
    const DataArtifact& b = H.m_Items[4];
    // An empty slot rates INT_MIN, so it loses to a filled one. With both empty, neither rating is
    // above 0 and nothing is posted; on a tie the item in slot 3 is sent.
    const int nRatingA = a.isEmpty() ? INT_MIN : a.m_nValue;
    const int nRatingB = b.isEmpty() ? INT_MIN : b.m_nValue;
    if (nRatingA > 0 || nRatingB > 0)
        setItemLeaderboard(BOARD_EXTRA, nRatingA >= nRatingB ? a : b);

    for (const TotalBoard& board : TOTAL_BOARDS) {
        const int nTotal = p.m_Tracker.getTotal(board.nCounter);
        if (nTotal > board.nAbove)
            m_App.setLeaderboard(board.pId, nTotal, nullptr);
    }
}
