// Logging out and resetting the approval, each in its order.
#include "VudaRovod.h"

#include "Provider/VRProvider.h"
#include "USer/VRUser.h"

#include "defaults/UserDefaults.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

namespace {

// Ends the user's session, or takes back the stored approval, by resetting the local user and the
// provider's credentials. logoutUser() reads the user id first, because setLocalUser() replaces
// the very user it comes from. The delegate is told last, with the saved id, after the other steps
// have run. The reset removes the approval key and tells no delegate, whereas logging out calls
// setUserDeniedVarod().
void destroyCredentials()
{
    if (VRProvider* provider = VudaRovod::provider())
        provider->destroyLocalCredentials();
}

} // namespace

void VudaRovod::logoutUser()
{
    const std::string userId = lastLoggedInUserId();
    setLocalUser(VRUser::invalidUser().get());
    destroyCredentials();
    setUserDeniedVarod();
    switchToOfflineDashboard();
    setSuccessfullyBootstrapped(false);
    invalidateBootstrap();
    setDoneWithGetTheMost(false);
    // The controller class is looked up by name, so a program without it simply skips this step.
    if (const platform::ClassInfo* link = platform::ClassRegistry::instance().find("VRLinkSocialNetworksController")) {
        static const platform::Selector s_invalidate = platform::Selector::named("invalidateSessionSeenLinkSocialNetworksScreen");
        if (link->respondsToClassAction(s_invalidate))
            link->performClassAction(s_invalidate);
    }
    static const platform::Selector s_loggedOut = platform::Selector::named("userLoggedOut:");
    if (platform::Object* delegate = getDelegate(); delegate != nullptr && delegate->respondsTo(s_loggedOut))
        delegate->perform(s_loggedOut, platform::String::make(userId).get());
}

void VudaRovod::resetHasUserSetVarodAccess()
{
    platform::UserDefaults::standard().remove(kUserOptionApproval);
    setLocalUser(VRUser::invalidUser().get());
    destroyCredentials();
}
