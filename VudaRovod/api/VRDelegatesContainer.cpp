// The delegates container.
#include "VRDelegatesContainer.h"

#include "objects/ClassDefinition.h"

// Builds the container that carries the delegates: both factories end in the three-argument one,
// which fills a new object and returns it in a Ref, so the container is reference counted while
// the delegates inside it are plain pointers.
const platform::ClassInfo& VRDelegatesContainer::staticClass()
{
    return platform::defineClassOnce<VRDelegatesContainer, platform::Object>("VRDelegatesContainer");
}

platform::Ref<VRDelegatesContainer> VRDelegatesContainer::containerWithVudaRovodDelegate(platform::Object* vudaRovodDelegate)
{
    // The challenge and notification getters answer null until their setters are called.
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
