// The controller loader: which interface files and classes it tries, in which order, for each
// kind of object and screen; what a class-made cell gets; parameters by dictionary; and names
// from outside that must not reach anything but screens.
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Properties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

// A screen with one parameter setter (user) and a plain one that is not a parameter (note).
class ProbeController : public ViewController {
    // Needs the staticClass() definition below, where the class gets its registered name and its
    // selectors.
    PLATFORM_OBJECT_CLASS()
public:
    // Holds the very object that setUser: was given, so a test can compare pointers and not just
    // text.
    Ref<Object> user;
    std::string note;
    // Tells a setter applied once from one applied twice, which the stored value alone would not
    // show.
    int nUserCalls = 0;
    void setUser(Object* value)
    {
        user.reset(value);
        ++nUserCalls;
    }
    // Reachable by selector but not registered as a parameter, so note stays empty when a
    // dictionary carries that key.
    void setNote(const std::string& value) { note = value; }
};

const ClassInfo& ProbeController::staticClass()
{
    // The registered name is what the loader builds from the prefix VR, the name a test passes
    // (Probe) and the word Controller. It need not match the C++ name.
    return defineClassOnce<ProbeController, ViewController>("VRProbeController", [](ClassInfo& cls) {
        // Making the setter callable by selector does not yet open it to dictionary keys; the
        // registration two lines down does that.
        cls.action<&ProbeController::setUser>("setUser:");
        platform::ui::addSetter(cls, "setNote:", &ProbeController::setNote);
        // Names the same selector that the key user turns into. Without this row the key would be
        // logged as unknown, as note is.
        VRControllerLoader::registerParameterSetter(cls, "setUser:");
    });
}

// The same screen under an override prefix.
class OverrideProbeController : public ViewController {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& OverrideProbeController::staticClass()
{
    // Shares the middle part ProbeController with the VR class, so with the override prefix ZZ the
    // name Probe resolves here first.
    return defineClassOnce<OverrideProbeController, ViewController>("ZZProbeController");
}

// A screen that takes its parameters whole.
class CustomProbeController : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    // The dictionary as handed over; it stays empty if customLoader: was not called.
    Ref<Dictionary> received;
    int nUserCalls = 0;
    void customLoader(Dictionary* params) { received.reset(params); }
    // Only counts. It is a registered parameter setter all the same, so a count of zero shows that
    // customLoader: replaces the setting key by key.
    void setUser(Object*) { ++nUserCalls; }
};

const ClassInfo& CustomProbeController::staticClass()
{
    return defineClassOnce<CustomProbeController, ViewController>("VRCustomProbeController", [](ClassInfo& cls) {
        cls.action<&CustomProbeController::customLoader>("customLoader:");
        cls.action<&CustomProbeController::setUser>("setUser:");
        VRControllerLoader::registerParameterSetter(cls, "setUser:");
    });
}

// A class whose name looks like a screen's but is not one: it must never be made by name.
class NotAScreenController : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Static, so it counts instances across every test in the process; a test that relies on it
    // has to set it to zero first.
    static inline int s_nMade = 0;
    NotAScreenController() { ++s_nMade; }
};

const ClassInfo& NotAScreenController::staticClass()
{
    // The name fits the pattern prefix, name, Controller exactly, so only a check of the base
    // class can turn it down.
    return defineClassOnce<NotAScreenController, Object>("VRNotAScreenController");
}

// Cells made by class: 44 points high, or 80.
class ProbeCell : public TableViewCell {
    PLATFORM_OBJECT_CLASS()
public:
    // A plain pointer that keeps nothing alive; it is compared with the owner passed in while the
    // test still holds that owner.
    Object* owner = nullptr;
    int nOwnerCalls = 0;
    // Lower than the 60 points required on a large screen, so the raise becomes visible.
    ProbeCell() { setFrame({0, 0, 320, 44}); }
    void setOwner(Object* o)
    {
        owner = o;
        ++nOwnerCalls;
    }
};

const ClassInfo& ProbeCell::staticClass()
{
    // The loader hands over the owner through this selector; TallProbeCell has none and must still
    // load.
    return defineClassOnce<ProbeCell, TableViewCell>("VRProbeCell", [](ClassInfo& cls) {
        cls.action<&ProbeCell::setOwner>("setOwner:");
    });
}

