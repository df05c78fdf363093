// The application object: the registry of 35 screens in order with the loading screen current,
// number formatting, the menu image following the active hero, purchase answers, saving on
// suspension, and the tooltip box read back from the headless renderer.
#include "GameHarness.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXUI.h"
#include "GLImage.h"
#include "screens/DialogCustomGame.h"
#include "screens/DialogGameEnd.h"
#include "screens/DialogGameOptions.h"
#include "screens/DialogMenu4LinesInfo.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuOptions.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogMenuSelect4.h"
#include "screens/DialogMenuWaitIAP.h"
#include "screens/DialogSelectDifficulty.h"
#include "screens/DialogSelectDifficultyLegend.h"
#include "screens/DialogSelectDifficultyUltimate.h"
#include "screens/FormBeastiary.h"
#include "screens/FormComic.h"
#include "screens/FormCredits.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"
#include "screens/FormHero.h"
#include "screens/FormHeroStatus.h"
#include "screens/FormHighscores.h"
#include "screens/FormHowToPlay.h"
#include "screens/FormLibrary.h"
#include "screens/FormLoading.h"
#include "screens/FormLogBook.h"
#include "screens/FormMenu.h"
#include "screens/FormPromo.h"
#include "screens/FormStory.h"
#include "screens/FormStronghold.h"
#include "screens/FormSwitchHero.h"
#include "screens/FormText.h"
#include "screens/FormTradeShop.h"
#include "screens/FormWorldMap.h"
#include "BXUIText.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <typeindex>
#include <vector>

using gametest::GameHarness;

