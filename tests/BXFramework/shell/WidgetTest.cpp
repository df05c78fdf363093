// The widgets: what each draws, how touches move them, and the events they send their form.
#include "WidgetSupport.h"

#include "BXPoint.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIImage.h"
#include "BXUIMultiImage.h"
#include "BXUISlider.h"
#include "BXUIText.h"
#include "BXUITiledImage.h"

#include <gtest/gtest.h>

namespace {

using widgettest::FormFixture;
using Lines = std::vector<std::string>;

// ---- Buttons

TEST(BXUIButtonTest, ClickTimingDependsOnThePressedLook)
{
    // Each row is one press at the same point followed by one release, with the full list of
    // events expected after both steps. Comparing the whole list catches a second click as well as
    // a missing one.
    struct Case {
        const char* pWhat;
        bool bPressedLook;
        bool bToolTip;  // a button with tooltip lines takes the focus on the press
        int nReleaseX; // screen x of the release; the button spans 110..149
        Lines afterPress;
        Lines afterRelease; // all events so far: one click per press and release in every case
    };
    const Case cases[] = {
        {"no pressed look: clicks on the press", false, false, 120, {"F event 0 42"}, {"F event 0 42"}},
        {"no pressed look, released outside", false, false, 300, {"F event 0 42"}, {"F event 0 42"}},
        {"no pressed look, tooltip: clicks on the press only", false, true, 120, {"F event 0 42"}, {"F event 0 42"}},
        {"pressed look: clicks on a release inside", true, false, 120, {}, {"F event 0 42"}},
        {"pressed look, tooltip: clicks on the release only", true, true, 120, {}, {"F event 0 42"}},
        {"pressed look, released outside: no click", true, false, 300, {}, {}},
        {"pressed look, released on the right edge (outside)", true, false, 150, {}, {}},
    };
    for (const Case& c : cases) {
        // A new form and journal for each row, so that events and focus from one row cannot leak
        // into the next.
        FormFixture f;
        const BXRect tex(0, 0, 40, 20);
        // Widget positions are relative to the form at (10, 20), so this button lies at screen
        // (110, 50) and takes its 40 x 20 size from the texture rectangle. The press at (115, 55)
        // is therefore inside it.
        auto* pButton = new BXUIButton(&f.m_form, 100, 30, &f.m_image, &tex, 42);
        // The pressed look is the same size of picture starting at (0, 20). Having one is what
        // moves the click from the press to the release.
        if (c.bPressedLook)
            pButton->setHighlight(0, 20);
        if (c.bToolTip)
            pButton->addToolTip("Sell", 0xFFFFFF, nullptr, 0);
        f.press(115, 55);
        EXPECT_EQ(f.events(), c.afterPress) << c.pWhat;
        // While held, the button shows the pressed picture; without a pressed look there is
        // nothing to switch to, so this is checked for those rows only after the release.
        if (c.bPressedLook) {
            EXPECT_EQ(pButton->getTexRect().m_nY, 20) << c.pWhat;
        }
        f.release(c.nReleaseX, 55);
        EXPECT_EQ(f.events(), c.afterRelease) << c.pWhat;
        // The normal look and the loss of focus are expected in all rows, including a release
        // outside the button, where no click follows.
        EXPECT_EQ(pButton->getTexRect().m_nY, 0) << c.pWhat;
        EXPECT_FALSE(pButton->isInFocus()) << c.pWhat;
    }
}

TEST(BXUIButtonTest, ADisabledButtonTakesNoPressAndShowsItsDisabledLook)
{
    FormFixture f;
    const BXRect tex(0, 0, 40, 20);
    auto* pPlain = new BXUIButton(&f.m_form, 0, 0, &f.m_image, &tex, 1);
    auto* pWithLook = new BXUIButton(&f.m_form, 100, 0, &f.m_image, &tex, 2);
    pWithLook->setDisableTex(0, 40);
    // A button without a disabled look keeps its normal picture when disabled, while the other one
    // switches to the rectangle at y 40.
    pPlain->setEnable(false);
    pWithLook->setEnable(false);
    EXPECT_EQ(pPlain->getTexRect().m_nY, 0);
    EXPECT_EQ(pWithLook->getTexRect().m_nY, 40);
    // The two presses fall inside the two buttons, at screen x 10..49 and 110..149. The double tap
    // is tried as well, because it is another way to a click.
    f.press(15, 25);
    f.press(115, 25);
    f.m_form.onMouseDoubleTap(115, 25);
    EXPECT_TRUE(f.events().empty());
    pWithLook->setEnable(true);
    EXPECT_EQ(pWithLook->getTexRect().m_nY, 0);
    f.m_form.onMouseDoubleTap(115, 25); // a double tap is a press
    // The list holds one line although the same double tap was sent twice: the first came while
    // the button was disabled. The last number, 2, is the button's own parameter.
    EXPECT_EQ(f.events(), (Lines{"F event 0 2"}));
}

TEST(BXUIButtonTest, AHiddenButtonIsNotPressed)
{
    FormFixture f;
    const BXRect tex(0, 0, 40, 20);
    auto* pButton = new BXUIButton(&f.m_form, 0, 0, &f.m_image, &tex, 1);
    // The button would cover x 10..49 and y 20..39, so the press below hits its place and fails
    // solely because it is hidden.
    pButton->setVisible(false);
    f.press(15, 25);
    EXPECT_TRUE(f.events().empty());
}

TEST(BXUIButtonTest, DrawsThePictureThenTheCentredLabel)
{
    FormFixture f;
    widgettest::FixedFont font;
    const BXRect tex(8, 16, 40, 20);
    // This constructor takes a size of its own, 60 x 30, apart from the 40 x 20 texture rectangle,
    // so the picture is recorded as a stretch instead of a plain image.
    auto* pButton = new BXUIButton(&f.m_form, 100, 30, 60, 30, &f.m_image, &tex, 1);
    pButton->setText("OK", &font);
    pButton->onRedraw(&f.m_graphics, 0, 0);
    // Label: centred on x + w / 2, its top at y + (h - 12) / 2, colour 0.
    EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"stretch 110 50 60 30 8 16 40 20", "text 140 59 0 1 OK"}));
    pButton->setTexRect(BXRect(0, 100, 40, 20));
    pButton->setHighlight(0, 120);
    pButton->setTexRect(BXRect(0, 140, 40, 20)); // drops the pressed look again
    // A press with no release: the event shows that the button is back to clicking at once, which
    // it would not do if the highlight set before the last setTexRect were still in force.
    f.press(115, 55);
    EXPECT_EQ(f.events(), (Lines{"F event 0 1"}));
}

