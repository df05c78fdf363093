// TowerUI: which buttons a slot offers, their touches, the commands they queue and their drawing.
#include "battle/TowerUI.h"

#include "BXApp.h"
#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "battle/ObjectTower.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataUserInput.h"
#include "model/Res.h"
#include "screens/BattleApp.h"
#include "screens/FormGame.h"

#include <cstdio>
#include <string>

namespace {

constexpr unsigned COLOUR_TEXT = 0xFFFFFF;

// The RES_ and CONFIRM_ numbers index the same rectangle table of Res. CONFIRM_ pictures are drawn
// on the map above the slot, the others in the button row.
constexpr int RES_SELECTION = 28;
constexpr int RES_LEVEL_DIGITS = 47;
constexpr int RES_LAST_LEVEL = 48;
constexpr int RES_ARCHMAGE = 49;
constexpr int RES_VEIL = 50;
constexpr int RES_SELL = 20;
constexpr int RES_POTION = 18;
constexpr int RES_SPELL_BUTTON = 19;
constexpr int CONFIRM_BUILD = 23;
constexpr int CONFIRM_CHANGE = 24; // upgrades and advances
constexpr int CONFIRM_SELL = 25;
constexpr int CONFIRM_POTION = 26;
constexpr int CONFIRM_SPELL = 27;
constexpr int GAUGE_TOP = 18;      // sprite rows above a spell button's gauge
constexpr int RING_TEXEL_X = 75;   // the interface picture's texel the ring dots are stretched from
constexpr int RING_TEXEL_Y = 15;
constexpr int SUPREMACY_COST = 80;
constexpr int SPELL_SUPREMACY = 3033;

// The map position of the slot the tutorial's warrior upgrades are asked for.
constexpr int TUTORIAL_UPGRADE_X = 249;
constexpr int TUTORIAL_UPGRADE_Y = 734;

// Menu texts by unit type 4..24; null where the type has no such entry.
struct TypeTexts {
    // Title and upgrade texts take the level counted from 1, the sale text takes the price. A
    // sprite of 0 accompanies a null text and is not used.
    const char* pTitle;
    int nBuildSprite;
    const char* pBuild;
    int nUpgradeSprite;
    const char* pUpgrade;
    int nAdvanceSprite;
    const char* pAdvance;
    const char* pSell;
};

constexpr int FIRST_TEXT_TYPE = 4;
// Rows follow the order of the type numbers, so type 11 reads row 7, the Archers Guild. A new type
// needs its row at the matching place: the static_assert below checks the number of rows, not
// their order.
constexpr TypeTexts TYPE_TEXTS[] = {
    {"Warriors Guild Level %d", 7, "Build Warriors Guild", 7, "Upgrade to Warriors Guild Level %d", 0, nullptr,
     "Sell this Warriors Guild for %d gold"},
    {"Berserkers Guild Level %d", 0, nullptr, 10, "Upgrade to Berserkers Guild Level %d", 10,
     "Upgrade to Berserkers Guild", "Sell this Berserkers Guild for %d gold"},
    {"Barog", 0, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {"Knights Chapter Level %d", 0, nullptr, 7, "Upgrade to Knights Chapter Level %d", 7, "Upgrade to Knights Chapter",
     "Sell this Knights Chapter for %d gold"},
    {"Cavalries Guild Level %d", 7, "Build Cavalries Guild", 7, "Upgrade to Cavalries Guild Level %d", 0, nullptr,
     "Sell this Cavalries Guild for %d gold"},
    {"Amazons Guild Level %d", 0, nullptr, 7, "Upgrade to Amazons Guild Level %d", 7, "Upgrade to Amazons Guild",
     "Sell this Amazons Guild for %d gold"},
    {"Paladins Chapter Level %d", 0, nullptr, 11, "Upgrade to Paladins Chapter Level %d", 11,
     "Upgrade to Paladins Chapter", "Sell this Paladins Chapter for %d gold"},
    {"Archers Guild Level %d", 8, "Build Archers Guild", 8, "Upgrade to Archers Guild Level %d", 0, nullptr,
     "Sell this Archers Guild for %d gold"},
    {"Rangers Guild Level %d", 0, nullptr, 21, "Upgrade to Rangers Guild Level %d", 21, "Upgrade to Rangers Guild",
     "Sell this Rangers Guild for %d gold"},
    {"Orrin", 0, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {"Snipers Guild Level %d", 0, nullptr, 22, "Upgrade to Snipers Guild Level %d", 22, "Upgrade to Snipers Guild",
     "Sell this Snipers Guild for %d gold"},
    {"Mages Guild Level %d", 9, "Build Mages Guild", 9, "Upgrade to Mages Guild Level %d", 0, nullptr,
     "Sell this Mages Guild for %d gold"},
    {"Archmages Guild", 0, nullptr, 0, nullptr, 9, "Promote to Archmages Guild",
     "Sell this Archmages Guild for %d gold"},
    {"Sun Tower Level %d", 0, nullptr, 12, "Upgrade to Sun Tower Level %d", 12, "Upgrade to Sun Tower",
     "Sell this Sun Tower for %d gold"},
    {"Moon Tower Level %d", 0, nullptr, 13, "Upgrade to Moon Tower Level %d", 13, "Upgrade to Moon Tower",
     "Sell this Moon Tower for %d gold"},
    {"Elven Embassy Level %d", 14, "Build Elves Embassy", 14, "Upgrade to Elven Embassy Level %d", 0, nullptr,
     "Sell this Elven Embassy for %d gold"},
    {"Dwarven Embassy Level %d", 15, "Build Dwarven Embassy", 15, "Upgrade to Dwarven Embassy Level %d", 0, nullptr,
     "Sell this Dwarven Embassy for %d gold"},
    {"Halflings Embassy Level %d", 16, "Build Halflings Embassy", 16, "Upgrade to Halfling Embassy Level %d", 0,
     nullptr, "Sell this Halflings Embassy for %d gold"},
    {"Gnome Embassy Level %d", 16, "Build Gnome Embassy", 14, "Upgrade to Gnome Embassy Level %d", 0, nullptr,
     "Sell this Gnome Embassy for %d gold"},
    {"Lizardman Embassy Level %d", 16, "Build Lizardman Embassy", 7, "Upgrade to Lizardman Embassy Level %d", 0,
     nullptr, "Sell this Lizardman Embassy for %d gold"},
    {"Mini Ogres Embassy Level %d", 17, "Build Mini Ogres Embassy", 17, "Upgrade to MO Embassy Level %d", 0, nullptr,
     "Sell this MO Embassy for %d gold"},
};
static_assert(sizeof(TYPE_TEXTS) / sizeof(TYPE_TEXTS[0]) == DataTowerType::TYPE_COUNT - FIRST_TEXT_TYPE);

// Valid for guild types only. initButtons sends empty slots and heroes down other branches before
// a text is looked up.
const TypeTexts& textsOf(int nType)
{
    BX_ASSERT(nType >= FIRST_TEXT_TYPE && nType < DataTowerType::TYPE_COUNT);
    return TYPE_TEXTS[nType - FIRST_TEXT_TYPE];
}

// The build order of an empty slot.
constexpr int BUILD_ORDER[] = {DataTowerType::WARRIOR, DataTowerType::CAVALRY,  DataTowerType::ARCHER,
                               DataTowerType::MAGE,    DataTowerType::ELF,      DataTowerType::DWARF,
                               DataTowerType::HALFLING, DataTowerType::GNOME,   DataTowerType::LIZARDMAN,
                               DataTowerType::BABY_OGRE};

// Output beyond 255 characters is cut off. Surplus arguments are ignored, so a text without
// placeholders, such as the Archmages Guild title, can be passed with a level.
std::string format(const char* pFormat, int n1, int n2 = 0)
{
    char sz[256];
    std::snprintf(sz, sizeof(sz), pFormat, n1, n2);
    return sz;
}

bool isHeroType(int nType)
{
    return nType >= 0 && nType < DataTowerType::HERO_COUNT;
}

} // namespace

TowerUI::TowerUI(FormGame* pForm, DataGame* pDataGame, BXImage* pImage)
    : BXObject(pForm)
    , m_pImage(pImage)
    , m_pDataGame(pDataGame)
{
    m_pFont = BXApp::getInstance() != nullptr ? BXApp::getInstance()->getFont("ComicSansMS9") : nullptr;
    m_strInfoText.set("");
    m_strInfoText2.set("");
    addToDrawLayer(DRAW_LAYER, true);
}

// The cast relies on the constructor, which accepts nothing but a FormGame as owner.
FormGame* TowerUI::form() const
{
    return static_cast<FormGame*>(getOwner());
}

void TowerUI::getPos(int& /*x*/, int& /*y*/)
{
    BX_ASSERT(!"NOT USED!");
}

int TowerUI::tutorialStep() const
{
    return form()->m_nTutorialStep;
}

// Queued commands name a slot by this index, not by pointer. The answer is -1 when the shown slot
// is not in the tower list.
int TowerUI::slotIndex() const
{
    for (int i = 0; i < m_pDataGame->m_Towers.size(); ++i)
        if (m_pDataGame->getTower(i) == m_pData)
            return i;
    return -1;
}

// Entries are reused from menu to menu, so the new one is reset first; otherwise mana, item slot
// or parameters of an earlier button would survive. Returns null when the menu is full, which
// callers must check.
TowerUI::DataButton* TowerUI::addButton()
{
    if (m_nButtonCount >= MAX_BUTTONS)
        return nullptr;
    DataButton& b = m_Buttons[m_nButtonCount++];
    b = DataButton();
    return &b;
}

// The level decides the command later: performButton queues a build for level 0 and an upgrade for
// higher levels. In a full menu the button is dropped silently.
void TowerUI::addGuildButton(int nType, int nLevel, int nGold, int nSprite, int nConfirmSprite, const char* pText)
{
    DataButton* b = addButton();
    if (b == nullptr)
        return;
    b->m_nType = nType;
    b->m_nLevel = nLevel;
    b->m_nGold = nGold;
    b->m_nSprite = nSprite;
    b->m_nConfirmSprite = nConfirmSprite;
    b->m_strText.set(pText);
}

void TowerUI::addButtonBuild(int nType)
{
    const DataTowerType& t = m_pDataGame->m_TowerTypes[nType];
    if (!t.m_bAvailable)
        return;
    // Human guilds skip this test, so they are offered whatever else of their group is on the map.
    if (t.m_nGroup != DataTowerType::GROUP_HUMAN && m_pDataGame->hasTowerOfGroupExclude(t.m_nGroup, nType))
        return;
    const int nStep = tutorialStep();
    // Step 0 applies no restriction. In steps that allow no type the menu of an empty slot ends up
    // without buttons, so onDraw paints nothing for it and onMouseDown answers -1.
    if (nStep != 0) {
        const bool bAllowed = (nStep == 2 && nType == DataTowerType::ARCHER) ||
                              ((nStep == 6 || nStep == 7) && nType == DataTowerType::WARRIOR) || nStep == 15 ||
                              nStep == 16;
        if (!bAllowed)
            return;
    }
    const TypeTexts& texts = textsOf(nType);
    BX_ASSERT(texts.pBuild != nullptr);
    addGuildButton(nType, 0, t.m_nCost[0], texts.nBuildSprite, CONFIRM_BUILD, texts.pBuild);
}

void TowerUI::addButtonUpgrade()
{
    const int nType = m_pData->m_nType;
    const DataTowerType& t = m_pDataGame->m_TowerTypes[nType];
    BX_ASSERT(m_pData->m_nLevel < t.m_nMaxLevel - 1 && "m_pData->m_nLevel < t.m_nMaxLevel-1");
    // This must come before the text check below, because the archmage row has no upgrade text.
    if (nType == DataTowerType::ARCHMAGE)
        return;
    const int nStep = tutorialStep();
    if (nStep != 0) {
        // Steps 9 and 10 accept just the one slot at the tutorial position, whatever its type;
        // steps 12 and 13 accept archers in any slot.
        const bool bAllowed =
            ((nStep == 9 || nStep == 10) && m_pData->m_Pos.m_nX == TUTORIAL_UPGRADE_X &&
             m_pData->m_Pos.m_nY == TUTORIAL_UPGRADE_Y) ||
            ((nStep == 12 || nStep == 13) && nType == DataTowerType::ARCHER) || nStep == 15 || nStep == 16;
        if (!bAllowed)
            return;
    }
    const TypeTexts& texts = textsOf(nType);
    BX_ASSERT(texts.pUpgrade != nullptr);
    // Levels are stored from 0 and shown from 1: a guild at stored level 1 gets a button for level
    // 2, priced m_nCost[2] and labelled "Level 3".
    const int nLevel = m_pData->m_nLevel + 1;
    addGuildButton(nType, nLevel, t.m_nCost[nLevel], texts.nUpgradeSprite, CONFIRM_CHANGE,
                   format(texts.pUpgrade, nLevel + 1).c_str());
}

void TowerUI::addButtonAdvance(int nType)
{
    const DataTowerType& t = m_pDataGame->m_TowerTypes[nType];
    if (!t.m_bAvailable)
        return;
    const TypeTexts& texts = textsOf(nType);
    BX_ASSERT(texts.pAdvance != nullptr);
    // An advance starts the new type at level 0 with its first cost. performButton therefore
    // orders it as a build on the occupied slot.
    addGuildButton(nType, 0, t.m_nCost[0], texts.nAdvanceSprite, CONFIRM_CHANGE, texts.pAdvance);
}

void TowerUI::addButtonSell()
{
    BX_ASSERT(m_pData->m_nType != DataTowerType::EMPTY && "m_pData->m_nType != DataTowerType::EMPTY");
    const int nStep = tutorialStep();
    if (nStep != 0 && nStep != 15 && nStep != 16)
        return;
    // A guild that can be sold always keeps its sale: in a full menu it takes the last place.
    DataButton* b = addButton();
    if (b == nullptr) {
        b = &m_Buttons[MAX_BUTTONS - 1];
        *b = DataButton();
    }
    // The cast yields null for a missing object as well as for one of another class, and the price
    // is then 0.
    const auto* pActor = dynamic_cast<const ObjectTower*>(m_pData->m_pObject);
    const int nPrice = pActor != nullptr ? pActor->getSellValue() : 0;
    b->m_nType = BUTTON_SELL;
    b->m_nLevel = 0;
    // Negative gold marks income. A price of 60 is stored as -60, passes isAffordable as long as
    // gold is not below -60, and is shown as "(60)".
    b->m_nGold = -nPrice;
    b->m_nSprite = RES_SELL;
    b->m_nConfirmSprite = CONFIRM_SELL;
    b->m_strText.set(format(textsOf(m_pData->m_nType).pSell, nPrice).c_str());
}

// Gate shared by the potion and spell buttons: null means that no item buttons are offered, which
// is the case without data, in classic mode and during the tutorial steps other than 15 and 16.
const DataHero* TowerUI::itemButtonsHero() const
{
    const Data* pData = m_pDataGame->getData();
    if (pData == nullptr || pData->m_nGameMode == Data::GAME_MODE_CLASSIC)
        return nullptr;
    const int nStep = tutorialStep();
    if (nStep != 0 && nStep != 15 && nStep != 16)
        return nullptr;
    return &pData->m_Profile.getActiveHero();
}

void TowerUI::addButtonPotions()
{
    BX_ASSERT(m_pData->m_nType != DataTowerType::EMPTY && "m_pData->m_nType != DataTowerType::EMPTY");
    const DataHero* pHero = itemButtonsHero();
    if (pHero == nullptr)
        return;
    const DataHero& hero = *pHero;
    // Both item slots are examined, so two healing potions give two buttons, each remembering the
    // slot it came from.
    for (int nSlot : {3, 4}) {
        const DataArtifact& item = hero.m_Items[nSlot];
        if (item.isEmpty() || item.m_nEffectTypes[0] != DataGame::POTION_HEALING)
            continue;
        DataButton* b = addButton();
        if (b == nullptr)
            return;
        b->m_nType = BUTTON_POTION;
        b->m_nSprite = RES_POTION;
        b->m_nConfirmSprite = CONFIRM_POTION;
        // performButton needs the slot to empty the right item once the potion is ordered.
        b->m_nItemSlot = nSlot;
        b->m_nParam = DataGame::POTION_HEALING;
        b->m_strText.set(isHeroType(m_pData->m_nType) ? "Deliver a Healing Potion to this hero"
                                                       : "Deliver a Healing Potion to this guild");
    }
}

void TowerUI::addButtonSpells()
{
    BX_ASSERT(m_pData->m_nType != DataTowerType::EMPTY && "m_pData->m_nType != DataTowerType::EMPTY");
    const DataHero* pHero = itemButtonsHero();
    if (pHero == nullptr)
        return;
    const DataHero& hero = *pHero;
    const int nSlotType = m_pData->m_nType;
    for (int nSlot : {3, 4}) {
        const DataArtifact& item = hero.m_Items[nSlot];
        if (item.isEmpty())
            continue;
        const int nEffect = item.m_nEffectTypes[0];
        const int nItemPower = item.m_nEffectValues[0];
        // Spell power is a percentage: item power 200 at 150 percent gives 300, with fractions cut
        // off. This scaled value is for the text; the command carries the item's own power.
        const int nPower = nItemPower * m_pDataGame->m_nSpellPower / 100;
        int nMana = 0;
        std::string text;
        if (nEffect == DataGame::SPELL_HEALING) {
            nMana = m_pDataGame->m_nHealingCost;
            text = format("Cast Healing for %d hp (%d mana)", nPower, nMana);
        } else if (nEffect == SPELL_SUPREMACY && nSlotType == DataTowerType::ARCHMAGE) {
            nMana = SUPREMACY_COST;
            text = format("Cast Supremacy for %d ms (80 mana)", nPower);
        } else if (nEffect == DataGame::SPELL_ARMAGEDDON && nSlotType == DataHero::DIDORA) {
            nMana = m_pDataGame->m_nArmageddonCost;
            text = format("Cast Armageddon %d atk (%d mana)", nPower, nMana);
        } else if (nEffect == DataGame::SPELL_METEOR_SHOWER && nSlotType == DataHero::DIDORA) {
            nMana = m_pDataGame->m_nMeteorShowerCost;
            text = format("Cast Meteor Shower %d atk (%d mana)", nPower, nMana);
        } else {
            // Items with another effect, healing potions included, get no spell button.
            continue;
        }
        DataButton* b = addButton();
        if (b == nullptr)
            return;
        b->m_nType = BUTTON_SPELL;
        b->m_nMana = nMana;
        b->m_nSprite = RES_SPELL_BUTTON;
        b->m_nConfirmSprite = CONFIRM_SPELL;
        b->m_nItemSlot = nSlot;
        b->m_nParam = nEffect;
        // Left unscaled, since it is handed to the input queue as it is.
        b->m_nParam2 = nItemPower;
        b->m_strText.set(text.c_str());
    }
}

// Builds the menu for a slot from scratch. The slot and cleared state must come first, because the
// add methods read m_pData and append to m_Buttons. The order of the calls is the order on screen
// and also decides which buttons are lost when the menu is full. Texts are set before calcSelected
// publishes them, and the layout waits until the number of buttons is final.
void TowerUI::initButtons(DataTower* pSlot)
{
    m_nButtonCount = 0;
    m_nSelected = -1;
    m_pData = pSlot;
    m_nBlink = 0;
    m_strInfoText.set("");
    m_strInfoText2.set("");
    const int nType = pSlot->m_nType;
    const Data* pData = m_pDataGame->getData();
    const int nActiveHero = pData != nullptr ? pData->m_Profile.m_nActiveHero : 0;
    if (nType == DataTowerType::EMPTY) {
        // Candidates that are unavailable, excluded or barred by the tutorial add nothing, so the
        // remaining ones close up without gaps.
        for (int nBuild : BUILD_ORDER)
            addButtonBuild(nBuild);
    } else if (isHeroType(nType)) {
        m_strInfoText.set("Heroes Guild");
        setDefaultInfoText2();
        if (nActiveHero == DataHero::DIDORA)
            addButtonSpells();
        addButtonPotions();
    } else {
        const TypeTexts& texts = textsOf(nType);
        if (nType == DataTowerType::ARCHMAGE && nActiveHero == DataHero::DIDORA && !m_pDataGame->isMageHeroExists())
            m_strInfoText.set("Morganna");
        else
            m_strInfoText.set(format(texts.pTitle, pSlot->m_nLevel + 1).c_str());
        setDefaultInfoText2();
        if (m_pDataGame->isMageHeroExists())
            addButtonSpells();
        addButtonPotions();
        const DataTowerType& t = m_pDataGame->m_TowerTypes[nType];
        // A locked type loses upgrade, advances and sale together; the item buttons added above
        // remain.
        if (!t.m_bLocked) {
            if (pSlot->m_nLevel + 1 < t.m_nMaxLevel)
                addButtonUpgrade();
            // Stored level 4 is shown as level 5. If the type has further levels, the upgrade
            // stands beside the advances, and the player chooses between them.
            if (pSlot->m_nLevel == 4) {
                switch (nType) {
                case DataTowerType::WARRIOR:
                    addButtonAdvance(DataTowerType::BERSERKER);
                    addButtonAdvance(DataTowerType::KNIGHT);
                    break;
                case DataTowerType::CAVALRY:
                    addButtonAdvance(DataTowerType::AMAZON);
                    addButtonAdvance(DataTowerType::PALADIN);
                    break;
                case DataTowerType::ARCHER:
                    addButtonAdvance(DataTowerType::RANGER);
                    addButtonAdvance(DataTowerType::SNIPER);
                    break;
                case DataTowerType::MAGE:
                    // The archmage is offered only while no guild of that type exists; the moon
                    // and sun towers have no such limit.
                    if (!m_pDataGame->hasTowerOfType(DataTowerType::ARCHMAGE))
                        addButtonAdvance(DataTowerType::ARCHMAGE);
                    addButtonAdvance(DataTowerType::MAGE_MOON);
                    addButtonAdvance(DataTowerType::MAGE_SUN);
                    break;
                default:
                    break;
                }
            }
            // Added last, so that the sale takes the rightmost place and, in a full menu, replaces
            // the button added before it.
            addButtonSell();
        }
    }
    // Nothing is selected yet, so this shows the slot's own texts and its current range.
    calcSelected();
    const Res& res = form()->getRes();
    // The row is laid out from right to left: if the last button is 60 wide it starts at
    // RIGHT_EDGE - 60, and its neighbour ends BUTTON_GAP further left. Sprites of different
    // heights share the bottom line.
    int x = RIGHT_EDGE;
    for (int i = m_nButtonCount - 1; i >= 0; --i) {
        DataButton& b = m_Buttons[i];
        const BXRect& r = res.getRect(b.m_nSprite);
        b.m_Rect.set(x - r.m_nWidth, BUTTON_BOTTOM - r.m_nHeight, r.m_nWidth, r.m_nHeight);
        x -= r.m_nWidth + BUTTON_GAP;
        if (b.m_nGold < 0)
            b.m_strCost.set("(%d)", -b.m_nGold);
        else
            b.m_strCost.set("%d", b.m_nGold);
    }
    form()->playSound(SOUND_SELECT);
}

void TowerUI::releaseButtons(DataTower* pSlot)
{
    // A release for a slot that is no longer shown is ignored, so it cannot close a menu opened
    // for another slot in the meantime.
    if (pSlot != m_pData)
        return;
    m_pData = nullptr;
    m_nButtonCount = 0;
    m_nSelected = -1;
    m_pShownType = nullptr;
    m_nShownType = -1;
    form()->setInfoText(nullptr, nullptr);
}

// Builds the second line from those parts that apply to the slot, three spaces apart; with none of
// them the line is empty. It reads live values, which is why updateInfoText calls it again while
// the menu is open.
void TowerUI::setDefaultInfoText2()
{
    std::string line;
    auto part = [&line](const std::string& s) {
        if (!line.empty())
            line += "   ";
        line += s;
    };
    const DataTower& slot = *m_pData;
    if (slot.m_nType == DataHero::DIDORA)
        part(format("mana: %d/%d", m_pDataGame->m_nMana, m_pDataGame->m_nMaxMana));
    if (slot.m_nPotionKind == DataGame::POTION_HEALING)
        part(format("healing potion x%d", slot.m_nPotionQty));
    if ((slot.m_nSpecial & Special::GREED) != 0 && slot.m_nCoins > 0)
        part(format("gold: %d", slot.m_nCoins));
    const auto* pActor = dynamic_cast<const ObjectTower*>(slot.m_pObject);
    if ((slot.m_nSpecial & Special::RAGE_MASK) != 0 && pActor != nullptr) {
        // Zero-filled, so the text is terminated even if nothing is written. The actor's text must
        // fit into 64 characters with its terminator.
        char szRage[64] = {};
        pActor->getAngryStat(szRage);
        part(std::string("rage: ") + szRage);
    }
    if ((slot.m_nSpecial & Special::INDUSTRIOUS) != 0 && pActor != nullptr) {
        int nKills = 0;
        int nNeeded = 0;
        pActor->getKillForUpgradeStat(nKills, nNeeded);
        // A requirement of 0 is skipped to avoid dividing by it. The product is taken in 64 bits,
        // and 3 kills of 8 show as 37%.
        if (nNeeded > 0)
            part(format("upgrade: %d%%", static_cast<int>(static_cast<long long>(nKills) * 100 / nNeeded)));
    }
    m_strInfoText2.set(line.c_str());
}

void TowerUI::updateInfoText()
{
    if (m_pData == nullptr)
        return;
    if (m_pData->m_nType == DataTowerType::EMPTY)
        m_strInfoText2.set("");
    else
        setDefaultInfoText2();
    // A selected button's own text has priority over the refreshed slot lines.
    if (m_nSelected >= 0)
        form()->setInfoText(m_Buttons[m_nSelected].m_strText.getText(), nullptr);
    else
        form()->setInfoText(m_strInfoText.getText(), m_strInfoText2.getText());
}

// Settles what the menu displays after the selection changed: the info text, and the type and
// level whose range onDrawMapUI draws. With a build, upgrade or advance button selected, the rings
// preview the offered guild.
void TowerUI::calcSelected()
{
    if (m_pData == nullptr)
        return;
    if (m_nSelected < 0) {
        m_nShownType = m_pData->m_nType;
        m_nShownLevel = m_pData->m_nLevel;
        form()->setInfoText(m_strInfoText.getText(), m_strInfoText2.getText());
    } else {
        const DataButton& b = m_Buttons[m_nSelected];
        m_nShownType = b.m_nType < 0 ? m_pData->m_nType : b.m_nType;
        m_nShownLevel = b.m_nLevel;
        form()->setInfoText(b.m_strText.getText(), nullptr);
    }
    // A negative type has no entry in the type table; null makes onDrawMapUI leave out the rings.
    m_pShownType = m_nShownType >= 0 ? &m_pDataGame->m_TowerTypes[m_nShownType] : nullptr;
}

bool TowerUI::isAffordable(const DataButton& b) const
{
    // Mana is tested only for buttons that cost some, and having exactly the price is enough for
    // mana and gold alike.
    if (b.m_nMana > 0 && m_pDataGame->m_nMana < b.m_nMana)
        return false;
    return b.m_nGold <= m_pDataGame->getGold();
}

// Gives the filled rows of a button's gauge, from 0 to GAUGE_HEIGHT. With a cost of 80 and 40
// mana, half the height is filled; mana above the cost is capped at full height.
int TowerUI::calcManaGauge(const DataButton& b) const
{
    if (b.m_nMana <= 0)
        return GAUGE_HEIGHT;
    // A maximum below the cost means the spell cannot be paid even with full mana, so the gauge
    // stays empty instead of showing partial progress.
    if (m_pDataGame->m_nMaxMana < b.m_nMana)
        return 0;
    const long long nFilled = static_cast<long long>(m_pDataGame->m_nMana) * GAUGE_HEIGHT / b.m_nMana;
    return static_cast<int>(nFilled < GAUGE_HEIGHT ? nFilled : GAUGE_HEIGHT);
}

void TowerUI::toScreen(int& x, int& y) const
{
    form()->mapToScreen(x, y);
}

// Ordering takes two touches: the first selects a button, the second lands on the confirm picture
// above the slot. With bPress false the method only reports what lies under the point and changes
// nothing. The answer -1 means the menu has no use for the touch.
int TowerUI::onMouseDown(int x, int y, bool bPress)
{
    if (m_pData == nullptr || m_nButtonCount == 0 || form()->m_bArmageddonHold)
        return -1;
    // Buttons lie in screen coordinates, the confirm picture on the map. A copy is converted,
    // because the map test below still needs the original x and y.
    int sx = x;
    int sy = y;
    toScreen(sx, sy);
    for (int i = 0; i < m_nButtonCount; ++i) {
        const BXRect& r = m_Buttons[i].m_Rect;
        if (sx < r.m_nX || sx >= r.m_nX + r.m_nWidth || sy < r.m_nY || sy >= r.m_nY + r.m_nHeight)
            continue;
        if (bPress) {
            if (isAffordable(m_Buttons[i])) {
                m_nSelected = i;
                form()->playSound(SOUND_SELECT);
            } else {
                // Touching a button that cannot be paid also drops an earlier selection, so the
                // confirm area disappears with it.
                m_nSelected = -1;
                form()->playSound(SOUND_REFUSE);
            }
            calcSelected();
        }
        return ANSWER_BUTTON;
    }
    // Affordability is tested again, because gold or mana may have been spent since the button was
    // selected.
    if (m_nSelected >= 0 && isAffordable(m_Buttons[m_nSelected])) {
        const BXPoint& p = m_pData->m_Pos;
        // The area is 100 by 100 pixels directly above the slot: a slot at (249, 734) accepts x
        // 199 to 298 and y 634 to 733.
        if (x >= p.m_nX - 50 && x <= p.m_nX + 49 && y >= p.m_nY - 100 && y <= p.m_nY - 1) {
            if (bPress) {
                // The order is given while m_pData still names the slot, before the focus is let
                // go.
                performButton(m_nSelected);
                form()->setFocus(nullptr);
            }
            return ANSWER_CONFIRM;
        }
    }
    return -1;
}

// Turns a button into a queued command stamped with the current turn. Neither the tower nor gold
// or mana is changed here.
void TowerUI::performButton(int nIndex)
{
    BX_ASSERT(nIndex < m_nButtonCount && "idx < m_nButtonCount");
    const int nSlot = slotIndex();
    BX_ASSERT(nSlot != -1 && "towerIndex != -1");
    const DataButton& b = m_Buttons[nIndex];
    DataGame& g = *m_pDataGame;
    const int T = g.m_nTurnCounter;
    if (b.m_nType == BUTTON_POTION) {
        g.m_UserInputs.queueAtTime(DataUserInput::KIND_POTION, nSlot, b.m_nParam, T, 0);
        // The potion is spent when ordered: the profile keeps no copy a crash could bring back.
        if (Data* pData = g.getData(); pData != nullptr) {
            // Emptying the slot must precede the save, or the profile would be written with the
            // potion still in it.
            pData->m_Profile.getActiveHero().m_Items[b.m_nItemSlot].reset();
            pData->saveProfile();
        }
    } else if (b.m_nType == BUTTON_SPELL) {
        // While the Armageddon effect is running, a second one is not queued.
        if (b.m_nParam == DataGame::SPELL_ARMAGEDDON && form()->m_nEffect == FormGame::EFFECT_ARMAGEDDON)
            return;
        g.m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, nSlot, b.m_nParam, T, b.m_nParam2);
    } else if (b.m_nType == BUTTON_SELL) {
        g.m_UserInputs.queueAtTime(DataUserInput::KIND_SELL, nSlot, b.m_nType, T, 0);
    } else if (b.m_nLevel == 0) {
        g.m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, nSlot, b.m_nType, T, 0);
    } else {
        g.m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, nSlot, b.m_nType, T, 0);
    }
}