namespace {

// The shared harness under a name of its own, so that the two parameterised fixtures further down
// can build on it and add nothing but their parameter.
class GameTest : public gametest::GameHarnessTest {};

TEST_F(GameTest, AfterInitTheThirtyFiveScreensStandInOrderWithTheLoadingScreenCurrent)
{
    Game& game = m_pHarness->game();
    // The position in this list is the form's index, so swapping two rows means swapping two
    // registrations. The three trade shops stand at 13, 14 and 15, the first dialog at 22 and the
    // last at 34.
    const std::type_index expected[] = {
        typeid(FormLoading), typeid(FormMenu), typeid(FormHowToPlay), typeid(FormWorldMap), typeid(FormStory),
        typeid(FormComic), typeid(FormHero), typeid(FormHeroStatus), typeid(FormSwitchHero), typeid(FormCredits),
        typeid(FormLogBook), typeid(FormHighscores), typeid(FormLibrary), typeid(FormTradeShop), typeid(FormTradeShop),
        typeid(FormTradeShop), typeid(FormStronghold), typeid(FormBeastiary), typeid(FormText), typeid(FormPromo),
        typeid(FormGameLoader), typeid(FormGame), typeid(DialogSelectDifficulty), typeid(DialogSelectDifficultyLegend),
        typeid(DialogSelectDifficultyUltimate), typeid(DialogCustomGame), typeid(DialogGameOptions),
        typeid(DialogMenuOptions), typeid(DialogMenuSelect), typeid(DialogMenuSelect3LinesInfo),
        typeid(DialogMenuSelect4), typeid(DialogMenuInfo), typeid(DialogMenuWaitIAP), typeid(DialogMenu4LinesInfo),
        typeid(DialogGameEnd)};
    // Asserted rather than expected, because the loop below asks for each index up to 34 and
    // compares it with the table of the same length.
    ASSERT_EQ(game.getFormCount(), 35);
    for (int i = 0; i < 35; i++) {
        BXForm* pForm = game.getForm(i);
        ASSERT_NE(pForm, nullptr);
        // typeid on the dereferenced pointer gives the object's actual class, not BXForm, and it
        // matches exactly: a subclass of the expected screen would fail here.
        EXPECT_EQ(std::type_index(typeid(*pForm)), expected[i]) << "form " << i;
        EXPECT_EQ(pForm->getRect().m_nWidth, 480);
        EXPECT_EQ(pForm->getRect().m_nHeight, 320);
    }
    // The three shops share one class, so the type check above cannot tell them apart. Their own
    // type number does, and it must equal the offset from FORM_TRADE_SHOP, which makes the three
    // indices consecutive.
    for (int nType : {0, 1, 2})
        EXPECT_EQ(static_cast<FormTradeShop*>(game.getForm(Game::FORM_TRADE_SHOP + nType))->getType(), nType);
    EXPECT_EQ(game.getCurrentForm(), game.getForm(Game::FORM_LOADING));
    // Every screen object exists from the start, but being registered does not initialise it: the
    // current loading screen is ready while the menu is not.
    EXPECT_TRUE(game.getForm(Game::FORM_LOADING)->isInitialised());
    EXPECT_FALSE(game.getForm(Game::FORM_MENU)->isInitialised());
    EXPECT_EQ(game.getUpdatePeriod(), 33);
    EXPECT_NE(game.m_pRes, nullptr);
    // The data model comes only with initializeData, which is why the tests that use data() call
    // that first.
    EXPECT_EQ(game.m_pData, nullptr);
    // Each picture slot already holds an object before anything is loaded into it, so a file name
    // can be set on a picture that is still unloaded.
    for (BXImage* pImage : game.m_pImages) {
        ASSERT_NE(pImage, nullptr);
        EXPECT_FALSE(pImage->isLoaded());
    }
    // Every row of the sound table is registered with the engine, none loaded.
    ASSERT_EQ(m_pHarness->zvon().getSoundCount(), 133);
    for (int i = 0; i < 133; i++)
        EXPECT_EQ(m_pHarness->zvon().getSound(i)->m_nState, ZvonSoundEngine::STATE_NONE) << i;
    EXPECT_FLOAT_EQ(game.getRenderingFPS(), 30.0f);
}

TEST_F(GameTest, VoiceIdsFollowTheFamiliesWithMageAndMiniOgreSwapped)
{
    const Game& game = m_pHarness->game();
    struct Case {
        int nSet, nLine, nId;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 6, 6}, Case{1, 2, 9}, Case{4, 0, 35}, Case{5, 0, 28}, Case{7, 6, 55},
                          Case{8, 1, 56}, Case{8, 3, 57}, Case{8, 5, 58}, Case{8, 6, 59}, Case{9, 1, 60}, Case{9, 6, 63},
                          Case{8, 0, -1}, Case{8, 2, -1}, Case{9, 4, -1}})
        EXPECT_EQ(game.m_nVoiceId[c.nSet][c.nLine], c.nId) << "set " << c.nSet << " line " << c.nLine;
}

// A plain TEST without the fixture is enough, since formatNumber is static and needs no running
// game.
TEST(GameFormatNumber, GroupsOfThreeDigitsFromTheRight)
{
    struct Case {
        int nValue;
        const char* pText;
    };
    // The pairs 999 and 1000, and 999999 and 1234567, sit on either side of a new separator.
    // INT_MAX gives the longest text here, 13 characters and the terminator, which fits the
    // 16-byte buffer.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{999, "999"}, Case{1000, "1,000"}, Case{12345, "12,345"},
                          Case{999999, "999,999"}, Case{1234567, "1,234,567"}, Case{INT_MAX, "2,147,483,647"}}) {
        char text[16];
        // The buffer is filled with a visible character so that a terminator the function did not
        // write shows up as trailing x's, instead of being hidden by a zero that happened to lie
        // there.
        std::memset(text, 'x', sizeof text);
        Game::formatNumber(text, c.nValue);
        EXPECT_STREQ(text, c.pText);
    }
}

