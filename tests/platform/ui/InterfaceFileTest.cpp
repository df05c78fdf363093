// Objects made by name and from interface files: the registry makes every toolkit class, the
// setters take their values by name, and the two ways of making a view give their own defaults.
#include "objects/ClassRegistry.h"
#include "objects/ClassDefinition.h"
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

#include "device/DeviceInfo.h"
#include "gl/Picture.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdlib.h>

namespace platform::ui {
namespace {

// An owner with outlets and an action, as a screen would have.
class Owner : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Stays empty until setNameLabel: runs, so the tests read it as the sign that the outlet was
    // connected.
    Ref<Label> nameLabel;
    int nSaves = 0;
    // The Ref keeps the label for as long as the owner has it; passing null would empty the outlet
    // again.
    void setNameLabel(Label* label) { nameLabel.reset(label); }
    void onSave(Control*) { ++nSaves; }
};

const ClassInfo& Owner::staticClass()
{
    // Files reach the owner through these names: outlet=nameLabel ends in setNameLabel: and
    // action=onSave: in onSave:. A name with no entry here is refused with an error, as
    // missingOutlet and noSuch: are further down, so renaming one means changing the file texts
    // too.
    return platform::defineClassOnce<Owner, Object>("TestInterfaceOwner", [](ClassInfo& cls) {
        cls.action<&Owner::setNameLabel>("setNameLabel:");
        cls.action<&Owner::onSave>("onSave:");
    });
}

// A view that notes what it saw when it woke.
class Woken : public View {
    PLATFORM_OBJECT_CLASS()
public:
    size_t nSubviewsAtAwake = 0;
    // Minus one means not woken yet. A view whose file gives no tag has tag 0, so 0 could not
    // serve as the mark; LoadedPage::viewDidLoad relies on this difference.
    int nTagAtAwake = -1;
    void awakeFromNib() override
    {
        // Taken here and not read afterwards, because the test asks what was already in place at
        // this moment: the subviews attached and the tag set.
        nSubviewsAtAwake = subviews().size();
        nTagAtAwake = tag();
    }
};

const ClassInfo& Woken::staticClass()
{
    // No entries are registered by name: the inherited setters are enough, and waking arrives
    // through the override of awakeFromNib.
    return platform::defineClassOnce<Woken, View>("TestWokenView");
}

// A view with an object outlet, that notes at awakeFromNib what was connected by then.
class Linked : public View {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<Object> partner;
    // Compared with partner after the read. Equal pointers show that the reference was resolved
    // before the view woke, not merely by the end of the read.
    Object* partnerAtAwake = nullptr;
    bool bOwnerOutletSetAtAwake = false;
    // awakeFromNib takes no argument that would lead to the file's owner, so a test puts the owner
    // here around the read and sets it back to null afterwards. Being static, it is shared by all
    // Linked views.
    static inline Object* s_pWatchedOwner = nullptr;
    void setPartner(Object* object) { partner.reset(object); }
    void awakeFromNib() override;
};

const ClassInfo& Linked::staticClass()
{
    return platform::defineClassOnce<Linked, View>("TestLinkedView", [](ClassInfo& cls) {
        // The argument is any Object, so the same entry serves as an outlet (partner=@made) and as
        // an action, where the control that sends it becomes the partner.
        cls.action<&Linked::setPartner>("setPartner:");
    });
}

// A plain object made by name with an interface-file initialiser and a property.
class Made : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    bool bInitialised = false;
    // Starts as a text no file gives. An empty string after the read means the initialiser ran
    // before the name was set; "unset" would mean it did not run at all.
    std::string sNameAtInit = "unset";
    std::string sName;
    int nAwakes = 0;
    void initFromInterfaceFile()
    {
        bInitialised = true;
        // Copies the name as it stands now; setName: comes later, so the copy and sName differ for
        // a file that gives a name.
        sNameAtInit = sName;
    }
    void setName(const std::string& name) { sName = name; }
    void awake() { ++nAwakes; }
};

const ClassInfo& Made::staticClass()
{
    return platform::defineClassOnce<Made, Object>("TestMadeObject", [](ClassInfo& cls) {
        // This class is no View and has nothing to override, so the initialiser and the waking
        // method are found by these names. The method called awake is therefore reached as
        // awakeFromNib.
        cls.action<&Made::initFromInterfaceFile>("initFromInterfaceFile");
        cls.action<&Made::awake>("awakeFromNib");
        // This setter takes a std::string and not an object, so it is registered with addSetter;
        // name=plain in a file then arrives as the text "plain".
        addSetter(cls, "setName:", &Made::setName);
    });
}

