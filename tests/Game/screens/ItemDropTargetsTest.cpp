// The drop targets of the three item screens as one table of situations, read the same way on
// each screen through its slot numbers: the equipment and inventory rules are shared, the shop
// adds its four goods for every owned item and the stronghold its empty storage slots. A long
// random sequence of legal drops on each screen never loses or doubles an item and writes the
// profile once per completed move.
#include "ItemScreenSupport.h"

#include "BXRandom.h"
#include "screens/FormHero.h"
#include "screens/FormStronghold.h"
#include "screens/FormTradeShop.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using itemtest::ItemScreenTest;

// One screen seen through its slot numbers.
struct Screen {
    int nForm;
    int nBlock;        // goods or storage slots before the equipment
    bool bShop;
    bool bStorage;
    std::function<std::vector<int>(BXForm*, int)> targets;
    std::function<BXUIDragDrop*(BXForm*, int)> widget;
    std::function<void(BXForm*)> refresh;
};

const Screen SCREENS[] = {
    {Game::FORM_HERO, 0, false, false, [](BXForm* f, int s) { return static_cast<FormHero*>(f)->getDropTargets(s); },
     [](BXForm* f, int s) { return static_cast<FormHero*>(f)->getSlotWidget(s); },
     [](BXForm* f) { static_cast<FormHero*>(f)->adjustUIs(); }},
    {Game::FORM_TRADE_SHOP, 4, true, false, [](BXForm* f, int s) { return static_cast<FormTradeShop*>(f)->getDropTargets(s); },
     [](BXForm* f, int s) { return static_cast<FormTradeShop*>(f)->getSlotWidget(s); },
     [](BXForm* f) { static_cast<FormTradeShop*>(f)->adjustUIs(); }},
    {Game::FORM_STRONGHOLD, 6, false, true, [](BXForm* f, int s) { return static_cast<FormStronghold*>(f)->getDropTargets(s); },
     [](BXForm* f, int s) { return static_cast<FormStronghold*>(f)->getSlotWidget(s); },
     [](BXForm* f) { static_cast<FormStronghold*>(f)->adjustUIs(); }},
};

// Where the item under test lies: an equipment slot, an inventory slot or the screen's block.
enum Where { EQUIP, INVENTORY };

struct Situation {
    const char* pName;
    // Fills the profile; E and I below are relative equipment (0-4) and inventory (0-5) slots.
    std::function<void(DataProfile&)> fill;
    Where eWhere;
    int nSlot;                   // relative slot of the item under test
    std::vector<int> equip;      // expected equipment targets (relative)
    std::vector<int> inventory;  // expected inventory targets (relative)
};

DataArtifact item(int nKind, const char* pName, int nUsers = 15, int nQuality = 1)
{
    DataArtifact a;
    a.set(nKind, pName, nKind + 1, 10, nUsers);
    a.m_nQuality = nQuality;
    return a;
}

void fillInventory(DataProfile& p, int nKind, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        p.m_Inventory[i].copy(item(nKind, ("filler " + std::to_string(i)).c_str()));
}