TEST_F(GameTest, TheMenuImageFollowsTheActiveHeroAndTheSameNameReloadsNothing)
{
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    auto* pMenu = static_cast<GLImage*>(game.m_pImages[Game::IMAGE_GUI_MENU]);
    ASSERT_TRUE(pMenu->isLoaded());
    // Taken before either call, so the comparison below covers both: hero 0's picture is already
    // the loaded one after initializeData, and even the first call must leave the texture alone.
    const GLuint nTexture = pMenu->getTexture();
    game.changeActiveHero(0);
    game.changeActiveHero(0);
    EXPECT_EQ(pMenu->getTexture(), nTexture);
    EXPECT_STREQ(pMenu->getFilename().getText(), "gui_menu_warrior.png");
    game.changeActiveHero(3);
    EXPECT_STREQ(pMenu->getFilename().getText(), "gui_menu_mage.png");
    EXPECT_TRUE(pMenu->isLoaded());
    // The snow switch renames the battle interface only when it changes; unloaded, nothing loads.
    auto* pGui = static_cast<GLImage*>(game.m_pImages[Game::IMAGE_INGAME_GUI]);
    game.setInGameSnow(true);
    EXPECT_STREQ(pGui->getFilename().getText(), "ingame_gui_snow.png");
    EXPECT_FALSE(pGui->isLoaded());
    game.setInGameSnow(false);
    EXPECT_STREQ(pGui->getFilename().getText(), "ingame_gui.png");
    // The soldiers' sheet follows the active hero.
    game.m_pData->m_Profile.m_nActiveHero = 3;
    // The active hero was written straight into the profile, without changeActiveHero, so the
    // sheet has to be chosen from the profile at the moment of the call and not remembered from
    // the last change.
    EXPECT_EQ(game.getImageSoldiers(), game.m_pImages[Game::IMAGE_SOLDIERS_MAGE]);
    game.m_pData->m_Profile.m_nActiveHero = 0;
    EXPECT_EQ(game.getImageSoldiers(), game.m_pImages[Game::IMAGE_SOLDIERS_WARRIOR]);
}

TEST_F(GameTest, TheScreenFlipOptionIsAppliedAfterTheDataModelIsMade)
{
    struct Case {
        int nOption;
        bool bFlipped;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{0x10000, false}}) {
        // The old harness has to be gone before the next is built. Assigning the result of
        // make_unique directly would construct the new one while the old still lived, with two
        // games alive at once.
        m_pHarness.reset();
        m_pHarness = std::make_unique<GameHarness>();
        // A stored profile with the option set, read by the data model.
        m_pHarness->initializeData();
        m_pHarness->data().m_Profile.m_nOptions[DataProfile::OPT_AUTO_FLIP] = c.nOption;
        ASSERT_TRUE(m_pHarness->data().saveProfile());
        // The saved bytes are kept in a local because the harness that wrote them is destroyed
        // next; they are then put into the new harness's store.
        auto stored = m_pHarness->store().get("profile");
        ASSERT_TRUE(stored.has_value());
        m_pHarness.reset();
        m_pHarness = std::make_unique<GameHarness>();
        // The profile must be in the store before initializeData runs, since that is when the data
        // model reads it.
        m_pHarness->store().put("profile", stored->data(), stored->size());
        m_pHarness->frames(2); // the loading screen turns automatic flipping on
        m_pHarness->initializeData();
        EXPECT_EQ(m_pHarness->system().isFlipped(), c.bFlipped) << "option " << c.nOption;
        // Only 0x10000 leaves automatic flipping on: a tilt then flips the screen.
        InterfaceCPP::reportDeviceOrientation(150);
        // Tilting changes the result for one option only: 0 stays unflipped, 1 stays flipped, and
        // 0x10000, unflipped a moment ago, is now flipped.
        EXPECT_EQ(m_pHarness->system().isFlipped(), c.nOption == 0x10000 || c.bFlipped) << "option " << c.nOption;
    }
}

// A purchase answer: its identifier (or null), whether the shop is showing, and what follows.
struct Purchase {
    const char* pId;
    bool bOnShop;
    const char* pLine1; // the message's first line; null: no message
    const char* pLine2;
    // Checked whether or not a message is expected: the last row gains 15000 tokens off the shop
    // with no message at all.
    int nTokens;        // tokens gained
};

// Each row of the table runs as a test with a fixture object of its own, so a purchase in one row
// does not count as already made in the next.
class GamePurchaseTest : public GameTest, public ::testing::WithParamInterface<Purchase> {};

