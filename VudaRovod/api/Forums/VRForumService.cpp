// The forum service's requests.
#include "Forums/VRForumService.h"

#include "Forums/VRForumPost.h"
#include "Forums/VRForumThread.h"
#include "Forums/VRForumTopic.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using ForumServiceSingleton = VRServiceSingleton<VRForumService>;

// Builds the forum requests and sends them through the one shared service instance. Each request
// method makes a path, fills a query writer when it has parameters, and hands both to getAction or
// postAction with the caller's two delegates. The outcome reaches the caller only through those
// delegates, since the methods return nothing. The class names registered in
// populateKnownResources connect reply elements with the topic, thread and post classes.
std::string topicPath(const std::string& topicId, const char* rest)
{
    return "topics/" + VRPathSegment::escaped(topicId) + rest;
}

} // namespace

const platform::ClassInfo& VRForumService::staticClass()
{
    return platform::defineClassOnce<VRForumService, VRService>("VRForumService", [](platform::ClassInfo& cls) {
        ForumServiceSingleton::addClassActions(cls);
    });
}

void VRForumService::initializeService()
{
    ForumServiceSingleton::shared();
}

void VRForumService::shutdownService()
{
    ForumServiceSingleton::release();
}

VRForumService& VRForumService::sharedInstance()
{
    return ForumServiceSingleton::shared();
}

// The names equal what each class returns from getResourceName, so a thread is registered as
// "discussion", not "thread". A name changed in one place has to change in the other.
void VRForumService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("topic", VRForumTopic::staticClass());
    map.addResource("discussion", VRForumThread::staticClass());
    map.addResource("post", VRForumPost::staticClass());
}

void VRForumService::getTopicsForApplication(const std::optional<std::string>& clientApplicationId, const VRDelegate& onSuccess,
                                             const VRDelegate& onFailure)
{
    // An absent id and an empty one are treated alike. When the running game has no id either,
    // value_or gives an empty string instead of reading an empty optional, and the request still
    // goes out.
    const std::string game = clientApplicationId && !clientApplicationId->empty()
                                 ? *clientApplicationId
                                 : VudaRovod::clientApplicationId().value_or("");
    sharedInstance().getAction("client_applications/" + VRPathSegment::escaped(game) + "/forums.xml", nullptr, onSuccess,
                               onFailure, 0, nullptr);
}

void VRForumService::getThreadsForTopic(const std::string& topicId, int page, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    sharedInstance().getAction(topicPath(topicId, "/discussions.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRForumService::getPostsForThread(const std::string& threadId, int page, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    // Reading posts and replying share this path; GET lists them and the POST in replyToThread
    // adds one.
    sharedInstance().getAction(VRPathSegment::discussionPath(threadId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRForumService::replyToThread(const std::string& threadId, const std::string& body, const VRDelegate& onSuccess,
                                   const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The scope puts "body" under "post" for as long as it lives. The inner braces end it
        // before the writer is handed to postAction, so the group is closed by the time the
        // request is built.
        VRISerializer::Scope post(&parameters, "post");
        parameters.io("body", body);
    }
    sharedInstance().postAction(VRPathSegment::discussionPath(threadId, "/posts.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRForumService::postNewThreadInTopic(const std::string& topicId, const std::string& subject, const std::string& body,
                                          const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // Subject and body both belong under "discussion", so both are written before the scope
        // closes at the inner brace.
        VRISerializer::Scope discussion(&parameters, "discussion");
        parameters.io("subject", subject);
        parameters.io("body", body);
    }
    // Topic "7" gives "topics/7/discussions.xml", the same path getThreadsForTopic reads; only the
    // POST makes it a new thread.
    sharedInstance().postAction(topicPath(topicId, "/discussions.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRForumService::subscribeToThread(const std::string& threadId, const std::string& topicId, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    // The path names only the thread, so the topic travels as a parameter.
    parameters.io("topic_id", topicId);
    sharedInstance().postAction(VRPathSegment::discussionPath(threadId, "/subscribe.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}

void VRForumService::unsubscribeFromThread(const std::string& threadId, const std::string& topicId,
                                           const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Mirrors subscribeToThread, down to the topic parameter; the last part of the path is the
    // only difference, and this too is a POST rather than a DELETE.
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("topic_id", topicId);
    sharedInstance().postAction(VRPathSegment::discussionPath(threadId, "/unsubscribe.xml"), &parameters, onSuccess, onFailure, 0, nullptr);
}
