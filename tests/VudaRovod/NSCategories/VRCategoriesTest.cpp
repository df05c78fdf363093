// The small platform extensions: properties by dotted names, the delegate proxy, kept messages,
// buttons for every state, the label styles, the page below another, the keyboard's size.
#include "NSCategories/VRInvocation.h"
#include "NSCategories/VRMagicDelegate.h"
#include "NSCategories/VRPropertyAccess.h"
#include "NSCategories/VRUICategories.h"
#include "NSCategories/VRLocationCategory.h"
#include "NSCategories/VRWindowCategory.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/Keyboard.h"
#include "ui/Properties.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;

// A record with an object property (friend) and a text property (name).
class Record : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<Object> friendRecord;
    Ref<Object> nameValue;
    // Counts calls of echo only; the property methods leave it alone.
    int nCalls = 0;
    Ref<Object> getFriend() { return friendRecord; }
    void setFriend(Object* o) { friendRecord.reset(o); }
    Ref<Object> name() { return nameValue; }
    void setName(Object* o) { nameValue.reset(o); }
    // Answers b, or a when b is null, so the result tells a test which arguments arrived. With
    // both null the answer is null too.
    Ref<Object> echo(Object* a, Object* b)
    {
        ++nCalls;
        return Ref<Object>(b != nullptr ? b : a);
    }
};

// The message names are what the helpers look up, and they carry one colon for each argument:
// "setFriend:" takes one, "echo:and:" two. The getter is getFriend in C++ because friend is a
// keyword there.
const ClassInfo& Record::staticClass()
{
    return defineClassOnce<Record, Object>("TestRecord", [](ClassInfo& cls) {
        cls.action<&Record::getFriend>("friend");
        cls.action<&Record::setFriend>("setFriend:");
        cls.action<&Record::name>("name");
        cls.action<&Record::setName>("setName:");
        cls.action<&Record::echo>("echo:and:");
    });
}

TEST(PropertyAccess, PathsReadAndWriteOnlyWhereThePropertiesAre)
{
    auto a = makeRef<Record>();
    auto b = makeRef<Record>();
    // Builds the chain the paths walk: a's friend is b, and b's name is "Bea". So "friend.name"
    // asks a for friend, then asks that record for name.
    a->setFriend(b.get());
    b->setName(String::make("Bea").get());
    Ref<Object> value;
    EXPECT_TRUE(VRPropertyAccess::tryGet(*a, "friend.name", value));
    EXPECT_TRUE(value->isEqual(*String::make("Bea")));
    // The first part is found but b has no colour, so the whole path fails. The next line fails on
    // the empty part between its two dots.
    EXPECT_FALSE(VRPropertyAccess::tryGet(*a, "friend.colour", value));
    EXPECT_FALSE(VRPropertyAccess::tryGet(*a, "friend..name", value));
    EXPECT_TRUE(VRPropertyAccess::trySet(*a, "friend.name", String::make("Bo").get()));
    EXPECT_TRUE(b->nameValue->isEqual(*String::make("Bo")));
    EXPECT_FALSE(VRPropertyAccess::trySet(*a, "friend.colour", String::make("x").get()));
    // A two-part path whose first property is nil sets nothing and answers NO.
    auto lonely = makeRef<Record>();
    EXPECT_FALSE(VRPropertyAccess::trySet(*lonely, "friend.name", String::make("x").get()));
    // The last argument picks the direction: false finds the setter "setName:", true the getter
    // "name".
    EXPECT_EQ(VRPropertyAccess::findSelectorForPropertyNamed(*a, "name", false), Selector::named("setName:"));
    EXPECT_EQ(VRPropertyAccess::findSelectorForPropertyNamed(*a, "name", true), Selector::named("name"));
    // The record answers echo:and:, yet a message with arguments is no readable property, so the
    // selector found is empty.
    EXPECT_FALSE(VRPropertyAccess::findSelectorForPropertyNamed(*a, "echo:and:", true));
    // The either-or forms.
    EXPECT_EQ(VRPropertyAccess::tryGetElseGet(*a, "colour", "friend").get(), b.get());
    EXPECT_EQ(VRPropertyAccess::tryGetElseGet(*a, "colour", "size"), nullptr);
    // Here each name has its own value: colour can't be set, so name receives "second" and the
    // null meant for colour is not used.
    EXPECT_TRUE(VRPropertyAccess::trySetWithElseSetWith(*a, "colour", nullptr, "name", String::make("second").get()));
    EXPECT_TRUE(a->nameValue->isEqual(*String::make("second")));
    // Here one value serves both names and goes to the first that can be set. That is name, so the
    // missing colour does no harm.
    EXPECT_TRUE(VRPropertyAccess::trySetElseSetWith(*a, "name", "colour", String::make("first").get()));
    EXPECT_TRUE(a->nameValue->isEqual(*String::make("first")));
    EXPECT_FALSE(VRPropertyAccess::trySetElseSetWith(*a, "colour", "size", nullptr));
    a->setFriend(nullptr);
}

