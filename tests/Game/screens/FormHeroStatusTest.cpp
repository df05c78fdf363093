// The hero skills screen by touch: rows and costs by hero, the rank cap by reputation, booking
// and taking back ranks with the points, dimmed buttons, the row tooltips, the portrait's
// tooltip with the booked ranks, and the commit on leaving (saved only when something was booked).
#include "ItemScreenSupport.h"

#include "BXUIText.h"
#include "screens/FormHero.h"
#include "screens/FormHeroStatus.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using itemtest::ItemScreenTest;

using itemtest::lines;

// Tests write points, ranks or stars into the hero's fields first and then call show(), or call
// setStatusUI() when the form is already up, because the widgets have to be brought in line with
// fields written behind the form's back.
class FormHeroStatusTest : public ItemScreenTest {
protected:
    FormHeroStatus* form() { return static_cast<FormHeroStatus*>(game().getForm(Game::FORM_HERO_STATUS)); }
    void show() { m_pHarness->showForm(Game::FORM_HERO_STATUS); }
    // Gives the active hero nStars stars on each played map: reputation nStars x 100 / 9 x 9 / 100.
    void setStars(int nPerMapTimesNine)
    {
        // Every played map gets the same count. Nine stars make one reputation level, so over nine
        // maps the argument is itself the level: setStars(7) gives 63 stars, which is level 7.
        for (int m = 0; m < DataHero::PLAYED_MAPS; ++m)
            hero().m_nStars[m] = nPerMapTimesNine;
    }
};

TEST_F(FormHeroStatusTest, RowsAndCostsFollowTheActiveHero)
{
    // The skills and costs stand in row order. A cost goes with the hero as well as the skill:
    // skill 5 costs 4 for hero 0 but 1 for hero 3.
    struct Case {
        int nHero;
        std::vector<int> skills;
        std::vector<int> costs;
        const char* pFirstName;
    } cases[] = {{0, {0, 1, 2, 3, 4, 5}, {2, 1, 2, 1, 2, 4}, "Combat"}, {3, {6, 7, 8, 3, 4, 5}, {1, 2, 2, 2, 4, 1}, "Sorcery"}};
    for (const Case& c : cases) {
        profile().m_nActiveHero = c.nHero;
        show();
        // In the second pass the form is already on screen, so onShow() is called directly to have
        // the rows follow the newly chosen hero.
        form()->onShow();
        std::vector<int> skills;
        std::vector<int> costs;
        for (int r = 0; r < FormHeroStatus::ROW_COUNT; ++r) {
            skills.push_back(form()->getSkillIdx(r));
            costs.push_back(form()->getCost(r));
        }
        EXPECT_EQ(skills, c.skills) << "hero " << c.nHero;
        EXPECT_EQ(costs, c.costs) << "hero " << c.nHero;
        EXPECT_STREQ(form()->getName(0, 0)->getText(), c.pFirstName);
    }
    // The loop leaves hero 3 active, so these names are that hero's. A name can have two parts,
    // picked by the second argument: row 5 reads "Mage" and "Commander".
    EXPECT_STREQ(form()->getName(1, 0)->getText(), "Wisdom");
    EXPECT_STREQ(form()->getName(2, 0)->getText(), "Power");
    EXPECT_STREQ(form()->getName(5, 0)->getText(), "Mage");
    EXPECT_STREQ(form()->getName(5, 1)->getText(), "Commander");
}

TEST_F(FormHeroStatusTest, TheRankCapRisesWithReputation)
{
    // The cap stays at 50 up to reputation 6 and then rises by 25 a level, so reputation 8 gives
    // 50 + 2 x 25 = 100.
    const int caps[11] = {50, 50, 50, 50, 50, 50, 50, 75, 100, 125, 150};
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(FormHeroStatus::rankCap(r), caps[r]) << "reputation " << r;
    setStars(7); // 9 maps x 7 stars: 700 hundredths, level 7
    show();
    EXPECT_EQ(hero().getReputation(), 7);
    EXPECT_EQ(form()->getRankCap(), 75);
}

TEST_F(FormHeroStatusTest, PlusBooksARankAtItsCostAndIsDimmedBelowTheCostOrAtTheCap)
{
    // Three points pay for one rank of Combat at 2 and leave 1, too few for a second. The cap is
    // not in play for row 0, so its dimming comes from the cost alone.
    hero().m_nSkillPoints = 3;
    hero().m_nSkills[0] = 0;
    hero().m_nSkills[1] = 49;
    show();
    // An alpha of 128 is a dimmed button and 255 a usable one. Minus starts dimmed because no rank
    // has been booked yet.
    EXPECT_EQ(form()->getMinus(0)->getAlpha(), 128);
    EXPECT_EQ(form()->getPlus(0)->getAlpha(), 255);
    tapOn(form()->getPlus(0)); // Combat costs 2
    EXPECT_EQ(form()->getBooked(0), 1);
    // The points leave the hero as soon as a rank is booked, while the rank itself waits in the
    // form until the screen is left.
    EXPECT_EQ(hero().m_nSkillPoints, 1);
    EXPECT_STREQ(form()->getRank(0)->getText(), "1");
    EXPECT_STREQ(form()->getPoints()->getText(), "1");
    EXPECT_EQ(form()->getMinus(0)->getAlpha(), 255);
    EXPECT_EQ(form()->getPlus(0)->getAlpha(), 128); // 1 point, cost 2
    tapOn(form()->getPlus(0));
    EXPECT_EQ(form()->getBooked(0), 1);
    EXPECT_EQ(hero().m_nSkillPoints, 1);
    // Morale costs 1 and stands at 49: one more reaches the cap of 50, then "+" is dimmed.
    tapOn(form()->getPlus(1));
    EXPECT_EQ(form()->getBooked(1), 1);
    EXPECT_EQ(hero().m_nSkillPoints, 0);
    // Fresh points rule out the cost as the reason for dimming. Committed rank 49 plus 1 booked
    // equals the cap of 50, so booked ranks count toward the cap too.
    hero().m_nSkillPoints = 5;
    form()->setStatusUI();
    EXPECT_EQ(form()->getPlus(1)->getAlpha(), 128);
    tapOn(form()->getPlus(1));
    EXPECT_EQ(form()->getBooked(1), 1);
}