class TallProbeCell : public TableViewCell {
    PLATFORM_OBJECT_CLASS()
public:
    // Already above 60, so the height must come through unchanged: the rule is a minimum, not a
    // fixed size.
    TallProbeCell() { setFrame({0, 0, 320, 80}); }
};

const ClassInfo& TallProbeCell::staticClass()
{
    return defineClassOnce<TallProbeCell, TableViewCell>("VRTallProbeCell");
}

class ProbeView : public View {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& ProbeView::staticClass()
{
    // Registered so that getViewClass can find it. loadView must still return nothing for Probe
    // when no interface file exists.
    return defineClassOnce<ProbeView, View>("VRProbeView");
}

// Calls each staticClass() so that the classes are in the registry before a test asks for them by
// a string. It runs before every test, so repeated calls must do no harm.
void registerProbes()
{
    ProbeController::staticClass();
    OverrideProbeController::staticClass();
    CustomProbeController::staticClass();
    NotAScreenController::staticClass();
    ProbeCell::staticClass();
    TallProbeCell::staticClass();
    ProbeView::staticClass();
}

// A bundle that records every look-up and holds the interface files a test writes.
class LoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any load, since the loader finds the probes only by their registered names.
        registerProbes();
        // A writable array, because mkdtemp replaces the six X characters in place. Each test gets
        // a new directory, so files from one cannot satisfy a look-up in another.
        char dir[] = "/tmp/vrloaderXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_sDir = dir;
        // The name is recorded before the file is checked, so misses show up in the order too. An
        // empty string tells the loader that the file is absent.
        VRControllerLoader::setBundleLookup([this](const std::string& name, const std::string& type) -> std::string {
            m_lookups.push_back(name + "." + type);
            const std::string path = m_sDir + "/" + name + "." + type;
            return std::filesystem::exists(path) ? path : std::string();
        });
        // Small portrait is the starting point, with the fewest candidates: no IPad and no
        // Landscape names.
        setScreen(false, false);
        // These settings are static and outlive the fixture, so each test starts by putting all
        // four into a known state.
        VRControllerLoader::setClassNamePrefix("VR");
        VRControllerLoader::setAssetFileSuffix("Vr");
        VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
        VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
    }
    void TearDown() override
    {
        // The look-up holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        VRControllerLoader::setBundleLookup(nullptr);
        VRDashboardScreen::setQuery(nullptr);
        VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
        VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
        std::filesystem::remove_all(m_sDir);
    }
    // The answer is built from copies of the two flags, so it stays fixed until the next call
    // replaces it.
    void setScreen(bool bLarge, bool bLandscape)
    {
        VRDashboardScreen::setQuery([=] {
            VRDashboardScreen::Facts facts;
            facts.bLargeScreen = bLarge;
            facts.bLandscape = bLandscape;
            return facts;
        });
    }
    void write(const std::string& fileName, const std::string& text)
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the loader opens the file.
        std::ofstream(m_sDir + "/" + fileName) << text;
    }
    // Hands out the record and empties it, so the next call shows only what was asked for in
    // between.
    std::vector<std::string> takeLookups()
    {
        std::vector<std::string> lookups;
        lookups.swap(m_lookups);
        return lookups;
    }

    std::string m_sDir;
    std::vector<std::string> m_lookups;
};

enum class Kind { Controller, Cell, View };

