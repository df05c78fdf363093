// Chained delegates, also reachable by name ("invokeWith:", "invoke").
#include "VRDelegateChained.h"

#include "objects/ClassDefinition.h"

// Lets a boxed delegate be run through selectors as well as direct calls. The class definition
// maps two action names to the C++ methods, and both return an empty reference because a delegate
// call yields no result.
const platform::ClassInfo& VRDelegateChained::staticClass()
{
    return platform::defineClassOnce<VRDelegateChained, platform::Object>(
        "VRDelegateChained", [](platform::ClassInfo& cls) {
            cls.addAction(platform::Selector::named("invokeWith:"), [](platform::Object& self, platform::Object* a, platform::Object*) {
                static_cast<VRDelegateChained&>(self).invokeWith(a);
                return platform::Ref<platform::Object>();
            });
            // Ignores both parameters, so the chained action receives null as its argument.
            cls.addAction(platform::Selector::named("invoke"), [](platform::Object& self, platform::Object*, platform::Object*) {
                static_cast<VRDelegateChained&>(self).invoke();
                return platform::Ref<platform::Object>();
            });
        });
}

platform::Ref<VRDelegateChained> VRDelegateChained::delegateWith(const VRDelegate& chained)
{
    return platform::makeRef<VRDelegateChained>(chained);
}