TEST(BXUIButtonDeathTest, ALabelWithoutAnyFontIsAProgrammingError)
{
    FormFixture f;
    const BXRect tex(0, 0, 40, 20);
    auto* pButton = new BXUIButton(&f.m_form, 0, 0, &f.m_image, &tex, 1);
    // The statement runs in a child process, so the abort does not end the test run. The second
    // argument is matched against the error output, which ties the death to the font check and not
    // to some other crash.
    EXPECT_DEATH(pButton->setText("OK", nullptr), "m_pFont");
}

// ---- Slider

struct SliderFixture : FormFixture {
    // The slider stands at screen (60, 60). Its window is 65 wide and the knob 30, which leaves 35
    // pixels of travel; at the off end the window starts 35 into the strip, and 35 + 65 uses up
    // the strip's 100.
    SliderFixture()
    {
        // Static, so that the rectangle whose address is handed to the slider outlives this
        // constructor.
        static const BXRect strip(0, 0, 100, 24);
        m_pSlider = new BXUISlider(&m_form, 50, 40, 30, &m_image, &strip, 9);
    }
    // Presses the knob, drags it by dx and lets it go.
    void dragKnobBy(int dx)
    {
        // Five pixels into the knob from its left edge, wherever the knob stands now: 60 + 35 + 5
        // = 100 at the start. The y of 70 lies within the slider's 60..83.
        const int x = 60 + m_pSlider->getKnobPos() + 5;
        press(x, 70);
        drag(x + dx, 70, x, 70);
        release(x + dx, 70);
    }
    BXUISlider* m_pSlider = nullptr; // owned by the form
};

