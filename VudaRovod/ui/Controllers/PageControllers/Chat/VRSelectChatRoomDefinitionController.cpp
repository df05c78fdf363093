// The chat room definitions.
#include "PageControllers/Chat/VRSelectChatRoomDefinitionController.h"

#include "PageControllers/Chat/VRSelectChatRoomInstanceController.h"

#include "Chat/VRChatServices.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VRPaginatedSeries.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Shows the available room definitions with the last joined room above them, and turns a tapped
// row into a joined room or a list to choose from. A room instance is joined directly. A
// definition is kept in mChosenDefinition while its instances are requested, and onLoadedInstances
// then joins the only one, pushes a list of several, or hands an empty reply to
// onFailedLoadingInstances. The three include flags go into the index request, so they must be set
// before it is made.
template <void (VRSelectChatRoomDefinitionController::*Setter)(bool)>
void addFlagSetter(ClassInfo& cls, const char* selector)
{
    cls.addAction(Selector::named(selector), [](Object& self, Object* value, Object*) {
        bool bValue = false;
        // A value that cannot be read as a bool leaves the flag as it was. The setter is a
        // template argument, so the block needs no capture.
        if (auto* page = dynamic_cast<VRSelectChatRoomDefinitionController*>(&self); page != nullptr && propertyValue(value, bValue))
            (page->*Setter)(bValue);
        return Ref<Object>();
    });
    VRControllerLoader::registerParameterSetter(cls, selector);
}

} // namespace

const ClassInfo& VRSelectChatRoomDefinitionController::staticClass()
{
    return defineClassOnce<VRSelectChatRoomDefinitionController, VRChatRoomChooser>(
        "VRSelectChatRoomDefinitionController", [](ClassInfo& cls) {
            addFlagSetter<&VRSelectChatRoomDefinitionController::setIncludeGlobalRooms>(cls, "setIncludeGlobalRooms:");
            addFlagSetter<&VRSelectChatRoomDefinitionController::setIncludeDeveloperRooms>(cls, "setIncludeDeveloperRooms:");
            addFlagSetter<&VRSelectChatRoomDefinitionController::setIncludeApplicationRooms>(cls, "setIncludeApplicationRooms:");
            // These two names must match the selectors given to the delegates in onCellWasClicked.
            // The failure one has no colon because its method takes no argument.
            cls.action<&VRSelectChatRoomDefinitionController::onLoadedInstances>("onLoadedInstances:");
            cls.action<&VRSelectChatRoomDefinitionController::onFailedLoadingInstances>("onFailedLoadingInstances");
        });
}

const ClassInfo* VRSelectChatRoomDefinitionController::getService()
{
    return &VRChatRoomDefinitionService::staticClass();
}

void VRSelectChatRoomDefinitionController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRChatRoomDefinition::staticClass(), "ChatRoomDefinition");
    // The last visited room is an instance among the definitions, so the table needs a cell for
    // both kinds.
    map.addResource(VRChatRoomInstance::staticClass(), "ChatRoomInstance");
}

void VRSelectChatRoomDefinitionController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The flags are read at this moment: changing one later affects the next request, not this
    // one.
    VRChatRoomDefinitionService::getPage(1, mIncludeGlobalRooms, mIncludeDeveloperRooms, mIncludeApplicationRooms, true,
                                         onSuccess, onFailure);
}

void VRSelectChatRoomDefinitionController::viewWillAppear(bool bAnimated)
{
    VRChatRoomChooser::viewWillAppear(bAnimated);
    showLastVisitedRoom();
}

void VRSelectChatRoomDefinitionController::showLastVisitedRoom()
{
    VRChatRoomInstance* last = VRChatRoomInstanceService::getCachedLastRoomJoined();
    // Without a cached room, or while the table has no sections yet, there is nothing to put on
    // top.
    if (last == nullptr || !sections() || sections()->empty())
        return;
    VRTableSectionDescription* first = sections()->front().get();
    VRPaginatedSeries* page = first->page();
    // The section is recognised by its content, not its title: one object, and that object a room
    // instance. A section with a single definition fails the cast and gets the new section
    // inserted above it.
    if (page != nullptr && page->count() == 1 && dynamic_cast<VRChatRoomInstance*>(page->objectAtIndex(0)) != nullptr) {
        // The section of the last room already: its one row becomes the room joined since.
        page->setObjects({Ref<Object>(last)});
    } else {
        // Index 0 matters: the next appearance looks only at the front section to find this one.
        insertSection(VRTableSectionDescription::sectionWithTitle(kLastVisitedRoomTitle,
                                                                  VRPaginatedSeries::paginatedSeriesWithObject(Ref<Object>(last))),
                      0);
    }
    _reloadTableData();
}

void VRSelectChatRoomDefinitionController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* definition = dynamic_cast<VRChatRoomDefinition*>(resource)) {
        // Kept because the reply carries only the instances, while the title of their list comes
        // from the definition.
        mChosenDefinition.reset(definition);
        showLoadingScreen();
        VRChatRoomInstanceService::getPage(1, *definition, VRDelegate(this, Selector::named("onLoadedInstances:")),
                                           VRDelegate(this, Selector::named("onFailedLoadingInstances")));
        return;
    }
    // Only the last visited room gives such a row. Its instance is known, so the request for
    // instances is skipped.
    if (auto* instance = dynamic_cast<VRChatRoomInstance*>(resource)) {
        showLoadingScreen();
        attemptToJoinRoom(instance);
    }
}

void VRSelectChatRoomDefinitionController::onLoadedInstances(Object* reply)
{
    // The reply may arrive after the user has gone to another tab. It is then dropped, so no room
    // is joined and no page is pushed out of sight.
    if (isInHiddenTab()) {
        hideLoadingScreen();
        return;
    }
    auto* instances = dynamic_cast<VRPaginatedSeries*>(reply);
    // A reply that is not a series counts as 0 and ends like an empty one.
    const size_t count = instances != nullptr ? instances->count() : 0;
    if (count == 0) {
        onFailedLoadingInstances();
        return;
    }
    // The loading screen stays up here, as joining follows at once, just as for a tapped instance.
    if (count == 1) {
        attemptToJoinRoom(dynamic_cast<VRChatRoomInstance*>(instances->objectAtIndex(0)));
        return;
    }
    hideLoadingScreen();
    Ref<ViewController> list = VRControllerLoader::load("SelectChatRoomInstance", nullptr);
    auto* chooser = dynamic_cast<VRSelectChatRoomInstanceController*>(list.get());
    if (chooser == nullptr || navigationController() == nullptr)
        return;
    // Handed over before the push, since the list has no other source for its rows when it asks
    // for them.
    chooser->setPreLoadedChatRoomInstances(instances);
    // Titled after the room chosen.
    if (mChosenDefinition)
        chooser->setTitle(mChosenDefinition->m_sRoomName.value_or(chooser->title()));
    navigationController()->pushViewController(chooser, true);
}

void VRSelectChatRoomDefinitionController::onFailedLoadingInstances()
{
    // Reached from the failure delegate and from an empty reply, in both cases with the loading
    // screen still up.
    hideLoadingScreen();
    pushDeadEnd(*this, kRoomsFailed);
}

namespace {
// Registered before main: the launchers, the forum list and the tabs load it by name.
const bool s_bVRSelectChatRoomDefinitionControllerRegistered = (VRSelectChatRoomDefinitionController::staticClass(), true);
} // namespace
