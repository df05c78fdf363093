// The library of secrets on the real game: secrets offered as maps are won, the purchase and
// its refusal, the switches and what each changes in the profile, the pages of three, the
// screen secrets that open another screen, and the all-secrets achievement on every visit.
#include "ItemScreenSupport.h"

#include "BXUISlider.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "GLSystem.h"
#include "ZvonSoundEngine.h"
#include "screens/FormLibrary.h"
#include "screens/FormText.h"

#include <string>
#include <vector>

namespace {

using itemtest::ItemScreenTest;

constexpr int TRACK_ROCK_MENU = 4; // "rock1.mp3" in the music table

// What the tests check is mostly m_nGoodies, indexed by secret id: 0 is not bought, 1 is bought
// and switched off, 2 is bought and switched on. Won maps decide what is offered, and a purchase
// moves a secret from the library list to the unlocked list.
class FormLibraryTest : public ItemScreenTest {
protected:
    void prepareProfile() override
    {
        // Bought secrets and the stars of every hero are wiped, so what the library offers depends
        // only on the maps a test wins for itself.
        clearGoodies();
        for (DataHero& h : profile().m_Heroes)
            for (int& n : h.m_nStars)
                n = 0;
    }
    FormLibrary* form() { return static_cast<FormLibrary*>(game().getForm(Game::FORM_LIBRARY)); }
    // Map nLast is included and counting starts at 0, so winMaps(1) wins two maps. Stars on later
    // maps are not cleared.
    void winMaps(int nLast)
    {
        for (int k = 0; k <= nLast; ++k)
            hero().m_nStars[k] = 3;
    }
    void open()
    {
        m_pHarness->showForm(Game::FORM_LIBRARY);
    }
    // The list is taken by reference and only the texts are copied, because the form owns the
    // secrets through unique_ptr.
    std::vector<std::string> names(const std::vector<std::unique_ptr<FormLibrary::DataSecret>>& list)
    {
        std::vector<std::string> v;
        for (const auto& p : list)
            v.emplace_back(p->m_strName.getText());
        return v;
    }
    // The next achievement queued for the shell, or "" when none waits (taken from the mailbox,
    // as the shell takes one command a frame).
    std::string takeAchievement()
    {
        GLSystem& system = m_pHarness->system();
        // Commands of other kinds met on the way are cleared and lost, so a test that needs them
        // has to look at them before calling this.
        for (int nCode = system.getCmd(); nCode != GLSystem::CMD_NONE; nCode = system.getCmd()) {
            // The parameter is copied before clearCmd() empties the mailbox. It may be null, and a
            // std::string must not be built from a null pointer.
            const std::string id = system.getCmdParamString() != nullptr ? system.getCmdParamString() : "";
            system.clearCmd();
            if (nCode == GLSystem::CMD_ACHIEVEMENT)
                return id;
        }
        return "";
    }
    // Unlike takeAchievement() this takes nothing out of the mailbox. It counts in the harness's
    // list of commands, so tests compare the counts before and after a step.
    int achievementsQueued()
    {
        int n = 0;
        for (int nCode : m_pHarness->commands())
            n += nCode == GLSystem::CMD_ACHIEVEMENT ? 1 : 0;
        return n;
    }
    // nRow is a row of the page on show, not a secret id. The profile needs enough tokens
    // beforehand, since otherwise the four-line refusal box opens in place of the one awaited
    // here.
    void buy(int nRow)
    {
        tapOn(form()->getLibraryButton(nRow));
        DialogMenuBox* pBox = waitForBox(Game::DIALOG_MENU_SELECT_3_LINES_INFO);
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        ASSERT_NE(pBox, nullptr);
        // Answer 0 confirms the purchase, and answer 1 would cancel it.
        answer(pBox, 0);
    }
};

TEST_F(FormLibraryTest, AFreshProfileShowsNoRowsNoArrowsAndOnlyTheTokens)
{
    profile().m_nTokens = 12;
    open();
    for (int i = 0; i < FormLibrary::ROWS; ++i) {
        EXPECT_FALSE(form()->getLibraryButton(i)->isVisible());
        EXPECT_FALSE(form()->getPriceTag(i)->isVisible());
        EXPECT_FALSE(form()->getPrice(i)->isVisible());
        EXPECT_FALSE(form()->getUnlockedButton(i)->isVisible());
        EXPECT_FALSE(form()->getSwitch(i)->isVisible());
    }
    EXPECT_FALSE(form()->getPrev()->isEnabled());
    EXPECT_FALSE(form()->getNext()->isEnabled());
    EXPECT_FALSE(form()->getLeftPrev()->isEnabled());
    EXPECT_FALSE(form()->getLeftNext()->isEnabled());
    EXPECT_FALSE(form()->getPage()->isVisible());
    EXPECT_FALSE(form()->getLeftPage()->isVisible());
    EXPECT_STREQ(form()->getTokens()->getText(), "12");
    ASSERT_EQ(form()->getTokens()->getToolTipCount(), 5);
    EXPECT_STREQ(form()->getTokens()->getToolTipLine(1)->m_sText.getText(), "12 token(s) available");
    EXPECT_STREQ(form()->getTokens()->getToolTipLine(3)->m_sText.getText(), "unlock Secrets");
    for (int a = 0; a < 2; ++a)
        EXPECT_EQ(form()->getTokensArea(a)->getToolTipCount(), 5);
}

// A damaged install: the library's picture is missing. The screen shows without it and the
// game leaves it without stopping on the picture that never loaded.
TEST_F(FormLibraryTest, AMissingPictureIsNotUnloadedWhenTheScreenGoes)
{
    open();
    auto* pImage = static_cast<GLImage*>(form()->getLibraryImage());
    ASSERT_NE(pImage, nullptr);
    ASSERT_TRUE(pImage->isLoaded());
    pImage->setFilename("no_such_library_picture.png");
    // This confirms the premise: giving the image the name of a file that does not exist leaves it
    // unloaded, so the change of form below meets a picture it must not unload.
    ASSERT_FALSE(pImage->isLoaded());
    m_pHarness->showForm(Game::FORM_MENU);
    EXPECT_EQ(game().getCurrentForm(), game().getForm(Game::FORM_MENU));
    EXPECT_FALSE(pImage->isLoaded());
}

TEST_F(FormLibraryTest, SecretsAreOfferedMapByMapInTheirOrder)
{
    // The cases build on each other, as stars are never taken back within the loop. Map 0 offers
    // nothing and maps 1 and 2 add two secrets each. "Rock Mix" appears twice in the last list
    // because two different secrets bear that name.
    struct Case {
        int nLastWon;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"Rock Mix", "Gardbridge"}},
        {2, {"Rock Mix", "Gardbridge", "Bestiary - The Empire", "Mini Ogre"}},
        {8, {"Rock Mix", "Gardbridge", "Bestiary - The Empire", "Mini Ogre", "Bestiary - Orc Hordes", "Poison Jar",
             "Spellbook - Chain Lightning", "Haste", "Auto Restock Items", "Rock Mix", "Imperial Access",
             "Trade Shop Discount", "Stronghold Upgrade", "Bestiary - Boss Units", "Comic - Siria"}},
    };
    for (const Case& c : cases) {
        winMaps(c.nLastWon);
        // The list is rebuilt from the profile alone, so the screen need not be open.
        form()->rearrangeSecrets();
        EXPECT_EQ(names(form()->getLibrarySecrets()), c.offered) << "maps won up to " << c.nLastWon;
    }
    // Only map 5 won: the secrets of map 5 alone.
    for (int& n : hero().m_nStars)
        n = 0;
    // A single star is enough to count as won, and the secrets of a map do not depend on the maps
    // before it.
    hero().m_nStars[5] = 1;
    form()->rearrangeSecrets();
    EXPECT_EQ(names(form()->getLibrarySecrets()), (std::vector<std::string>{"Haste", "Auto Restock Items"}));
}