TEST_F(FormHeroStatusTest, MinusNeverGoesBelowTheCommittedRank)
{
    // Minus can only return booked ranks. The first tap finds none, so it neither lowers the
    // committed rank 5 nor refunds a point.
    hero().m_nSkillPoints = 4;
    hero().m_nSkills[3] = 5;
    show();
    tapOn(form()->getMinus(3));
    EXPECT_EQ(form()->getBooked(3), 0);
    EXPECT_EQ(hero().m_nSkillPoints, 4);
    tapOn(form()->getPlus(3));
    tapOn(form()->getPlus(3));
    EXPECT_EQ(hero().m_nSkillPoints, 2);
    tapOn(form()->getMinus(3));
    tapOn(form()->getMinus(3));
    // This is one tap more than was booked. The points go 4, 2 and back to 4, and must not reach
    // 5.
    tapOn(form()->getMinus(3));
    EXPECT_EQ(form()->getBooked(3), 0);
    EXPECT_EQ(hero().m_nSkillPoints, 4);
    EXPECT_EQ(hero().m_nSkills[3], 5);
}

TEST_F(FormHeroStatusTest, MoraleTooltipsAtRanksThreeAndFour)
{
    // Each rank of Morale adds half a point of gate defense and one percent of tokens. An odd rank
    // shows the fraction, 3 x 0.5 = 1.5, and an even one a plain whole number.
    hero().m_nSkills[1] = 3;
    show();
    EXPECT_EQ(lines(form()->getRank(1)), (std::vector<std::string>{"Morale", "Rank: 3     Upgrade Cost: 1",
                                                                    "+1.5 to gate defense",
                                                                    "+3% Token earned from victory"}));
    hero().m_nSkills[1] = 4;
    form()->setStatusUI();
    EXPECT_EQ(lines(form()->getName(1, 0)), (std::vector<std::string>{"Morale", "Rank: 4     Upgrade Cost: 1",
                                                                       "+2 to gate defense",
                                                                       "+4% Token earned from victory"}));
}

TEST_F(FormHeroStatusTest, TheMagesRowsDescribeHerSkills)
{
    // The mage has to be made active before the ranks are written, since hero() stands for the
    // active hero.
    profile().m_nActiveHero = DataHero::DIDORA;
    hero().m_nSkills[6] = 10;
    hero().m_nSkills[4] = 2;
    show();
    // getRank() takes a row while m_nSkills takes a skill index. For the mage, skill 6 stands in
    // row 0, but skill 4 is also row 4.
    EXPECT_EQ(lines(form()->getRank(0)), (std::vector<std::string>{"Sorcery", "Rank: 10     Upgrade Cost: 1",
                                                                    "+112 to hero's attack rating",
                                                                    "+20 to hero's attack radius"}));
    EXPECT_EQ(lines(form()->getRank(4)), (std::vector<std::string>{"Bowmen Commander", "Rank: 2     Upgrade Cost: 4",
                                                                    "+2% to all ranged unit's attack rating"}));
}

TEST_F(FormHeroStatusTest, ThePortraitShowsTheBookedRanksAndLeavingCommitsThem)
{
    // Four points buy exactly four ranks of Morale at 1 each, and rank 4 gives the gate defense of
    // 2 looked for below.
    hero().m_nSkillPoints = 4;
    hero().m_nSkills[1] = 0;
    show();
    // The match is on a whole tooltip line, so "Gate defense: +2" would not be found inside a
    // longer line such as "Gate defense: +2.5".
    const auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    EXPECT_FALSE(has(lines(form()->getPortrait()), "Gate defense: +2"));
    tapOn(form()->getPlus(1));
    tapOn(form()->getPlus(1));
    tapOn(form()->getPlus(1));
    tapOn(form()->getPlus(1));
    EXPECT_TRUE(has(lines(form()->getPortrait()), "Gate defense: +2"));
    EXPECT_EQ(hero().m_nSkills[1], 0); // booked, not yet committed
    // The count is taken after the booking, so the single write expected below belongs to leaving
    // the screen.
    const int nWrites = writes();
    tapOn(form()->getBack());
    EXPECT_EQ(hero().m_nSkills[1], 4);
    // The points were already paid while booking. The commit moves the ranks over and must not
    // charge for them again.
    EXPECT_EQ(hero().m_nSkillPoints, 0);
    EXPECT_EQ(writes(), nWrites + 1);
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_HERO); }, 60));
    // The equipment screen was rebuilt: its tooltip has the committed rank.
    EXPECT_TRUE(has(lines(static_cast<FormHero*>(game().getForm(Game::FORM_HERO))->getStats()), "Gate defense: +2"));
}

TEST_F(FormHeroStatusTest, LeavingWithoutBookingSavesNothing)
{
    hero().m_nSkillPoints = 4;
    show();
    tapOn(form()->getPlus(0));
    tapOn(form()->getMinus(0));
    // The booking was taken back, so nothing is left to commit. What counts is the net result and
    // not whether a button was touched.
    const int nWrites = writes();
    tapOn(form()->getBack());
    EXPECT_EQ(writes(), nWrites);
    EXPECT_EQ(hero().m_nSkillPoints, 4);
}

} // namespace
