// Unboxing the delegates of calls by name.
#include "Services/Bases/VRServiceSingleton.h"

#include "Common/VRDelegateChained.h"

VRDelegate delegateFromArgument(const platform::Object* boxed)
{
    const auto* chained = dynamic_cast<const VRDelegateChained*>(boxed);
    return chained != nullptr ? chained->getChainedDelegate() : VRDelegate();
}