const Situation SITUATIONS[] = {
    {"equipped helmet, inventory with a free slot",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[0].copy(item(0, "helmet")); fillInventory(p, 1, 5); },
     EQUIP, 0, {}, {0, 1, 2, 3, 4, 5}},
    {"equipped helmet, inventory full of weapons",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[0].copy(item(0, "helmet")); fillInventory(p, 1, 6); },
     EQUIP, 0, {}, {}},
    {"equipped helmet, full inventory holding a helmet",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[0].copy(item(0, "helmet")); fillInventory(p, 1, 6); p.m_Inventory[2].copy(item(0, "other helmet")); },
     EQUIP, 0, {}, {2}},
    {"equipped helmet, full inventory holding a helmet the hero cannot use",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[0].copy(item(0, "helmet")); fillInventory(p, 1, 6); p.m_Inventory[2].copy(item(0, "mage helmet", 4)); },
     EQUIP, 0, {}, {}},
    {"equipped helmet, free inventory with an item the hero cannot use",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[0].copy(item(0, "helmet")); fillInventory(p, 1, 5); p.m_Inventory[1].copy(item(1, "mage staff", 4)); },
     EQUIP, 0, {}, {0, 2, 3, 4, 5}},
    {"kind 3 in the first extra slot, the second empty, inventory full",
     [](DataProfile& p) { p.m_Heroes[0].m_Items[3].copy(item(3, "ring")); fillInventory(p, 1, 6); },
     EQUIP, 3, {4}, {}},
    {"kind 3 in the inventory, both extra slots holding kind 3, inventory full",
     [](DataProfile& p) { fillInventory(p, 1, 6); p.m_Inventory[0].copy(item(3, "ring")); p.m_Heroes[0].m_Items[3].copy(item(3, "amulet")); p.m_Heroes[0].m_Items[4].copy(item(3, "charm")); },
     INVENTORY, 0, {3, 4}, {1, 2, 3, 4, 5}},
    {"armour in the inventory, armour slot taken by armour, inventory full",
     [](DataProfile& p) { fillInventory(p, 1, 6); p.m_Inventory[4].copy(item(2, "mail")); p.m_Heroes[0].m_Items[2].copy(item(2, "plate")); },
     INVENTORY, 4, {2}, {0, 1, 2, 3, 5}},
    {"an item needing more reputation than the hero has",
     [](DataProfile& p) { fillInventory(p, 1, 5); p.m_Inventory[0].copy(item(0, "elite helmet", 15, 4)); },
     INVENTORY, 0, {}, {1, 2, 3, 4, 5}},
    {"an item whose users leave out the warrior",
     [](DataProfile& p) { fillInventory(p, 1, 5); p.m_Inventory[0].copy(item(0, "mage hat", 4)); },
     INVENTORY, 0, {}, {1, 2, 3, 4, 5}},
    {"a weapon in the inventory, weapon slot empty, inventory free",
     [](DataProfile& p) { fillInventory(p, 1, 5); },
     INVENTORY, 0, {1}, {1, 2, 3, 4, 5}},
};

class ItemDropTargets : public ItemScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ItemDropTargets, EachSituationOffersTheSameTargetsOnEveryScreen)
{
    const Screen& screen = SCREENS[GetParam()];
    for (const Situation& c : SITUATIONS) {
        SCOPED_TRACE(c.pName);
        clearProfile();
        c.fill(profile());
        // Two storage records on the first page, so the stronghold's empty ones are 2-5.
        profile().m_Storage[0].copy(item(1, "stored sword"));
        profile().m_Storage[1].copy(item(2, "stored mail"));
        m_pHarness->showForm(screen.nForm);
        BXForm* pForm = game().getForm(screen.nForm);
        screen.refresh(pForm);
        const int E = screen.nBlock;
        const int I = screen.nBlock + 5;
        const int s = (c.eWhere == EQUIP ? E : I) + c.nSlot;
        std::vector<int> expected;
        if (screen.bShop)
            expected = {0, 1, 2, 3};
        if (screen.bStorage)
            expected = {2, 3, 4, 5};
        for (int e : c.equip)
            expected.push_back(E + e);
        for (int j : c.inventory)
            expected.push_back(I + j);
        EXPECT_EQ(screen.targets(pForm, s), expected);
        EXPECT_EQ(screen.widget(pForm, s)->getDropPosCount(), static_cast<int>(expected.size()));
    }
}

// The screens with a block of goods or storage slots of their own (the shop and the stronghold;
// the hero screen has none).
class ItemBlockTargets : public ItemDropTargets {};