void Linked::awakeFromNib()
{
    partnerAtAwake = partner.get();
    // With no watched owner the cast of a null pointer gives null, and the flag keeps its initial
    // false.
    if (auto* owner = dynamic_cast<Owner*>(s_pWatchedOwner))
        bOwnerOutletSetAtAwake = static_cast<bool>(owner->nameLabel);
}

// A page with an outlet and a woken subview, noting what it saw when its view was loaded.
class LoadedPage : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<Label> nameLabel;
    int nLoads = 0;
    int nAwakes = 0;
    bool bOutletAtLoad = false;
    bool bWokenAtLoad = false;
    View* pViewAtLoad = nullptr;
    // The file has to connect the page's view outlet itself, since loadView does nothing more
    // after reading it.
    std::string sFileForLoadView;  // when set, loadView reads it with the page as the owner
    void setNameLabel(Label* label) { nameLabel.reset(label); }
    void awake() { ++nAwakes; }
    void loadView() override
    {
        if (sFileForLoadView.empty())
            ViewController::loadView();
        else
            InterfaceFile::read(sFileForLoadView, this);
    }
    void viewDidLoad() override
    {
        ++nLoads;
        bOutletAtLoad = static_cast<bool>(nameLabel);
        pViewAtLoad = view();
        // Dereferences the view, so viewDidLoad counts on one being set by now. A page without a
        // subview tagged 7 gets null from the cast and leaves bWokenAtLoad false.
        auto* woken = dynamic_cast<Woken*>(pViewAtLoad->viewWithTag(7));
        // Finding the subview is not enough: its tag note moves away from -1 only in its
        // awakeFromNib, which tells a view that is merely present from one that has woken.
        bWokenAtLoad = woken != nullptr && woken->nTagAtAwake != -1;
    }
};

const ClassInfo& LoadedPage::staticClass()
{
    return platform::defineClassOnce<LoadedPage, ViewController>("TestLoadedPage", [](ClassInfo& cls) {
        cls.action<&LoadedPage::setNameLabel>("setNameLabel:");
        // Registered by name like Made's, so that nAwakes counts the wakings of a page that is
        // itself an object of the file.
        cls.action<&LoadedPage::awake>("awakeFromNib");
    });
}

