// Objects made by name and from interface files: the registry makes every toolkit class, the
// setters take their values by name, and the two ways of making a view give their own defaults.
#include "objects/ClassRegistry.h"
#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/InterfaceFile.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Properties.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// An owner with outlets and an action, as a screen would have.
class Owner : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<Label> nameLabel;
    int nSaves = 0;
    void setNameLabel(Label* label) { nameLabel.reset(label); }
    void onSave(Control*) { ++nSaves; }
};

const ClassInfo& Owner::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<Owner>("TestInterfaceOwner", Object::staticClass());
        cls->action<&Owner::setNameLabel>("setNameLabel:");
        cls->action<&Owner::onSave>("onSave:");
        return cls;
    }();
    return s_class;
}

// A view that notes what it saw when it woke.
class Woken : public View {
    PLATFORM_OBJECT_CLASS()
public:
    size_t nSubviewsAtAwake = 0;
    int nTagAtAwake = -1;
    void awakeFromNib() override
    {
        nSubviewsAtAwake = subviews().size();
        nTagAtAwake = tag();
    }
};

const ClassInfo& Woken::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<Woken>("TestWokenView", View::staticClass());
    return s_class;
}

TEST(Registry, EveryToolkitClassIsMadeByName)
{
    registerToolkitClasses();
    for (const char* name : {"View", "Window", "Control", "Label", "Button", "ImageView", "Switch", "ActivityIndicator",
                             "ScrollView", "TableView", "TableViewCell", "TextField", "TextView", "NavigationBar", "TabBar"}) {
        const ClassInfo* cls = ClassRegistry::instance().find(name);
        ASSERT_NE(cls, nullptr) << name;
        Ref<Object> object = ClassRegistry::instance().create(name);
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(object->isKindOf(View::staticClass())) << name;
        EXPECT_TRUE(object->respondsTo(Selector::named("setFrame:"))) << name;
    }
}

TEST(Registry, ControllersAndTablesAreMadeAndSetByName)
{
    registerToolkitClasses();
    for (const char* name : {"ViewController", "NavigationController", "TabBarController"}) {
        Ref<Object> object = ClassRegistry::instance().create(name);
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(object->isKindOf(ViewController::staticClass())) << name;
        object->perform("setTitle:", String::make("Games").get());
        EXPECT_EQ(static_cast<ViewController&>(*object).title(), "Games") << name;
    }
    std::string error;
    const auto objects = InterfaceFile::parse(R"(TableView frame="0 0 320 400" style=grouped rowHeight=60
TableViewCell style=subtitle reuseIdentifier=friend accessoryType=disclosureIndicator selectionStyle=gray
NavigationBar barStyle=black tintColor=#204080
)", nullptr, &error);
    ASSERT_EQ(objects.size(), 3u) << error;
    auto& table = dynamic_cast<TableView&>(*objects[0]);
    EXPECT_EQ(table.style(), TableViewStyle::Grouped);
    EXPECT_EQ(table.rowHeight(), 60);
    auto& cell = dynamic_cast<TableViewCell&>(*objects[1]);
    EXPECT_EQ(cell.style(), TableViewCellStyle::Subtitle);
    EXPECT_NE(cell.detailTextLabel(), nullptr);
    EXPECT_EQ(cell.reuseIdentifier(), "friend");
    EXPECT_EQ(cell.accessoryType(), TableViewCellAccessory::DisclosureIndicator);
    EXPECT_EQ(cell.selectionStyle(), TableViewCellSelectionStyle::Gray);
    auto& bar = dynamic_cast<NavigationBar&>(*objects[2]);
    EXPECT_EQ(bar.barStyle(), BarStyle::Black);
    EXPECT_NEAR(bar.tintColour().b, 0x80 / 255.0, 1e-9);
}

