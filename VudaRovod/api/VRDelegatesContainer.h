// The game's three optional delegates, carried into the facade. Not retained: the game keeps
// them alive while the client runs.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

class VRDelegatesContainer final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRDelegatesContainer() = default;

    static platform::Ref<VRDelegatesContainer> containerWithVudaRovodDelegate(platform::Object* vudaRovodDelegate);
    static platform::Ref<VRDelegatesContainer> containerWithVudaRovodDelegate(platform::Object* vudaRovodDelegate,
                                                                             platform::Object* challengeDelegate,
                                                                             platform::Object* notificationDelegate);

    platform::Object* vudaRovodDelegate() const { return m_pVudaRovodDelegate; }
    platform::Object* challengeDelegate() const { return m_pChallengeDelegate; }
    platform::Object* notificationDelegate() const { return m_pNotificationDelegate; }
    void setVudaRovodDelegate(platform::Object* delegate) { m_pVudaRovodDelegate = delegate; }
    void setChallengeDelegate(platform::Object* delegate) { m_pChallengeDelegate = delegate; }
    void setNotificationDelegate(platform::Object* delegate) { m_pNotificationDelegate = delegate; }

private:
    platform::Object* m_pVudaRovodDelegate = nullptr;     // borrowed: the game's session delegate
    platform::Object* m_pChallengeDelegate = nullptr;     // borrowed: challenge events
    platform::Object* m_pNotificationDelegate = nullptr;  // borrowed: decides which notices show
};