TEST_P(GamePurchaseTest, AnswersGrantAndReportOnlyOnThePurchaseShop)
{
    const Purchase& p = GetParam();
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    m_pHarness->showForm(p.bOnShop ? Game::FORM_IAP_SHOP : Game::FORM_WORLD_MAP);
    // Read after the screen is shown and just before the answer, so the difference measures what
    // the answer itself granted.
    const int nTokens = m_pHarness->data().m_Profile.m_nTokens;
    game.onIAPTransaction(p.pId);
    EXPECT_EQ(m_pHarness->data().m_Profile.m_nTokens - nTokens, p.nTokens);
    auto* pInfo = static_cast<DialogMenuInfo*>(game.getForm(Game::DIALOG_MENU_INFO));
    // No message means no dialog waiting to be shown. The message box still exists as a registered
    // form, so its text proves nothing here and the test ends.
    if (p.pLine1 == nullptr) {
        EXPECT_EQ(game.getPendingDialog(), nullptr);
        return;
    }
    // No frame runs after the answer, so the box is still pending rather than current; its texts
    // are already set and can be read at once.
    ASSERT_EQ(game.getPendingDialog(), pInfo);
    // The title is the same for a refused purchase as for a granted one; only the two lines below
    // it tell them apart.
    EXPECT_STREQ(pInfo->getTitle(), "Thank you");
    EXPECT_STREQ(pInfo->getLine(0)->getText(), p.pLine1);
    EXPECT_STREQ(pInfo->getLine(1)->getText(), p.pLine2);
    EXPECT_EQ(pInfo->m_nTag, 0);
}

constexpr const char* kTokensAdded = "Tokens have been added.";
constexpr const char* kItemsAdded = "Item(s) added to Stronghold.";
constexpr const char* kFree = "Repurchasing is free.";

// Identifiers are matched without regard to case, as the TOKEN2 row shows, but as a whole: another
// prefix, an unlisted number or a trailing suffix grants nothing. On the shop such an identifier
// is answered with the wording for a full stronghold. A null identifier gives no message even on
// the shop.
INSTANTIATE_TEST_SUITE_P(
    Products, GamePurchaseTest,
    ::testing::Values(Purchase{"org.ravelmoor.Ravelmoor.token1", true, kTokensAdded, kFree, 2000},
                      Purchase{"org.ravelmoor.Ravelmoor.token4", true, kTokensAdded, kFree, 30000},
                      Purchase{"ORG.RAVELMOOR.RAVELMOOR.TOKEN2", true, kTokensAdded, kFree, 7000},
                      Purchase{"org.ravelmoor.Ravelmoor.general1", true, kItemsAdded, kFree, 0},
                      Purchase{"org.ravelmoor.Ravelmoor.Didora4", true, kItemsAdded, kFree, 0},
                      Purchase{"org.ravelmoor.Ravelmoor.bookofwar", true, kItemsAdded, kFree, 0},
                      Purchase{"org.ravelmoor.Ravelmoor.angelstatue", true, kItemsAdded, kFree, 0},
                      Purchase{"com.other.Game.token1", true, "Item(s) not added.", "Reason: stronghold is full.", 0},
                      Purchase{"org.ravelmoor.Ravelmoor.token5", true, "Item(s) not added.", "Reason: stronghold is full.", 0},
                      Purchase{"org.ravelmoor.Ravelmoor.token1.extra", true, "Item(s) not added.", "Reason: stronghold is full.", 0},
                      Purchase{nullptr, true, nullptr, nullptr, 0},
                      Purchase{"org.ravelmoor.Ravelmoor.token3", false, nullptr, nullptr, 15000}));

