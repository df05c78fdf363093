// FormHero: the equipment screen's layout, moves and the hero tooltip.
#include "screens/FormHero.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXString.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/AbilityBits.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "model/Res.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// These ids only go to the button constructors. onEvent tells the buttons apart by their pointers,
// so the numbers take no part in the choice there.
constexpr int HERO_BUTTON_BACK = 1;
constexpr int BUTTON_SKILLS = 2;

// Screen positions by slot index: the five equipment slots first, then the six inventory slots as
// two columns and three rows, 54 pixels apart both ways. The order must stay in step with the slot
// numbering in the header, because onInit copies the points by index.
constexpr int SLOT_POINTS[FormHero::SLOT_COUNT][2] = {
    {67, 77}, {38, 133}, {95, 133}, {38, 190}, {95, 190},
    {171, 78}, {225, 78}, {171, 132}, {225, 132}, {171, 186}, {225, 186}};

// The parts joined by ", ", or nothing.
void addJoined(BXUI* pTarget, const std::vector<std::string>& parts, BXFont* pFont)
{
    // An empty list adds no line at all, so a hero without any of these values leaves no gap in
    // the tooltip.
    if (parts.empty())
        return;
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : ", ") + part;
    pTarget->addToolTip(line.c_str(), ItemSlots::TEXT_COLOUR, pFont, 0);
}

// The format must hold exactly one %d. Text beyond 63 characters is cut off by snprintf.
std::string printedLine(const char* pFormat, int nValue)
{
    char text[64];
    std::snprintf(text, sizeof text, pFormat, nValue);
    return text;
}

} // namespace

FormHero::FormHero(const BXRect& rect) : ItemSlotsForm(rect, ItemSlots::Block::NONE, 0, 0, 0)
{
}