TEST_F(FormLibraryTest, TooFewTokensShowTheMessageEnoughBuyAndSwitchOnRockMix)
{
    // The music option must be on, or the check at the end that the rock track is playing could
    // not hold.
    profile().m_nOptions[DataProfile::OPT_MUSIC] = DataProfile::OPTION_ON;
    winMaps(1);
    // Seven tokens are one short of the price of 8, the closest case that must still be refused.
    profile().m_nTokens = 7;
    open();
    EXPECT_STREQ(form()->getPrice(0)->getText(), "8");
    EXPECT_STREQ(form()->getPrice(1)->getText(), "50");
    tapOn(form()->getLibraryButton(0));
    DialogMenuBox* pInfo = waitForBox(Game::DIALOG_MENU_4_LINES_INFO);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_STREQ(pInfo->getTitle(), "Rock Mix");
    EXPECT_STREQ(pInfo->getLine(2)->getText(), "Cost to unlock: 8 tokens");
    EXPECT_STREQ(pInfo->getLine(3)->getText(), "- Not enough tokens to unlock -");
    answer(pInfo, 0);
    EXPECT_EQ(profile().m_nGoodies[1], 0);
    EXPECT_EQ(profile().m_nTokens, 7);

    profile().m_nTokens = 8;
    // The tokens were written straight into the profile, so the form is told to refresh before the
    // next tap.
    form()->adjustUIs();
    const int nWrites = writes();
    tapOn(form()->getLibraryButton(0));
    DialogMenuBox* pSelect = waitForBox(Game::DIALOG_MENU_SELECT_3_LINES_INFO);
    ASSERT_NE(pSelect, nullptr);
    // The box's tag carries the secret's id, not its row: row 0 holds secret 1, the same index
    // that m_nGoodies uses below.
    EXPECT_EQ(pSelect->m_nTag, 1);
    EXPECT_STREQ(pSelect->getLine(2)->getText(), "Cost to unlock: 8 tokens");
    answer(pSelect, 0);
    EXPECT_EQ(profile().m_nTokens, 0);
    // This secret is switched on by the purchase itself, hence 2 and not 1, and that is also why
    // the music changes without a touch of the switch.
    EXPECT_EQ(profile().m_nGoodies[1], 2);
    // Only an increase is asked for, so the purchase may save more than once.
    EXPECT_GT(writes(), nWrites);
    EXPECT_EQ(names(form()->getUnlockedSecrets()), (std::vector<std::string>{"Rock Mix"}));
    EXPECT_EQ(names(form()->getLibrarySecrets()), (std::vector<std::string>{"Gardbridge"}));
    EXPECT_TRUE(form()->getSwitch(0)->isVisible());
    EXPECT_TRUE(form()->getSwitch(0)->isOn());
    EXPECT_STREQ(form()->getTokens()->getText(), "0");
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(TRACK_ROCK_MENU));

    // A bought secret answers with its message.
    tapOn(form()->getUnlockedButton(0));
    DialogMenuBox* pBought = waitForBox(Game::DIALOG_MENU_4_LINES_INFO);
    ASSERT_NE(pBought, nullptr);
    EXPECT_STREQ(pBought->getLine(3)->getText(), "- This secret is unlocked -");
    answer(pBought, 0);
}

