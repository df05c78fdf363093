// DialogSelectDifficultyUltimate: six open buttons, the last named after the rank reached.
#include "screens/DialogSelectDifficultyUltimate.h"

#include "BXUIButton.h"

#include <cstdio>

namespace {

constexpr int TIER_LEVELS = 20; // levels per tier of the lowest level
constexpr const char* TIER_NAMES[3] = {"Mythic", "Immortal", "Demigod"};
constexpr int ULTIMA_FULL = 60; // the level named plain "Ultima"

} // namespace

DialogSelectDifficultyUltimate::DialogSelectDifficultyUltimate(const BXRect& rect)
    : DialogDifficultyBox(rect, 304, 6, 90, 33, 0)
{
}

void DialogSelectDifficultyUltimate::onInit()
{
    DialogDifficultyBox::onInit();
    setToolTip(0, {"Novice will introduce you to the game mechanics.", "Try Casual to test your strategy.",
                   "Achieving perfect score will earn you 3 stars."});
    setToolTip(1, {"Achieving perfect score will earn you 4 stars."});
    setLockableToolTip(2);
    setLockableToolTip(3);
    setLockableToolTip(4);
}

void DialogSelectDifficultyUltimate::formatRank(int nLevel, int nLowestLevel, char* pLabel, char* pProgress)
{
    pProgress[0] = '\0';
    const int nTier = nLowestLevel / TIER_LEVELS;
    if (nTier < 0 || nTier > 2) {
        if (nLevel == ULTIMA_FULL)
            std::snprintf(pLabel, LABEL_SIZE, "Ultima");
        else
            std::snprintf(pLabel, LABEL_SIZE, "%s R%d", "Ultima", nLevel - 59);
        return;
    }
    const char* pName = TIER_NAMES[nTier];
    const int nOffset = nLevel - TIER_LEVELS * nTier;
    if (nOffset <= 0)
        std::snprintf(pLabel, LABEL_SIZE, "%s", pName);
    else if (nOffset < TIER_LEVELS)
        std::snprintf(pLabel, LABEL_SIZE, "%s R%d", pName, nOffset + 1);
    else
        // The map has run ahead of the slowest map and waits for the tier to end.
        std::snprintf(pLabel, LABEL_SIZE, "%s R!", pName);
    if (nOffset >= TIER_LEVELS)
        std::snprintf(pProgress, PROGRESS_SIZE, "[Completed]");
    else if (nOffset == TIER_LEVELS - 1)
        std::snprintf(pProgress, PROGRESS_SIZE, "Achieving perfect score will conclude %s.", pName);
    else
        std::snprintf(pProgress, PROGRESS_SIZE, "Achieving perfect score will unlock %s R%d.", pName, nOffset + 2);
}

void DialogSelectDifficultyUltimate::setMapType(int nMap, int nLevel, int nLowestLevel, bool bShowProgress)
{
    // The city is always shown double golden.
    setMap(nMap, 7);
    m_nLevel = nLevel;
    char szLabel[LABEL_SIZE];
    char szProgress[PROGRESS_SIZE];
    formatRank(nLevel, nLowestLevel, szLabel, szProgress);
    setButton(5, szLabel);
    setToolTip(5, {bShowProgress && szProgress[0] != '\0' ? szProgress : nullptr});
}