TEST(MagicDelegate, ForwardsOnlyWhatTheDelegateAnswers)
{
    auto actual = makeRef<Record>();
    VRMagicDelegate proxy(actual.get());
    auto s = String::make("s");
    // Only one argument is passed to a selector that takes two. The second reaches echo as null,
    // so echo answers the first, s.
    EXPECT_EQ(proxy.forward(Selector::named("echo:and:"), s.get()).get(), s.get());
    EXPECT_TRUE(proxy.justResponded());
    // A null answer alone could also come from a delegate that did respond, so justResponded is
    // what tells the two apart. The call count of 1 below confirms that only the first message
    // arrived.
    EXPECT_EQ(proxy.forward(Selector::named("noSuchMessage")), nullptr);
    EXPECT_FALSE(proxy.justResponded());
    EXPECT_EQ(actual->nCalls, 1);
    // With no delegate set, forwarding is still allowed and simply counts as not answered.
    proxy.setActualDelegate(nullptr);
    proxy.forward(Selector::named("echo:and:"));
    EXPECT_FALSE(proxy.justResponded());
}

TEST(Invocation, KeepsTargetSelectorAndArgumentsUntilInvoked)
{
    auto target = makeRef<Record>();
    auto a = String::make("a");
    auto b = String::make("b");
    Ref<VRInvocation> call = VRInvocation::invocationWithTarget(target.get(), Selector::named("echo:and:"), {a, b});
    ASSERT_TRUE(call);
    // Making the invocation must not send the message; the count stays 0 until invoke.
    EXPECT_EQ(target->nCalls, 0);
    EXPECT_EQ(call->invoke().get(), b.get());
    // Arguments count from 0, so index 1 is b. With it null, echo falls back to a, and the second
    // invoke shows that an invocation can be changed and used again.
    call->setArgument(nullptr, 1);
    EXPECT_EQ(call->invoke().get(), a.get());
    EXPECT_EQ(target->nCalls, 2);
    // A selector the target doesn't answer gives no invocation at all, so callers have to check
    // the result before invoking.
    EXPECT_FALSE(VRInvocation::invocationWithTarget(target.get(), Selector::named("noSuch:")));
    // Extra arguments beyond the selector's are dropped.
    Ref<VRInvocation> plain = VRInvocation::invocationWithTarget(target.get(), Selector::named("name"), {a, b});
    ASSERT_TRUE(plain);
    // The target's name was never set, so null is the right answer here and no sign of a failed
    // call.
    EXPECT_EQ(plain->invoke(), nullptr);
}

TEST(ButtonCategory, EveryStateGetsTheValue)
{
    auto button = View::make<Button>({});
    VRButtonCategory::setTitleForAllStates(*button, "Go");
    VRButtonCategory::setTitleColorForAllStates(*button, Colour::rgb255(10, 20, 30));
    // Each state is read on its own, and its number is printed on failure to show which one missed
    // the value.
    for (unsigned state : {StateNormal, StateHighlighted, StateDisabled, StateSelected}) {
        EXPECT_EQ(button->titleForState(state), "Go") << state;
        EXPECT_EQ(button->titleColourForState(state), Colour::rgb255(10, 20, 30)) << state;
    }
}