// No interface file is written here, so each look-up misses and the full order can be seen. The
// screen word goes after Controller in a controller's file (ProbeControllerIPadVr) but before Cell
// in a cell's (ProbeIPadCellVr).
TEST_F(LoaderTest, CandidatesAreTriedInOrderForEachKindAndScreen)
{
    struct Case {
        Kind kind;
        bool bLarge;
        bool bLandscape;
        // An empty value clears the override, so nothing carries over from the row before.
        std::optional<std::string> overrideSuffix;
        std::optional<std::string> overridePrefix;
        // With Ov and ZZ on a small landscape screen the two Ov files miss, then ZZProbeController
        // is found as a class, so the Vr files are not asked for. With XX no such class exists and
        // the search goes on to Vr.
        std::vector<std::string> tried;  // interface files, in order
        const char* madeClass;           // the class of what comes back, or null for nothing
    } cases[] = {
        // Only the standard pair, small portrait screen: one file, then the class.
        {Kind::Controller, false, false, {}, {}, {"ProbeControllerVr.nib"}, "VRProbeController"},
        {Kind::Controller, false, true, {}, {}, {"ProbeControllerLandscapeVr.nib", "ProbeControllerVr.nib"}, "VRProbeController"},
        {Kind::Controller, true, false, {}, {}, {"ProbeControllerIPadVr.nib", "ProbeControllerVr.nib"}, "VRProbeController"},
        // A large screen in landscape never tries the controller's landscape file.
        {Kind::Controller, true, true, {}, {}, {"ProbeControllerIPadVr.nib", "ProbeControllerVr.nib"}, "VRProbeController"},
        // One override alone is ignored by controllers and cells.
        {Kind::Controller, false, false, "Ov", {}, {"ProbeControllerVr.nib"}, "VRProbeController"},
        {Kind::Controller, false, false, {}, "ZZ", {"ProbeControllerVr.nib"}, "VRProbeController"},
        // Both overrides: the override attempt first; its class wins when it exists.
        {Kind::Controller, false, false, "Ov", "XX", {"ProbeControllerOv.nib", "ProbeControllerVr.nib"}, "VRProbeController"},
        {Kind::Controller, false, true, "Ov", "ZZ", {"ProbeControllerLandscapeOv.nib", "ProbeControllerOv.nib"}, "ZZProbeController"},
        {Kind::Cell, false, false, {}, {}, {"ProbeCellVr.nib"}, "VRProbeCell"},
        {Kind::Cell, false, true, {}, {}, {"ProbeLandscapeCellVr.nib", "ProbeCellVr.nib"}, "VRProbeCell"},
        {Kind::Cell, true, true, {}, {}, {"ProbeIPadCellVr.nib", "ProbeCellVr.nib"}, "VRProbeCell"},
        {Kind::Cell, false, false, "Ov", {}, {"ProbeCellVr.nib"}, "VRProbeCell"},
        {Kind::Cell, true, false, "Ov", "XX", {"ProbeIPadCellOv.nib", "ProbeCellOv.nib", "ProbeIPadCellVr.nib", "ProbeCellVr.nib"}, "VRProbeCell"},
        // Views: files only; the override suffix alone is tried first; large and landscape both.
        {Kind::View, false, false, {}, {}, {"ProbeVr.nib"}, nullptr},
        {Kind::View, true, true, {}, {}, {"ProbeIPadVr.nib", "ProbeLandscapeVr.nib", "ProbeVr.nib"}, nullptr},
        {Kind::View, false, false, "Ov", {}, {"ProbeOv.nib", "ProbeVr.nib"}, nullptr},
        {Kind::View, false, true, "Ov", "ZZ", {"ProbeLandscapeOv.nib", "ProbeOv.nib", "ProbeLandscapeVr.nib", "ProbeVr.nib"}, nullptr},
    };
    for (const Case& c : cases) {
        setScreen(c.bLarge, c.bLandscape);
        VRControllerLoader::setOverrideAssetFileSuffix(c.overrideSuffix);
        VRControllerLoader::setOverrideClassNamePrefix(c.overridePrefix);
        Ref<Object> made;
        switch (c.kind) {
        case Kind::Controller: made = VRControllerLoader::load("Probe", nullptr); break;
        case Kind::Cell: made = VRControllerLoader::loadCell("Probe", nullptr); break;
        case Kind::View: made = VRControllerLoader::loadView("Probe", nullptr); break;
        }
        // The kind is printed as its position in the enum: 0 controller, 1 cell, 2 view.
        const std::string label = std::to_string(static_cast<int>(c.kind)) + (c.bLarge ? " large" : " small") +
            (c.bLandscape ? " landscape" : " portrait") + " suffix " + c.overrideSuffix.value_or("-") + " prefix " +
            c.overridePrefix.value_or("-");
        // Taking the list also clears it, so the next row starts with an empty record.
        EXPECT_EQ(takeLookups(), c.tried) << label;
        if (c.madeClass == nullptr) {
            EXPECT_FALSE(made) << label;
        } else {
            // Ends the test on a null result, since the next line reads through the pointer.
            ASSERT_TRUE(made) << label;
            EXPECT_EQ(made->classInfo().name(), c.madeClass) << label;
        }
    }
}