TEST(BXUISliderTest, StartsOnWithTheKnobAtTheFarEnd)
{
    SliderFixture f;
    EXPECT_EQ(f.m_pSlider->getRect().m_nWidth, 65);
    EXPECT_EQ(f.m_pSlider->getKnobPos(), 35);
    EXPECT_TRUE(f.m_pSlider->isOn());
}

TEST(BXUISliderTest, ReleasedBetweenTheEndsTheKnobSpringsToTheNearerOne)
{
    // The knob moves 2 pixels per update and stops exactly at the end, so 34 is followed by 35.
    // The event and the change of state are expected when the knob has reached the other end, not
    // when it is let go.
    struct Case {
        int nDragBy;
        std::vector<int> positions; // after each update
        Lines events;
        bool bOn;
    };
    const Case cases[] = {
        // 20 is not below 35 / 2 = 17: back up to 35, no event since the switch stayed on.
        {-15, {22, 24, 26, 28, 30, 32, 34, 35, 35}, {}, true},
        // 10 is below 17: down to 0, one event.
        {-25, {8, 6, 4, 2, 0, 0}, {"F event 4 9"}, false},
        {-18, {19, 21}, {}, true}, // 17 is the middle: it springs up
        {-19, {14, 12}, {}, true},
        {-35, {0}, {"F event 4 9"}, false},
    };
    for (const Case& c : cases) {
        SliderFixture f;
        f.dragKnobBy(c.nDragBy);
        // The release by itself does not move the knob; it is still where the finger left it until
        // the first update.
        EXPECT_EQ(f.m_pSlider->getKnobPos(), 35 + c.nDragBy);
        std::vector<int> positions;
        for (size_t i = 0; i < c.positions.size(); i++) {
            f.update(1);
            positions.push_back(f.m_pSlider->getKnobPos());
        }
        // The rows ending in a repeated 35 or 0 run one update past the arrival, so a knob that
        // overshot or an event sent twice would show up.
        EXPECT_EQ(positions, c.positions) << c.nDragBy;
        EXPECT_EQ(f.events(), c.events) << c.nDragBy;
        EXPECT_EQ(f.m_pSlider->isOn(), c.bOn) << c.nDragBy;
    }
}

TEST(BXUISliderTest, TheKnobDoesNotSpringWhileHeld)
{
    SliderFixture f;
    f.press(60 + 35 + 5, 70);
    f.drag(90, 70, 100, 70);
    // From 25, five updates of 2 pixels would bring a released knob back to 35, so the unchanged
    // 25 proves that holding it stops the spring.
    f.update(5);
    EXPECT_EQ(f.m_pSlider->getKnobPos(), 25);
}

TEST(BXUISliderTest, OnlyThePressOnTheKnobTakesIt)
{
    struct Case {
        int x, y;
        bool bTaken;
    };
    // The knob spans x 95..124 (the rectangle's x 60 + knob position 35), y 60..83.
    const Case cases[] = {{95, 60, true}, {124, 83, true}, {94, 70, false}, {125, 70, false}, {100, 84, false}, {100, 59, false}};
    // The rows test the first and last pixel inside the knob and the nearest ones outside. Focus
    // tells whether the press was taken; a press on the rest of the slider, such as (94, 70),
    // leaves it without focus.
    for (const Case& c : cases) {
        SliderFixture f;
        f.press(c.x, c.y);
        EXPECT_EQ(f.m_pSlider->isInFocus(), c.bTaken) << c.x << "," << c.y;
    }
    SliderFixture f;
    f.m_pSlider->setEnable(false);
    // The same point takes the knob of an enabled slider, so the refusal comes from the disabled
    // state.
    f.press(100, 70);
    EXPECT_FALSE(f.m_pSlider->isInFocus());
}

TEST(BXUISliderTest, SetOnNotifiesOnlyWhenAskedAndTheStateChanges)
{
    SliderFixture f;
    // Three calls, one event: the first asks for the state the slider already has, the second
    // changes it without asking for a notice, and the third does both. The knob jumps to its end
    // within the call, with no updates needed.
    f.m_pSlider->setOn(true, true);
    f.m_pSlider->setOn(false, false);
    EXPECT_EQ(f.m_pSlider->getKnobPos(), 0);
    f.m_pSlider->setOn(true, true);
    EXPECT_EQ(f.events(), (Lines{"F event 4 9"}));
    EXPECT_EQ(f.m_pSlider->getKnobPos(), 35);
}

