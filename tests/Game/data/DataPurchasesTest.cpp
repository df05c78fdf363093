// Purchase grants: token packs once per profile, single items and three-piece sets into open storage.
#include "model/DataProfile.h"
#include "DataArtifactTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives unlockIAP() on a freshly reset profile, with a save step the test controls. grant()
// passes a callback that counts its calls and returns m_bSaveWorks, so a test can make saving fail
// and see whether the grant is undone. fillStorage() limits the room for new items, while
// storedNames() and find() show what a purchase put into storage.
class DataPurchases : public ::testing::Test {
protected:
    void SetUp() override { m_Profile.reset(); }

    bool grant(int nPurchase)
    {
        // The callback changes the fixture through this. The counter goes up before the result is
        // returned, so failed saves are counted too.
        return m_Profile.unlockIAP(nPurchase, [this] {
            ++m_nSaves;
            return m_bSaveWorks;
        });
    }

    // Fills every open storage slot but nFree of them.
    void fillStorage(int nFree)
    {
        // Slots are written directly from 0 upward, so the free ones are the last open ones: with
        // 48 open and nFree 2, slots 46 and 47 stay empty.
        for (int i = 0; i < m_Profile.getOpenStorageCount() - nFree; ++i)
            m_Profile.m_Storage[i].set(3, ("Filler " + std::to_string(i)).c_str(), 14, 1, 15);
    }

    std::vector<std::string> storedNames() const
    {
        // Goes through the whole storage in slot order, closed pages included, and leaves out the
        // fillers. The result can thus be compared with the pieces in the order they were granted.
        std::vector<std::string> names;
        for (const DataArtifact& item : m_Profile.m_Storage)
            if (!item.isEmpty() && !item.m_strName.contains("Filler"))
                names.emplace_back(item.m_strName.getText());
        return names;
    }

    // Needs the full name, unlike hasArtifact(). The pointer leads into the profile's own storage,
    // so a later reset changes what it shows; nullptr means the item is not stored.
    const DataArtifact* find(const char* pName) const
    {
        for (const DataArtifact& item : m_Profile.m_Storage)
            if (!item.isEmpty() && item.m_strName.isEqual(pName))
                return &item;
        return nullptr;
    }

    DataProfile m_Profile;
    int m_nSaves = 0;
    // The answer of the save step; setting it to false makes every following grant fail to save.
    bool m_bSaveWorks = true;
};

TEST_F(DataPurchases, TokenPacksAreGrantedOncePerProfile)
{
    struct Case {
        int nPurchase, nTokens, nBit;
    };
    // The recorded bit is 1 shifted by the purchase number: 12 gives 0x1000 and 15 gives 0x8000.
    const Case cases[] = {{12, 2000, 0x1000}, {13, 7000, 0x2000}, {14, 15000, 0x4000}, {15, 30000, 0x8000}};
    for (const Case& c : cases) {
        // Each pack starts from a new profile, so the tokens are 20 plus that pack alone and no
        // other purchase bit is set.
        m_Profile.reset();
        m_nSaves = 0;
        EXPECT_TRUE(grant(c.nPurchase));
        EXPECT_EQ(m_Profile.m_nTokens, 20 + c.nTokens);
        EXPECT_EQ(m_Profile.m_nOptions[DataProfile::OPT_PURCHASES], c.nBit);
        EXPECT_EQ(m_nSaves, 1);
        // The pack is already recorded, so the second try is refused and the token count stays as
        // it was.
        EXPECT_FALSE(grant(c.nPurchase));
        EXPECT_EQ(m_Profile.m_nTokens, 20 + c.nTokens);
        EXPECT_EQ(m_nSaves, 1);   // a repeated pack saves nothing
    }
}