// The fonts are loaded before the first widget that takes one, and the slot points are filled in
// before createSlotWidgets runs. The name, level and token texts start out empty and get their
// values in adjustUIs.
void FormHero::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    BXImage* pMap = game().m_pImages[Game::IMAGE_GUI_MAP];
    loadFonts();
    m_pUIBkg = new BXUIImage(this, 0, 0, pMap, &res.getRect(301));
    new BXUIImage(this, 26, 34, pMenu, &res.getRect(153));
    new BXUIImage(this, 159, 34, pMenu, &res.getRect(157));
    m_pBtnSkills = new BXUIButton(this, 28, 249, pMenu, &res.getRect(130), BUTTON_SKILLS);
    m_pBtnSkills->setHighlight(res.getRect(131).m_nX, res.getRect(131).m_nY);
    m_pBtnSkills->setText("VIEW SKILLS", m_pFontTitle);
    m_pUIPortrait = new BXUIImage(this, 317, 30, pMenu, &res.getRect(162));
    m_pUIStats = new BXUIImage(this, 293, 152, pMenu, &res.getRect(155));
    m_pUITokensBadge = new BXUIImage(this, 293, 207, pMenu, &res.getRect(156));
    m_pUIExpBar = new BXUIImage(this, 303, 179, pMenu, &res.getRect(158));
    m_pUIName = new BXUIText(this, 368, 132, "", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    m_pUILevel = new BXUIText(this, 368, 154, "", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    m_pUITokens = new BXUIText(this, 412, 217, "", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    createBackButton(HERO_BUTTON_BACK);
    for (int s = 0; s < SLOT_COUNT; ++s)
        m_ptSlots[s].set(SLOT_POINTS[s][0], SLOT_POINTS[s][1]);
    createSlotWidgets();
}

// Safe to repeat: every value shown is read again from the profile and the battle state.
// FormHeroStatus also calls this after it has committed new skill ranks.
void FormHero::adjustUIs()
{
    // Another screen can call this before the form has its widgets, so it leaves before touching
    // any of them.
    if (!isInitialised() || game().m_pData == nullptr)
        return;
    Data& data = *game().m_pData;
    DataProfile& profile = data.m_Profile;
    const Res& res = *game().m_pRes;
    m_pHero = &profile.getActiveHero();
    m_Slots.bind(profile);

    // Only the texture origin changes, so the portrait keeps the widget size taken from rectangle
    // 162 in onInit.
    const BXRect& portrait = res.getRect(profile.m_nActiveHero == DataHero::DIDORA ? 163 : 162);
    m_pUIPortrait->setTexCoords(portrait.m_nX, portrait.m_nY);

    int nGold = 0;
    int nLives = 0;
    bool bDouble = false;
    // The tower data is loaded again before the profile is applied, and both come before the
    // tooltip, which reads its unit values from m_Game rather than from the profile.
    data.m_Game.loadTowerData();
    data.m_Game.applyProfile(&profile, nGold, nLives, bDouble);
    // Gate defense comes before gold here, while applyProfile takes gold first. Both are plain
    // ints, so a swap would compile and only show up as wrong numbers in the tooltip.
    setHeroToolTips(m_pUIStats, nLives, nGold, true);
    // Copied only after the stats tooltip has been filled, so both widgets show the same text.
    m_pUIPortrait->copyToolTip(*m_pUIStats);

    ItemSlots::setTokenToolTip(m_pUITokensBadge, profile.m_nTokens, m_pFontTitle, m_pFontText);

    m_pUIName->setText(m_pHero->m_Name.getText());
    // Levels are stored from zero: a stored 0 reads "Lv.1".
    m_pUILevel->setText("Lv.%d", m_pHero->m_nLevel + 1);
    m_pUITokens->setText(profile.m_nTokens);

    showSlots(profile, false);
}

void FormHero::doTransfer()
{
    // Precondition: source and target differ, so a drop on the item's own slot must not get this
    // far.
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    Data& data = *game().m_pData;
    m_Slots.moveOwned(m_nTransferFromIdx, m_nTransferToIdx, data.m_Profile);
    finishTransfer();
}

// Only clicks are decided here; every other event goes to the base form. A click from a sender
// other than the two buttons is dropped, not passed on.
void FormHero::onEvent(int nCode, BXObject* pSender, int nParam)
{
    if (nCode != BXUIButton::EVENT_CLICK)
        ItemSlotsForm::onEvent(nCode, pSender, nParam);
    else if (pSender == m_pBtnBack)
        showScreen(SOUND_BACK, Game::FORM_WORLD_MAP, 2);
    else if (pSender == m_pBtnSkills)
        showScreen(SOUND_CLICK, Game::FORM_HERO_STATUS, 1);
}

// Precondition: applyProfile has already run on m_Game for the state to be shown, with its gate
// defense and gold results passed in. FormHeroStatus uses this to preview booked ranks on its own
// portrait. Besides filling the target, it also resizes this form's experience bar.
void FormHero::setHeroToolTips(BXUI* pTarget, int nGateDefense, int nInitialGold, bool bActive)
{
    if (game().m_pData == nullptr)
        return;
    Data& data = *game().m_pData;
    const DataProfile& profile = data.m_Profile;
    const DataHero& hero = profile.getActiveHero();
    // Every hero other than DIDORA reads the GENERAL entry of the tower types, so this index picks
    // a unit entry and is not the active hero's number.
    const int H = profile.m_nActiveHero == DataHero::DIDORA ? DataHero::DIDORA : DataHero::GENERAL;
    const DataGame& battle = data.m_Game;
    const DataTowerType& unit = battle.m_TowerTypes[H];
    const DataType* pTypes = game().m_pDataType;

    const int nNeed = hero.calcExpNeed();
    if (m_pUIExpBar != nullptr) {
        // The product is taken in long long because an int would overflow above about 15.7 million
        // experience. For example, 50 of 200 gives 50 * 136 / 200 = 34 pixels. A need of zero
        // gives an empty bar, and the clamp keeps the width within 0 to 136.
        const long long nWidth = nNeed > 0 ? static_cast<long long>(hero.m_nExp) * EXP_BAR_WIDTH / nNeed : 0;
        const BXRect& bar = m_pUIExpBar->getRect();
        m_pUIExpBar->setRect(BXRect(bar.m_nX, bar.m_nY, static_cast<int>(std::clamp<long long>(nWidth, 0, EXP_BAR_WIDTH)),
                                    bar.m_nHeight));
    }
    // Tested only after the bar has been resized, so a call without a target still updates the
    // bar.
    if (pTarget == nullptr)
        return;

    pTarget->clearToolTip();
    char line[160];
    const auto add = [&](const std::string& text) { pTarget->addToolTip(text.c_str(), ItemSlots::TEXT_COLOUR, m_pFontText, 0); };
    if (bActive)
        std::snprintf(line, sizeof line, "%s (Active hero)", hero.m_Name.getText());
    else
        std::snprintf(line, sizeof line, "%s", hero.m_Name.getText());
    pTarget->addToolTip(line, ItemSlots::TITLE_COLOUR, m_pFontTitle, 0);
    add(printedLine("Level %d", hero.m_nLevel + 1));
    std::snprintf(line, sizeof line, "Exp: %d/%d", hero.m_nExp, nNeed);
    add(line);
    BXString::formatPercent(line, sizeof line, "Reputation: %s", hero.getReputationInPercent());
    add(std::string(line) + " (" + hero.getReputationName(-1) + ")");
    add("");
    // Health, attack, armor and resist are held in tenths and cut to whole numbers for display:
    // 1285 reads 128. Speeds and radius are shown undivided.
    add(printedLine("Health points: %d", unit.m_nHP[0] / 10));
    // Returns a std::string, so the c_str() taken from it stays valid until the snprintf call
    // using it ends. Without the type table the name is empty and the line shows just the number
    // with empty brackets.
    const auto speedName = [&](bool bMove, int nSpeed) -> std::string {
        if (pTypes == nullptr)
            return "";
        return bMove ? pTypes->getMoveSpeedName(nSpeed) : pTypes->getAttackSpeedName(nSpeed);
    };
    if (H == DataHero::DIDORA) {
        add(printedLine("Spell Power: %d", battle.m_nSpellPower));
        char regen[32];
        // Multiplies before dividing, since 30 / 40 alone would be zero in whole numbers: a
        // regeneration of 200 becomes 150 before it is formatted.
        BXString::formatPercent(regen, sizeof regen, "%s", static_cast<int>(static_cast<long long>(battle.m_nManaRegen) * 30 / 40));
        std::snprintf(line, sizeof line, "Mana points: %d (+%s per second)", battle.m_nMana, regen);
        add(line);
        std::snprintf(line, sizeof line, "Movement speed: %d (%s)", unit.m_nMoveSpeed, speedName(true, unit.m_nMoveSpeed).c_str());
        add(line);
        // The number is fixed in each branch, 1 here and 2 for the other heroes, and does not come
        // from the unit entry.
        std::snprintf(line, sizeof line, "Attack speed: %d (%s)", 1, speedName(false, 1).c_str());
        add(line);
        // The first value alone picks the element: 4 to 7 is ice, -1 none, anything else
        // electrical. The second only tells whether the attack is dual. So 5 with a second value
        // set reads "dual ice major", and 2 without one reads "electrical".
        const int nElement = battle.m_nHeroMageAttack;
        const bool bDual = battle.m_nHeroMageAttack2 != -1;
        const char* pFormat = "Attack rating: %d";
        if (nElement >= 4 && nElement <= 7)
            pFormat = bDual ? "Attack rating: %d (dual ice major)" : "Attack rating: %d (ice)";
        else if (nElement != -1)
            pFormat = bDual ? "Attack rating: %d (dual electrical major)" : "Attack rating: %d (electrical)";
        add(printedLine(pFormat, unit.m_nAttack[0] / 10));
        add(printedLine("Attack radius: %d", unit.m_nRadius[0]));
    } else {
        std::snprintf(line, sizeof line, "Movement speed: %d (%s)", unit.m_nMoveSpeed, speedName(true, unit.m_nMoveSpeed).c_str());
        add(line);
        std::snprintf(line, sizeof line, "Attack speed: %d (%s)", 2, speedName(false, 2).c_str());
        add(line);
        add(printedLine("Attack rating: %d", unit.m_nAttack[0] / 10));
    }
    // Tests the displayed value, not the stored one: a stored 9 would print as 0, so its line is
    // left out.
    if (unit.m_nArmor[0] / 10 != 0)
        add(printedLine("Armor rating: %d", unit.m_nArmor[0] / 10));
    if (unit.m_nResist[0] / 10 != 0)
        add(printedLine("Resist rating: %d", unit.m_nResist[0] / 10));

    const int* s = battle.m_nHeroSkills;
    std::vector<std::string> skills;
    const char* const SKILL_NAMES[2][3] = {{"Combat: %d", "Morale: %d", "Cunning: %d"},
                                           {"Sorcery: %d", "Wisdom: %d", "Power: %d"}};
    // Skill ranks are laid out as 0-2 for the general's own skills, 3-5 for the troop skills of
    // either hero kind and 6-8 for DIDORA's own.
    const int nFirst = H == DataHero::DIDORA ? 6 : 0;
    for (int i = 0; i < 3; ++i)
        if (s[nFirst + i] > 0)
            skills.push_back(printedLine(SKILL_NAMES[H == DataHero::DIDORA ? 1 : 0][i], s[nFirst + i]));
    addJoined(pTarget, skills, m_pFontText);
    std::vector<std::string> troops;
    const char* const TROOP_NAMES[3] = {"Infantry: %d", "Bowmen: %d", "Mage: %d"};
    for (int i = 0; i < 3; ++i)
        if (s[3 + i] > 0)
            troops.push_back(printedLine(TROOP_NAMES[i], s[3 + i]));
    addJoined(pTarget, troops, m_pFontText);
    std::vector<std::string> bonuses;
    // Only positive values need a plus sign in the format; %d prints the minus itself, so 3 reads
    // "+3" and -2 reads "-2".
    if (nGateDefense != 0)
        bonuses.push_back(printedLine(nGateDefense > 0 ? "Gate defense: +%d" : "Gate defense: %d", nGateDefense));
    if (nInitialGold != 0)
        bonuses.push_back(printedLine(nInitialGold > 0 ? "Initial gold: +%d" : "Initial gold: %d", nInitialGold));
    addJoined(pTarget, bonuses, m_pFontText);

    struct Ability {
        bool bSecond; // the second ability word
        int nBit;
        const char* pText;
    };
    // The row order is the order of the words in the tooltip. The same bit number can appear once
    // for each word: 17 is "+blocking" in the second and "+dominion" in the first.
    static constexpr Ability ABILITIES[] = {
        {false, 0, "+rage"},           {false, 28, "+alpha rage"},     {false, 22, "+eternal rage"},
        {false, 1, "+greed"},          {false, 2, "+poison attack"},   {false, 3, "+poison immunity"},
        {false, 9, "+invisibility"},   {true, 16, "+vampiric"},        {false, 13, "+spectral"},
        {true, 17, "+blocking"},       {false, 10, "+golem slayer"},   {false, 17, "+dominion"},
        {false, 25, "+halfling lord"}, {true, 14, "+double exp"},      {true, 13, "+double tokens"}};
    std::vector<std::string> abilities;
    for (const Ability& a : ABILITIES) {
        // Taken as unsigned so that the shift brings in zeros. A first word of 3 has bits 0 and 1
        // set and gives "+rage, +greed".
        const uint32_t nWord = a.bSecond ? unit.m_nSpecial2[0] : unit.m_nSpecial[0];
        if ((nWord >> a.nBit) & 1u)
            abilities.emplace_back(a.pText);
    }
    addJoined(pTarget, abilities, m_pFontText);
}