// A candidate is accepted for what it contains, not for being there. The files are set up so that
// each load has to pass over at least one that exists.
TEST_F(LoaderTest, TheFirstFileWithAnObjectOfTheKindWins)
{
    // A file without a controller counts as missing, and so does a broken one (with a log line
    // naming it); the next file is used with the owner connected.
    write("ProbeControllerIPadVr.nib", "View tag=3\nend\n");
    // The title tells this controller from a class-made one, whose title is empty. The label is
    // given the id l so that view=@l can refer to it.
    write("ProbeControllerVr.nib", "Label id=l text=first\nVRProbeController title=\"From the file\" view=@l\nend\n");
    write("ProbeIPadVr.nib", "View\n  Label colour=red\nend\n");
    // The controller comes first, so loadView must pass over it and pick the first object that is
    // a view.
    write("ProbeLandscapeVr.nib", "VRProbeController\nVRProbeView tag=8\nend\n");
    // On this screen a controller has two candidates but a view has three, with the landscape file
    // between IPad and plain.
    setScreen(true, true);
    Ref<ViewController> controller = VRControllerLoader::load("Probe", nullptr);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->title(), "From the file");
    EXPECT_EQ(takeLookups(), (std::vector<std::string>{"ProbeControllerIPadVr.nib", "ProbeControllerVr.nib"}));

    // Starts only now, so the text compared below comes from loadView alone.
    testing::internal::CaptureStderr();
    Ref<View> view = VRControllerLoader::loadView("Probe", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tag(), 8);
    EXPECT_EQ(log, "VudaRovod: " + m_sDir + "/ProbeIPadVr.nib:2:9: Label has no property colour\n");
}

// The loop writes no file, so those cells come from their classes; the part after it repeats the
// height check on a cell from a file.
TEST_F(LoaderTest, AClassMadeCellIsNamedOwnedAndAtLeast60HighOnALargeScreen)
{
    auto owner = makeRef<ViewController>();
    struct Case {
        const char* name;
        bool bLarge;
        double height;
    } cases[] = {
        {"Probe", false, 44}, {"Probe", true, 60}, {"TallProbe", true, 80}, {"TallProbe", false, 80},
    };
    for (const Case& c : cases) {
        setScreen(c.bLarge, false);
        Ref<TableViewCell> cell = VRControllerLoader::loadCell(c.name, owner.get());
        ASSERT_TRUE(cell) << c.name;
        // Only the height may change: 44 becomes 60 on a large screen while the origin and the
        // width of 320 stay.
        EXPECT_EQ(cell->frame(), Rect(0, 0, 320, c.height)) << c.name << " " << c.bLarge;
        // The identifier is the name as passed in, without the prefix or the word Cell.
        EXPECT_EQ(cell->reuseIdentifier(), c.name);
        // Only ProbeCell can report its owner; for TallProbeCell the cast gives null and the check
        // is passed over.
        if (auto* probe = dynamic_cast<ProbeCell*>(cell.get())) {
            EXPECT_EQ(probe->owner, owner.get());
            EXPECT_EQ(probe->nOwnerCalls, 1);
        }
    }
    // A cell from a file is raised too; a controller from a class never gets the owner.
    write("ProbeCellVr.nib", "TableViewCell frame=\"0 0 300 30\" reuseIdentifier=fromFile\nend\n");
    setScreen(true, false);
    Ref<TableViewCell> fromFile = VRControllerLoader::loadCell("Probe", nullptr);
    ASSERT_TRUE(fromFile);
    // An identifier set in the file is kept and not replaced by the name Probe.
    EXPECT_EQ(fromFile->reuseIdentifier(), "fromFile");
    // The file says 30 points; the height rises to 60 and the width of 300 is kept.
    EXPECT_EQ(fromFile->frame(), Rect(0, 0, 300, 60));
}