TEST_F(FormLibraryTest, CancellingThePurchaseBuysNothing)
{
    winMaps(1);
    profile().m_nTokens = 100;
    open();
    tapOn(form()->getLibraryButton(1));
    DialogMenuBox* pSelect = waitForBox(Game::DIALOG_MENU_SELECT_3_LINES_INFO);
    ASSERT_NE(pSelect, nullptr);
    EXPECT_EQ(pSelect->m_nTag, 2);
    // Answer 1 is the cancel choice. Tokens, the stored state and both offered secrets must be as
    // they were before the box opened.
    answer(pSelect, 1);
    EXPECT_EQ(profile().m_nTokens, 100);
    EXPECT_EQ(profile().m_nGoodies[2], 0);
    EXPECT_EQ(form()->getLibrarySecrets().size(), 2u);
}

TEST_F(FormLibraryTest, TheEmpireBestiaryIsStoredAsOneAndItsSwitchOpensTheUnitPages)
{
    winMaps(2);
    profile().m_nTokens = 10;
    open();
    // buy(2) goes by row, so this makes sure that the third row of the first page holds the
    // bestiary before it is bought.
    ASSERT_EQ(names(form()->getLibrarySecrets())[2], "Bestiary - The Empire");
    buy(2);
    // The bestiary is bought in the off state, since its switch is a way into another screen and
    // not a lasting setting. The purchase alone must not open that screen.
    EXPECT_EQ(profile().m_nGoodies[0], 1);
    EXPECT_EQ(game().getCurrentForm(), form());
    EXPECT_FALSE(form()->getSwitch(0)->isOn());

    form()->getSwitch(0)->setOn(true, true); // the switch turned on by the player
    // Turning the switch on does not store a 2, which is why the switch is off again when the
    // library is shown next.
    EXPECT_EQ(profile().m_nGoodies[0], 1);
    // Waiting for getNextForm() to be null as well makes sure the change of screen has finished
    // before the page is examined.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_TEXT) && game().getNextForm() == nullptr; }, 60));
    auto* pText = static_cast<FormText*>(game().getForm(Game::FORM_TEXT));
    ASSERT_FALSE(pText->getPageItems().empty());
    // The dynamic_cast gives null if the page starts with something other than a text, and the
    // assertion below then stops the test.
    const auto* pHeader = dynamic_cast<const BXUIText*>(pText->getPageItems().front());
    ASSERT_NE(pHeader, nullptr);
    EXPECT_STREQ(pHeader->getText(), "Warrior - Infantry R2");
    m_pHarness->showForm(Game::FORM_LIBRARY);
    EXPECT_FALSE(form()->getSwitch(0)->isOn());
}