TEST(BXUISliderTest, TheWindowSlidesOverTheStrip)
{
    SliderFixture f;
    f.m_pSlider->onRedraw(&f.m_graphics, 0, 0);
    f.m_pSlider->setOn(false, false);
    f.m_pSlider->onRedraw(&f.m_graphics, 0, 0);
    f.m_pSlider->setDisableTex(0, 30);
    f.m_pSlider->setEnable(false);
    f.m_pSlider->onRedraw(&f.m_graphics, 0, 0);
    // The texture x is 35 minus the knob position: 0 when on, 35 when off. The third line is drawn
    // while the slider is off, yet starts at x 0, because the disabled picture replaces the
    // sliding window.
    EXPECT_EQ(f.m_graphics.m_Calls,
              (Lines{"image 60 60 0 0 65 24", "image 60 60 35 0 65 24", "image 60 60 0 30 65 24"}));
}

// ---- Drag and drop

struct DragFixture : FormFixture {
    DragFixture()
    {
        // Item 40 x 30 at screen (110, 120); marker 20 x 20.
        m_pItem = new BXUIDragDrop(&m_form, 100, 100, &m_image, BXRect(0, 0, 40, 30), BXRect(0, 40, 20, 20), 77);
    }
    // Drags the item so that its centre lands at (cx, cy), then lets it go.
    void dragCentreTo(int cx, int cy)
    {
        press(120, 130);
        drag(cx, cy + BXUIDragDrop::LIFT, 120, 130);
        release(cx, cy + BXUIDragDrop::LIFT);
    }
    BXUIDragDrop* m_pItem = nullptr; // owned by the form
};

TEST(BXUIDragDropTest, ADropWithinReachOfAPositionLandsThere)
{
    // In squared distance, the accepted offsets go up to 20 * 20 + 20 * 20 = 800, and both 21 * 21
    // + 20 * 20 and 29 * 29 make 841 and are refused. The limit is thus round, not a square, and
    // lies between these two.
    struct Case {
        int dx, dy; // item centre minus the drop position's centre
        Lines events;
        int nX, nY; // where the item ends
    };
    // Event 5 comes first, from the drag. A landing then sends event 7 with the position's id, and
    // a miss sends event 6 with the item's own parameter and puts the item back at (110, 120).
    const Case cases[] = {
        {20, 20, {"F event 5 77", "F event 7 3"}, 300, 200},
        {-20, -20, {"F event 5 77", "F event 7 3"}, 300, 200},
        {0, 0, {"F event 5 77", "F event 7 3"}, 300, 200},
        {28, 0, {"F event 5 77", "F event 7 3"}, 300, 200},
        {21, 20, {"F event 5 77", "F event 6 77"}, 110, 120},
        {29, 0, {"F event 5 77", "F event 6 77"}, 110, 120},
    };
    for (const Case& c : cases) {
        DragFixture f;
        f.m_pItem->addDropPos(300, 200, 3); // its centre is (310, 210) for a 20 x 20 marker
        f.dragCentreTo(310 + c.dx, 210 + c.dy);
        EXPECT_EQ(f.events(), c.events) << c.dx << "," << c.dy;
        EXPECT_EQ(f.m_pItem->getRect().m_nX, c.nX) << c.dx << "," << c.dy;
        EXPECT_EQ(f.m_pItem->getRect().m_nY, c.nY) << c.dx << "," << c.dy;
    }
}