TEST_F(DataPurchases, SingleItemsGoIntoStorageWithTheirEffect)
{
    struct Case {
        int nPurchase;
        const char* sName;
        int nIcon, nCode, nTarget;
    };
    const Case cases[] = {{8, "Book of War", 88, 3526, H}, {9, "Golden Goose", 90, 3525, H},
                          {10, "Imperial Seal", 87, 3523, N}, {11, "Archangel Statue", 89, 3524, N}};
    for (const Case& c : cases) {
        m_Profile.reset();
        ASSERT_TRUE(grant(c.nPurchase)) << c.sName;
        const DataArtifact* pItem = find(c.sName);
        ASSERT_NE(pItem, nullptr) << c.sName;
        // Storage is empty after reset(), so the item has to land in the first slot.
        EXPECT_EQ(pItem, &m_Profile.m_Storage[0]);
        EXPECT_EQ(pItem->m_nSlot, 3);
        EXPECT_EQ(pItem->m_nIcon, c.nIcon);
        EXPECT_EQ(pItem->m_nValue, -2);
        EXPECT_EQ(pItem->m_nUsers, 15);
        EXPECT_EQ(pItem->m_nEffectTypes[0], c.nCode);
        EXPECT_EQ(pItem->m_nEffectTargets[0], c.nTarget);
        // A type of 0 in the second place means the item carries a single effect.
        EXPECT_EQ(pItem->m_nEffectTypes[1], 0);
    }
}

// The item is worn by a hero, not stored, and still counts as owned. The purchase succeeds and is
// saved once, although storage stays empty.
TEST_F(DataPurchases, AnOwnedSingleItemIsGrantedWithoutAddingAnother)
{
    m_Profile.m_Heroes[0].m_Items[3].set(3, "Book of War", 88, -2, 15);
    EXPECT_TRUE(grant(8));
    EXPECT_TRUE(storedNames().empty());
    EXPECT_EQ(m_nSaves, 1);
}

// One expected set: nMask is the m_nUsers value shared by its pieces, and names lists them in the
// order they enter storage.
struct SetCase {
    int nPurchase;
    int nMask;
    std::vector<std::string> names;
};

TEST_F(DataPurchases, SetsGrantThreePiecesWithTheSetEffect)
{
    const SetCase cases[] = {
        {0, 1, {"Argonath's Blade", "Argonath's Full Helm", "Argonath's Breastplate"}},
        {1, 1, {"Branston's Greatsword", "Branston's Full Helm", "Branston's Breastplate"}},
        {2, 1, {"Leandro's Long Dagger", "Leandro's Spike Helm", "Leandro's Platemail"}},
        {3, 1, {"Hiram's Scimitar", "Hiram's Cap", "Hiram's Platemail"}},
        {4, 4, {"Myrtharnith's Lightning Wand", "Myrtharnith's Mask", "Myrtharnith's Sun Robe"}},
        {5, 4, {"Orleaear's Ice Wand", "Orleaear's Circlet", "Orleaear's Moon Robe"}},
        {6, 4, {"Tyrghymn's Ice Wand", "Tyrghymn's Headband", "Tyrghymn's Witch Robe"}},
        {7, 4, {"Killevalsa's Lightning Wand", "Killevalsa's Barrette", "Killevalsa's Sorceror Robe"}},
    };
    for (const SetCase& c : cases) {
        m_Profile.reset();
        ASSERT_TRUE(grant(c.nPurchase)) << c.nPurchase;
        EXPECT_EQ(storedNames(), c.names);
        // The pieces arrive in the order of slots 1, 0, 2, and the loop relies on storage
        // positions 0 to 2 matching that order.
        const int kSlots[3] = {1, 0, 2};
        for (size_t i = 0; i < 3; ++i) {
            const DataArtifact& piece = m_Profile.m_Storage[i];
            EXPECT_EQ(piece.m_nSlot, kSlots[i]);
            EXPECT_EQ(piece.m_nUsers, c.nMask);
            EXPECT_EQ(piece.m_nValue, -2);
            EXPECT_EQ(piece.m_nQuality, DataArtifact::QUALITY_REGULAR);
            EXPECT_TRUE(piece.isValid());
            // Effects are sorted by code, so the set effect has no fixed position and all places
            // are searched. Type, value and target must match in the same place; the value is the
            // purchase number, such as 2 for purchase 2.
            bool bSetEffect = false;
            for (int e = 0; e < DataArtifact::EFFECT_COUNT; ++e)
                bSetEffect |= piece.m_nEffectTypes[e] == 4013 && piece.m_nEffectValues[e] == c.nPurchase &&
                              piece.m_nEffectTargets[e] == N;
            EXPECT_TRUE(bSetEffect) << piece.m_strName.getText();
        }
    }
}