TEST(Registry, EveryToolkitClassIsMadeByName)
{
    registerToolkitClasses();
    for (const char* name : {"View", "Window", "Control", "Label", "Button", "ImageView", "Switch", "ActivityIndicator",
                             "ScrollView", "TableView", "TableViewCell", "TextField", "TextView", "NavigationBar", "TabBar"}) {
        // Looked up before it is made, so that a failure tells a name missing from the registry
        // from a class that is there but gives no object.
        const ClassInfo* cls = ClassRegistry::instance().find(name);
        ASSERT_NE(cls, nullptr) << name;
        Ref<Object> object = ClassRegistry::instance().create(name);
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(object->isKindOf(View::staticClass())) << name;
        // setFrame: stands for the setters inherited from View: a class could be made by name and
        // still lack them if its parent's entries were not carried over.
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
        // perform finds the setter by its selector text, the way a file's properties are named,
        // and title() then shows that the boxed text came through as a plain one.
        object->perform("setTitle:", String::make("Games").get());
        EXPECT_EQ(static_cast<ViewController&>(*object).title(), "Games") << name;
    }
    std::string error;
    // Three unindented lines make three separate objects, in the order of the text; the casts by
    // index below depend on that order.
    const auto objects = InterfaceFile::parse(R"(TableView frame="0 0 320 400" style=grouped rowHeight=60
TableViewCell style=subtitle reuseIdentifier=friend accessoryType=disclosureIndicator selectionStyle=gray
NavigationBar barStyle=black tintColor=#204080
end
)", nullptr, &error);
    ASSERT_EQ(objects.size(), 3u) << error;
    // A cast to a reference throws on the wrong class, which ends the test here and not in a later
    // use of a null pointer.
    auto& table = dynamic_cast<TableView&>(*objects[0]);
    EXPECT_EQ(table.style(), TableViewStyle::Grouped);
    EXPECT_EQ(table.rowHeight(), 60);
    auto& cell = dynamic_cast<TableViewCell&>(*objects[1]);
    EXPECT_EQ(cell.style(), TableViewCellStyle::Subtitle);
    // The detail label exists because the style was subtitle, so this shows the style took effect
    // on the cell's parts and is not just a stored value.
    EXPECT_NE(cell.detailTextLabel(), nullptr);
    EXPECT_EQ(cell.reuseIdentifier(), "friend");
    EXPECT_EQ(cell.accessoryType(), TableViewCellAccessory::DisclosureIndicator);
    EXPECT_EQ(cell.selectionStyle(), TableViewCellSelectionStyle::Gray);
    auto& bar = dynamic_cast<NavigationBar&>(*objects[2]);
    EXPECT_EQ(bar.barStyle(), BarStyle::Black);
    // The last pair of #204080 is hexadecimal 80, which is 128, so blue is 128 / 255, about 0.502.
    // The tolerance covers rounding in the division.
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
    // The braced form of a rectangle is taken as well as the four plain numbers that the files
    // use. The numbers differ from the boxed ones above, so a setter that did nothing would show.
    object->perform("setFrame:", String::make("{{10, 20}, {30, 40}}").get());
    EXPECT_EQ(label->frame(), Rect(10, 20, 30, 40));
    object->perform("setAlpha:", Number::fromDouble(0.5).get());
    EXPECT_EQ(label->alpha(), 0.5);
    object->perform("setHidden:", String::make("YES").get());
    EXPECT_TRUE(label->isHidden());
    object->perform("setTextAlignment:", String::make("right").get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Right);
    // A number is taken as the value of the enumeration, here 1 for Center, where the line above
    // gave the name.
    object->perform("setTextAlignment:", Number::fromInteger(1).get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
    object->perform("setAutoresizingMask:", String::make("flexibleWidth|flexibleBottomMargin").get());
    EXPECT_EQ(label->autoresizingMask(), unsigned(FlexibleWidth | FlexibleBottomMargin));
    object->perform("setBackgroundColor:", String::make("#ff000080").get());
    // Eight digits carry the alpha in the last pair: hexadecimal 80 is 128, giving 128 / 255. The
    // six-digit form is tried in the other tests.
    EXPECT_NEAR(label->backgroundColour().a, 128 / 255.0, 1e-9);
    // A value a setter cannot use changes nothing.
    object->perform("setFrame:", String::make("1 2 3").get());
    // Three numbers are one short of a rectangle, so the frame is still the one set from the
    // braced text.
    EXPECT_EQ(label->frame(), Rect(10, 20, 30, 40));
    // 9 is no alignment; the Center set from the number 1 must survive it.
    object->perform("setTextAlignment:", Number::fromInteger(9).get());
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
}

TEST(InterfaceFiles, BuildTheTreeSetItAndWakeIt)
{
    auto owner = makeRef<Owner>();
    Owner::staticClass();
    // A file can name a class once its staticClass() has run, so each test calls it for the
    // classes its text uses and does not depend on another test having run before.
    Woken::staticClass();
    const std::string text = R"(# A small form
TestWokenView tag=7 frame="0 0 320 200" backgroundColor=white autoresizingMask="flexibleWidth|flexibleHeight"
  Label tag=1 frame="20 20 280 21" text="Name: \"Zoe\"" font="bold 17" outlet=nameLabel
  Button tag=2 frame="20 60 120 37" title=Save action=onSave:
    ImageView tag=3 frame="0 0 10 10"
  Switch tag=4 frame="20 120 0 0" on=YES
ActivityIndicator activityIndicatorViewStyle=whiteLarge hidesWhenStopped=NO
end
)";
    std::string error;
    const auto objects = InterfaceFile::parse(text, owner.get(), &error);
    // Two lines are unindented, the form and the spinner. The other views hang below the form and
    // are reached through it.
    ASSERT_EQ(objects.size(), 2u) << error;
    auto* root = dynamic_cast<Woken*>(objects[0].get());
    ASSERT_NE(root, nullptr);
    // Label, Button and Switch are the direct subviews. The ImageView is indented under the Button
    // and is not counted, which the superview check below confirms.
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
    // Nothing started the spinner, so it would be hidden by default; hidesWhenStopped=NO is what
    // keeps it in sight.
    EXPECT_FALSE(spinner->isHidden());

    // The action reaches the owner when the button is tapped.
    auto window = makeRef<Window>();
    window->addSubview(root);
    // The button covers 20 to 140 across and 60 to 97 down, so the point is inside it. In the
    // button's own coordinates it is at 30, 10, clear of the 10 by 10 image view in the corner.
    window->touchDown({50, 70});
    window->touchUp({50, 70});
    // The file names no events for this action, so the default applies: a touch down and up
    // together send it once, not once for each half.
    EXPECT_EQ(owner->nSaves, 1);
}

