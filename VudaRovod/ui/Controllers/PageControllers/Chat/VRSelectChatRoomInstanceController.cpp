// The room instances.
#include "PageControllers/Chat/VRSelectChatRoomInstanceController.h"

#include "Chat/VRChatServices.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Presents room instances that were fetched beforehand and joins the one tapped. The list must be
// set before the table asks for its index, because doIndexActionOnSuccess passes on whatever
// mPreLoadedChatRoomInstances holds at that moment.
const ClassInfo& VRSelectChatRoomInstanceController::staticClass()
{
    return defineClassOnce<VRSelectChatRoomInstanceController, VRChatRoomChooser>(
        "VRSelectChatRoomInstanceController", [](ClassInfo& cls) {
            cls.addAction(Selector::named("setPreLoadedChatRoomInstances:"), [](Object& self, Object* value, Object*) {
                // A value of another class casts to null, which clears the list held so far.
                static_cast<VRSelectChatRoomInstanceController&>(self).setPreLoadedChatRoomInstances(dynamic_cast<VRPaginatedSeries*>(value));
                return Ref<Object>();
            });
        });
}

const ClassInfo* VRSelectChatRoomInstanceController::getService()
{
    return &VRChatRoomInstanceService::staticClass();
}

void VRSelectChatRoomInstanceController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRChatRoomInstance::staticClass(), "ChatRoomInstance");
}

void VRSelectChatRoomInstanceController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate&)
{
    // The delegate is invoked before this method returns, with null if no list was set. Nothing is
    // requested, so the failure delegate has no use.
    onSuccess.invoke(mPreLoadedChatRoomInstances.get());
}

void VRSelectChatRoomInstanceController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* instance = dynamic_cast<VRChatRoomInstance*>(resource);
    // Checked before the loading screen goes up, as no join would follow for another kind of row.
    if (instance == nullptr)
        return;
    showLoadingScreen();
    attemptToJoinRoom(instance);
}

namespace {
const bool s_bVRSelectChatRoomInstanceControllerRegistered = (VRSelectChatRoomInstanceController::staticClass(), true);
} // namespace