TEST(BXUIDragDropTest, TheLastAddedPositionInReachWinsAndIdsAreSigned16Bits)
{
    DragFixture f;
    f.m_pItem->addDropPos(300, 200, 1);
    f.m_pItem->addDropPos(BXPoint(305, 200), -3);
    f.m_pItem->addDropPos(400, 100, 40000); // stored in 16 bits: -25536
    // The centre (312, 210) is 2 away from the first position's centre and 3 from the second's,
    // (315, 210). The second still wins, so the order of adding decides and not the distance.
    f.dragCentreTo(312, 210);
    EXPECT_EQ(f.events(), (Lines{"F event 5 77", "F event 7 -3"}));
    f.m_journal.clear();
    // Relative to the form, so the item is now at screen (10, 20) and the press at (15, 25) hits
    // it. The finger at y 170 then puts the centre at y 110, right on the third position's centre.
    f.m_pItem->setXY(0, 0);
    f.press(15, 25);
    f.drag(410, 170, 15, 25);
    f.release(410, 170);
    EXPECT_EQ(f.events(), (Lines{"F event 5 77", "F event 7 -25536"}));
}

TEST(BXUIDragDropTest, ATapWithoutMovingReturnsTheItemWithoutADragEvent)
{
    DragFixture f;
    // The drop position coincides with the item's own place, so a release that looked for
    // positions would land on it. Since the item was not dragged, it is simply returned: event 6,
    // without events 5 or 7.
    f.m_pItem->addDropPos(110, 120, 1);
    f.press(120, 130);
    EXPECT_TRUE(f.m_pItem->isInFocus());
    f.release(120, 130);
    EXPECT_EQ(f.events(), (Lines{"F event 6 77"}));
}

TEST(BXUIDragDropTest, TheHeldItemFloatsAboveTheFingerInsideTheScreen)
{
    struct Case {
        int x, y;       // finger
        int nX, nY;     // item's top-left
    };
    // The item's top-left is the finger minus half its size, and minus a lift of 60 in y: 200 - 20
    // = 180 and 200 - 60 - 15 = 125. Results outside the screen are held back: 479 - 20 = 459
    // becomes 440, the last x at which a 40-wide item fits in 480.
    const Case cases[] = {{200, 200, 180, 125}, {5, 5, 0, 0}, {479, 319, 440, 244}, {240, 70, 220, 0}};
    for (const Case& c : cases) {
        DragFixture f;
        f.press(120, 130);
        f.drag(c.x, c.y, 120, 130);
        EXPECT_EQ(f.m_pItem->getRect().m_nX, c.nX) << c.x << "," << c.y;
        EXPECT_EQ(f.m_pItem->getRect().m_nY, c.nY) << c.x << "," << c.y;
        EXPECT_TRUE(f.m_pItem->isDragging());
    }
}

TEST(BXUIDragDropTest, DragsOfAnItemNotHeldAreNotTaken)
{
    DragFixture f;
    // The drag starts over the item but no press came before it, so the item must neither move nor
    // report anything.
    f.drag(200, 200, 120, 130);
    EXPECT_TRUE(f.events().empty());
    EXPECT_EQ(f.m_pItem->getRect().m_nX, 110);
}

TEST(BXUIDragDropTest, HeldItemDrawsItsSilhouetteMarkersAndTint)
{
    DragFixture f;
    f.m_pItem->addDropPos(300, 200, 1);
    f.m_pItem->addDropPos(200, 100, 2);
    f.m_pItem->m_nTintColour = 0x00FF00;
    f.press(120, 130);
    f.m_pItem->onRedraw(&f.m_graphics, 5, 0);
    // The silhouette's centre is 2 right and 2 below the item's: 110 + 5 + 20 + 2 = 137, the 5
    // being the redraw offset. Markers follow from the last added to the first, and the tinted
    // item, 65280 being 0x00FF00, is drawn last so that it lies on top.
    EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"shadow 137 137 40 30 0 0 40 30 0", "image 210 105 0 40 20 20",
                                           "image 310 205 0 40 20 20", "blend 115 120 40 30 0 0 40 30 65280 0"}));
}

// ---- Image

TEST(BXUIImageTest, TheBlinkRisesAndFallsOver2PPlus1Updates)
{
    FormFixture f;
    auto* pImage = new BXUIImage(&f.m_form, 0, 0, &f.m_image, nullptr);
    pImage->setBlinking(10);
    std::vector<int> strengths;
    for (int i = 0; i <= 22; i++) {
        strengths.push_back(pImage->getBlinkStrength());
        f.update(1);
    }
    // The rise is 255 * i / 10 cut to a whole number, and the fall is 255 minus the same values,
    // hence 230 where the rise had 25. Zero appears twice in a row, at the end of one cycle and
    // the start of the next, which makes the period 21.
    EXPECT_EQ(strengths, (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, 230, 204, 179, 153, 128,
                                           102, 77, 51, 26, 0, 0, 25}));
}

