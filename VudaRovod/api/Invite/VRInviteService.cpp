// The invite service's requests.
#include "Invite/VRInviteService.h"

#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Session/VRByName.h"
#include "VRRequestHandle.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using InviteServiceSingleton = VRServiceSingleton<VRInviteService>;

} // namespace

// Builds the invite requests and hands them to the one shared service object, which every request
// method reaches through sharedInstance(). Request methods are static and return nothing, so a
// reply or an error reaches the caller only through the two delegates. Parameters are written into
// a local query writer first and passed along by pointer, or null is passed when the path says it
// all. populateKnownResources() ties the element names of replies to the classes that represent
// them. The friend picker takes another way: it is a page found by name and opened, without a
// request.
const platform::ClassInfo& VRInviteService::staticClass()
{
    return platform::defineClassOnce<VRInviteService, VRService>("VRInviteService", [](platform::ClassInfo& cls) {
        InviteServiceSingleton::addClassActions(cls);
    });
}

void VRInviteService::initializeService()
{
    InviteServiceSingleton::shared();
}

void VRInviteService::shutdownService()
{
    InviteServiceSingleton::release();
}

VRInviteService& VRInviteService::sharedInstance()
{
    return InviteServiceSingleton::shared();
}

void VRInviteService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("user", VRUser::staticClass());
    map.addResource("invite", VRInvite::staticClass());
    map.addResource("invite_definition", VRInviteDefinition::staticClass());
}

void VRInviteService::getDefaultInviteDefinitionForApplication(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().getAction("invite_definitions/primary", nullptr, onSuccess, onFailure, 1, nullptr);
}

void VRInviteService::getInviteDefinition(const std::string& definitionId, const VRDelegate& onSuccess,
                                          const VRDelegate& onFailure)
{
    // The id becomes one path segment, so it is escaped before ".xml" is appended; a slash inside
    // an unescaped id would change the path.
    sharedInstance().getAction("invite_definitions/" + VRPathSegment::escaped(definitionId) + ".xml", nullptr, onSuccess,
                               onFailure, 1, nullptr);
}

void VRInviteService::sendInvite(const VRInviteDefinition& definition, const std::string& message,
                                 const std::vector<platform::Ref<VRUser>>& users, const VRDelegate& onSuccess,
                                 const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    // Written before the "invite" scope opens, so "key" stays at the top level instead of becoming
    // "invite[key]".
    parameters.io("key", definition.resourceId());
    {
        VRISerializer::Scope invite(&parameters, "invite");
        parameters.io("sender_message", message);
        // This scope opens inside "invite" and both close at the end of the block, before the
        // request is posted. With no users the request still goes out, just without receivers.
        VRISerializer::Scope receivers(&parameters, "receivers", true);
        for (const platform::Ref<VRUser>& user : users) {
            // Null entries are skipped, so the number of receivers sent can be smaller than
            // users.size().
            if (user)
                parameters.io("receiver", user->resourceId());
        }
    }
    sharedInstance().postAction("invites.xml", &parameters, onSuccess, onFailure, 1, nullptr);
}

void VRInviteService::getInvitesForUser(const VRUser*, uint32_t pageIndex, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    unsigned int page = pageIndex;
    // The page number goes out as the caller gave it, with no offset added: pageIndex 2 is sent as
    // page 2.
    parameters.io("page", page);
    parameters.io("mark_viewed", "true");
    sharedInstance().getAction("invites.xml", &parameters, onSuccess, onFailure, 1, nullptr);
}

void VRInviteService::ignoreInvite(const std::string& inviteId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().putAction("invites/" + VRPathSegment::escaped(inviteId) + "/ignore", nullptr, onSuccess, onFailure, 1,
                               nullptr);
}

void VRInviteService::displaySendInviteModal(const std::string& inviteIdentifier)
{
    // The controller class is looked up by its name, so this code needs no header of the user
    // interface; the price is that the result can be null and must be tested before use.
    const platform::Ref<platform::Object> page = VRByName::classAction(
        "VRSelectFriendsToInviteController", "inviteControllerWithInviteIdentifier:", platform::String::make(inviteIdentifier).get());
    if (!page) {
        VRLog("VRInviteService: the friend picker for invites is not available");
        return;
    }
    page->perform("openAsModal");
}
