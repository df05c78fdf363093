// The delegates container.
#include "VRDelegatesContainer.h"

const platform::ClassInfo& VRDelegatesContainer::staticClass()
{
    static const platform::ClassInfo& s_class =
        *platform::ClassInfo::define<VRDelegatesContainer>("VRDelegatesContainer", platform::Object::staticClass());
    return s_class;
}

platform::Ref<VRDelegatesContainer> VRDelegatesContainer::containerWithVudaRovodDelegate(platform::Object* vudaRovodDelegate)
{
    return containerWithVudaRovodDelegate(vudaRovodDelegate, nullptr, nullptr);
}

platform::Ref<VRDelegatesContainer> VRDelegatesContainer::containerWithVudaRovodDelegate(
    platform::Object* vudaRovodDelegate, platform::Object* challengeDelegate, platform::Object* notificationDelegate)
{
    platform::Ref<VRDelegatesContainer> container = platform::makeRef<VRDelegatesContainer>();
    container->m_pVudaRovodDelegate = vudaRovodDelegate;
    container->m_pChallengeDelegate = challengeDelegate;
    container->m_pNotificationDelegate = notificationDelegate;
    return container;
}