TEST(Registry, SettersTakeBoxedValuesAndTexts)
{
    registerToolkitClasses();
    Ref<Object> object = ClassRegistry::instance().create("Label");
    auto* label = dynamic_cast<Label*>(object.get());
    ASSERT_NE(label, nullptr);
    object->perform("setFrame:", BoxedValue::make(Rect(1, 2, 3, 4)).get());
    EXPECT_EQ(label->frame(), Rect(1, 2, 3, 4));
    object->perform("setFrame:", String::make("{{10, 20}, {30, 40}}").get());
    EXPECT_EQ(label->frame(), Rect(10, 20, 30, 40));
    object->perform("setAlpha:", Number::fromDouble(0.5).get());
    EXPECT_EQ(label->alpha(), 0.5);
    object->perform("setHidden:", String::make("YES").get());
    EXPECT_TRUE(label->isHidden());
    object->perform("setTextAlignment:", String::make("right").get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Right);
    object->perform("setTextAlignment:", Number::fromInteger(1).get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
    object->perform("setAutoresizingMask:", String::make("flexibleWidth|flexibleBottomMargin").get());
    EXPECT_EQ(label->autoresizingMask(), unsigned(FlexibleWidth | FlexibleBottomMargin));
    object->perform("setBackgroundColor:", String::make("#ff000080").get());
    EXPECT_NEAR(label->backgroundColour().a, 128 / 255.0, 1e-9);
    // A value a setter cannot use changes nothing.
    object->perform("setFrame:", String::make("1 2 3").get());
    EXPECT_EQ(label->frame(), Rect(10, 20, 30, 40));
    object->perform("setTextAlignment:", Number::fromInteger(9).get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
}

TEST(InterfaceFiles, BuildTheTreeSetItAndWakeIt)
{
    auto owner = makeRef<Owner>();
    Owner::staticClass();
    Woken::staticClass();
    const std::string text = R"(# A small form
TestWokenView tag=7 frame="0 0 320 200" backgroundColor=white autoresizingMask="flexibleWidth|flexibleHeight"
  Label tag=1 frame="20 20 280 21" text="Name: \"Zoe\"" font="bold 17" outlet=nameLabel
  Button tag=2 frame="20 60 120 37" title=Save action=onSave:
    ImageView tag=3 frame="0 0 10 10"
  Switch tag=4 frame="20 120 0 0" on=YES
ActivityIndicator activityIndicatorViewStyle=whiteLarge hidesWhenStopped=NO
)";
    std::string error;
    const auto objects = InterfaceFile::parse(text, owner.get(), &error);
    ASSERT_EQ(objects.size(), 2u) << error;
    auto* root = dynamic_cast<Woken*>(objects[0].get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->nSubviewsAtAwake, 3u);
    EXPECT_EQ(root->nTagAtAwake, 7);
    EXPECT_EQ(root->autoresizingMask(), unsigned(FlexibleWidth | FlexibleHeight));
    auto* label = dynamic_cast<Label*>(root->viewWithTag(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Name: \"Zoe\"");
    EXPECT_TRUE(label->font().isEqual(*Font::boldSystemFont(17)));
    EXPECT_EQ(owner->nameLabel.get(), label);
    auto* button = dynamic_cast<Button*>(root->viewWithTag(2));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(StateNormal), "Save");
    EXPECT_EQ(root->viewWithTag(3)->superview(), button);
    EXPECT_TRUE(dynamic_cast<Switch*>(root->viewWithTag(4))->isOn());
    auto* spinner = dynamic_cast<ActivityIndicator*>(objects[1].get());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->style(), ActivityIndicatorStyle::WhiteLarge);
    EXPECT_FALSE(spinner->isHidden());

    // The action reaches the owner when the button is tapped.
    auto window = makeRef<Window>();
    window->addSubview(root);
    window->touchDown({50, 70});
    window->touchUp({50, 70});
    EXPECT_EQ(owner->nSaves, 1);
}

TEST(InterfaceFiles, TheTwoWaysOfMakingAViewHaveTheirOwnDefaults)
{
    const auto objects = InterfaceFile::parse("Label\nButton\nImageView\nView\n", nullptr);
    ASSERT_EQ(objects.size(), 4u);
    auto codeLabel = View::make<Label>({});
    auto* fileLabel = dynamic_cast<Label*>(objects[0].get());
    EXPECT_EQ(codeLabel->backgroundColour(), Colour::white());
    EXPECT_TRUE(codeLabel->isOpaque());
    EXPECT_EQ(fileLabel->backgroundColour(), Colour::clear());
    EXPECT_FALSE(fileLabel->isOpaque());
    EXPECT_FALSE(fileLabel->isUserInteractionEnabled());
    EXPECT_EQ(View::make<Button>({})->buttonType(), ButtonType::Custom);
    EXPECT_EQ(dynamic_cast<Button*>(objects[1].get())->buttonType(), ButtonType::RoundedRect);
    EXPECT_FALSE(dynamic_cast<ImageView*>(objects[2].get())->isUserInteractionEnabled());
    auto* view = dynamic_cast<View*>(objects[3].get());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->alpha(), 1.0);
    EXPECT_EQ(view->contentMode(), ContentMode::ScaleToFill);
}

TEST(InterfaceFiles, MalformedFilesAreRefusedWithTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"View\nNoSuchClass\n", "line 2: no class NoSuchClass to make"},
        {"View tag=1\n  Label colour=red\n", "line 2: Label has no property colour"},
        {"View text=\"open\n", "line 1: unterminated quoted value of text"},
        {"View tag\n", "line 1: expected key=value"},
        {"View\n  Font\n", "line 2: Font is not a view and cannot be a subview"},
        {"View action=go:\n", "line 1: View is not a control and sends no action"},
        {"Button events=touchSideways\n", "line 1: unknown event touchSideways"},
        {"=x\n", "line 1: expected a class name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(InterfaceFile::parse(c.text, nullptr, &error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    EXPECT_TRUE(InterfaceFile::loadNamed("NoSuchInterfaceFile", nullptr).empty());
}

} // namespace
} // namespace platform::ui