TEST(InterfaceFiles, TheTwoWaysOfMakingAViewHaveTheirOwnDefaults)
{
    // The order of the lines fixes the indexes used below. No error text is asked for, which the
    // parameter's default allows.
    const auto objects = InterfaceFile::parse("Label\nButton\nImageView\nView\nend\n", nullptr);
    ASSERT_EQ(objects.size(), 4u);
    auto codeLabel = View::make<Label>({});
    auto* fileLabel = dynamic_cast<Label*>(objects[0].get());
    EXPECT_EQ(codeLabel->backgroundColour(), Colour::white());
    EXPECT_TRUE(codeLabel->isOpaque());
    // The same class made in code is white and opaque, so these values come from the way it was
    // made and not from a property, as the line "Label" gives none.
    EXPECT_EQ(fileLabel->backgroundColour(), Colour::clear());
    EXPECT_FALSE(fileLabel->isOpaque());
    EXPECT_FALSE(fileLabel->isUserInteractionEnabled());
    EXPECT_EQ(View::make<Button>({})->buttonType(), ButtonType::Custom);
    // Again the way of making decides: View::make gives a Custom button, a file that says nothing
    // of the type gives a RoundedRect one.
    EXPECT_EQ(dynamic_cast<Button*>(objects[1].get())->buttonType(), ButtonType::RoundedRect);
    EXPECT_FALSE(dynamic_cast<ImageView*>(objects[2].get())->isUserInteractionEnabled());
    auto* view = dynamic_cast<View*>(objects[3].get());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->alpha(), 1.0);
    EXPECT_EQ(view->contentMode(), ContentMode::ScaleToFill);
}