TEST_P(ItemBlockTargets, TheScreensOwnBlockFollowsItsRule)
{
    const Screen& screen = SCREENS[GetParam()];
    ASSERT_GT(screen.nBlock, 0);
    BXForm* pForm = game().getForm(screen.nForm);
    const int E = screen.nBlock;
    const int I = screen.nBlock + 5;
    struct Case {
        const char* pName;
        bool bInventoryFull;
        bool bHelmetTaken;
        std::vector<int> equip;
    } cases[] = {{"inventory free, helmet taken", false, true, {0}},
                 {"inventory full, helmet slot empty", true, false, {0}},
                 {"inventory full, helmet taken: nothing may be pushed aside", true, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        clearProfile();
        fillInventory(profile(), 1, c.bInventoryFull ? 6 : 5);
        if (c.bHelmetTaken)
            profile().m_Heroes[0].m_Items[0].copy(item(0, "old helmet"));
        profile().m_Storage[0].copy(item(0, "stored helmet"));
        m_pHarness->showForm(screen.nForm);
        if (screen.bShop) {
            auto* pShop = static_cast<FormTradeShop*>(pForm);
            pShop->getStock(4 * pShop->getPage()).copy(item(0, "helmet for sale"));
        }
        screen.refresh(pForm);
        std::vector<int> expected;
        if (screen.bStorage)
            expected = {1, 2, 3, 4, 5};
        for (int e : c.equip)
            expected.push_back(E + e);
        if (!c.bInventoryFull)
            for (int j = 0; j < 6; ++j)
                expected.push_back(I + j);
        EXPECT_EQ(screen.targets(pForm, 0), expected);
    }
}

// Long random sequences of legal drops, delivered as the widget delivers them (event 7 with the
// target slot), on a profile with items everywhere. Goods are not bought and nothing is sold:
// the multiset of owned items never changes and every drop writes the profile exactly once.
TEST_P(ItemDropTargets, RandomLegalDropsKeepEveryItemAndSaveOncePerMove)
{
    const Screen& screen = SCREENS[GetParam()];
    BXForm* pForm = game().getForm(screen.nForm);
    fillInventory(profile(), 0, 2);
    profile().m_Inventory[2].copy(item(2, "mail"));
    profile().m_Inventory[3].copy(item(3, "ring", 4));
    profile().m_Heroes[0].m_Items[1].copy(item(1, "sword"));
    profile().m_Heroes[0].m_Items[3].copy(item(3, "amulet"));
    profile().m_Heroes[0].m_Items[4].copy(item(3, "elite charm", 15, 4));
    for (int i = 0; i < 4; ++i)
        profile().m_Storage[i].copy(item(i, ("stored " + std::to_string(i)).c_str()));
    m_pHarness->showForm(screen.nForm);
    const auto before = owned();
    BXRandom random;
    random.seed(static_cast<uint32_t>(1234 + GetParam()));
    int nMoves = 0;
    for (int step = 0; step < 400; ++step) {
        std::vector<std::pair<int, int>> legal;
        for (int s = screen.bShop ? screen.nBlock : 0; s < screen.nBlock + 11; ++s)
            for (int t : screen.targets(pForm, s))
                if (!(screen.bShop && t < screen.nBlock))
                    legal.emplace_back(s, t);
        ASSERT_FALSE(legal.empty());
        const auto [s, t] = legal[static_cast<size_t>(random.generate(static_cast<int>(legal.size())))];
        const int nWrites = writes();
        pForm->onEvent(BXUIDragDrop::EVENT_DROPPED, screen.widget(pForm, s), t);
        ASSERT_EQ(writes(), nWrites + 1) << "move " << s << " -> " << t;
        ASSERT_EQ(owned(), before) << "move " << s << " -> " << t << " at step " << step;
        nMoves++;
    }
    EXPECT_EQ(nMoves, 400);
}

std::string screenName(const ::testing::TestParamInfo<int>& param)
{
    static const char* const SCREEN_NAMES[] = {"FormHero", "FormTradeShop", "FormStronghold"};
    return SCREEN_NAMES[param.param];
}

INSTANTIATE_TEST_SUITE_P(Screens, ItemDropTargets, ::testing::Values(0, 1, 2), screenName);
INSTANTIATE_TEST_SUITE_P(Screens, ItemBlockTargets, ::testing::Values(1, 2), screenName);

} // namespace