TEST_F(FormLibraryTest, SwitchesStoreTheirStateAndCarryTheirEffects)
{
    winMaps(4);
    profile().m_nGoodies[3] = 2; // Mini Ogre
    profile().m_nGoodies[7] = 2; // Chain Lightning
    // Unit types 24 and 16 are the ones tied to secrets 3 and 7. They start unlocked to match the
    // switched-on state stored above.
    profile().m_nUnitUnlocked[24] = 1;
    profile().m_nUnitUnlocked[16] = 1;
    open();
    struct Case {
        int nId;
        bool bOn;
        int nStored;
        int nUnitType;
        int nFlag;
    };
    // Off comes before on because both secrets start at 2. Each call then really changes the
    // state, which the check for exactly one write per call relies on.
    const Case cases[] = {{3, false, 1, 24, 0}, {3, true, 2, 24, 1}, {7, false, 1, 16, 0}, {7, true, 2, 16, 1}};
    for (const Case& c : cases) {
        const int nWrites = writes();
        form()->setSecret(c.nId, c.bOn);
        EXPECT_EQ(profile().m_nGoodies[c.nId], c.nStored) << c.nId << " " << c.bOn;
        EXPECT_EQ(profile().m_nUnitUnlocked[c.nUnitType], c.nFlag) << c.nId << " " << c.bOn;
        EXPECT_EQ(writes(), nWrites + 1);
    }
    // To the state it holds: nothing, no save.
    const int nWrites = writes();
    form()->setSecret(3, true);
    // The flag is cleared by hand to expose a repeated effect: if setSecret() acted again on a
    // secret that is already on, the flag would return to 1.
    profile().m_nUnitUnlocked[24] = 0;
    form()->setSecret(3, true);
    EXPECT_EQ(profile().m_nUnitUnlocked[24], 0);
    EXPECT_EQ(writes(), nWrites);
    // Entry 10 and entries past 15 are no secrets.
    form()->setSecret(10, true);
    form()->setSecret(16, true);
    EXPECT_EQ(profile().m_nGoodies[10], 0);
    EXPECT_EQ(profile().m_nGoodies[16], 0);
    EXPECT_EQ(writes(), nWrites);
}

