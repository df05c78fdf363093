// Chained delegates, also reachable by name ("invokeWith:", "invoke").
#include "VRDelegateChained.h"

const platform::ClassInfo& VRDelegateChained::staticClass()
{
    static const platform::ClassInfo& s_class = [] () -> const platform::ClassInfo& {
        platform::ClassInfo& info = *platform::ClassInfo::define<VRDelegateChained>("VRDelegateChained",
            platform::Object::staticClass());
        info.addAction(platform::Selector::named("invokeWith:"), [](platform::Object& self, platform::Object* a, platform::Object*) {
            static_cast<VRDelegateChained&>(self).invokeWith(a);
            return platform::Ref<platform::Object>();
        });
        info.addAction(platform::Selector::named("invoke"), [](platform::Object& self, platform::Object*, platform::Object*) {
            static_cast<VRDelegateChained&>(self).invoke();
            return platform::Ref<platform::Object>();
        });
        return info;
    }();
    return s_class;
}

platform::Ref<VRDelegateChained> VRDelegateChained::delegateWith(const VRDelegate& chained)
{
    return platform::makeRef<VRDelegateChained>(chained);
}
