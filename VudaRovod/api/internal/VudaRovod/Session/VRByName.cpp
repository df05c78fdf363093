// Class-by-name calls.
#include "Session/VRByName.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

namespace VRByName {

// Lets code call a class knowing only its name, with no compile-time link to it. The calls build
// on each other: find looks the name up in the registry, classAction checks and performs a
// class-level selector, and onSharedInstance first gets the instance through classAction. An
// unknown class or selector gives false or null instead of a failed call. The two types at the end
// register holder objects, because actions accept only objects as arguments.
const platform::ClassInfo* find(std::string_view className)
{
    return platform::ClassRegistry::instance().find(className);
}

bool isKindOf(const platform::Object* object, std::string_view className)
{
    const platform::ClassInfo* cls = find(className);
    return object != nullptr && cls != nullptr && object->isKindOf(*cls);
}

bool respondsTo(std::string_view className, std::string_view selector)
{
    const platform::ClassInfo* cls = find(className);
    return cls != nullptr && cls->respondsToClassAction(platform::Selector::named(selector));
}

platform::Ref<platform::Object> classAction(std::string_view className, std::string_view selector,
                                            platform::Object* first, platform::Object* second)
{
    const platform::ClassInfo* cls = find(className);
    const platform::Selector named = platform::Selector::named(selector);
    if (cls == nullptr || !cls->respondsToClassAction(named))
        return nullptr;
    return cls->performClassAction(named, first, second);
}

platform::Ref<platform::Object> sharedInstance(std::string_view className)
{
    return classAction(className, "sharedInstance");
}

platform::Ref<platform::Object> onSharedInstance(std::string_view className, std::string_view selector,
                                                 platform::Object* first, platform::Object* second)
{
    platform::Ref<platform::Object> instance = sharedInstance(className);
    const platform::Selector named = platform::Selector::named(selector);
    // A missing instance and one that lacks the selector both give null, so a caller cannot tell
    // these from an action that returned nothing.
    if (!instance || !instance->respondsTo(named))
        return nullptr;
    return instance->perform(named, first, second);
}

platform::Ref<platform::Object> loadController(const std::string& name)
{
    // A registered loader class takes precedence. Otherwise the class name is built from the text,
    // so "Login" creates "VRLoginController".
    if (respondsTo("VRControllerLoader", "load:"))
        return classAction("VRControllerLoader", "load:", platform::String::make(name).get());
    return platform::ClassRegistry::instance().create("VR" + name + "Controller");
}

} // namespace VRByName

const platform::ClassInfo& VRQueryWriterArgument::staticClass()
{
    return platform::defineClassOnce<VRQueryWriterArgument, platform::Object>("VRQueryWriterArgument");
}

const platform::ClassInfo& VRResourceNameMapArgument::staticClass()
{
    return platform::defineClassOnce<VRResourceNameMapArgument, platform::Object>("VRResourceNameMapArgument");
}