TEST_F(DataPurchases, SetPiecesCarryTheirEffectsSorted)
{
    ASSERT_TRUE(grant(4));
    const DataArtifact* pWand = find("Myrtharnith's Lightning Wand");
    ASSERT_NE(pWand, nullptr);
    EXPECT_EQ(pWand->m_nIcon, 75);
    // The bolt keeps its place at the front; the others follow by code.
    const int kCodes[] = {3039, 1011, 2013, 4013, 0};
    // Values move together with their codes: the 4 beside 4013 is the purchase number of this set.
    const int kValues[] = {0, 20, 472, 4, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pWand->m_nEffectTypes[i], kCodes[i]) << i;
        EXPECT_EQ(pWand->m_nEffectValues[i], kValues[i]) << i;
    }
    const DataArtifact* pRobe = find("Myrtharnith's Sun Robe");
    ASSERT_NE(pRobe, nullptr);
    // No effect is held at the front here, so all four codes simply ascend.
    const int kRobeCodes[] = {1013, 2022, 3328, 4013};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pRobe->m_nEffectTypes[i], kRobeCodes[i]) << i;
    EXPECT_EQ(pRobe->m_nEffectValues[2], -40);
}

TEST_F(DataPurchases, OwnedPiecesAreSkipped)
{
    // A piece in the inventory counts as owned. Only the two missing pieces are stored, and the
    // purchase still succeeds.
    m_Profile.m_Inventory[0].set(1, "Argonath's Blade", 63, -2, 1);
    ASSERT_TRUE(grant(0));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Argonath's Full Helm", "Argonath's Breastplate"}));
}

TEST_F(DataPurchases, AFullStorageIsNotReportedAsGranted)
{
    fillStorage(0);
    EXPECT_FALSE(grant(0));
    EXPECT_TRUE(storedNames().empty());
    // A single item is refused in the same way as a set, and hasArtifact() confirms it did not end
    // up elsewhere.
    EXPECT_FALSE(grant(10));
    EXPECT_TRUE(storedNames().empty());
    EXPECT_FALSE(m_Profile.hasArtifact("Imperial Seal"));
}

TEST_F(DataPurchases, APartlyGrantedSetKeepsItsPiecesButIsNotGranted)
{
    // With room for two, the first two pieces are stored and the third finds no slot. The result
    // is false, yet the stored pieces stay and have been saved.
    fillStorage(2);
    EXPECT_FALSE(grant(3));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Hiram's Scimitar", "Hiram's Cap"}));
    EXPECT_GE(m_nSaves, 1);
    // Room again: buying once more completes the set.
    m_Profile.m_Storage[0].reset();
    // The two owned pieces are skipped and the missing one takes the freed slot 0.
    EXPECT_TRUE(grant(3));
    // Only the number is compared, because the last piece now sits in slot 0 and comes before the
    // others in the list.
    EXPECT_EQ(storedNames().size(), 3u);
}