TEST(InterfaceFiles, MalformedFilesAreRefusedWithTheLineAndColumn)
{
    Owner::staticClass();
    // One case names TestLinkedView to try an unknown reference. Unregistered, it would be refused
    // for its class name and give a different error.
    Linked::staticClass();
    struct Case {
        const char* text;
        // Line and column, both counted from 1, then the message. For "  Label colour=red" two
        // spaces, five letters and a space put the property at column 9. A bad value is placed
        // where it begins, at its opening quote if it has one: 12 for frame="1 2 3".
        const char* error;
    } cases[] = {
        {"View\nNoSuchClass\nend\n", "2:1: no class NoSuchClass to make"},
        {"View tag=1\n  Label colour=red\nend\n", "2:9: Label has no property colour"},
        {"View text=\"open\nend\n", "1:11: unterminated quoted value of text"},
        {"View tag\nend\n", "1:9: expected key=value"},
        {"View =1\nend\n", "1:6: expected key=value"},
        {"View\n  Font\nend\n", "2:3: Font is not a view and cannot be a subview"},
        {"View action=go:\nend\n", "1:6: View is not a control and sends no action"},
        {"Button action=go: events=touchSideways\nend\n", "1:26: unknown event in touchSideways"},
        {"Button events=touchDown\nend\n", "1:8: events without an action"},
        {"=x\nend\n", "1:1: expected a class name"},
        {"View, tag=1\nend\n", "1:5: expected a space after the class name"},
        {"  View\nend\n", "1:1: the first object is indented"},
        {"\tView\nend\n", "1:1: indent with spaces, not tabs"},
        // Values a setter cannot use.
        {"View frame=\"1 2 3\"\nend\n", "1:12: the value \"1 2 3\" does not suit frame"},
        {"View tag=seven\nend\n", "1:10: the value \"seven\" does not suit tag"},
        {"Label textAlignment=sideways\nend\n", "1:21: the value \"sideways\" does not suit textAlignment"},
        {"View backgroundColor=#12\nend\n", "1:22: the value \"#12\" does not suit backgroundColor"},
        {"ImageView image=\"a.png 5\"\nend\n", "1:17: the value \"a.png 5\" does not suit image"},
        {"View text=\"a\\q\"\nend\n", "1:13: unknown escape \\q"},
        {"View tag=\"1\"x\nend\n", "1:13: expected a space after the quoted value"},
        {"View tag=1\"\nend\n", "1:11: a quote inside a bare value"},
        // References, ids and outlets.
        {"TestLinkedView partner=@nobody\nend\n", "1:24: no object with id nobody"},
        {"View id=a\nView id=a\nend\n", "2:9: a second object with id a"},
        {"View id=owner\nend\n", "1:9: an id is a plain name other than owner"},
        {"View tag=@\nend\n", "1:10: expected an object name after @"},
        {"View outlet=@a\nend\n", "1:13: an outlet is a plain name"},
        {"Button action=go: target=x\nend\n", "1:26: a target is a reference (@name)"},
        {"View outlet=missingOutlet\nend\n", "1:13: the owner TestInterfaceOwner has no outlet missingOutlet"},
        {"Button action=noSuch:\nend\n", "1:15: TestInterfaceOwner has no action noSuch:"},
        {"Label id=l\nButton action=go: target=@l\nend\n", "2:15: Label has no action go:"},
        // The closing line.
        {"View\n", "2:1: missing end"},
        {"View\nend", "2:4: end without its line break"},
        {"View\nend\nView\n", "3:1: text after end"},
        {"end\n", "1:1: no objects"},
        {"", "1:1: missing end"},
        {"View\x01\nend\n", "1:5: a control character"},
    };
    for (const Case& c : cases) {
        auto owner = makeRef<Owner>();
        std::string error;
        // An owner is passed because its outlets and actions are looked up only when there is one;
        // with null the missingOutlet and noSuch: cases would be read without complaint.
        EXPECT_TRUE(InterfaceFile::parse(c.text, owner.get(), &error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_FALSE(owner->nameLabel) << c.text;
    }
    // A name with no file in the bundle gives an empty list, the same answer a caller gets for a
    // file that cannot be read.
    EXPECT_TRUE(InterfaceFile::loadNamed("NoSuchInterfaceFile", nullptr).empty());
}

TEST(InterfaceFiles, EachKindOfValueReachesItsSetter)
{
    registerToolkitClasses();
    Made::staticClass();
    // One object per kind of value; the check reads the value back.
    struct Case {
        const char* line;
        // Casts without checking, so each check must match the class named on its own line.
        std::function<bool(Object&)> check;
    } cases[] = {
        {"View tag=42", [](Object& o) { return static_cast<View&>(o).tag() == 42; }},
        {"View alpha=0.25", [](Object& o) { return static_cast<View&>(o).alpha() == 0.25; }},
        {"View hidden=YES", [](Object& o) { return static_cast<View&>(o).isHidden(); }},
        {"View hidden=NO", [](Object& o) { return !static_cast<View&>(o).isHidden(); }},
        {"View frame=\"5 6 70 80\"", [](Object& o) { return static_cast<View&>(o).frame() == Rect(5, 6, 70, 80); }},
        {"View backgroundColor=#ff8000", [](Object& o) {
             const Colour c = static_cast<View&>(o).backgroundColour();
             // Red and blue are the ends of the range, 255 and 0, and compare exactly; green is
             // 128 / 255 and needs the tolerance.
             return c.r == 1 && std::abs(c.g - 128 / 255.0) < 1e-9 && c.b == 0;
         }},
        {"Label text=\"two\\nlines \\\"quoted\\\"\"", [](Object& o) { return static_cast<Label&>(o).text() == "two\nlines \"quoted\""; }},
        {"Label font=\"bold 12\"", [](Object& o) { return static_cast<Label&>(o).font().isEqual(*Font::boldSystemFont(12)); }},
        {"Label textAlignment=center", [](Object& o) { return static_cast<Label&>(o).textAlignment() == TextAlignment::Center; }},
        {"View autoresizingMask=\"flexibleWidth|flexibleTopMargin\"",
         [](Object& o) { return static_cast<View&>(o).autoresizingMask() == unsigned(FlexibleWidth | FlexibleTopMargin); }},
        {"ImageView image=NoSuchPicture.png", [](Object& o) { return static_cast<ImageView&>(o).image() == nullptr; }},
        {"TestMadeObject name=plain", [](Object& o) { return static_cast<Made&>(o).sName == "plain"; }},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto objects = InterfaceFile::parse(std::string(c.line) + "\nend\n", nullptr, &error);
        // One object is expected even for NoSuchPicture.png: a picture that is not found leaves
        // the image null and the file is still read, unlike "a.png 5", whose form is refused.
        ASSERT_EQ(objects.size(), 1u) << c.line << ": " << error;
        EXPECT_TRUE(c.check(*objects[0])) << c.line;
    }
}

TEST(InterfaceFiles, BundlePicturesKeepTheirCaps)
{
    // A picture of the bundle given with caps comes back stretchable with them.
    char dir[] = "/tmp/ifpicXXXXXX";
    // mkdtemp writes the name it chose over the X's, so dir has to be an array that can be
    // changed, not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Eight by six pixels of four bytes each, 192 bytes in all. The size is uneven so that swapped
    // sides would show in the size check.
    gl::Picture tile{8, 6, std::vector<uint8_t>(8 * 6 * 4, 200)};
    ASSERT_TRUE(gl::writePng(tile, std::string(dir) + "/Tile.png"));
    DeviceInfo info = DeviceInfo::current();
    // The device info is shared by the whole process, so it is copied before the bundle directory
    // is changed.
    const DeviceInfo saved = info;
    info.m_sBundleDirectory = dir;
    DeviceInfo::install(info);
    std::string error;
    const auto objects = InterfaceFile::parse("ImageView image=\"Tile.png 3 2\"\nImageView image=Tile.png\nend\n", nullptr, &error);
    // Put back before the first ASSERT, since a failing ASSERT returns at once and would leave the
    // later tests with this directory as their bundle.
    DeviceInfo::install(saved);
    ASSERT_EQ(objects.size(), 2u) << error;
    Image* capped = static_cast<ImageView&>(*objects[0]).image();
    Image* plain = static_cast<ImageView&>(*objects[1]).image();
    ASSERT_NE(capped, nullptr);
    ASSERT_NE(plain, nullptr);
    // The numbers after the file name are the left cap and then the top cap; 3 and 2 differ so
    // that an exchange of the two would be noticed.
    EXPECT_EQ(capped->leftCapWidth(), 3);
    EXPECT_EQ(capped->topCapHeight(), 2);
    // Both lines name the same file, so a cap of 0 here shows that the caps given on the other
    // line did not stick to the picture itself.
    EXPECT_EQ(plain->leftCapWidth(), 0);
    EXPECT_EQ(capped->size(), (Size{8, 6}));
    std::filesystem::remove_all(dir);
}

TEST(InterfaceFiles, ConnectionsComeBeforeAnyAwakeAndReferencesMayPointForward)
{
    Owner::staticClass();
    Linked::staticClass();
    Made::staticClass();
    const std::string text = R"(# The first view points at an object further down.
TestLinkedView id=first partner=@made
  Button id=save tag=5 title=Save action=onSave:
  TestLinkedView id=second tag=6 partner=@owner
TestMadeObject id=made name=later
Label id=title outlet=nameLabel
Button tag=9 action=setPartner: target=@first events=touchDown|touchUpInside
end
)";
    auto owner = makeRef<Owner>();
    // Set only around the read, the time in which the views wake.
    Linked::s_pWatchedOwner = owner.get();
    const InterfaceFile::Result result = InterfaceFile::read(text, owner.get());
    Linked::s_pWatchedOwner = nullptr;
    ASSERT_TRUE(result.ok()) << result.error.text();
    ASSERT_EQ(result.objects.size(), 4u);
    auto& first = static_cast<Linked&>(*result.objects[0]);
    auto& made = static_cast<Made&>(*result.objects[1]);
    EXPECT_EQ(first.partner.get(), &made);
    // The object stands below this view in the text, so the reference could be resolved only after
    // the later line was read, and it was before the view woke.
    EXPECT_EQ(first.partnerAtAwake, &made);
    // The label that fills this outlet is the third object, after the view that looked: the
    // connections of the whole file come first, then the waking.
    EXPECT_TRUE(first.bOwnerOutletSetAtAwake);
    auto* second = dynamic_cast<Linked*>(first.viewWithTag(6));
    ASSERT_NE(second, nullptr);
    // @owner means the object passed to read, which is why no object of a file may take owner as
    // its id.
    EXPECT_EQ(second->partnerAtAwake, owner.get());
    // The initialiser runs before the file's properties; awakeFromNib once.
    EXPECT_TRUE(made.bInitialised);
    EXPECT_EQ(made.sNameAtInit, "");
    EXPECT_EQ(made.sName, "later");
    EXPECT_EQ(made.nAwakes, 1);
    EXPECT_EQ(owner->nameLabel.get(), result.objects[2].get());

    // The tree as read: depth, class, tag and the outlets each object is connected into.
    struct Expected {
        int nDepth;
        const char* cls;
        // Zero for lines that give no tag.
        int nTag;
        std::vector<std::string> outlets;
    } expected[] = {
        {0, "TestLinkedView", 0, {}},
        {1, "Button", 5, {}},
        {1, "TestLinkedView", 6, {}},
        {0, "TestMadeObject", 0, {"partner"}},
        {0, "Label", 0, {"nameLabel"}},
        {0, "Button", 9, {}},
    };
    // The nodes cover subviews too, in the order of the lines, six here; result.objects holds just
    // the four unindented ones.
    ASSERT_EQ(result.nodes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.nodes[i].nDepth, expected[i].nDepth) << i;
        EXPECT_EQ(result.nodes[i].sClass, expected[i].cls) << i;
        EXPECT_EQ(result.nodes[i].nTag, expected[i].nTag) << i;
        // The names are listed at the object pointed to, not at the one that holds the reference:
        // made carries partner. The second view's partner is the owner, which is no line of the
        // file, so it appears nowhere.
        EXPECT_EQ(result.nodes[i].outlets, expected[i].outlets) << i;
    }

    // The actions reach their targets: the owner's on a tap, the first view's on touch down.
    auto window = makeRef<Window>();
    auto* lastButton = static_cast<Button*>(result.objects[3].get());
    // The file gives this button no frame. It is placed below the first view, which ends at 200,
    // so the two touches cannot meet the same button.
    lastButton->setFrame({0, 300, 50, 20});
    window->addSubview(&first);
    window->addSubview(lastButton);
    first.setFrame({0, 0, 320, 200});
    static_cast<View*>(first.viewWithTag(5))->setFrame({10, 10, 100, 40});
    window->touchDown({20, 20});
    window->touchUp({20, 20});
    EXPECT_EQ(owner->nSaves, 1);
    window->touchDown({10, 310});
    // Checked before the finger is lifted: the button also sends on touchUpInside, and afterwards
    // one could not tell which event had set the partner.
    EXPECT_EQ(first.partner.get(), lastButton);
    window->touchUp({10, 310});
    // Lets go of the button that the touch stored in partner, so the view does not keep it held
    // past the test.
    first.setPartner(nullptr);
}