TEST_F(GameTest, ASecondToken2IsADuplicateAndAFullStrongholdGrantsNoItem)
{
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    m_pHarness->showForm(Game::FORM_IAP_SHOP);
    // One box serves every answer, so the same pointer is read again after each purchase and shows
    // the latest texts.
    auto* pInfo = static_cast<DialogMenuInfo*>(game.getForm(Game::DIALOG_MENU_INFO));
    game.onIAPTransaction("org.ravelmoor.Ravelmoor.token2");
    EXPECT_STREQ(pInfo->getLine(0)->getText(), "Tokens have been added.");
    // A message is pending at first and becomes the current dialog as frames run; only then is
    // there something for closeDialog to close before the next answer arrives.
    m_pHarness->frames(2);
    game.closeDialog();
    // Taken after the first grant, so the refused second purchase has to leave exactly this
    // balance.
    const int nTokens = m_pHarness->data().m_Profile.m_nTokens;
    game.onIAPTransaction("org.ravelmoor.Ravelmoor.token2");
    EXPECT_STREQ(pInfo->getLine(0)->getText(), "Tokens not added.");
    EXPECT_STREQ(pInfo->getLine(1)->getText(), "Reason: duplicate purchase.");
    EXPECT_EQ(m_pHarness->data().m_Profile.m_nTokens, nTokens);
    m_pHarness->frames(2);
    game.closeDialog();

    DataProfile& profile = m_pHarness->data().m_Profile;
    // The fillers carry different names, and each add must return an item, which shows that
    // storage really took it. Once the loop is through, the item granted next finds no room.
    for (int i = 0; i < profile.getOpenStorageCount(); i++)
        ASSERT_NE(profile.addItemToStorage(("Filler " + std::to_string(i)).c_str(), 204, 0, 1, 1), nullptr);
    game.onIAPTransaction("org.ravelmoor.Ravelmoor.general2");
    EXPECT_STREQ(pInfo->getLine(0)->getText(), "Item(s) not added.");
    EXPECT_STREQ(pInfo->getLine(1)->getText(), "Reason: stronghold is full.");
}

// Remembers the dialog results the current form is handed.
class PurchaseResultForm : public BXForm {
public:
    PurchaseResultForm() : BXForm(BXRect(0, 0, 480, 320), 1) {}
    void onEvent(int nCode, BXObject*, int nParam) override
    {
        // Both dialogs are read while the event is being delivered. Asked for after the call, they
        // would tell the state of that later moment instead.
        m_Events.push_back({nCode, nParam, Game::getInstance()->getResultDialog(), Game::getInstance()->getCurrentDialog()});
    }
    struct Event {
        int nCode, nParam;
        BXDialog* pFrom;
        BXDialog* pCurrent;
    };
    std::vector<Event> m_Events;
};

TEST_F(GameTest, ThePurchaseWaitBoxClosesFirstAndItsTagReachesTheForm)
{
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    auto* pForm = new PurchaseResultForm;
    // The index that add returns is the one showForm takes. The form is not deleted by this test
    // once it has been added.
    const int nIndex = game.add(pForm);
    m_pHarness->showForm(nIndex);
    auto* pWait = static_cast<DialogMenuWaitIAP*>(game.getForm(Game::DIALOG_MENU_WAIT_IAP));
    pWait->loadResources();
    // 17 is an arbitrary tag that the form must get back as the event's parameter; being nonzero,
    // it cannot be mistaken for a default.
    pWait->setInfo("Book of War", 17);
    game.showDialog(pWait);
    // showDialog alone does not make the box current; the frame does, and the assertion after it
    // guards the rest of the test, which depends on the box being open.
    m_pHarness->frame();
    ASSERT_EQ(game.getCurrentDialog(), pWait);
    // A null answer names no product, yet it still has to close the wait box and report to the
    // form. That happens within this call, with no frame in between.
    game.onIAPTransaction(nullptr);
    ASSERT_EQ(pForm->m_Events.size(), 1u);
    EXPECT_EQ(pForm->m_Events[0].nCode, 3);
    EXPECT_EQ(pForm->m_Events[0].nParam, 17);
    EXPECT_EQ(pForm->m_Events[0].pFrom, pWait);
    EXPECT_EQ(game.getCurrentDialog(), nullptr);
    EXPECT_EQ(game.getPendingDialog(), nullptr);
    // Off the purchase shop a grant stands without a message.
    const int nTokens = m_pHarness->data().m_Profile.m_nTokens;
    game.onIAPTransaction("org.ravelmoor.Ravelmoor.token1");
    EXPECT_EQ(m_pHarness->data().m_Profile.m_nTokens, nTokens + 2000);
    EXPECT_EQ(game.getPendingDialog(), nullptr);
    // The wait box is already closed, so the second answer has no dialog result to pass on and the
    // count stays at one.
    EXPECT_EQ(pForm->m_Events.size(), 1u);
}