bool TowerUI::onUpdate(int /*nElapsed*/)
{
    // Counts 0 to 60 and starts over; onDrawMapUI derives the pulse of the confirm picture from
    // it.
    if (m_pData != nullptr && ++m_nBlink > 60)
        m_nBlink = 0;
    return true;
}

void TowerUI::onDraw(BXGraphics* g, int /*x*/, int /*y*/, int /*nLayer*/)
{
    if (m_pData == nullptr || m_nButtonCount == 0 || m_pImage == nullptr)
        return;
    const Res& res = form()->getRes();
    // Drawn before the buttons so that the marking lies beneath them.
    if (m_nSelected >= 0) {
        const BXRect& r = m_Buttons[m_nSelected].m_Rect;
        g->drawImage(m_pImage, r.m_nX + (r.m_nWidth - 1) / 2 - 52, r.m_nY - 10, res.getRect(RES_SELECTION));
    }
    for (int i = 0; i < m_nButtonCount; ++i) {
        const DataButton& b = m_Buttons[i];
        const BXRect& r = b.m_Rect;
        const BXRect& src = res.getRect(b.m_nSprite);
        g->drawImage(m_pImage, r.m_nX, r.m_nY, src);
        if (b.m_nType == BUTTON_SPELL) {
            const int nFilled = calcManaGauge(b);
            // The gauge fills from the bottom, so the blend covers the rows still missing at its
            // top: a sprite 60 rows high with 10 filled is tinted for 60 - 18 - 10 = 32 rows,
            // starting at row 18.
            const int nTinted = src.m_nHeight - GAUGE_TOP - nFilled;
            if (nFilled < GAUGE_HEIGHT && nTinted > 0)
                g->drawImageBlend(m_pImage, r.m_nX, r.m_nY + GAUGE_TOP, src.m_nWidth, nTinted, src.m_nX,
                                  src.m_nY + GAUGE_TOP, src.m_nWidth, nTinted, 255, 64);
        }
        if (m_pFont != nullptr) {
            const char* pLabel = nullptr;
            // Item buttons carry the name of their effect where guild buttons show their price.
            if (b.m_nType == BUTTON_POTION || b.m_nType == BUTTON_SPELL) {
                switch (b.m_nParam) {
                case DataGame::POTION_HEALING:
                case DataGame::SPELL_HEALING: pLabel = "Healing"; break;
                case SPELL_SUPREMACY: pLabel = "Supremacy"; break;
                case DataGame::SPELL_ARMAGEDDON: pLabel = "Armageddon"; break;
                case DataGame::SPELL_METEOR_SHOWER: pLabel = "M.Shower"; break;
                default: break;
                }
                if (pLabel != nullptr)
                    g->drawText(r.m_nX + r.m_nWidth / 2, r.m_nY, pLabel, COLOUR_TEXT, m_pFont,
                                BXGraphics::ALIGN_CENTER);
            } else {
                g->drawText(r.m_nX + 34, r.m_nY, b.m_strCost.getText(), COLOUR_TEXT, m_pFont,
                            BXGraphics::ALIGN_CENTER);
            }
        }
        // An x of -1 stands for no marker. Stored levels 1 to 4 take digit frames 0 to 3, level 5
        // has its own picture, and level 0 has none except for the archmage.
        BXRect marker(-1, 0, 0, 0);
        if (b.m_nType == DataTowerType::ARCHMAGE && b.m_nLevel == 0)
            marker = res.getRect(RES_ARCHMAGE);
        else if (b.m_nType >= 0 && b.m_nLevel == 5)
            marker = res.getRect(RES_LAST_LEVEL);
        else if (b.m_nType >= 0 && b.m_nLevel >= 1 && b.m_nLevel <= 4)
            marker = res.getFrameRect(RES_LEVEL_DIGITS, b.m_nLevel - 1);
        if (marker.m_nX != -1)
            g->drawImage(m_pImage, r.m_nX + r.m_nWidth - marker.m_nWidth, r.m_nY + 15, marker);
        // Comes last so that the veil also covers the price and the level marker.
        if (!isAffordable(b))
            g->drawImage(m_pImage, r.m_nX, r.m_nY + 14, res.getRect(RES_VEIL));
    }
}