TEST(InterfaceFiles, APageGivenItsViewByTheFileHearsViewDidLoadOnceWithItsOutletsConnected)
{
    LoadedPage::staticClass();
    Woken::staticClass();
    // The page comes first, its view and outlet further down (references point forward).
    const InterfaceFile::Result result = InterfaceFile::read(R"(TestLoadedPage id=page view=@root nameLabel=@name
View id=root frame="0 0 320 416"
  Label id=name tag=1 text=Name
  TestWokenView tag=7
end
)", nullptr);
    ASSERT_TRUE(result.ok()) << result.error.text();
    auto& page = static_cast<LoadedPage&>(*result.objects[0]);
    EXPECT_EQ(page.nLoads, 1);
    // The reference nameLabel=@name was followed before viewDidLoad ran, though the label stands
    // on a later line.
    EXPECT_TRUE(page.bOutletAtLoad);
    EXPECT_EQ(page.pViewAtLoad, result.objects[1].get());
    // Loaded before anything of the file wakes; the page itself still wakes once.
    EXPECT_FALSE(page.bWokenAtLoad);
    EXPECT_EQ(page.nAwakes, 1);
    // The subview did wake in the end, which makes the false above a matter of order and not of a
    // view that was missed.
    EXPECT_EQ(static_cast<Woken*>(page.view()->viewWithTag(7))->nTagAtAwake, 7);
    // Asking again must not load a second time; the count below would go to 2.
    page.view();
    EXPECT_EQ(page.nLoads, 1);

    // A page of a file that gives it no view loads it on first use, as one made in code does.
    const InterfaceFile::Result bare = InterfaceFile::read("TestLoadedPage id=page\nend\n", nullptr);
    ASSERT_TRUE(bare.ok()) << bare.error.text();
    auto& later = static_cast<LoadedPage&>(*bare.objects[0]);
    EXPECT_EQ(later.nLoads, 0);
    // Asked before view(), because that call is what loads it.
    EXPECT_FALSE(later.isViewLoaded());
    later.view();
    later.view();
    EXPECT_EQ(later.nLoads, 1);
    // This file connects no outlet, so the flag noted while loading stays false.
    EXPECT_FALSE(later.bOutletAtLoad);

    // A page whose loadView reads a file as its owner is loaded by view() alone, once, after the
    // file connected its view and outlet.
    auto owner = makeRef<LoadedPage>();
    owner->sFileForLoadView = "View id=root outlet=view\n  Label outlet=nameLabel\n  TestWokenView tag=7\nend\n";
    // view() calls loadView, which reads the file with the page as its owner; viewDidLoad follows
    // when that read is over.
    View* loaded = owner->view();
    EXPECT_EQ(owner->nLoads, 1);
    EXPECT_TRUE(owner->bOutletAtLoad);
    // True here and false for the first page: this read has ended, waking included, before
    // viewDidLoad, while there the page was loaded from inside the read.
    EXPECT_TRUE(owner->bWokenAtLoad);
    EXPECT_EQ(owner->pViewAtLoad, loaded);
    EXPECT_EQ(owner->nAwakes, 0);  // the owner is no object of the file
}