TEST_F(GameTest, SuspendingSavesTheBattleOnlyOnTheBattleScreen)
{
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    // The mode decides the key a battle is saved under: classic goes to game_custom and campaign
    // to game_campaign.
    m_pHarness->data().m_nGameMode = Data::GAME_MODE_CLASSIC;
    m_pHarness->showForm(Game::FORM_WORLD_MAP);
    // On the world map nothing is written under either key, although the data model and a game
    // mode are in place.
    game.onSuspend();
    game.onResume();
    EXPECT_FALSE(m_pHarness->store().get("game_custom").has_value());
    EXPECT_FALSE(m_pHarness->store().get("game_campaign").has_value());
    m_pHarness->showForm(Game::FORM_GAME);
    game.onSuspend();
    game.onResume();
    EXPECT_TRUE(m_pHarness->store().get("game_custom").has_value());
    EXPECT_FALSE(m_pHarness->store().get("game_campaign").has_value());
    // Only the mode changes while the battle screen stays current, so the key must be picked at
    // each suspension and not when the screen was entered.
    m_pHarness->data().m_nGameMode = Data::GAME_MODE_CAMPAIGN;
    game.onSuspend();
    EXPECT_TRUE(m_pHarness->store().get("game_campaign").has_value());
}

// An endless battle far past 3,277 commands (65,534 bytes, all the scrambling holds) is saved
// whole on suspension and read back; before, the store kept the older, shorter battle.
TEST_F(GameTest, ABattleOfManyThousandCommandsIsSavedWholeAndReadBack)
{
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    Data& data = m_pHarness->data();
    data.restart(Data::GAME_MODE_EXTENDED, true, 2, 3);
    // The commands queued below are timed from this turn onwards, at 100, 120, 140 and so on.
    data.m_Game.m_nTurnCounter = 100;
    m_pHarness->showForm(Game::FORM_GAME);
    game.onSuspend();
    game.onResume();
    // The short battle is kept for comparison: were the long save to fail, the store would still
    // hold these bytes and merely finding a value would prove nothing.
    const std::optional<std::vector<uint8_t>> shortBattle = m_pHarness->store().get("game_custom");
    ASSERT_TRUE(shortBattle.has_value());

    constexpr int COMMANDS = 5000;
    for (int i = 0; i < COMMANDS; ++i)
        data.m_Game.m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, i % 7, 0, 100 + 20 * i, 0);
    // The counter is moved past the last command, as in a battle played that far: the last one is
    // timed at 100 + 20 * 4999 = 100080 and the counter stands at 100100.
    data.m_Game.m_nTurnCounter = 100 + 20 * COMMANDS;
    data.m_Game.m_nGold = 4321;
    game.onSuspend();
    game.onResume();
    const std::optional<std::vector<uint8_t>> longBattle = m_pHarness->store().get("game_custom");
    ASSERT_TRUE(longBattle.has_value());
    // Strictly more than 5000 records, because the saved battle holds other values besides its
    // commands.
    EXPECT_GT(longBattle->size(), static_cast<size_t>(COMMANDS) * DataUserInputVector::RECORD_BYTES);
    EXPECT_NE(longBattle, shortBattle);

    // Starting a different battle first wipes the long one from memory, so whatever the checks
    // below find must have come from the store.
    data.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 0);
    ASSERT_TRUE(data.loadGame(false));
    EXPECT_EQ(data.getGameMode(), Data::GAME_MODE_EXTENDED);
    EXPECT_EQ(data.m_Game.m_nTurnCounter, 100 + 20 * COMMANDS);
    // The gold that was in m_nGold when saving comes back in m_nSavedGold after loading.
    EXPECT_EQ(data.m_Game.m_nSavedGold, 4321);
    ASSERT_EQ(data.m_Game.m_UserInputs.size(), COMMANDS);
    // The last command is the one a shortened save would lose first. Its time is 100080 and its
    // tower 4999 % 7 = 1.
    EXPECT_EQ(data.m_Game.m_UserInputs.get(COMMANDS - 1)->m_nTime, 100 + 20 * (COMMANDS - 1));
    EXPECT_EQ(data.m_Game.m_UserInputs.get(COMMANDS - 1)->m_nTower, (COMMANDS - 1) % 7);
}

