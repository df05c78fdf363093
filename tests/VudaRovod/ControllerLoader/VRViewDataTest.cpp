// The view data tables: form fields written as request parameters by exact view class, the one
// setter row, and the resource-to-cell map.
#include "ControllerLoader/VRResourceControllerMap.h"
#include "ControllerLoader/VRViewDataGetter.h"
#include "ControllerLoader/VRViewDataSetter.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "objects/ClassDefinition.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

// Exists to be passed over: it is a TextField by inheritance, yet its exact class is not in the
// getter's table.
class SecretField : public TextField {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& SecretField::staticClass()
{
    return defineClassOnce<SecretField, TextField>("TestSecretField");
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Flattens the writer's parameters into pairs that can be compared as one list, keeping their
// order and any duplicates.
Parameters parametersOf(const VRHttpNestedQueryStringWriter& writer)
{
    Parameters out;
    for (const auto& p : writer.getQueryParameters())
        out.emplace_back(p->getName(), p->getValueAsString());
    return out;
}

// Eight references go in and six parameters come out: tag 6 is of a class the table does not know
// and tag 99 matches no view.
TEST(ViewDataGetter, WritesTheFourKnownClassesByExactClassInMapOrder)
{
    auto root = View::make({0, 0, 320, 400});
    auto label = View::make<Label>({});
    label->setText("From label");
    label->setTag(1);
    auto field = View::make<TextField>({});
    field->setText("typed");
    field->setTag(2);
    auto text = View::make<TextView>({});
    text->setText("two\nlines");
    text->setTag(3);
    auto on = View::make<Switch>({});
    on->setOn(true);
    on->setTag(4);
    auto off = View::make<Switch>({});
    // Never switched on, so it shows that an off switch is still written, as 0, and not left out.
    off->setTag(5);
    auto secret = View::make<SecretField>({});
    secret->setText("hidden");
    secret->setTag(6);
    // Has no tag of its own; it only puts the text field one level deeper.
    auto nested = View::make({});
    nested->addSubview(field.get());  // found at any depth
    for (View* v : {static_cast<View*>(label.get()), nested.get(), static_cast<View*>(text.get()),
                    static_cast<View*>(on.get()), static_cast<View*>(off.get()), static_cast<View*>(secret.get())})
        root->addSubview(v);

    VRPointer<VRViewDataMap> map(new VRViewDataMap);
    // The order differs both from the tag numbers and from the order of the views, so the expected
    // list can only match if the map's order is followed.
    map->addFieldReference("switch_off", 5);
    map->addFieldReference("name", 2);
    map->addFieldReference("secret", 6);    // a text field subclass: skipped
    map->addFieldReference("nowhere", 99);  // no view: skipped
    map->addFieldReference("about", 3);
    map->addFieldReference("label", 1);
    map->addFieldReference("on", 4);
    map->addFieldReference("name", 2);      // duplicates stay

    VRHttpNestedQueryStringWriter writer;
    {
        // Puts each name inside user[...]. The block ends the scope before the parameters are
        // read.
        VRISerializer::Scope scope(&writer, "user");
        VRViewDataGetter(root.get(), map).serialize(writer);
    }
    // The line break in the text view arrives as typed; the values are read here before any
    // encoding for a URL.
    EXPECT_EQ(parametersOf(writer), (Parameters{{"user[switch_off]", "0"},
                                               {"user[name]", "typed"},
                                               {"user[about]", "two\nlines"},
                                               {"user[label]", "From label"},
                                               {"user[on]", "1"},
                                               {"user[name]", "typed"}}));
}

// The result tells whether the view was handled: the text field gives false and its text stays
// empty, although it has a setText of its own.
TEST(ViewDataSetter, SetsOnlyALabelOfExactlyThatClass)
{
    auto label = View::make<Label>({});
    auto field = View::make<TextField>({});
    EXPECT_TRUE(VRViewDataSetter::setValue(*label, "set"));
    EXPECT_EQ(label->text(), "set");
    EXPECT_FALSE(VRViewDataSetter::setValue(*field, "set"));
    EXPECT_EQ(field->text(), "");
}

class ResourceA : public Object {
    PLATFORM_OBJECT_CLASS()
};
// Derives from ResourceA so that the map can be shown not to fall back to a row for the base
// class.
class ResourceB : public ResourceA {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& ResourceA::staticClass()
{
    return defineClassOnce<ResourceA, Object>("TestResourceA");
}

const ClassInfo& ResourceB::staticClass()
{
    return defineClassOnce<ResourceB, ResourceA>("TestResourceB");
}

// Rows are searched in the order they were added, so a second row for the same class is accepted
// but has no effect on the answer.
TEST(ResourceControllerMap, TheFirstRowOfExactlyTheClassWins)
{
    VRPointer<VRResourceControllerMap> map(new VRResourceControllerMap);
    // An empty map gives no name rather than an empty one, so callers can tell a missing row
    // apart.
    EXPECT_EQ(map->getControllerName(ResourceA::staticClass()), std::nullopt);
    map->addResource(ResourceA::staticClass(), "Leaderboard");
    map->addResource(ResourceA::staticClass(), "Second");
    EXPECT_EQ(map->getControllerName(ResourceA::staticClass()), "Leaderboard");
    // Rows for ResourceA exist by now, yet the subclass still finds nothing until it gets its own.
    EXPECT_EQ(map->getControllerName(ResourceB::staticClass()), std::nullopt);
    map->addResource(ResourceB::staticClass(), "Sub");
    EXPECT_EQ(map->getControllerName(ResourceB::staticClass()), "Sub");
}

} // namespace