TEST(InterfaceFiles, WithoutAnOwnerTheOwnersConnectionsAreSkipped)
{
    Linked::staticClass();
    // Three connections need an owner: the reference @owner, the outlet, and the action, which
    // without a target goes to the owner. None of the names is known to anyone, and the file must
    // still be read.
    const InterfaceFile::Result result = InterfaceFile::read(
        "TestLinkedView partner=@owner outlet=anything\n  Button action=whatever:\nend\n", nullptr);
    ASSERT_TRUE(result.ok()) << result.error.text();
    auto& view = static_cast<Linked&>(*result.objects[0]);
    EXPECT_EQ(view.partner, nullptr);
    // The outlet's name is kept in the node even though nothing was connected, so the tree tells
    // what the file asked for.
    EXPECT_EQ(result.nodes[0].outlets, std::vector<std::string>{"anything"});
}

TEST(InterfaceFiles, EveryCutOfASampleFileIsOneErrorAndNoObjects)
{
    Owner::staticClass();
    Linked::staticClass();
    const std::string text = R"(# A sample screen
TestLinkedView id=root frame="0 0 320 200" backgroundColor=#203040 partner=@title
  Label id=title tag=1 frame="20 20 280 21" text="Name: \"Zoe\"" font="bold 17" outlet=nameLabel
  Button tag=2 frame="20 60 120 37" title=Save action=onSave: events=touchUpInside
    ImageView tag=3 frame="0 0 10 10"
  Switch tag=4 on=YES
end
)";
    {
        auto owner = makeRef<Owner>();
        // The whole text has to be good first, or the refusals below could come from a mistake in
        // the sample and not from the cut.
        ASSERT_TRUE(InterfaceFile::read(text, owner.get()).ok());
    }
    // Runs from the empty text to the text without its last line break. Even that longest cut is
    // refused, because end counts only with its line break; this is what lets a file cut short be
    // noticed.
    for (size_t n = 0; n < text.size(); ++n) {
        auto owner = makeRef<Owner>();
        const InterfaceFile::Result result = InterfaceFile::read(text.substr(0, n), owner.get());
        EXPECT_FALSE(result.ok()) << n;
        EXPECT_TRUE(result.objects.empty()) << n;
        EXPECT_GE(result.error.nLine, 1) << n;
        EXPECT_GE(result.error.nColumn, 1) << n;
        // Many cuts fall after the complete Label line with its outlet, so an empty outlet shows
        // that nothing is connected until the file has been read to its end.
        EXPECT_FALSE(owner->nameLabel) << n;
        EXPECT_EQ(owner->nSaves, 0) << n;
    }
}