TEST_F(DataPurchases, ItemsStayInTheOpenStoragePages)
{
    fillStorage(0);
    // Filling by the open count must stop at slot 47, which shows where the closed pages begin.
    for (int i = 48; i < 96; ++i)
        EXPECT_TRUE(m_Profile.m_Storage[i].isEmpty());
    EXPECT_FALSE(grant(9));
    // A value of 2 opens further pages. The purchase refused a moment ago now fits, in the first
    // slot of the newly opened part.
    m_Profile.m_nGoodies[DataProfile::GOODIE_STORAGE] = 2;
    EXPECT_TRUE(grant(9));
    EXPECT_STREQ(m_Profile.m_Storage[48].m_strName.getText(), "Golden Goose");
}

TEST_F(DataPurchases, AFailedSaveUndoesTheGrantAndARetrySucceeds)
{
    struct Case {
        int nPurchase;
        int nTokens;                // after the successful retry
        int nPurchaseBits;
        std::vector<std::string> names;
    };
    // Token packs, a single item and a full set are all covered, since each leaves something
    // different to undo: tokens and a purchase bit, one slot, or three slots.
    const Case cases[] = {
        {13, 20 + 7000, 0x2000, {}},
        {15, 20 + 30000, 0x8000, {}},
        {11, 20, 0, {"Archangel Statue"}},
        {2, 20, 0, {"Leandro's Long Dagger", "Leandro's Spike Helm", "Leandro's Platemail"}},
    };
    for (const Case& c : cases) {
        m_Profile.reset();
        m_bSaveWorks = false;
        m_nSaves = 0;
        EXPECT_FALSE(grant(c.nPurchase)) << c.nPurchase;
        // One save is tried and its failure is final for this call; it is not repeated.
        EXPECT_EQ(m_nSaves, 1) << c.nPurchase;
        // Memory agrees with the store: nothing of the grant is left.
        EXPECT_EQ(m_Profile.m_nTokens, 20) << c.nPurchase;
        EXPECT_EQ(m_Profile.m_nOptions[DataProfile::OPT_PURCHASES], 0) << c.nPurchase;
        EXPECT_TRUE(storedNames().empty()) << c.nPurchase;
        // The store works again: the same purchase is granted once, in full.
        m_bSaveWorks = true;
        // This succeeds only because the failed attempt left no trace: a purchase bit still set
        // would have made the token pack be refused.
        EXPECT_TRUE(grant(c.nPurchase)) << c.nPurchase;
        EXPECT_EQ(m_Profile.m_nTokens, c.nTokens) << c.nPurchase;
        EXPECT_EQ(m_Profile.m_nOptions[DataProfile::OPT_PURCHASES], c.nPurchaseBits) << c.nPurchase;
        EXPECT_EQ(storedNames(), c.names) << c.nPurchase;
    }
}

TEST_F(DataPurchases, AFailedSaveOfAPartlyGrantedSetTakesItsPiecesBack)
{
    // Two pieces fit before the storage is full. With a working save they would stay, but here
    // both must be removed again.
    fillStorage(2);
    m_bSaveWorks = false;
    EXPECT_FALSE(grant(3));
    EXPECT_TRUE(storedNames().empty());
}

TEST_F(DataPurchases, UnknownPurchaseNumbersGrantNothing)
{
    // The purchase numbers run from 0 to 15, so -1 and 16 are the nearest values outside. They are
    // refused before any save is tried.
    EXPECT_FALSE(grant(-1));
    EXPECT_FALSE(grant(16));
    EXPECT_EQ(m_nSaves, 0);
    EXPECT_EQ(m_Profile.m_nTokens, 20);
}

TEST_F(DataPurchases, AddItemToStorageRefusesOwnedNames)
{
    DataArtifact* pFirst = m_Profile.addItemToStorage("Crown", 207, 0, 15, 40);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_nIcon, 3);
    // The name alone decides: a second item of the same name returns nullptr, so a caller has to
    // check the result before using it.
    EXPECT_EQ(m_Profile.addItemToStorage("Crown", 207, 0, 15, 40), nullptr);
}

} // namespace
