// The sample resource classes.
#include "SampleResources.h"

#include "Services/Bases/VRResourceFields.h"

#include "objects/ClassDefinition.h"

namespace vrtest {

// The name field has handwritten actions so that its setter can count calls; the online field uses
// the shared text helper.
const platform::ClassInfo& SampleUser::staticClass()
{
    return platform::defineClassOnce<SampleUser, VRResource>("TestSampleUser", [](platform::ClassInfo& cls) {
        VRResourceFields::text<&SampleUser::m_sOnline>(cls, "setOnline:", "online");
        cls.addAction(platform::Selector::named("setName:"), [](platform::Object& self, platform::Object* value, platform::Object*) {
            auto& user = dynamic_cast<SampleUser&>(self);
            // The count goes up before the value is looked at, so a call without a value is
            // counted too.
            ++user.m_nNameSetterCalls;
            // Casting a null pointer gives null, so a missing value and one that is not a string
            // both clear the name.
            const auto* text = dynamic_cast<const platform::String*>(value);
            user.m_sName = text ? std::optional<std::string>(text->value()) : std::nullopt;
            return platform::Ref<platform::Object>();
        });
        cls.addAction(platform::Selector::named("name"), [](platform::Object& self, platform::Object*, platform::Object*) {
            auto& user = dynamic_cast<SampleUser&>(self);
            // An unset name is returned as an empty reference, which keeps it apart from a name
            // that is set but empty.
            return user.m_sName ? platform::Ref<platform::Object>(platform::String::make(*user.m_sName))
                                : platform::Ref<platform::Object>();
        });
    });
}

// The map ties reply elements to the selectors registered in staticClass, so a selector renamed in
// one place has to be renamed in the other.
const VRResourceDataMap& SampleUser::getDataMap() const
{
    // Built on the first call and then shared by every user object; the static pointer keeps it
    // alive, so returning a reference is sound.
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("name", "setName:", "name");
        map->addField("online", "setOnline:", "online");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo& SampleTag::staticClass()
{
    return platform::defineClassOnce<SampleTag, VRResource>("TestSampleTag", [](platform::ClassInfo& cls) {
        VRResourceFields::text<&SampleTag::m_sLabel>(cls, "setLabel:", "label");
    });
}

const VRResourceDataMap& SampleTag::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        // One text field is enough here, as tags serve mainly as children of an item's list.
        map->addField("label", "setLabel:", "label");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo& SampleItem::staticClass()
{
    return platform::defineClassOnce<SampleItem, VRResource>("TestSampleItem", [](platform::ClassInfo& cls) {
        VRResourceFields::text<&SampleItem::m_sTitle>(cls, "setTitle:", "title");
        cls.addAction(platform::Selector::named("setOwner:"), [](platform::Object& self, platform::Object* value, platform::Object*) {
            // A null value or an object of another class clears the owner, because the cast then
            // gives null.
            dynamic_cast<SampleItem&>(self).m_pOwner.reset(dynamic_cast<SampleUser*>(value));
            return platform::Ref<platform::Object>();
        });
        cls.addAction(platform::Selector::named("owner"), [](platform::Object& self, platform::Object*, platform::Object*) {
            return platform::Ref<platform::Object>(dynamic_cast<SampleItem&>(self).m_pOwner);
        });
        cls.addAction(platform::Selector::named("setTags:"), [](platform::Object& self, platform::Object* value, platform::Object*) {
            auto& item = dynamic_cast<SampleItem&>(self);
            item.m_pTags.reset(dynamic_cast<platform::Array*>(value));
            // Set whatever the value was, so a test can tell that the setter ran even if the list
            // is empty or null.
            item.m_bTagsSet = true;
            return platform::Ref<platform::Object>();
        });
        cls.addAction(platform::Selector::named("tags"), [](platform::Object& self, platform::Object*, platform::Object*) {
            return platform::Ref<platform::Object>(dynamic_cast<SampleItem&>(self).m_pTags);
        });
    });
}

const VRResourceDataMap& SampleItem::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("title", "setTitle:", "title");
        // The class is given here because the element is called "owner", a name the resource name
        // map does not know.
        map->addNestedResourceField("owner", "setOwner:", "owner", SampleUser::staticClass());
        // No class is given for the list: its children may be of different classes, each found by
        // its element name.
        map->addNestedResourceArrayField("tags", "setTags:", "tags");
        return map;
    }();
    return *s_pMap;
}

// Registers no actions, leaving the class with only what it inherits. That is what the tests for
// missing overrides rely on.
const platform::ClassInfo& SampleBareResource::staticClass()
{
    return platform::defineClassOnce<SampleBareResource, VRResource>("TestSampleBareResource");
}

// The parent is the plain object class, not VRResource, so a name mapped to this class gives no
// resource when a reply is read.
const platform::ClassInfo& SampleNotAResource::staticClass()
{
    return platform::defineClassOnce<SampleNotAResource, platform::Object>("TestSampleNotAResource");
}

const platform::ClassInfo& SampleService::staticClass()
{
    return platform::defineClassOnce<SampleService, VRService>("TestSampleService");
}

// Registers the same three names as sampleNameMap below; the two lists should be kept in step so
// that a service and a direct read understand the same replies.
void SampleService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("user", SampleUser::staticClass());
    map.addResource("item", SampleItem::staticClass());
    map.addResource("tag", SampleTag::staticClass());
}

VRResourceNameMap& sampleNameMap()
{
    static VRResourceNameMap* s_pMap = [] {
        auto* map = new VRResourceNameMap;  // kept for the life of the test program
        // This reference is never released, so the map is not destroyed at exit and outlasts any
        // static object that might still use it.
        map->AddRef();
        map->addResource("user", SampleUser::staticClass());
        map->addResource("item", SampleItem::staticClass());
        map->addResource("tag", SampleTag::staticClass());
        return map;
    }();
    return *s_pMap;
}

} // namespace vrtest