TEST(InterfaceFiles, ABrokenBundleFileIsMissingWithOneLogLine)
{
    char dir[] = "/tmp/ifnibXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    {
        // The stream is a temporary, closed at the end of the statement, so the file is fully
        // written before it is loaded.
        std::ofstream(std::string(dir) + "/Broken.nib") << "View\n  Label colour=red\nend\n";
        std::ofstream(std::string(dir) + "/Fine.nib") << "Label text=ok\nend\n";
    }
    DeviceInfo info = DeviceInfo::current();
    const DeviceInfo saved = info;
    info.m_sBundleDirectory = dir;
    DeviceInfo::install(info);
    // Only the broken load falls between the start and the end of the capture, so the text
    // compared below is all that it printed.
    testing::internal::CaptureStderr();
    const auto broken = InterfaceFile::loadNamed("Broken", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto fine = InterfaceFile::loadNamed("Fine", nullptr);
    DeviceInfo::install(saved);
    EXPECT_TRUE(broken.empty());
    // Compared whole, so a second line would fail it too. The position is that of the same text in
    // the table of malformed files, with the path put before it.
    EXPECT_EQ(log, "ui: " + std::string(dir) + "/Broken.nib:2:9: Label has no property colour\n");
    // The good file from the same directory shows that the empty result above came from the broken
    // text and not from the directory.
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(static_cast<Label&>(*fine[0]).text(), "ok");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace platform::ui