// Tooltip boxes drawn on black and read back: the border, the background and a highlighted line.
struct ToolTipCase {
    int x, y;          // the anchor
    int nLines;        // lines of text, the last one highlighted when more than one
    int nLeft, nTop;   // expected box corner; -1: centred above the anchor (computed)
};

class GameToolTipTest : public GameTest, public ::testing::WithParamInterface<ToolTipCase> {};

TEST_P(GameToolTipTest, TheBoxStandsWhereTheAnchorLeavesRoom)
{
    const ToolTipCase& c = GetParam();
    Game& game = m_pHarness->game();
    m_pHarness->initializeData();
    BXGraphics* pGraphics = game.getGraphics();
    BXFont* pTitle = pGraphics->getFont("ErinGoBragh19");
    BXFont* pBody = pGraphics->getFont("BookAntiqua19");
    ASSERT_NE(pTitle, nullptr);
    ASSERT_NE(pBody, nullptr);
    BXVector lines;
    // The BXVector is given raw pointers, so this second list owns the lines and keeps them alive
    // until the box has been drawn.
    std::vector<std::unique_ptr<BXUIToolTipLine>> owned;
    const char* texts[] = {"Sword of Kings", "Attack +12", "Very rare"};
    int nWidest = 0;
    int nHeight = 0;
    for (int i = 0; i < c.nLines; i++) {
        auto pLine = std::make_unique<BXUIToolTipLine>();
        pLine->m_sText.set(texts[i]);
        pLine->m_pFont = i == 0 ? pTitle : pBody;
        pLine->m_nColour = i == 0 ? 0x6496DC : 0xE5EFF9;
        // A box with a single line has no highlight: the mark needs both the last position and an
        // index above 0.
        pLine->m_nMark = i > 0 && i == c.nLines - 1 ? 1 : 0;
        nWidest = std::max(nWidest, pLine->m_pFont->stringWidth(texts[i]));
        nHeight += pLine->m_pFont->getLineHeight();
        lines.add(pLine.get());
        owned.push_back(std::move(pLine));
    }
    const int w = nWidest + 20;
    // Of the 12 extra pixels, 5 lie above the first line and 2 below it, as the band check further
    // down counts them, which leaves 5 under the last line.
    const int h = nHeight + 12;
    // -1 centred on the anchor, -2 pushed in from the right edge, -3 left of the anchor.
    const int nBoxLeft = c.nLeft == -1 ? c.x - w / 2 : c.nLeft == -2 ? 476 - w : c.nLeft == -3 ? c.x - 50 - w : c.nLeft;
    // With room above, the box ends 10 pixels over the anchor: for y = 200 its bottom edge is at
    // 190, whatever its height. Without room the table gives the top itself.
    const int nTop = c.nTop >= 0 ? c.nTop : c.y - 10 - h;
    const int nRight = nBoxLeft + w;

    // Black beneath the box makes the blended colours predictable, as the screen then adds nothing
    // to them.
    pGraphics->clearScreen(0, 0, 0);
    game.drawToolTips(pGraphics, c.x, c.y, &lines);
    const platform::gl::Picture screen = m_pHarness->surface().readScreen();
    const auto rgb = [&screen](int px, int py) {
        const uint8_t* p = screen.at(px, py);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> white{255, 255, 255};
    const std::array<int, 3> black{0, 0, 0};
    // The border's corners and the pixels just outside it.
    EXPECT_EQ(rgb(nBoxLeft, nTop), white);
    // The right and bottom edges are exclusive: the last border pixel is at nRight - 1, and nRight
    // itself must still be black.
    EXPECT_EQ(rgb(nRight - 1, nTop + h - 1), white);
    EXPECT_EQ(rgb(nBoxLeft + 3, nTop + h - 1), white);
    EXPECT_EQ(rgb(nBoxLeft - 1, nTop), black);
    EXPECT_EQ(rgb(nBoxLeft, nTop - 1), black);
    EXPECT_EQ(rgb(nRight, nTop + h / 2), black);
    // The background: red at alpha 208 over black, just inside the border.
    const std::array<int, 3> inside = rgb(nBoxLeft + 1, nTop + 1);
    // The small tolerance allows for rounding in the blending; green is drawn nowhere in the plain
    // background and so must be exactly 0.
    EXPECT_NEAR(inside[0], 208, 3);
    EXPECT_EQ(inside[1], 0);
    // A highlighted last line: its band (green at alpha 208) starts at its top, 2 pixels lower
    // after the first line.
    if (c.nLines > 1) {
        // With two lines the loop does not run and the band starts right below the title; with
        // three it adds one body line, so the band starts at the third.
        int nLineTop = nTop + 5 + pTitle->getLineHeight() + 2;
        for (int i = 1; i < c.nLines - 1; i++)
            nLineTop += pBody->getLineHeight();
        // Sampled one pixel inside the border, where no text reaches, so this also shows that the
        // band spans the box and not just the words. Green is near 208 in the band and 0 outside
        // it, so the limits of 150 and 50 leave a wide margin.
        EXPECT_GT(rgb(nBoxLeft + 1, nLineTop)[1], 150) << "band top";
        EXPECT_LT(rgb(nBoxLeft + 1, nLineTop - 1)[1], 50) << "above the band";
        EXPECT_GT(rgb(nBoxLeft + 1, nLineTop + pBody->getLineHeight() - 1)[1], 150) << "band bottom";
        EXPECT_LT(rgb(nBoxLeft + 1, nLineTop + pBody->getLineHeight())[1], 50) << "below the band";
    }
}

// The screen is 480 wide, so x = 240 is the first anchor of the right half. Without room above,
// the box stands 50 pixels to the side: anchor 100 puts its left edge at 150, anchor 300 its right
// edge at 250. It keeps 4 pixels from the screen's edges, hence the left edge at 4 for anchor 10
// and the right edge at 476 for anchor 470.
INSTANTIATE_TEST_SUITE_P(Anchors, GameToolTipTest,
                         ::testing::Values(ToolTipCase{240, 200, 1, -1, -1},  // centred above
                                           ToolTipCase{240, 200, 3, -1, -1},
                                           ToolTipCase{100, 20, 2, 150, 4},   // no room above, left half
                                           ToolTipCase{300, 20, 2, -3, 4},    // right half: left of it
                                           ToolTipCase{240, 3, 1, -3, 4},     // the middle counts as right
                                           ToolTipCase{10, 200, 1, 4, -1},    // pushed in from the left
                                           ToolTipCase{470, 200, 3, -2, -1})); // and from the right

TEST_F(GameTest, DrawingATooltipWithoutItsPictureIsAProgrammingError)
{
    // In this style the child process runs the test again from its start instead of carrying on
    // from a fork, which would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the audio engine runs threads
    Game& game = m_pHarness->game();
    BXVector lines;
    BXUIToolTipLine line;
    line.m_sText.set("x");
    // The line has a text and a valid font, and initializeData is deliberately not called, so the
    // picture that is not loaded is what stops the drawing.
    line.m_pFont = game.getGraphics()->getFont("BookAntiqua19");
    lines.add(&line);
    // The expected text is a regular expression matched against what the dying process prints to
    // stderr, so the brackets and parentheses of the assertion must be escaped.
    EXPECT_DEATH(game.drawToolTips(game.getGraphics(), 100, 100, &lines), "m_pImages\\[IMAGE_EXTRA\\]->isLoaded\\(\\)");
}

} // namespace
