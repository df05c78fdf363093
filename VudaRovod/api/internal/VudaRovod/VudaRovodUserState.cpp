// The instance's user-side fields and their life beside the instance.
#include "VudaRovodUserState.h"

#include "VudaRovod.h"

#include <memory>

namespace {
std::unique_ptr<VudaRovodUserState> s_pState;  // main thread only
} // namespace

VudaRovodUserState* VudaRovodUserState::current()
{
    return s_pState.get();
}

void VudaRovod::attachInstanceUserState()
{
    s_pState = std::make_unique<VudaRovodUserState>();
}

void VudaRovod::detachInstanceUserState()
{
    s_pState.reset();
}

bool VudaRovod::hasInstanceUserState()
{
    return s_pState != nullptr;
}