TEST_F(LoaderTest, ParametersReachOnlyTheScreensParameterSetters)
{
    // Kept in a variable so that the pointer which arrives in the screen can be compared with it.
    auto user = String::make("user-17");
    Dictionary params;
    params.set("user", user);
    params.setString("colour", "red");
    testing::internal::CaptureStderr();
    Ref<ViewController> loaded = VRControllerLoader::loadWithParamsDictionary("Probe", params, nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    auto* probe = dynamic_cast<ProbeController*>(loaded.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->user.get(), user.get());
    EXPECT_EQ(probe->nUserCalls, 1);
    // The whole log is compared, so the accepted key user must not leave a line of its own.
    EXPECT_EQ(log, "VudaRovod: ControllerLoader received unknown key colour = red\n");

    // Setters that are not parameters (the view, the title, a plain setter) and keys that are
    // not plain names are unknown keys, logged and skipped; the rest still apply.
    Dictionary hostile;
    hostile.setString("view", "x");
    hostile.setString("title", "Hacked");
    hostile.setString("note", "n");
    hostile.setString("user:", "y");
    hostile.setString("user", "kept");
    testing::internal::CaptureStderr();
    loaded = VRControllerLoader::loadWithParamsDictionary("Probe", hostile, nullptr);
    log = testing::internal::GetCapturedStderr();
    // Fetched again, because the assignment to loaded drops its hold on the earlier controller and
    // the old pointer must not be used.
    probe = dynamic_cast<ProbeController*>(loaded.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->title(), "");
    EXPECT_EQ(probe->note, "");
    // Shows that the key view did not reach the controller's view and that nothing else caused it
    // to load.
    EXPECT_FALSE(probe->isViewLoaded());
    // One call, from user alone; the key with the colon did not count as a second spelling of it.
    EXPECT_EQ(probe->nUserCalls, 1);
    // The lines follow the alphabetical order of the keys, not the order of insertion: view was
    // added first and is logged last.
    EXPECT_EQ(log, "VudaRovod: ControllerLoader received unknown key note = n\n"
                   "VudaRovod: ControllerLoader received unknown key title = Hacked\n"
                   "VudaRovod: ControllerLoader received unknown key user: = y\n"
                   "VudaRovod: ControllerLoader received unknown key view = x\n");

    // customLoader: takes the whole dictionary and nothing else is applied.
    loaded = VRControllerLoader::loadWithParamsDictionary("CustomProbe", params, nullptr);
    auto* custom = dynamic_cast<CustomProbeController*>(loaded.get());
    ASSERT_NE(custom, nullptr);
    ASSERT_TRUE(custom->received);
    // Both entries are there, including colour, which would be refused as an unknown key on the
    // other path.
    EXPECT_EQ(custom->received->size(), 2u);
    EXPECT_EQ(custom->received->get("user"), user.get());
    EXPECT_EQ(custom->nUserCalls, 0);

    // With neither a file nor a class the result is empty, and the parameters have nothing to go
    // to.
    EXPECT_FALSE(VRControllerLoader::loadWithParamsDictionary("Nothing", params, nullptr));
}

TEST_F(LoaderTest, NamesFromOutsideReachOnlyScreensCellsAndViews)
{
    NotAScreenController::s_nMade = 0;
    EXPECT_FALSE(VRControllerLoader::load("NotAScreen", nullptr));
    EXPECT_EQ(VRControllerLoader::getControllerClass("NotAScreen"), nullptr);
    // The class must be judged before an instance is made; creating one and then dropping it would
    // already run its constructor.
    EXPECT_EQ(NotAScreenController::s_nMade, 0);
    // A controller's name does not make a cell, nor a cell's a controller.
    EXPECT_FALSE(VRControllerLoader::loadCell("ProbeController", nullptr));
    EXPECT_EQ(VRControllerLoader::getViewClass("ProbeController"), nullptr);
    // Throws away the look-ups made by the well-formed names above, so that the last check speaks
    // only for the names in the loop.
    takeLookups();
    // Names that are not plain words never become file names or class names.
    for (const char* name : {"", "../Probe", "Probe/..", "Pro be", "Probe\n", "Probe.nib", "Probe:"}) {
        EXPECT_FALSE(VRControllerLoader::load(name, nullptr)) << name;
        EXPECT_FALSE(VRControllerLoader::loadCell(name, nullptr)) << name;
        EXPECT_FALSE(VRControllerLoader::loadView(name, nullptr)) << name;
        EXPECT_EQ(VRControllerLoader::getControllerClass(name), nullptr) << name;
    }
    // The names are turned down before the bundle is asked, so not even a failed look-up is
    // recorded.
    EXPECT_TRUE(takeLookups().empty());
}

// Here the override prefix works without an override suffix, unlike in load, where one alone is
// ignored.
TEST_F(LoaderTest, ClassLookupsTryTheOverridePrefixFirst)
{
    EXPECT_EQ(VRControllerLoader::getControllerClass("Probe"), &ProbeController::staticClass());
    EXPECT_EQ(VRControllerLoader::getViewClass("Probe"), &ProbeView::staticClass());
    EXPECT_EQ(VRControllerLoader::getViewClass("Missing"), nullptr);
    VRControllerLoader::setOverrideClassNamePrefix("ZZ");
    EXPECT_EQ(VRControllerLoader::getControllerClass("Probe"), &OverrideProbeController::staticClass());
    // No view is registered under ZZ, so the search falls back to the standard prefix.
    EXPECT_EQ(VRControllerLoader::getViewClass("Probe"), &ProbeView::staticClass());
    VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
    // Clearing the prefix takes effect at once, so the earlier ZZ answer must not be remembered.
    EXPECT_EQ(VRControllerLoader::getControllerClass("Probe"), &ProbeController::staticClass());
}

// With no query installed the size of Screen::main() decides, and it is read at each load: the
// same name gives a cell of 60 and then of 44.
TEST_F(LoaderTest, WithoutInstalledFactsTheFacadesScreenDecides)
{
    VRDashboardScreen::setQuery(nullptr);
    Screen::main().setSize({768, 1024});
    Ref<TableViewCell> large = VRControllerLoader::loadCell("Probe", nullptr);
    Ref<ViewController> controller = VRControllerLoader::load("Probe", nullptr);
    // The main screen is shared, so it is restored before the assertions, which could leave the
    // test early.
    Screen::main().resetSize();
    Ref<TableViewCell> small = VRControllerLoader::loadCell("Probe", nullptr);
    ASSERT_TRUE(large && small && controller);
    EXPECT_EQ(large->frame().size.height, 60);
    EXPECT_EQ(small->frame().size.height, 44);
    // The first four names come from the large screen. The reset screen adds just the last, so it
    // counts as small and portrait.
    EXPECT_EQ(takeLookups(), (std::vector<std::string>{"ProbeIPadCellVr.nib", "ProbeCellVr.nib", "ProbeControllerIPadVr.nib",
                                                       "ProbeControllerVr.nib", "ProbeCellVr.nib"}));
}

// Works through the registry and selectors alone, with arguments as objects, and compares the
// results with the direct calls.
TEST_F(LoaderTest, CodeThatDoesNotLinkTheLoaderReachesItByName)
{
    const ClassInfo* loader = ClassRegistry::instance().find("VRControllerLoader");
    ASSERT_NE(loader, nullptr);
    // Both overrides are set because load ignores one alone; the ZZ class further down shows that
    // both arrived. The temporary string lives until the call has returned.
    loader->performClassAction(Selector::named("setOverrideAssetFileSuffix:"), String::make("Ov").get());
    loader->performClassAction(Selector::named("setOverrideClassNamePrefix:"), String::make("ZZ").get());
    EXPECT_EQ(VRControllerLoader::overrideAssetFileSuffix(), "Ov");
    Ref<Object> made = loader->performClassAction(Selector::named("load:"), String::make("Probe").get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->classInfo().name(), "ZZProbeController");
    // A null argument clears the override, which is not the same as setting an empty suffix.
    loader->performClassAction(Selector::named("setOverrideAssetFileSuffix:"), nullptr);
    EXPECT_EQ(VRControllerLoader::overrideAssetFileSuffix(), std::nullopt);
    // The selector route keeps the same check on the kind of class as the direct call.
    EXPECT_FALSE(loader->performClassAction(Selector::named("load:"), String::make("NotAScreen").get()));
    // The class comes back as an object whose description is its registered name.
    Ref<Object> viewClass = loader->performClassAction(Selector::named("getViewClass:"), String::make("Probe").get());
    ASSERT_TRUE(viewClass);
    EXPECT_EQ(viewClass->description(), "VRProbeView");
    // The loader serves through class actions only; no instance of it can be made from the
    // registry.
    EXPECT_FALSE(loader->canCreate());
}

TEST(ControllerLoaderNames, SetterSelectorsCapitaliseOnlyTheFirstLetter)
{
    // In userId the inner capital stays, URL is already capital, and the underscore in _a has no
    // upper case, so the key is used as it is.
    struct Case {
        const char* key;
        const char* selector;
    } cases[] = {{"userId", "setUserId:"}, {"user", "setUser:"}, {"URL", "setURL:"}, {"x", "setX:"}, {"_a", "set_a:"}};
    for (const Case& c : cases)
        EXPECT_EQ(VRControllerLoader::buildSetterSelector(c.key), c.selector);
}

} // namespace
