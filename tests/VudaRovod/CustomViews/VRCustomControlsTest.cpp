// The dashboard's custom controls with the generated bundle's pictures: badges widening about
// their centre, the button grid, styled buttons and their title colours, fields that grow or
// make room for the keyboard stand-in, the framed text view, the gradient backgrounds read back
// from the headless surface, the rounded box, the toggle, the tap catcher, the friendship mark and
// the page strip.
#include "FakeUiLoop.h"
#include "HeadlessScreen.h"
#include "LabelDrawing.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "CustomViews/VRBadgeButton.h"
#include "CustomViews/VRBadgeView.h"
#include "CustomViews/VRButtonPanel.h"
#include "CustomViews/VRCountText.h"
#include "CustomViews/VRDefaultButton.h"
#include "CustomViews/VRDefaultTextField.h"
#include "CustomViews/VRDefaultTextView.h"
#include "CustomViews/VRExpandableSinglelineTextField.h"
#include "CustomViews/VRMultilineTextField.h"
#include "CustomViews/VRPageSelectionView.h"
#include "CustomViews/VRPatternedGradientView.h"
#include "CustomViews/VRRoundedRectView.h"
#include "CustomViews/VRToggleControl.h"
#include "CustomViews/VRTouchReceiverView.h"
#include "CustomViews/VRUserRelationshipIndicator.h"
#include "ImageManagement/VRImageCache.h"
#include "ImageManagement/VRImageLoader.h"
#include "USer/VRUser.h"
#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/InterfaceFile.h"
#include "ui/Keyboard.h"
#include "ui/UiClock.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace platform;
using namespace platform::ui;

// Bundle pictures are shared through the picture cache, as in the running client.
class PictureCache : public testing::Environment {
public:
    // Runs once before the first test. Several tests compare a view's picture by pointer with a
    // fresh loadImage of the same name, which holds only while the cache hands out one shared
    // object.
    void SetUp() override { VRImageCache::initializeCache(); }
    void TearDown() override { VRImageCache::shutdownCache(); }
};
// Registered while statics are set up, before the tests start. GoogleTest owns the environment
// from then on, so nothing here may delete it.
const testing::Environment* const s_pCache = testing::AddGlobalTestEnvironment(new PictureCache);

class CustomControlsTest : public testing::Test {
protected:
    // One more second of the loop lets animations and delayed calls end while m_ui still exists.
    // The screen query is static and a failed ASSERT leaves a test before its own reset, so it is
    // dropped here as well, or the next test would see a large screen.
    void TearDown() override
    {
        run(1);
        VRDashboardScreen::setQuery(nullptr);
    }
    void run(double seconds) { m_ui.run(seconds); }
    // The objects of an interface file's text (the file must read).
    static std::vector<Ref<Object>> read(const std::string& text, Object* owner = nullptr)
    {
        // A read error is reported with EXPECT, since ASSERT cannot be used in a function that
        // returns a value. The caller still gets the object list and has to check it.
        const InterfaceFile::Result result = InterfaceFile::read(text, owner);
        EXPECT_TRUE(result.ok()) << result.error.text();
        return result.objects;
    }
    // Gives the first top-level object as a T, or null if the text made no object or one of
    // another type, so callers assert the result before using it. The returned Ref keeps the
    // object once the local list is gone.
    template <class T>
    static Ref<T> first(const std::string& text)
    {
        std::vector<Ref<Object>> objects = read(text);
        return objects.empty() ? nullptr : Ref<T>(dynamic_cast<T*>(objects.front().get()));
    }

    // GoogleTest builds a new fixture for each test, so timers and animations of one test do not
    // reach the next.
    vrtest::FakeUiLoop m_ui;
};

double centreX(const View& view)
{
    return view.frame().midX();
}

TEST_F(CustomControlsTest, ABadgeWidensAndNarrowsAboutItsCentreAndHidesAtZero)
{
    Ref<VRBadgeView> badge = VRBadgeView::redBadge();
    ASSERT_NE(badge->leftCap()->image(), nullptr) << "the badge pictures are in the bundle";
    EXPECT_LE(badge->leftCap()->image()->height(), 29);
    EXPECT_EQ(badge->frame().size, VRBadgeView::minimumSize());
    EXPECT_TRUE(badge->isHidden());
    // The centre is set while the badge is still hidden at zero; the widths that follow are laid
    // out about this point.
    badge->setCenter({100, 50});

    const Font& font = badge->valueLabel()->font();
    badge->setValue(12);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->value(), 12);
    EXPECT_NEAR(badge->valueLabel()->bounds().size.width, font.widthOf("12"), 1e-9);
    const double wide = badge->frame().size.width;
    const double wideCentre = centreX(*badge);
    // The centre may be off by up to a point, but the checks on width below allow no such slack.
    EXPECT_NEAR(wideCentre, 100, 1.0);

    badge->setValue(7);
    // The room beside the digits is constant, so the badge narrows by just the difference of the
    // two texts. If "12" measured 14 and "7" measured 7, it would lose 7. This holds as long as
    // the 29-point minimum does not cut the narrowing short.
    EXPECT_NEAR(wide - badge->frame().size.width, font.widthOf("12") - font.widthOf("7"), 1e-9);
    EXPECT_GE(badge->frame().size.width, 29);
    EXPECT_NEAR(centreX(*badge), wideCentre, 1.0);
    EXPECT_EQ(badge->frame().size.height, 29);

    badge->setValue(0);
    EXPECT_TRUE(badge->isHidden());
    badge->setFrame({0, 0, 10, 5});
    // A frame below the minimum is raised to it in both directions: 10 by 5 becomes 29 by 29.
    EXPECT_EQ(badge->frame().size, (Size{29, 29}));
    // Green badges come the same way; an interface file's coloured badges set themselves up.
    EXPECT_NE(VRBadgeView::greenBadge()->centerView()->image(), nullptr);
    Ref<VRBadgeView> fromFile = first<VRBadgeView>("VRGreenBadgeView frame=\"10 10 40 29\"\nend\n");
    ASSERT_TRUE(fromFile);
    ASSERT_NE(fromFile->valueLabel(), nullptr);
    // No value was given in the file, so the badge starts at zero and hidden although its parts
    // are already built.
    EXPECT_TRUE(fromFile->isHidden());
    // The cap ends at 40 in the badge's own coordinates, the full width of the file's frame; the
    // frame's x of 10 plays no part.
    EXPECT_EQ(fromFile->rightCap()->frame().maxX(), 40);
}