void TowerUI::onDrawMapUI(BXGraphics* g)
{
    if (m_pData == nullptr || m_pImage == nullptr)
        return;
    const BXPoint& p = m_pData->m_Pos;
    if (m_pShownType != nullptr) {
        // A level outside the table falls back to 0, which keeps the radius lookup within its
        // array.
        const int nLevel = m_nShownLevel >= 0 && m_nShownLevel < DataTowerType::MAX_LEVEL ? m_nShownLevel : 0;
        drawRadiusHighlight(g, p.m_nX, p.m_nY, m_pShownType->m_nRadius[nLevel], m_pImage, RING_TEXEL_X, RING_TEXEL_Y);
        // The inner ring marks the minimum radius; drawRadiusHighlight skips a radius of 0, so
        // types without one show a single ring.
        drawRadiusHighlight(g, p.m_nX, p.m_nY, m_pShownType->m_nMinRadius, m_pImage, RING_TEXEL_X, RING_TEXEL_Y);
    }
    if (m_nSelected >= 0 && isAffordable(m_Buttons[m_nSelected])) {
        const BXRect& r = form()->getRes().getRect(m_Buttons[m_nSelected].m_nConfirmSprite);
        // Centred on the slot with its lower edge at the slot's y, which places it in the area
        // onMouseDown accepts as confirmation.
        const int x = p.m_nX - r.m_nWidth / 2;
        const int y = p.m_nY - r.m_nHeight;
        g->drawImage(m_pImage, x, y, r);
        // Rises and falls in a triangle: blink 15 gives 127, 30 gives 255, 31 gives 248 and 60
        // gives 1. Halved when drawn, the glow peaks at 127.
        const int a = m_nBlink <= 30 ? m_nBlink * 255 / 30 : 511 - m_nBlink * 255 / 30;
        g->drawSpecial(m_pImage, x, y, r.m_nWidth, r.m_nHeight, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, a / 2);
    }
}

