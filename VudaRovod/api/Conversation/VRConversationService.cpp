// The conversation service's requests.
#include "Conversation/VRConversationService.h"

#include "Conversation/VRConversation.h"
#include "Forums/VRForumPost.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using ConversationServiceSingleton = VRServiceSingleton<VRConversationService>;

} // namespace

// Defines the class once and adds the singleton's actions to it. VRConversation::getService()
// returns this same class, which links the resource to its service.
const platform::ClassInfo& VRConversationService::staticClass()
{
    return platform::defineClassOnce<VRConversationService, VRService>(
        "VRConversationService", [](platform::ClassInfo& cls) {
            ConversationServiceSingleton::addClassActions(cls);
        });
}

// Called for its effect on the singleton; the returned reference is dropped. The requests below
// reach the service through sharedInstance(), which uses the same holder.
void VRConversationService::initializeService()
{
    ConversationServiceSingleton::shared();
}

void VRConversationService::shutdownService()
{
    ConversationServiceSingleton::release();
}

VRConversationService& VRConversationService::sharedInstance()
{
    return ConversationServiceSingleton::shared();
}

// Replies about conversations can carry both kinds of element: "conversation" for the conversation
// itself and "post" for its messages, which are read as forum posts.
void VRConversationService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("conversation", VRConversation::staticClass());
    map.addResource("post", VRForumPost::staticClass());
}

void VRConversationService::startConversationWithUser(const std::string& userId, const VRDelegate& onSuccess,
                                                      const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The scope groups the user id under "discussion" and closes at the inner brace, before
        // the writer is handed to the post.
        VRISerializer::Scope discussion(&parameters, "discussion");
        parameters.io("other_user_id", userId);
    }
    sharedInstance().postAction("discussions.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

// The message comes before the conversation id, and both are strings, so swapped arguments would
// still compile. The id goes into the path, while the text travels as "body" under "post".
void VRConversationService::postMessage(const std::string& message, const std::string& conversationId,
                                        const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        VRISerializer::Scope post(&parameters, "post");
        parameters.io("body", message);
    }
    sharedInstance().postAction(VRPathSegment::discussionPath(conversationId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

// Uses the same path as postMessage(), for example "discussions/12/posts.xml"; only the verb tells
// reading from writing. The page number is passed on unchecked, and one call asks for one page.
void VRConversationService::getConversationHistory(const std::string& conversationId, int page, const VRDelegate& onSuccess,
                                                   const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    sharedInstance().getAction(VRPathSegment::discussionPath(conversationId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

// Deletion is a POST to a path ending in "/delete.xml", not an HTTP DELETE.
void VRConversationService::deleteConversation(const std::string& conversationId, const VRDelegate& onSuccess,
                                               const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    // An unset game id is sent as an empty string, so the parameter is present in each request.
    parameters.io("client_application_id", VudaRovod::clientApplicationId().value_or(""));
    sharedInstance().postAction(VRPathSegment::discussionPath(conversationId, "/delete.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}