using vrtest::drawsWhole;

TEST(CountText, WholeWhereThereIsRoomElseAShortFormThatReadsAsANumber)
{
    // For one count: abbreviated has at most one decimal, units has none, and badge is the text
    // for a small round badge, which stops at "99+".
    struct Case {
        uint64_t count;
        const char* abbreviated;
        const char* units;
        const char* badge;
    };
    // Short forms are cut, not rounded, so they do not claim more than there is: 1'250 gives
    // "1.2K" and 99'950 gives "99.9K", not "100K". A zero tenth is left out, as in "1K", and from
    // 100 units on there is no tenth: 999'999 gives "999K". The last two rows are the largest
    // signed and unsigned 64-bit values.
    const Case cases[] = {
        {0, "0", "0", "0"},
        {7, "7", "7", "7"},
        {99, "99", "99", "99"},
        {100, "100", "100", "99+"},
        {999, "999", "999", "99+"},
        {1'000, "1K", "1K", "99+"},
        {1'250, "1.2K", "1K", "99+"},
        {99'950, "99.9K", "99K", "99+"},
        {100'000, "100K", "100K", "99+"},
        {999'999, "999K", "999K", "99+"},
        {1'999'999, "1.9M", "1M", "99+"},
        {2'147'483'647, "2.1B", "2B", "99+"},
        {4'294'967'295, "4.2B", "4B", "99+"},
        {9'223'372'036'854'775'807ull, "9.2Qi", "9Qi", "99+"},
        {18'446'744'073'709'551'615ull, "18.4Qi", "18Qi", "99+"},
    };
    const Ref<Font> font = Font::boldSystemFont(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(VRCountText::abbreviated(c.count), c.abbreviated);
        EXPECT_EQ(VRCountText::badge(c.count), c.badge);
        EXPECT_EQ(VRCountText::whole(c.count), std::to_string(c.count));
        // With room the whole number; without, the short form.
        EXPECT_EQ(VRCountText::fitting(c.count, *font, 1000), std::to_string(c.count));
        // The width offered is exactly that of the short form, so a text that just fits must count
        // as fitting. For counts below 1'000 the short form is the whole number and the result is
        // the same.
        EXPECT_EQ(VRCountText::fitting(c.count, *font, font->lineExtent(c.abbreviated).width), c.abbreviated);
        // Without room for the tenths, the whole units.
        EXPECT_EQ(VRCountText::abbreviatedWhole(c.count), c.units);
        // For 1'250 the width of "1K" is too narrow for "1.2K", so the tenths go before anything
        // else is given up.
        EXPECT_EQ(VRCountText::fitting(c.count, *font, font->lineExtent(c.units).width), c.units);
        EXPECT_EQ(VRCountText::parse(std::to_string(c.count)), c.count);
    }
    // Twenty-three digits do not fit in 64 bits. The result stops at the largest value instead of
    // wrapping round to a small one.
    EXPECT_EQ(VRCountText::parse("99999999999999999999999"), UINT64_MAX);
    EXPECT_EQ(VRCountText::parse(""), 0u);
    // Reading stops at the first character that is not a digit, so "12 new" counts as 12.
    EXPECT_EQ(VRCountText::parse("12 new"), 12u);
}

TEST_F(CustomControlsTest, AHugeCountShowsWholeOnItsBadgeAndBesideANameAsAShortNumber)
{
    // Badges: the count whole up to 99, "99+" past it, drawn whole, never wrapped through an int.
    for (const uint64_t count : {uint64_t{42}, uint64_t{100'000}, uint64_t{2'147'483'648}, uint64_t{4'294'967'295},
                                 uint64_t{9'223'372'036'854'775'807}}) {
        SCOPED_TRACE(count);
        Ref<VRBadgeView> badge = VRBadgeView::redBadge();
        // 2'147'483'648 is one more than a 32-bit int can hold and 4'294'967'295 would turn into
        // -1 in one. Either would give a wrong or hidden badge if the count passed through an int
        // on its way.
        badge->setCount(count);
        EXPECT_FALSE(badge->isHidden());
        EXPECT_TRUE(drawsWhole(*badge->valueLabel(), count > 99 ? "99+" : std::to_string(count)));
        // No wider than a badge of 100 unread.
        Ref<VRBadgeView> hundred = VRBadgeView::redBadge();
        hundred->setCount(100);
        // Counts above 99 draw the same "99+" as 100 does, so their badges are equally wide; 42
        // needs less.
        EXPECT_LE(badge->frame().size.width, hundred->frame().size.width);
    }
    // A count beside a name: the whole number where the label has room, else "9.2Qi", drawn whole.
    Ref<Label> score = View::make<Label>({0, 0, 60, 20});
    score->setFont(Font::boldSystemFont(12));
    VRCountText::show(*score, 1'234);
    EXPECT_TRUE(drawsWhole(*score, "1234"));
    // The same 60-point label is used again, so the choice has to follow the new count: "1234" had
    // room as it stood, nineteen digits have not.
    VRCountText::show(*score, 9'223'372'036'854'775'807ull);
    EXPECT_TRUE(drawsWhole(*score, "9.2Qi"));
}

TEST_F(CustomControlsTest, ABadgeButtonCarriesItsBadgeAtTheOffsetOfItsFile)
{
    // The button names its badge before the badge appears in the text, so references are settled
    // only after the objects have been read.
    std::vector<Ref<Object>> objects = read("View frame=\"0 0 320 200\"\n"
                                            "  VRBadgeButton id=button frame=\"20 30 100 40\" badgeView=@badge\n"
                                            "  VRRedBadgeView id=badge frame=\"105 20 29 29\"\n"
                                            "end\n");
    ASSERT_EQ(objects.size(), 1u);
    auto* root = static_cast<View*>(objects[0].get());
    auto* button = dynamic_cast<VRBadgeButton*>(root->subviews()[0].get());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->badgeView(), nullptr);
    EXPECT_TRUE(button->isAwake());
    // The offset is the badge's origin less the button's, both in the parent: 105 - 20 = 85 and 20
    // - 30 = -10.
    EXPECT_EQ(button->badgeOffset(), (Point{85, -10}));
    button->setFrame({50, 100, 100, 40});
    // The badge is a sibling of the button, not a child, so it has to be moved along: 50 + 85 =
    // 135 and 100 - 10 = 90.
    EXPECT_EQ(button->badgeView()->frame().origin, (Point{135, 90}));
    button->setCenter({200, 200});
    // Moving by the centre must carry the badge too. Centre (200, 200) puts the 100 by 40 button
    // at (150, 180), and the offset takes the badge to (235, 170).
    EXPECT_EQ(button->badgeView()->frame().origin, (Point{235, 170}));
    button->setBadgeNumber(4);
    EXPECT_EQ(button->badgeNumber(), 4);
    // Moved into another view, the badge goes along, just above the button.
    auto other = View::make({0, 0, 320, 200});
    auto cover = View::make({});
    other->addSubview(cover.get());
    // The button goes in below the cover that is already there. The badge must land between the
    // two, at index 1; added at the end it would lie above the cover.
    other->insertSubview(button, 0);
    ASSERT_EQ(other->subviews().size(), 3u);
    EXPECT_EQ(other->subviews()[1].get(), button->badgeView());
}

TEST(ButtonPanel, A320By200PanelOf57PointButtonsHas3RowsOf4Centred)
{
    // Each further button costs 57 + 10 = 67 points, and the last one needs no gap: floor((320 +
    // 10) / 67) = 4 columns and floor((200 + 10) / 67) = 3 rows. The 14 slots are more than the 12
    // that fit.
    Ref<VRButtonPanel> panel = VRButtonPanel::panelWithFrame({0, 0, 320, 200}, 14, {57, 57}, {10, 10}, nullptr);
    for (int i = 0; i < 5; ++i)
        panel->setButton(View::make<Button>({0, 0, 57, 57}).get(), i);
    panel->layoutIfNeeded();
    EXPECT_EQ(panel->rows(), 3);
    EXPECT_EQ(panel->columns(), 4);
    // A reference, so the checks further down see the frames of later layouts without asking
    // again. The size is the panel's 14 slots, not the 5 buttons set.
    const auto& slots = panel->buttons();
    ASSERT_EQ(slots.size(), 14u);
    // Four columns take 4 * 57 + 3 * 10 = 258 points, which leaves (320 - 258) / 2 = 31 on each
    // side.
    EXPECT_EQ(slots[0]->frame(), Rect(31, 0, 57, 57));
    EXPECT_EQ(slots[3]->frame().maxX(), 31 + 258);
    EXPECT_EQ(slots[4]->frame(), Rect(31, 67, 57, 57));
    // Slots fill row by row: slot 11 is column 3 of row 2, at 31 + 201 across and 134 down. Slots
    // 12 and 13 would start a fourth row and are hidden.
    EXPECT_EQ(slots[11]->frame().origin, (Point{31 + 3 * 67, 134}));
    EXPECT_FALSE(slots[11]->isHidden());
    EXPECT_TRUE(slots[12]->isHidden());
    EXPECT_TRUE(slots[13]->isHidden());
    // Filled slots hold entries with their enabled button at the origin; the rest are placeholders.
    auto* entry = dynamic_cast<VRButtonPanelEntry*>(slots[2].get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->button()->frame().origin, (Point{0, 0}));
    EXPECT_EQ(dynamic_cast<VRButtonPanelEntry*>(slots[5].get()), nullptr);

    // A disabled button gets its decoration centred over it; nil takes it away.
    Ref<Image> mark = VRImageLoader::loadImage("VRChallengeIconLost.png");
    ASSERT_TRUE(mark);
    panel->disableButton(entry->button(), mark);
    EXPECT_FALSE(entry->button()->isEnabled());
    ASSERT_NE(entry->decoration(), nullptr);
    // The decoration is placed in the entry's coordinates, so the middle of a 57-point button is
    // 28.5 wherever the slot lies.
    EXPECT_EQ(entry->decoration()->center(), (Point{28.5, 28.5}));
    panel->disableButton(entry->button(), nullptr);
    EXPECT_EQ(entry->decoration(), nullptr);

    // Centred vertically under a header, below a navigation bar.
    auto header = View::make({0, 0, 100, 30});
    panel->setHeaderView(header.get());
    panel->setCenteredVertically(true);
    panel->setWithNavBar(true);
    // The changes above only take effect with this layout; until then the slots keep the frames of
    // the first one.
    panel->layoutIfNeeded();
    // The header is centred across the panel, (320 - 100) / 2 = 110, and takes 30 of the 200
    // points of height, leaving 170 for buttons.
    EXPECT_EQ(header->frame().origin, (Point{110, 0}));
    EXPECT_EQ(panel->rows(), 2);  // floor((170 + 10) / 67)
    // Two rows are 2 * 57 + 10 = 124 high. Half of the spare 46 points is 23, the header adds 30
    // and the navigation bar takes off 15, so the first row starts at 38.
    EXPECT_EQ(slots[0]->frame().origin, (Point{31, std::round((170 - 124) / 2.0 + 30) - 15}));
    panel->removeAllButtons();
    EXPECT_EQ(dynamic_cast<VRButtonPanelEntry*>(panel->buttons()[2].get()), nullptr);
    panel->setFixedNumColumns(2);
    panel->layoutIfNeeded();
    // The fixed number wins over the four columns that would fit, and the narrower block of 124
    // points is centred afresh, at 98.
    EXPECT_EQ(panel->columns(), 2);
    EXPECT_EQ(panel->buttons()[0]->frame().origin.x, std::round((320 - 124) / 2.0));
}

TEST_F(CustomControlsTest, StyledButtonsTakeTheirPictureHeightAndWhiteOnlyForDefaultTitles)
{
    std::vector<Ref<Object>> objects = read("View frame=\"0 0 320 200\"\n"
                                            "  VRGreenButton frame=\"10 10 120 20\" title=Custom titleColor=#ff8000\n"
                                            "  VRGreenButton frame=\"10 60 120 20\" title=Default\n"
                                            "  VRRedBorderedButton frame=\"10 100 120 20\" title=Black titleColor=black\n"
                                            "  VRShadowedGreyButton frame=\"10 150 120 50\" title=Kept\n"
                                            "end\n");
    ASSERT_EQ(objects.size(), 1u);
    const auto& buttons = static_cast<View*>(objects[0].get())->subviews();
    auto* custom = dynamic_cast<VRDefaultButton*>(buttons[0].get());
    auto* plain = dynamic_cast<VRDefaultButton*>(buttons[1].get());
    auto* black = dynamic_cast<VRDefaultButton*>(buttons[2].get());
    auto* shadowed = dynamic_cast<VRDefaultButton*>(buttons[3].get());
    ASSERT_TRUE(custom && plain && black && shadowed);
    // A colour of its own survives the styling.
    EXPECT_EQ(custom->currentTitleColour(), Colour::rgb255(255, 128, 0));
    EXPECT_EQ(plain->currentTitleColour(), Colour::white());
    EXPECT_EQ(plain->titleColourForState(StateHighlighted), Colour::white());
    // Black written in the file is treated like a title with no colour set, so it turns white. A
    // black title cannot be had from this style by naming it in the file.
    EXPECT_EQ(black->currentTitleColour(), Colour::white());
    EXPECT_EQ(custom->titleShadowOffset(), (Size{0, -1}));
    // The small green picture is 30 high; the bordered red one as high as a standard button.
    Ref<Image> small = VRImageLoader::loadImage("VRButtonSmallGreen.png");
    Ref<Image> red = VRImageLoader::loadImage("VRButtonRed.png");
    ASSERT_TRUE(small && red);
    // The file asked for 20, but the picture's height wins; these pictures are stretched across
    // only.
    EXPECT_EQ(custom->frame().size.height, small->height());
    EXPECT_EQ(black->frame().size.height, red->height());
    ASSERT_NE(plain->backgroundImageForState(StateNormal), nullptr);
    // Half the picture's width is kept as the left cap, so the rounded ends keep their shape when
    // the button is wider than the picture.
    EXPECT_EQ(plain->backgroundImageForState(StateNormal)->leftCapWidth(), small->width() / 2);
    EXPECT_NE(plain->backgroundImageForState(StateHighlighted), plain->backgroundImageForState(StateNormal));
    // The shadowed style keeps the title's colour and the button's height.
    EXPECT_EQ(shadowed->frame().size.height, 50);
    // With a cap of 20 at the top this picture can stretch downwards too, which is why the 50
    // points of the file may stay.
    EXPECT_EQ(shadowed->backgroundImageForState(StateNormal)->topCapHeight(), 20);

    // Code-made buttons; names of the bordered pictures follow the screen size.
    EXPECT_EQ(VRDefaultButton::buttonImageName("Green"), "VRButtonGreen.png");
    // The query is static and stands in for a large screen until it is reset below. The checks
    // between the two calls depend on it, so their order matters.
    VRDashboardScreen::setQuery([] {
        VRDashboardScreen::Facts facts;
        facts.bLargeScreen = true;
        return facts;
    });
    // The size suffix comes after the pressed mark: "RedHit" becomes "RedHitIPad".
    EXPECT_EQ(VRDefaultButton::buttonImageName("RedHit"), "VRButtonRedHitIPad.png");
    Ref<VRDefaultButton> bordered = VRDefaultButton::greenBoderedButton({0, 0, 100, 10});
    EXPECT_EQ(bordered->frame().size.height, VRImageLoader::loadImage("VRButtonGreenIPad.png")->height());
    VRDashboardScreen::setQuery(nullptr);
    Ref<VRDefaultButton> text = VRDefaultButton::textButton({0, 0, 100, 10});
    EXPECT_EQ(text->backgroundImageForState(StateNormal), nullptr);
    // A text button has no picture to take a height from, so it keeps the 10 it was given.
    EXPECT_EQ(text->frame().size.height, 10);
}

TEST_F(CustomControlsTest, AButtonIconSitsTenPointsInWithTheTitleMovedOverIt)
{
    std::vector<Ref<Object>> objects = read("View frame=\"0 0 320 200\"\n"
                                            "  VRGreyButton id=button frame=\"40 50 160 20\" title=Invite iconImageView=@icon\n"
                                            "  ImageView id=icon frame=\"0 0 16 16\" image=VRFriendshipIndicatorFollowedByLocalUser.png\n"
                                            "end\n");
    const auto& views = static_cast<View*>(objects[0].get())->subviews();
    auto* button = dynamic_cast<VRDefaultButton*>(views[0].get());
    ASSERT_NE(button, nullptr);
    View* icon = views[1].get();
    EXPECT_EQ(button->contentEdgeInsets().left, 20);
    // The icon's centre is the button's left edge, 10 points in, plus half of its own 16. Down, it
    // is 15, half of a height of 30: the button already has its picture's height, not the 20 of
    // the file.
    EXPECT_EQ(icon->center(), (Point{40 + 10 + 8, 50 + 15}));
    button->setFrame({60, 80, 160, 30});
    // The icon is the button's sibling, so it does not move with it by itself; after this layout
    // it must be at the new place.
    button->layoutIfNeeded();
    EXPECT_EQ(icon->center(), (Point{60 + 10 + 8, 80 + 15}));
    button->setHidden(true);
    // For the same reason hiding the button has to hide the icon explicitly, or it would be left
    // standing alone.
    EXPECT_TRUE(icon->isHidden());
}

TEST_F(CustomControlsTest, AnExpandableFieldGrowsToItsLineLimitAndNeverBelowItsMinimum)
{
    // Counts the field's notices. It is attached only after the file has been read, so resizing
    // during setup is not in the count.
    struct Resizes : VRExpandableSinglelineTextFieldDelegate {
        void multilineTextFieldDidResize(VRExpandableSinglelineTextField&) override { ++n; }
        int n = 0;
    } resizes;
    Ref<VRExpandableSinglelineTextField> field =
        first<VRExpandableSinglelineTextField>("VRExpandableSinglelineTextField frame=\"0 0 200 30\" maxLines=3 font=\"system 14\"\nend\n");
    ASSERT_TRUE(field);
    ASSERT_NE(field->internalTextView(), nullptr);
    field->setMultilineTextFieldDelegate(&resizes);
    const double line = field->lineHeight();
    EXPECT_GT(line, 10);
    EXPECT_EQ(field->minLines(), 1);
    EXPECT_TRUE(field->shouldModifySize());

    field->setText("short");
    // The height is the lines plus a constant 7 points, for one line as for three.
    EXPECT_DOUBLE_EQ(field->frame().size.height, line + 7);
    std::string text;
    double previous = field->frame().size.height;
    for (int words = 0; words < 40; ++words) {
        text += "word ";
        field->setText(text);
        // Most added words do not start a new line, so the height may stay the same but must not
        // drop while text is added.
        EXPECT_GE(field->frame().size.height, previous);
        previous = field->frame().size.height;
    }
    // Forty words need more than three lines at this width; the field stops at maxLines and the
    // inner view scrolls the rest.
    EXPECT_DOUBLE_EQ(field->frame().size.height, 3 * line + 7);
    EXPECT_EQ(field->text(), text);
    field->setText("");
    EXPECT_DOUBLE_EQ(field->frame().size.height, line + 7);
    // One notice for "short", forty for the growing text and one for the empty text. A notice
    // therefore comes with each text set, also when the height stays the same.
    EXPECT_EQ(resizes.n, 42);

    // Typing goes through the inner text view, which asks the field first.
    auto window = makeRef<Window>();
    window->addSubview(field.get());
    // The field can only take the focus inside a window, so it is added to one first.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->internalTextView()->insertText(text);
    EXPECT_DOUBLE_EQ(field->frame().size.height, 3 * line + 7);
    // The whole text goes in as one insertion, so it adds a single notice to the 42.
    EXPECT_EQ(resizes.n, 43);
    field->setMultilineTextFieldDelegate(nullptr);
    field->removeFromSuperview();
    // The inner view's content is whole lines with the fixed inset.
    EXPECT_DOUBLE_EQ(std::fmod(field->internalTextView()->contentSize().height, line), 0.0);
    EXPECT_EQ(field->internalTextView()->contentInset(), (EdgeInsets{3, 0, 3, 0}));
}

TEST_F(CustomControlsTest, AManagedFieldShrinksItsScrollViewOncePerKeyboardAndRestoresItExactly)
{
    auto window = makeRef<Window>();
    // The scroll view reaches from 44 to 411, so an open keyboard covers its lower part. Both
    // fields lie far below the visible part of the 900-point content.
    auto scroll = View::make<ScrollView>({0, 44, 320, 367});
    scroll->setContentSize({320, 900});
    auto first = View::make<VRDefaultTextField>({20, 600, 200, 31});
    auto second = View::make<VRDefaultTextField>({20, 700, 200, 31});
    first->setManageScrollViewOnFocus(true);
    second->setManageScrollViewOnFocus(true);
    first->setCloseKeyboardOnReturn(true);
    // Managing the scroll view puts a helper in as the field's delegate, and it is the helper that
    // hears when editing starts and ends.
    EXPECT_NE(first->intermediateDelegate(), nullptr);
    EXPECT_EQ(first->delegate(), first->intermediateDelegate());
    scroll->addSubview(first.get());
    scroll->addSubview(second.get());
    window->addSubview(scroll.get());
    // What is left of the scroll view above the keyboard: a screen 480 high less a keyboard of
    // 216, less the 44 above the view, makes 220.
    const double expected = 480 - 216 - 44;
    // The second round would show a frame that was saved while already shrunk, or one that drifts
    // a little with each keyboard.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(first->becomeFirstResponder());
        run(1);
        scroll->advance();  // the compositor moves the scrolling before each frame
        EXPECT_DOUBLE_EQ(scroll->frame().size.height, expected) << round;
        // The field's lower edge is at 631, so the offset must be past 631 - 220 = 411, less a
        // point of tolerance, for the whole field to show.
        EXPECT_GT(scroll->contentOffset().y, 600 + 31 - expected - 1) << round;
        // Moving to the other field while the keyboard stays shrinks nothing more.
        ASSERT_TRUE(second->becomeFirstResponder());
        run(0.5);
        // A second shrink would subtract the keyboard again from the 220 points; the height must
        // stay what it was.
        EXPECT_DOUBLE_EQ(scroll->frame().size.height, expected) << round;
        // Taking the focus from both fields closes the keyboard, and the frame has to come back
        // exactly, not just nearly.
        window->makeFirstResponder(nullptr);
        run(0.5);
        EXPECT_EQ(scroll->frame(), Rect(0, 44, 320, 367)) << round;
    }
    // Return closes the keyboard of the field that asked for it.
    ASSERT_TRUE(first->becomeFirstResponder());
    run(0.5);
    first->editingKey(EditingKey::Return);
    EXPECT_FALSE(first->isFirstResponder());
    run(0.5);
    EXPECT_EQ(scroll->frame(), Rect(0, 44, 320, 367));
    scroll->removeFromSuperview();
}

TEST_F(CustomControlsTest, AFramedTextViewKeepsItsFramePictureJustBelowIt)
{
    auto parent = View::make({0, 0, 320, 200});
    auto text = View::make<VRDefaultTextView>({10, 20, 200, 80});
    // The frame picture lives in the text view's parent, so there is none before the view has one.
    EXPECT_EQ(text->bgView(), nullptr);
    parent->addSubview(text.get());
    ASSERT_NE(text->bgView(), nullptr);
    ASSERT_EQ(parent->subviews().size(), 2u);
    // Index 0, below the text view, since a picture above it would cover the text.
    EXPECT_EQ(parent->subviews()[0].get(), text->bgView());
    ASSERT_NE(text->bgView()->image(), nullptr);
    EXPECT_EQ(text->bgView()->image()->leftCapWidth(), 7);
    EXPECT_EQ(text->bgView()->frame(), text->frame());
    text->setFrame({30, 40, 100, 50});
    // As a sibling the picture does not follow the text view on its own; each new frame has to be
    // passed on to it.
    EXPECT_EQ(text->bgView()->frame(), Rect(30, 40, 100, 50));
    text->removeFromSuperview();
    // Leaving the parent must take the picture along, or an empty frame would stay on the screen.
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(CustomControlsTest, AMultilineFieldKeepsItsFieldBackgroundAtTheScrolledOffset)
{
    Ref<VRMultilineTextField> field = first<VRMultilineTextField>("VRMultilineTextField frame=\"0 0 200 60\"\nend\n");
    ASSERT_TRUE(field);
    ASSERT_NE(field->backgroundTextField(), nullptr);
    // First among the subviews means drawn behind the others. It takes no touches, so those reach
    // the text view it decorates.
    EXPECT_EQ(field->subviews().front().get(), field->backgroundTextField());
    EXPECT_EQ(field->backgroundTextField()->borderStyle(), BorderStyle::RoundedRect);
    EXPECT_FALSE(field->backgroundTextField()->isUserInteractionEnabled());
    EXPECT_EQ(field->contentInset().top, 4);
    field->setContentInset({10, 2, 3, 4});
    // The top inset is held at 4 whatever the caller asks for; the other three sides are taken as
    // given.
    EXPECT_EQ(field->contentInset(), (EdgeInsets{4, 2, 3, 4}));
    field->setText(std::string(400, 'x'));
    field->setContentOffset({0, 20.7});
    // Subviews move with the content, so the background is shifted by the offset to stay in place
    // on screen. The offset is cut to whole points: 20.7 gives 20, where rounding would give 21.
    EXPECT_EQ(field->backgroundTextField()->frame().origin, (Point{0, 20}));
}

// The colour of a pixel of the pattern picture, and whether the pattern leaves it clear.
bool patternIsClearAt(const Image& pattern, int x, int y)
{
    // The pattern repeats from the view's corner, so the position is taken modulo its size: in a
    // pattern 64 high, row 199 is row 7. This works with screen coordinates only for a view at the
    // origin.
    uint8_t rgba[4];
    pattern.pixel(x % pattern.width(), y % pattern.height(), rgba);
    return rgba[3] == 0;
}

TEST_F(CustomControlsTest, GradientBackgroundsReadBackTheirGreysAtBothEnds)
{
    vrtest::HeadlessScreen screen;
    // Without a headless surface there are no pixels to read, so the test is skipped with the
    // reason instead of failing.
    if (!screen.isReady())
        GTEST_SKIP() << screen.error();
    auto window = makeRef<Window>();
    Ref<VRPatternedGradientView> page = VRPatternedGradientView::defaultView({0, 0, 320, 200});
    Ref<VRPatternedGradientView> plain = VRPatternedGradientView::viewWithFrame(
        {0, 200, 320, 100}, VRPatternedGradientView::createLightGradient(), "");
    plain->setGradientAngle(0);  // left to right
    window->addSubview(page.get());
    window->addSubview(plain.get());
    ASSERT_NE(page->pattern(), nullptr);
    // Cleared to red, so a pixel that was not drawn cannot pass for one of the greys.
    const gl::Picture fb = screen.draw(*window, 255, 0, 0);
    // Down the default view: 128 at the top, 87 at the bottom, where the pattern is clear.
    int checked = 0;
    for (int x = 0; x < 32; ++x) {
        // Where the pattern has ink the grey under it cannot be read, so a column counts only if
        // it is clear in both the top and the bottom row.
        if (!patternIsClearAt(*page->pattern(), x, 0) || !patternIsClearAt(*page->pattern(), x, 199))
            continue;
        EXPECT_TRUE(vrtest::isNear(fb.at(x, 0), 128, 128, 128, 1)) << vrtest::describePixel(fb.at(x, 0));
        EXPECT_TRUE(vrtest::isNear(fb.at(x, 199), 87, 87, 87, 1)) << vrtest::describePixel(fb.at(x, 199));
        ++checked;
    }
    // Guards against a pattern with hardly a clear column, where the loop would check nothing and
    // still pass.
    EXPECT_GT(checked, 4);
    // Across the light one: 230 at the left, 155 at the right.
    EXPECT_TRUE(vrtest::isNear(fb.at(0, 250), 230, 230, 230, 1)) << vrtest::describePixel(fb.at(0, 250));
    EXPECT_TRUE(vrtest::isNear(fb.at(319, 250), 155, 155, 155, 1)) << vrtest::describePixel(fb.at(319, 250));
    // Halfway the grey is (230 + 155) / 2 = 192.5, which may fall either way, so the tolerance is
    // 2 here.
    EXPECT_TRUE(vrtest::isNear(fb.at(160, 250), 192, 192, 192, 2)) << vrtest::describePixel(fb.at(160, 250));

    // A visible content frame keeps both 8 points inside the edges.
    auto frame = View::make({0, 0, 320, 200});
    // The content frame covers the whole page, so it has to be clear and not opaque for the
    // gradient to show through it.
    frame->setBackgroundColour(Colour::clear());
    frame->setOpaque(false);
    page->setContentFrameView(frame.get());
    page->addSubview(frame.get());
    const gl::Picture framed = screen.draw(*window, 255, 0, 0);
    // Four points in lies within the 8-point margin: whatever is seen there, black or the red of
    // the clear, it must not be the gradient's grey.
    EXPECT_TRUE(vrtest::isNear(framed.at(4, 4), 0, 0, 0, 1) || vrtest::isNear(framed.at(4, 4), 255, 0, 0, 1))
        << vrtest::describePixel(framed.at(4, 4));
    EXPECT_FALSE(vrtest::isNear(framed.at(4, 4), 128, 128, 128, 8));
    // The first pixel inside the margin. The grey falls by 41 over 200 rows, under 2 in the first
    // 8, so a tolerance of 3 holds whether the gradient starts at the page's edge or the margin's.
    EXPECT_TRUE(vrtest::isNear(framed.at(8, 8), 128, 128, 128, 3) || !patternIsClearAt(*page->pattern(), 0, 0))
        << vrtest::describePixel(framed.at(8, 8));
}

TEST_F(CustomControlsTest, BackgroundsFromInterfaceFilesTakeTheirPatterns)
{
    struct Case {
        const char* cls;
        bool bGradient;
        const char* pattern;
    } cases[] = {
        {"VRButtonPanelPatternedGradientView", false, "VRButtonPanelBackgroundPattern.png"},
        {"VRProfilePatternedGradientView", false, "VRProfileBackgroundPattern.png"},
        {"VRUnframedIntroPatternedGradientView", true, "VRIntroPattern.png"},
        {"VRIntroPatternedGradientView", true, "VRIntroPattern.png"},
    };
    for (const Case& c : cases) {
        Ref<VRPatternedGradientView> view =
            first<VRPatternedGradientView>(std::string(c.cls) + " frame=\"0 0 100 100\"\nend\n");
        ASSERT_TRUE(view) << c.cls;
        EXPECT_EQ(view->gradient().has_value(), c.bGradient) << c.cls;
        // Compares pointers, not pixels: the view must hold the very picture the cache gives out
        // for this name.
        EXPECT_EQ(view->pattern(), VRImageLoader::loadImage(c.pattern).get()) << c.cls;
        if (c.bGradient) {
            // The direction is a unit vector, with the cosine of the angle in radians as its x:
            // about 0.29, so the gradient runs mostly downwards with a slight lean.
            EXPECT_NEAR(view->direction().x, std::cos(1.2741), 1e-12) << c.cls;
            EXPECT_EQ(view->gradient()->start, Colour::grey(230.0 / 255)) << c.cls;
        }
    }
    Ref<VRPatternedGradientView> intro = VRPatternedGradientView::introView();
    // No frame is passed in, so the view takes the dashboard's current bounds.
    EXPECT_EQ(intro->frame(), VRDashboardScreen::dashboardBounds());
    EXPECT_EQ(intro->gradient()->end, Colour::grey(155.0 / 255));
}

TEST_F(CustomControlsTest, ARoundedBoxFillsInsideItsCornersOnly)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << screen.error();
    auto window = makeRef<Window>();
    auto box = View::make<VRRoundedRectView>({20, 20, 100, 60});
    EXPECT_EQ(box->fillColour(), Colour::black().withAlpha(0.4));
    box->setBackgroundColour(Colour::rgb255(0, 0, 255));
    // The colour goes to the fill and the view's own background stays clear; a real background
    // would paint the square corners as well.
    EXPECT_TRUE(box->backgroundColour().isClear());
    window->addSubview(box.get());
    const gl::Picture fb = screen.draw(*window, 255, 255, 255);
    // The middle of the box, 20 + 50 across and 20 + 30 down. The two checks after it take its
    // first and last corner pixels, (119, 79) being 20 + 100 - 1 and 20 + 60 - 1, which the
    // rounding must leave white.
    EXPECT_TRUE(vrtest::isNear(fb.at(70, 50), 0, 0, 255)) << vrtest::describePixel(fb.at(70, 50));
    EXPECT_TRUE(vrtest::isNear(fb.at(20, 20), 255, 255, 255)) << vrtest::describePixel(fb.at(20, 20));
    EXPECT_TRUE(vrtest::isNear(fb.at(119, 79), 255, 255, 255)) << vrtest::describePixel(fb.at(119, 79));
}

// Taps written down.
class TapJournal final : public Object {
    // The class information behind this is defined below; it lets controls reach the two methods
    // by selector name.
    PLATFORM_OBJECT_CLASS()
public:
    void toggled(Object*) { ++nToggled; }
    void tapped(Object*) { ++nTapped; }
    int nToggled = 0;
    int nTapped = 0;
};

const ClassInfo& TapJournal::staticClass()
{
    return defineClassOnce<TapJournal, Object>("TestTapJournal", [](ClassInfo& cls) {
        cls.action<&TapJournal::toggled>("toggled:");
        // The receiver tells its delegate by this name, so the string must match the one it sends.
        // The toggle's name is free, since the test passes it to addTarget itself.
        cls.action<&TapJournal::tapped>("touchReceiverWasTapped:");
    });
}

TEST_F(CustomControlsTest, TheToggleFlipsOnATapAndTheTouchReceiverTellsItsDelegate)
{
    auto journal = makeRef<TapJournal>();
    auto window = makeRef<Window>();
    auto toggle = View::make<VRToggleControl>({10, 10, 60, 30});
    toggle->addTarget(journal.get(), Selector::named("toggled:"), ValueChanged);
    auto receiver = View::make<VRTouchReceiverView>({10, 100, 100, 100});
    window->addSubview(toggle.get());
    window->addSubview(receiver.get());
    EXPECT_TRUE(toggle->isLeftSelected());
    window->touchDown({20, 20});
    window->touchUp({20, 20});
    // The point (20, 20) lies inside the toggle, which reaches from 10 to 70 across and 10 to 40
    // down. One press and release flips it once.
    EXPECT_FALSE(toggle->isLeftSelected());
    EXPECT_EQ(journal->nToggled, 1);
    toggle->setLeftSelected(true);
    EXPECT_TRUE(toggle->isLeftSelected());
    // A change made from code is announced like a tap, so a listener that sets the toggle from its
    // own action would be called again.
    EXPECT_EQ(journal->nToggled, 2);

    window->touchDown({50, 150});
    window->touchUp({50, 150});
    EXPECT_EQ(journal->nTapped, 0);  // no delegate yet
    receiver->setDelegate(journal.get());
    window->touchDown({50, 150});
    window->touchUp({50, 150});
    EXPECT_EQ(journal->nTapped, 1);
    // The second argument is the tap count of the touch. It lets the test send a double tap
    // without any timing.
    window->touchDown({50, 150}, 2);
    window->touchUp({50, 150});
    EXPECT_EQ(journal->nTapped, 1);  // a double tap is not a tap
    // The receiver and the toggle are both cut loose from the journal before the locals go.
    receiver->setDelegate(nullptr);
    toggle->removeTarget(journal.get(), Selector(), AllEvents);
}

TEST(RelationshipIndicator, ShowsTheMarkOnlyForPlayersTheLocalUserFollows)
{
    auto indicator = makeRef<VRUserRelationshipIndicator>();
    auto followed = makeRef<VRUser>();
    followed->setFollowedByLocalUser(true);
    auto stranger = makeRef<VRUser>();
    // Only the other direction is set here: this player follows the local user but is not followed
    // back, which must not bring up the mark.
    stranger->setFollowsLocalUser(true);
    indicator->setUser(followed.get());
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(indicator->image(), VRImageLoader::loadImage("VRFriendshipIndicatorFollowedByLocalUser.png").get());
    indicator->setUser(stranger.get());
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_EQ(indicator->image(), nullptr);
    // Shows the mark again first, so that the null user has something to hide.
    indicator->setUser(followed.get());
    indicator->setUser(nullptr);
    EXPECT_TRUE(indicator->isHidden());
}

TEST(PageSelection, NumbersEveryPageAndFollowsTheScrolledPage)
{
    // Twelve pages of 30 points make a strip 360 wide with one page in view.
    Ref<VRPageSelectionView> pages = VRPageSelectionView::viewWithFrame({0, 0, 30, 20}, 12);
    ScrollView* scroller = pages->pageScroller();
    EXPECT_EQ(scroller->contentSize(), (Size{360, 20}));
    EXPECT_TRUE(scroller->isPagingEnabled());
    ASSERT_EQ(scroller->subviews().size(), 12u);
    EXPECT_EQ(static_cast<Label*>(scroller->subviews()[11].get())->text(), "12");
    // Pages are numbered from 1 but placed from 0: the label "12" is at index 11 and starts at 11
    // * 30 = 330.
    EXPECT_EQ(scroller->subviews()[11]->frame().origin.x, 330);
    scroller->setContentOffset({90, 0});
    // The current page counts from zero: 90 / 30 = 3, the page labelled "4".
    EXPECT_EQ(pages->currentPage(), 3);
    scroller->setContentOffset({105, 0});
    // Halfway between two pages counts as the next one: 105 / 30 = 3.5 gives 4.
    EXPECT_EQ(pages->currentPage(), 4);
}

} // namespace