TEST(LabelCategory, TheStylesFontsAndColours)
{
    // One row per style: the function that makes the label, its font, and a grey level used for
    // red, green and blue alike, so 119 means rgb255(119, 119, 119).
    struct Case {
        Ref<Label> (*make)();
        Ref<Font> font;
        int white;
    } cases[] = {
        {VRLabelCategory::labelForTitleText, Font::boldSystemFont(14), 89},
        {VRLabelCategory::labelForExplanationText, Font::systemFont(12), 89},
        {VRLabelCategory::labelForHeadlineText, Font::boldSystemFont(18), 89},
        {VRLabelCategory::labelForSmallText, Font::boldSystemFont(12), 89},
        {VRLabelCategory::labelForTableSubtext2, Font::italicSystemFont(12), 119},
        {VRLabelCategory::labelForTableSubtext1, Font::boldSystemFont(12), 119},
        {VRLabelCategory::labelForTableItemWithSubtext, Font::boldSystemFont(14), 89},
        {VRLabelCategory::labelForTableItem, Font::boldSystemFont(16), 89},
        {VRLabelCategory::labelForTableHeader, Font::boldSystemFont(17), 231},
    };
    for (const Case& c : cases) {
        Ref<Label> label = c.make();
        // The labels come without a size; whoever places one has to set its frame.
        EXPECT_EQ(label->frame(), Rect(0, 0, 0, 0));
        // Fonts are compared by value, so a label need not hold the very object in the table.
        EXPECT_TRUE(label->font().isEqual(*c.font)) << c.white;
        EXPECT_EQ(label->textColour(), Colour::rgb255(c.white, c.white, c.white));
    }
    Ref<Label> header = VRLabelCategory::labelForTableHeader();
    EXPECT_EQ(header->shadowColour(), Colour::rgb255(134, 134, 134));
    EXPECT_EQ(header->shadowOffset(), (Size{0, 1}));
}

TEST(NavigationCategory, ThePageBelowAnother)
{
    auto root = makeRef<ViewController>();
    auto second = makeRef<ViewController>();
    auto stranger = makeRef<ViewController>();
    auto nav = NavigationController::withRoot(root.get());
    nav->pushViewController(second.get(), false);
    // The stack is root, then second. Nothing lies below root, so the answer is null, the same as
    // for a page that isn't in the stack at all.
    EXPECT_EQ(VRNavigationCategory::previousViewController(*nav, root.get()), nullptr);
    EXPECT_EQ(VRNavigationCategory::previousViewController(*nav, second.get()), root.get());
    EXPECT_EQ(VRNavigationCategory::previousViewController(*nav, stranger.get()), nullptr);
    // A page inside a plain navigation controller has no web one, so this gives null.
    EXPECT_EQ(VRViewControllerCategory::webNavController(*second), nullptr);
}

TEST(WindowCategory, TheKeyboardsSizeFromItsNotification)
{
    auto info = Dictionary::make();
    // With neither key present the size is zero, as it is for a null dictionary at the end.
    EXPECT_EQ(VRWindowCategory::VRgetKeyboardSize(info.get()), (Size{0, 0}));
    info->set(KEYBOARD_BOUNDS_KEY, BoxedValue::make(Rect(0, 0, 320, 216)));
    EXPECT_EQ(VRWindowCategory::VRgetKeyboardSize(info.get()), (Size{320, 216}));
    // Both keys are now present and the end frame wins: 480 by 162, not the 320 by 216 of the
    // bounds. Its origin of 158 plays no part in the size.
    info->set(KEYBOARD_FRAME_END_KEY, BoxedValue::make(Rect(0, 158, 480, 162)));
    EXPECT_EQ(VRWindowCategory::VRgetKeyboardSize(info.get()), (Size{480, 162}));
    EXPECT_EQ(VRWindowCategory::VRgetKeyboardSize(nullptr), (Size{0, 0}));
}

// Pages show how far away another player is: metres along the Earth's surface, either way round.
TEST(LocationCategory, TheDistanceBetweenTwoPlayers)
{
    // Latitude comes first, then longitude, in degrees; London's is negative because it lies west
    // of Greenwich.
    const platform::Location paris{48.8566, 2.3522};
    const platform::Location london{51.5074, -0.1278};
    // About 343.56 km, with 1 km allowed either way.
    EXPECT_NEAR(VRLocationCategory::VRdistanceFromLocation(paris, london), 343'560, 1'000);
    EXPECT_DOUBLE_EQ(VRLocationCategory::VRdistanceFromLocation(london, paris),
                     VRLocationCategory::VRdistanceFromLocation(paris, london));
    // The same place must give exactly zero, with no rounding left over.
    EXPECT_EQ(VRLocationCategory::VRdistanceFromLocation(paris, paris), 0.0);
    // Antipodes: half the circumference.
    EXPECT_NEAR(VRLocationCategory::VRdistanceFromLocation({0, 0}, {0, 180}),
                platform::Location::kEarthRadiusMetres * 3.14159265358979, 1.0);
}

} // namespace
