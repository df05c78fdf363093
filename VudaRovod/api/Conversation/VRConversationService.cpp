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

using Singleton = VRServiceSingleton<VRConversationService>;

std::string discussionPath(const std::string& conversationId, const char* rest)
{
    return "discussions/" + VRPathSegment::escaped(conversationId) + rest;
}

} // namespace

const platform::ClassInfo& VRConversationService::staticClass()
{
    return platform::defineClassOnce<VRConversationService, VRService>(
        "VRConversationService", [](platform::ClassInfo& cls) {
            Singleton::addClassActions(cls);
        });
}

void VRConversationService::initializeService()
{
    Singleton::shared();
}

void VRConversationService::shutdownService()
{
    Singleton::release();
}

VRConversationService& VRConversationService::sharedInstance()
{
    return Singleton::shared();
}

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
        VRISerializer::Scope discussion(&parameters, "discussion");
        parameters.io("other_user_id", userId);
    }
    sharedInstance().postAction("discussions.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRConversationService::postMessage(const std::string& message, const std::string& conversationId,
                                        const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        VRISerializer::Scope post(&parameters, "post");
        parameters.io("body", message);
    }
    sharedInstance().postAction(discussionPath(conversationId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRConversationService::getConversationHistory(const std::string& conversationId, int page, const VRDelegate& onSuccess,
                                                   const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    sharedInstance().getAction(discussionPath(conversationId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRConversationService::deleteConversation(const std::string& conversationId, const VRDelegate& onSuccess,
                                               const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("client_application_id", VudaRovod::clientApplicationId().value_or(""));
    sharedInstance().postAction(discussionPath(conversationId, "/delete.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}