TEST(BXUIImageTest, BrightnessAndAlphaChooseTheDrawing)
{
    struct Case {
        int nBrightness, nAlpha;
        bool bMirror;
        Lines calls;
    };
    // A brightness of 128 turns into the grey 0x808080, printed as 8421504. A mirrored translucent
    // picture starts at its right edge, 10 + 32 = 42, with a negative width. Dimmed and
    // translucent at once draws nothing.
    const Case cases[] = {
        {255, 255, false, {"stretch 10 20 32 16 4 8 32 16"}},
        {255, 255, true, {"mirror 10 20 32 16 4 8 32 16"}},
        {128, 255, false, {"blend 10 20 32 16 4 8 32 16 8421504 0"}},
        {128, 255, true, {"mirrorblend 10 20 32 16 4 8 32 16 8421504 0"}},
        {255, 100, false, {"alpha 10 20 32 16 4 8 32 16 100"}},
        {255, 100, true, {"alpha 42 20 -32 16 4 8 32 16 100"}},
        {128, 100, false, {}},
        {0, 255, false, {}},
        {255, 0, false, {}},
    };
    for (const Case& c : cases) {
        FormFixture f;
        // A negative width in the texture rectangle is how a mirrored picture is requested; the
        // size on the screen stays positive.
        const BXRect tex(4, 8, c.bMirror ? -32 : 32, 16);
        auto* pImage = new BXUIImage(&f.m_form, 0, 0, &f.m_image, &tex);
        pImage->setBrightness(c.nBrightness);
        pImage->setAlpha(c.nAlpha);
        pImage->onRedraw(&f.m_graphics, 0, 0);
        EXPECT_EQ(f.m_graphics.m_Calls, c.calls) << c.nBrightness << "/" << c.nAlpha << " mirror " << c.bMirror;
    }
}

TEST(BXUIImageTest, ShadowRotationAndBlinkAddToThePicture)
{
    FormFixture f;
    const BXRect tex(0, 0, 33, 17);
    auto* pImage = new BXUIImage(&f.m_form, 0, 0, &f.m_image, &tex);
    pImage->setShadow(3, -2);
    pImage->setAngle(45);
    // The centre is 10 + 1 + 16 = 27 and 20 + 1 + 8 = 29, with the redraw offset of 1 included.
    // The shadow's centre adds (3, -2) to that and is drawn first, so that it lies beneath the
    // picture.
    pImage->onRedraw(&f.m_graphics, 1, 1);
    // Halvings truncate: 33 / 2 = 16. Rotated, nothing else is drawn.
    EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"shadow 30 27 33 17 0 0 33 17 45", "center 27 29 33 17 0 0 33 17 45"}));
    f.m_graphics.m_Calls.clear();
    pImage->setAngle(0);
    pImage->setShadow(0, 0);
    pImage->setBlinking(1);
    pImage->onRedraw(&f.m_graphics, 0, 0);
    // A blink adds a second drawing over the plain picture, and does so even at the start of the
    // cycle, when its strength is still 0.
    EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"stretch 10 20 33 17 0 0 33 17", "special 10 20 33 17 0 0 33 17 0"}));
}

TEST(BXUIImageTest, SizesFollowTheTextureRectangleOrTheImage)
{
    FormFixture f;
    const BXRect mirrored(0, 0, -30, 12);
    EXPECT_TRUE(BXUIImage(&f.m_form, 5, 6, &f.m_image, &mirrored).getRect().isEqual(15, 26, 30, 12));
    EXPECT_TRUE(BXUIImage(&f.m_form, 5, 6, &f.m_image, nullptr).getRect().isEqual(15, 26, 256, 256));
    // An explicit size of 7 x 8 changes the area on the screen only; without a texture rectangle
    // the whole 256 x 256 image is still the source.
    EXPECT_TRUE(BXUIImage(&f.m_form, 5, 6, 7, 8, &f.m_image, nullptr).getTexRect().isEqual(0, 0, 256, 256));
    EXPECT_DEATH(BXUIImage(&f.m_form, BXRect(0, 0, 4, 4), &f.m_image, nullptr), "pRect");
}