void TowerUI::drawRadiusHighlight(BXGraphics* g, int x, int y, int nRadius, BXImage* pImage, int sx, int sy)
{
    if (nRadius <= 0 || !g->isVisible(x, y, nRadius))
        return;
    // About one dot per 16 pixels of circumference: radius 100 gives 628 >> 4 = 39 dots. A radius
    // of 2 gives none, and the return below also prevents a division by zero.
    const int n = static_cast<int>(nRadius * 6.28) >> 4;
    if (n <= 0)
        return;
    const BXApp* pApp = BXApp::getInstance();
    if (pApp == nullptr)
        return;
    const BXMath& math = pApp->getMath();
    const int64_t nTime = form()->getApp() != nullptr ? form()->getApp()->getTime() : 0;
    // Angles count sixteenths of a degree, 5760 to the circle, which keeps the spacing fine
    // without fractions: 39 dots are 147 units apart, a little over 9 degrees.
    const int nStep = 5760 / n;
    // The starting angle follows the clock, so the ring turns, one full circle in 23040 time
    // units.
    int a = static_cast<int>((nTime / 4) % 5760);
    for (int i = 0; i < n; ++i, a = (a + nStep) % 5760) {
        const int nDegrees = a >> 4;
        // The tables hold values scaled by 65536, so a cosine entry of 32768 at radius 100 gives
        // 50. The product is formed in 64 bits to avoid overflow.
        const int dx = static_cast<int>(static_cast<long long>(nRadius) * math.m_nCos[nDegrees] / 65536);
        const int dy = static_cast<int>(static_cast<long long>(nRadius) * math.m_nSin[nDegrees] / 65536);
        // Moving back by 2 centres the 5 by 5 dot on the circle.
        g->drawImage(pImage, x - 2 + dx, y - 2 + dy, 5, 5, sx, sy, 1, 1);
    }
}