TEST_F(FormLibraryTest, FourBoughtSecretsMakeTwoLeftPages)
{
    // Four of the secrets offered up to map 3 are marked as bought, which leaves two on the
    // library side.
    winMaps(3);
    for (int id : {1, 2, 3, 6})
        profile().m_nGoodies[id] = 2;
    open();
    EXPECT_TRUE(form()->getLeftPage()->isVisible());
    // Pages hold three rows, so four secrets fill one page and put a single row on the second. The
    // label counts from 1 while getUnlockedPage() counts from 0.
    EXPECT_STREQ(form()->getLeftPage()->getText(), "1/2");
    EXPECT_TRUE(form()->getLeftNext()->isEnabled());
    EXPECT_FALSE(form()->getLeftPrev()->isEnabled());
    tapOn(form()->getLeftNext());
    EXPECT_EQ(form()->getUnlockedPage(), 1);
    EXPECT_STREQ(form()->getLeftPage()->getText(), "2/2");
    EXPECT_TRUE(form()->getUnlockedButton(0)->isVisible());
    EXPECT_FALSE(form()->getUnlockedButton(1)->isVisible());
    EXPECT_FALSE(form()->getLeftNext()->isEnabled());
    EXPECT_TRUE(form()->getLeftPrev()->isEnabled());
    // The switch of the second page's row acts on the fourth secret (Poison Jar).
    form()->getSwitch(0)->setOn(false, true);
    // Row 0 of page 1 is list entry 1 x 3 + 0 = 3, the fourth bought secret, with id 6. Taking the
    // row without the page would have hit the first secret instead.
    EXPECT_EQ(profile().m_nGoodies[6], 1);
    EXPECT_EQ(profile().m_nGoodies[3], 2);
    // The right page: two offered secrets, one page.
    EXPECT_FALSE(form()->getPage()->isVisible());
    EXPECT_TRUE(form()->getLibraryButton(1)->isVisible());
    EXPECT_FALSE(form()->getLibraryButton(2)->isVisible());
}

TEST_F(FormLibraryTest, TheLastSecretQueuesTheAchievementNowAndAtEveryVisit)
{
    winMaps(8);
    // Entry 10 is no secret and stays at 0, so the achievement must not wait for it. The others
    // count as bought even when switched off.
    for (int i = 0; i < 16; ++i)
        profile().m_nGoodies[i] = i == 10 ? 0 : 1;
    profile().m_nGoodies[15] = 0; // the comic is left
    profile().m_nTokens = 1;
    open();
    // With one secret still to buy, opening the library must queue nothing, so the achievement
    // found below comes from the purchase.
    EXPECT_EQ(achievementsQueued(), 0);
    ASSERT_EQ(form()->getLibrarySecrets().size(), 1u);
    form()->unlockLibraryItem(0);
    EXPECT_EQ(takeAchievement(), "19213");
    // The library has to be left first, so that showing it again is a new visit. The count is
    // taken in between, leaving exactly one more for that visit.
    m_pHarness->showForm(Game::FORM_WORLD_MAP);
    const int nBefore = achievementsQueued();
    m_pHarness->showForm(Game::FORM_LIBRARY);
    EXPECT_EQ(achievementsQueued(), nBefore + 1);
}

TEST_F(FormLibraryTest, BackUnloadsTheUnitPagesPicturesAndReturnsToTheMap)
{
    open();
    auto* pText = static_cast<FormText*>(game().getForm(Game::FORM_TEXT));
    // The picture is put into the text screen's cache directly, as if unit pages had been read,
    // without going through a bestiary switch.
    BXImage* pImage = pText->addImage(Game::IMAGE_BESTIARY_EMPIRE);
    ASSERT_TRUE(pImage->isLoaded());
    tapOn(form()->getBack());
    // This is checked right after the tap, before waiting for the map, so the unloading belongs to
    // the Back button and not to the later change of screen. The cache entry is emptied along with
    // it.
    EXPECT_FALSE(pImage->isLoaded());
    EXPECT_EQ(pText->getCachedImage(0), nullptr);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP) && game().getNextForm() == nullptr; }, 60));
}

} // namespace