// ---- Text

TEST(BXUITextTest, TheRectangleFollowsTheTextAndItsAlignment)
{
    struct Case {
        BXGraphics::Alignment align;
        int nX;
    };
    // "Gold 125" is 8 characters of 6 pixels: 48 wide; the anchor is (110, 60) on the screen.
    const Case cases[] = {{BXGraphics::ALIGN_LEFT, 110}, {BXGraphics::ALIGN_CENTER, 86}, {BXGraphics::ALIGN_RIGHT, 62}};
    // The centred text starts at 110 - 48 / 2 = 86 and the right-aligned one at 110 - 48 = 62. The
    // text is empty at construction, so the rectangle has to be worked out again in setText.
    for (const Case& c : cases) {
        FormFixture f;
        widgettest::FixedFont font;
        auto* pText = new BXUIText(&f.m_form, 100, 40, "", 0x00FFFFFF, &font, c.align);
        pText->setText("Gold %d", 125);
        EXPECT_TRUE(pText->getRect().isEqual(c.nX, 60, 48, 12)) << c.align;
        pText->onRedraw(&f.m_graphics, 0, 0);
        // The recorded alignment is 0 in all three rows: the shift is already in the rectangle's
        // x, and drawing with the widget's own alignment would apply it twice.
        EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"text " + std::to_string(c.nX) + " 60 16777215 0 Gold 125"}));
    }
}

TEST(BXUITextTest, FormattedAndMovedTexts)
{
    FormFixture f;
    widgettest::FixedFont font;
    BXUIText text(&f.m_form, 0, 0, "x", 0, &font, BXGraphics::ALIGN_LEFT);
    text.setText(-42);
    EXPECT_STREQ(text.getText(), "-42");
    text.setText("%d of %d", 3, 9);
    EXPECT_STREQ(text.getText(), "3 of 9");
    text.setText("Hero: %s", "Ilda");
    EXPECT_STREQ(text.getText(), "Hero: Ilda");
    text.setText("%s", std::string(300, 'a').c_str()); // cut to the 128-byte buffer
    // The buffer's last byte is the terminator, which leaves 127 characters of the 300.
    EXPECT_EQ(std::string(text.getText()).size(), 127u);
    text.setText("ab");
    text.setXY(50, 5);
    EXPECT_TRUE(text.getRect().isEqual(60, 25, 12, 12));
}

// ---- Nine-slice panels

struct NineSlice {
    // Corners 8 x 8, edges 8 thick and 10 long, centre 10 x 10.
    BXRect m_rects[9] = {BXRect(0, 0, 8, 8),   BXRect(8, 0, 10, 8),   BXRect(18, 0, 8, 8),
                         BXRect(0, 8, 8, 10),  BXRect(8, 8, 10, 10),  BXRect(18, 8, 8, 10),
                         BXRect(0, 18, 8, 8),  BXRect(8, 18, 10, 8),  BXRect(18, 18, 8, 8)};
    // Returns a pointer into this object, so the NineSlice must outlive its use by the panels.
    // Indexes run row by row, from 0 at the top left to 8 at the bottom right.
    const BXRect* at(int i) const { return &m_rects[i]; }
};

TEST(BXUITiledImageTest, CoversTheAreaWithCornersEdgesAndCentrePieces)
{
    FormFixture f;
    NineSlice n;
    auto* pPanel = new BXUITiledImage(&f.m_form, 0, 0, 40, 30, &f.m_image);
    pPanel->setTile(n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6), n.at(7), n.at(8));
    pPanel->onRedraw(&f.m_graphics, 0, 0);
    // Across: (40 + 10 - 8 - 8 - 1) / 10 = 3; down: (30 + 10 - 8 - 8 - 1) / 10 = 2.
    const Lines expected = {
        "image 10 20 0 0 8 8",   "image 18 20 8 0 10 8",  "image 28 20 8 0 10 8",  "image 38 20 8 0 10 8",
        "image 42 20 18 0 8 8",  "image 10 28 0 8 8 10",  "image 18 28 8 8 10 10", "image 28 28 8 8 10 10",
        "image 38 28 8 8 10 10", "image 42 28 18 8 8 10", "image 10 38 0 8 8 10",  "image 18 38 8 8 10 10",
        "image 28 38 8 8 10 10", "image 38 38 8 8 10 10", "image 42 38 18 8 8 10", "image 10 42 0 18 8 8",
        "image 18 42 8 18 10 8", "image 28 42 8 18 10 8", "image 38 42 8 18 10 8", "image 42 42 18 18 8 8",
    };
    // Four rows of five pieces. The counts are rounded up, so the last edge piece at x 38 runs to
    // 47 and under the corner at 42; the corner covers the overlap because it is drawn later. The
    // row at y 42 covers the one at 38 in the same way.
    EXPECT_EQ(f.m_graphics.m_Calls, expected);
}

TEST(BXUITiledImageTest, APanelSmallerThanTwoCornersDrawsNothing)
{
    // Two corners need 8 + 8 = 16 pixels. Falling short in one direction, as 15 does here, is
    // enough to drop the whole panel.
    for (auto [w, h] : {std::pair{15, 30}, std::pair{40, 15}, std::pair{0, 0}}) {
        FormFixture f;
        NineSlice n;
        auto* pPanel = new BXUITiledImage(&f.m_form, 0, 0, w, h, &f.m_image);
        pPanel->setTile(n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6), n.at(7), n.at(8));
        pPanel->onRedraw(&f.m_graphics, 0, 0);
        EXPECT_TRUE(f.m_graphics.m_Calls.empty()) << w << "x" << h;
    }
}

TEST(BXUIMultiImageTest, AFilledPanelDrawsWhatTheTiledOneDraws)
{
    FormFixture f;
    NineSlice n;
    // The inner area of 41 x 25 is no multiple of the 10-pixel pieces, so both classes must round
    // up and overlap alike. The lists are compared in full, which makes the drawing order count
    // too.
    auto* pTiled = new BXUITiledImage(&f.m_form, 3, 4, 57, 41, &f.m_image);
    pTiled->setTile(n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6), n.at(7), n.at(8));
    auto* pMulti = new BXUIMultiImage(&f.m_form, 3, 4, 57, 41, &f.m_image);
    pMulti->fillDrawRect(n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6), n.at(7), n.at(8));
    pTiled->onRedraw(&f.m_graphics, 2, 2);
    const Lines tiled = f.m_graphics.m_Calls;
    f.m_graphics.m_Calls.clear();
    pMulti->onRedraw(&f.m_graphics, 2, 2);
    EXPECT_EQ(f.m_graphics.m_Calls, tiled);
    // The repeated edge and centre pieces share their texture rectangles, so the count stays at
    // nine however large the panel is.
    EXPECT_EQ(pMulti->getTexRectCount(), 9);
}

TEST(BXUIMultiImageTest, EqualTextureRectanglesAreStoredOnce)
{
    FormFixture f;
    auto* pMulti = new BXUIMultiImage(&f.m_form, 0, 0, 100, 100, &f.m_image);
    const BXRect a(0, 0, 4, 4);
    const BXRect sameAsA(0, 0, 4, 4);
    const BXRect b(4, 0, 4, 4);
    EXPECT_EQ(pMulti->addTexRect(&a), 0);
    EXPECT_EQ(pMulti->addTexRect(&b), 1);
    // Found by its values, not its address: another object with the same numbers gets the index of
    // the first.
    EXPECT_EQ(pMulti->addTexRect(&sameAsA), 0);
    pMulti->add(5, 6, &sameAsA);
    // Piece positions are relative to the panel and may be negative: 10 - 2 = 8, left of the
    // panel's own edge.
    pMulti->add(-2, 0, &b);
    pMulti->onRedraw(&f.m_graphics, 0, 0);
    EXPECT_EQ(f.m_graphics.m_Calls, (Lines{"image 15 26 0 0 4 4", "image 8 20 4 0 4 4"}));
    EXPECT_EQ(pMulti->getPieceCount(), 2);
}

} // namespace
