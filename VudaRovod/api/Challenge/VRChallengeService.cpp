// The challenge service's requests, data downloads, record files and received challenges.
#include "Challenge/VRChallengeService.h"

#include "Http/VRBlobDownloadObserver.h"
#include "Http/VRHttpService.h"
#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRProvider.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "Session/VRByName.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Xml/VRXmlDocument.h"

#include "files/WholeFile.h"
#include "objects/ClassDefinition.h"
#include "ui/ViewController.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

using ChallengeServiceSingleton = VRServiceSingleton<VRChallengeService>;

// Record files are a few kilobytes; anything far larger is not one.
constexpr std::streamoff kMaxRecordFileBytes = 4 << 20;

// Only the id is escaped. `rest` is appended as it stands and must bring its own slash or
// extension: id "42" with "/update.xml" gives "challenges_users/42/update.xml".
std::string challengesUserPath(const std::string& challengeToUserId, const char* rest)
{
    return "challenges_users/" + VRPathSegment::escaped(challengeToUserId) + rest;
}

// Without an application id this is "", which callers send as an empty parameter instead of
// leaving it out.
std::string runningGameId()
{
    return VudaRovod::clientApplicationId().value_or("");
}

bool given(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

// Nothing is written for an absent or empty value, so the request does not carry the name at all.
void ioIfGiven(VRHttpNestedQueryStringWriter& parameters, const char* name, const std::optional<std::string>& value)
{
    if (given(value))
        parameters.io(name, *value);
}

// GET "challenges_users.xml" for one page of the records a flag selects, behind the foreground
// notice: the flag as true, "page", then what `filters` adds, in that order.
template <class Page>
void getRecordPage(const char* flag, Page page, const char* notice, const VRDelegate& onSuccess,
                   const VRDelegate& onFailure,
                   const std::function<void(VRHttpNestedQueryStringWriter&)>& filters = nullptr)
{
    // Page is deduced from the caller's argument, int for the history of one definition and
    // unsigned int for the other lists, and reaches the writer in that type.
    VRHttpNestedQueryStringWriter parameters;
    bool yes = true;
    parameters.io(flag, yes);
    parameters.io("page", page);
    // Callers without filters leave the function empty, and calling an empty std::function would
    // throw.
    if (filters)
        filters(parameters);
    // The temporary that owns the notice lives until the end of this statement, so the raw pointer
    // is valid for the duration of the call.
    VRChallengeService::sharedInstance().getAction("challenges_users.xml", &parameters, onSuccess, onFailure, 2,
                                                   VRNotificationData::foreGroundDataWithText(notice).get());
}

// The id of the record's challenge, or "".
std::string challengeIdOf(const VRChallengeToUser& record)
{
    return record.m_pChallenge ? record.m_pChallenge->resourceId() : std::string();
}

// Loads the page by name and gives it the challenge's id, not the id of the recipient's record.
// The result is null when the page cannot be loaded, and both callers carry on without it.
platform::Ref<platform::Object> detailPageFor(const VRChallengeToUser& record)
{
    platform::Ref<platform::Object> page = VRByName::loadController("ChallengeDetail");
    if (page)
        page->perform("setChallengeId:", platform::String::make(challengeIdOf(record)).get());
    else
        VRLog("VRChallengeService: the page ChallengeDetail is not available");
    return page;
}

// The page in a new framed navigation controller with a Cancel button that runs the page's own
// cancel, presented over the game (the page alone in a build without the dashboard's shell).
void presentModally(platform::Object& page)
{
    // The button is put on the page itself before the page is wrapped. When the navigation
    // controller's class yields nothing, the bare page is presented in its place.
    VRByName::classAction("VRNavigationController", "addCancelButtonToViewController:", &page);
    platform::Ref<platform::Object> navigation =
        VRByName::classAction("VRFramedNavigationController", "navigationWithRootController:", &page);
    VudaRovod::presentRootControllerWithModal(navigation ? navigation.get() : &page);
}

// Callers must test the result for null before they set anything on the page; the log line has
// already been written by then.
platform::Ref<platform::Object> loadPage(const char* name)
{
    platform::Ref<platform::Object> page = VRByName::loadController(name);
    if (!page)
        VRLog("VRChallengeService: the page %s is not available", name);
    return page;
}

void setTitle(platform::Object& page, const char* title)
{
    // A page that is not a ViewController simply gets no title.
    if (auto* controller = dynamic_cast<platform::ui::ViewController*>(&page))
        controller->setTitle(title);
}

// Takes a delegate's result of whatever type. Null, an object that is not a series and a first
// entry of another class all give null. The pointer owns nothing, so it is to be used while the
// series is still held.
VRChallengeToUser* firstRecordOf(platform::Object* result)
{
    auto* series = dynamic_cast<VRPaginatedSeries*>(result);
    return series != nullptr ? dynamic_cast<VRChallengeToUser*>(series->objectAtIndex(0)) : nullptr;
}

} // namespace

const platform::ClassInfo& VRChallengeService::staticClass()
{
    using Self = VRChallengeService;
    // The delegates built further down find their targets through these selectors, so a renamed
    // method or a changed colon has to be altered in both places. The selector
    // `_onChallengeReceivedFailed` has no colon although its method takes a parameter, which that
    // method ignores.
    return platform::defineClassOnce<Self, VRService>("VRChallengeService", [](platform::ClassInfo& cls) {
        ChallengeServiceSingleton::addClassActions(cls);
        addShowRequest(cls, &Self::getChallengeToUserWithId);
        cls.action<&Self::_onChallengeReceivedNotification>("_onChallengeReceivedNotification:")
            .action<&Self::_onChallengeReceivedDetailView>("_onChallengeReceivedDetailView:")
            .action<&Self::_onChallengeReceivedFailed>("_onChallengeReceivedFailed")
            .action<&Self::_chainedGetChallengeToUserAndShowDetailView>("_chainedGetChallengeToUserAndShowDetailView:challengeId:")
            .action<&Self::_onChallengeDataDownloaded>("_onChallengeDataDownloaded:nextCall:");
        // The facade's remote-notification handlers reach these by name.
        cls.addClassAction(platform::Selector::named("getChallengeToUserAndShowNotification:"),
                           [](const platform::ClassInfo&, platform::Object* id, platform::Object*) {
                               // An argument that is not a String, null included, ends here: no
                               // request is made and no failure notice appears.
                               if (const auto* text = dynamic_cast<const platform::String*>(id))
                                   getChallengeToUserAndShowNotification(text->value());
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("getChallengeToUserAndShowDetailView:"),
                           [](const platform::ClassInfo&, platform::Object* id, platform::Object*) {
                               if (const auto* text = dynamic_cast<const platform::String*>(id))
                                   getChallengeToUserAndShowDetailView(text->value());
                               return platform::Ref<platform::Object>();
                           });
    });
}

void VRChallengeService::initializeService()
{
    ChallengeServiceSingleton::shared();
}

void VRChallengeService::shutdownService()
{
    ChallengeServiceSingleton::release();
}

VRChallengeService& VRChallengeService::sharedInstance()
{
    return ChallengeServiceSingleton::shared();
}

void VRChallengeService::populateKnownResources(VRResourceNameMap& map)
{
    // The keys are the resource names looked up in the XML. readChallengeToUserFromFile builds its
    // map from the same method, so a name added or changed here affects replies and saved record
    // files alike.
    map.addResource("challenge", VRChallenge::staticClass());
    map.addResource("challenges_user", VRChallengeToUser::staticClass());
    map.addResource("user", VRUser::staticClass());
}

// Builds the whole request on the stack and posts it through the shared instance. The outcome
// reaches the caller only through the two delegates, as nothing is returned.
void VRChallengeService::sendChallenge(const std::string& definitionId, const std::string& challengeText,
                                       const VRData& challengeData, const std::optional<std::string>& userMessage,
                                       const std::string& hiddenText, const std::vector<std::string>& userIds,
                                       const std::optional<std::string>& inResponseToChallengeId, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("challenge_hidden_text", hiddenText);
    parameters.io("challenger_id", "me");
    parameters.io("challenge_description", challengeText);
    parameters.io("challenge_definition_id", definitionId);
    // Only presence is tested here and for the message below, so an optional that holds "" is
    // still sent. The list filters that go through ioIfGiven drop such a value.
    if (inResponseToChallengeId)
        parameters.io("challenge_response_to_challenge_id", *inResponseToChallengeId);
    if (userMessage)
        parameters.io("challenge_user_message", *userMessage);
    // The bytes are converted to their stored form before they are written. downloadChallengeData
    // hands them out unpacked, so callers on both ends deal in plain bytes.
    VRData stored = VRCompressableData::serializedDataFromData(challengeData);
    parameters.io("challenge_user_data", stored);
    {
        // The block closes the series before the request is posted. Users "7" and "9" become two
        // "challenge_user_ids[]" entries in that order; a repeated id is sent twice, and an empty
        // list adds no entry.
        VRISerializer::Scope series(&parameters, "challenge_user_ids", true);
        for (const std::string& userId : userIds)
            parameters.io("user_id", userId);
    }
    sharedInstance().postAction("challenges.xml", &parameters, onSuccess, onFailure, 1,
                                VRNotificationData::dataWithText("Challenge Sent", 3, 1).get());
}

void VRChallengeService::getChallengeToUserWithId(const std::string& challengeToUserId, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure)
{
    // The success delegate receives a series, not the record itself, which is why the handlers
    // below go through firstRecordOf. No parameters and no notice go with this request.
    sharedInstance().getAction(challengesUserPath(challengeToUserId, ".xml"), nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRChallengeService::rejectChallenge(const std::string& challengeToUserId, const VRDelegate& onSuccess,
                                         const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The inner block ends the scope before the post, so that "ignored" is written inside
        // "challenges_user" and the nesting is complete when the writer is handed over.
        VRISerializer::Scope scope(&parameters, "challenges_user");
        bool ignored = true;
        parameters.io("ignored", ignored);
    }
    sharedInstance().postAction(challengesUserPath(challengeToUserId, "/update.xml"), &parameters, onSuccess, onFailure, 2,
                                VRNotificationData::foreGroundDataWithText("Rejected Challenge").get());
}

// Posts to the same update path as rejectChallenge. What tells the two apart is the content of
// "challenges_user": "ignored" there, the result and its text here.
void VRChallengeService::submitChallengeResult(const std::string& challengeToUserId, int result,
                                               const std::string& resultDescription, const VRDelegate& onSuccess,
                                               const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        VRISerializer::Scope scope(&parameters, "challenges_user");
        parameters.io("result_text", resultDescription);
        // resultWord gives "" for a number without a word. A result of 0 therefore sends
        // "result_text" alone, while 1 sends the text and then the word.
        const std::string word = VRChallengeToUser::resultWord(result);
        if (!word.empty())
            parameters.io("result", word);
    }
    sharedInstance().postAction(challengesUserPath(challengeToUserId, "/update.xml"), &parameters, onSuccess, onFailure, 2,
                                VRNotificationData::foreGroundDataWithText("Submitted Challenge").get());
}

void VRChallengeService::getChallengeHistoryForType(const std::string& definitionId,
                                                    const std::optional<std::string>& clientApplicationId, int pageIndex,
                                                    const std::optional<std::string>& comparedToUserId,
                                                    const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The lambda captures the arguments by reference, which holds because getRecordPage runs it
    // before returning. The parameters come out as "history", "page", the definition, then the
    // optional filters.
    getRecordPage("history", pageIndex, "Downloading Challenge Information", onSuccess, onFailure,
                  [&](VRHttpNestedQueryStringWriter& parameters) {
                      parameters.io("challenge_definition_id", definitionId);
                      // An empty game id is sent as it is here, unlike the other filters.
                      if (clientApplicationId)
                          parameters.io("client_application_id", *clientApplicationId);
                      ioIfGiven(parameters, "compared_user_id", comparedToUserId);
                  });
}

void VRChallengeService::getChallengeHistoryAcrossAllTypes(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                           const VRDelegate& onFailure)
{
    // Without filters the request carries just "history" and "page", so it names neither a
    // definition nor a game.
    getRecordPage("history", static_cast<unsigned int>(pageIndex), "Downloading Challenge Information", onSuccess,
                  onFailure);
}

void VRChallengeService::getPendingChallengesForLocalUserAndApplication(const std::optional<std::string>& clientApplicationId,
                                                                        uint32_t pageIndex,
                                                                        const std::optional<std::string>& comparedToUserId,
                                                                        const VRDelegate& onSuccess,
                                                                        const VRDelegate& onFailure)
{
    getRecordPage("incomplete", static_cast<unsigned int>(pageIndex), "Downloaded Challenge Information", onSuccess,
                  onFailure, [&](VRHttpNestedQueryStringWriter& parameters) {
                      // Of the record lists built by getRecordPage, this is the one that also
                      // sends "mark_as_viewed", so the request is more than a plain read.
                      bool yes = true;
                      parameters.io("mark_as_viewed", yes);
                      // An absent game is simply not named.
                      // getPendingChallengesForLocalUserAndLocalApplication relies on that by
                      // passing nullopt, and the running game's id is not put in its place.
                      ioIfGiven(parameters, "client_application_id", clientApplicationId);
                      ioIfGiven(parameters, "compared_user_id", comparedToUserId);
                  });
}

void VRChallengeService::getCompletedChallengesForLocalUserAndLocalApplication(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                                               const VRDelegate& onFailure)
{
    getRecordPage("complete", static_cast<unsigned int>(pageIndex), "Downloaded Challenge Information", onSuccess,
                  onFailure);
}

void VRChallengeService::getSentChallengesForLocalUserAndLocalApplication(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                                          const VRDelegate& onFailure)
{
    // Sent challenges are read from "challenges.xml", the path sendChallenge posts to, and not
    // from the recipients' records. That is why this does not use getRecordPage and sends no flag.
    VRHttpNestedQueryStringWriter parameters;
    unsigned int page = pageIndex;
    parameters.io("page", page);
    sharedInstance().getAction("challenges.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Challenge Information").get());
}

void VRChallengeService::getUsersToChallenge(const std::string& challengerUserId, uint32_t pageIndex,
                                             const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    unsigned int page = pageIndex;
    parameters.io("page", page);
    // "user_id" is fixed to the local user, while the caller's id travels separately as
    // "challenger_user_id".
    parameters.io("user_id", "me");
    parameters.io("scope", "people-of-interest");
    parameters.io("with_client_application", runningGameId());
    parameters.io("not_sectioned", "yes");
    parameters.io("challenger_user_id", challengerUserId);
    sharedInstance().getAction("users.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Friends").get());
}

void VRChallengeService::getUsersWhoReceivedChallengeWithId(const std::string& challengeId,
                                                            const std::optional<std::string>& clientApplicationId,
                                                            uint32_t pageIndex, const VRDelegate& onSuccess,
                                                            const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    unsigned int page = pageIndex;
    parameters.io("challenge_id", challengeId);
    // A game is always named here: "55" is sent as given, and both nullopt and "" turn into the
    // running game's id. The pending list leaves the parameter out in those cases.
    parameters.io("client_application_id", given(clientApplicationId) ? *clientApplicationId : runningGameId());
    parameters.io("page", page);
    sharedInstance().getAction("challenges_users.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

VRPointer<VRHttpService> VRChallengeService::createHttpService()
{
    // The first call creates the HTTP service and later calls return the same one. The member
    // keeps it between downloads for as long as the service holds it.
    if (!m_pHttpService)
        m_pHttpService = VRProvider::createHttpService();
    return m_pHttpService;
}

void VRChallengeService::downloadChallengeData(const std::string& url, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    if (url.empty())
        return;
    VRChallengeService& service = sharedInstance();
    // A delegate carries one extra object, so the caller's two delegates are bundled into one. The
    // bundle comes back as the second argument of _onChallengeDataDownloaded. The caller's failure
    // delegate is also given to the observer directly, so a failed transfer does not pass through
    // that method.
    const platform::Ref<VRServiceCallbacks> callbacks = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    const VRPointer<VRBlobDownloadObserver> observer(new VRBlobDownloadObserver(
        VRDelegate(&service, platform::Selector::named("_onChallengeDataDownloaded:nextCall:"), callbacks.get()), onFailure,
        false));
    service.createHttpService()->startRequest(url, "GET", std::nullopt, observer.get());
}

void VRChallengeService::_onChallengeDataDownloaded(platform::Object* data, platform::Object* callbacksObject)
{
    // Without the bundle there is no delegate left to call, so the result is dropped.
    auto* callbacks = dynamic_cast<VRServiceCallbacks*>(callbacksObject);
    if (callbacks == nullptr)
        return;
    // A container that does not unpack is no data at all: a failure, never a success without bytes.
    if (dynamic_cast<platform::Data*>(data) == nullptr) {
        VRLog("VRChallengeService: the challenge data could not be unpacked");
        // Null is passed as for the other download failures, so the caller's failure delegate
        // needs to handle one form only.
        callbacks->m_onFailure.invoke(nullptr);
        return;
    }
    // The Data object is passed on as received, without a copy made here.
    callbacks->m_onSuccess.invoke(data);
}

platform::Ref<VRChallengeToUser> VRChallengeService::readChallengeToUserFromFile(const std::string& path)
{
    // A regular file only, read without waiting (a pipe would hold the caller for good).
    std::string text, reason;
    // The limit handed over is 4 << 20, that is 4,194,304 bytes. A read that fails is logged with
    // its reason, whereas a text that does not parse returns null below without a log line.
    if (!platform::WholeFile::readRegular(path, text, &reason, static_cast<size_t>(kMaxRecordFileBytes))) {
        VRLog("VRChallengeService: %s is not a challenge record: %s", path.c_str(), reason.c_str());
        return nullptr;
    }
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(text);
    if (!document)
        return nullptr;
    VRResourceNameMap map;
    // A file is read with the same resource names as a server reply, so what
    // writeChallengeToUserToFile stores can be turned back into objects.
    sharedInstance().populateKnownResources(map);
    platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, map);
    // Only the first resource counts: a file that starts with a challenge or a user gives null
    // even if a record follows. The reference is taken while the series still exists, so the
    // record can outlive it.
    return platform::Ref<VRChallengeToUser>(dynamic_cast<VRChallengeToUser*>(series->objectAtIndex(0)));
}

bool VRChallengeService::writeChallengeToUserToFile(const std::string& path, const VRChallengeToUser& challengeToUser)
{
    std::string error;
    // toResourceArrayXml writes the record as an array of resources, the shape from which the
    // reader takes its first entry.
    if (platform::WholeFile::write(path, challengeToUser.toResourceArrayXml(), &error))
        return true;
    VRLog("VRChallengeService: %s", error.c_str());
    return false;
}

void VRChallengeService::displaySendChallengeModal(const std::string& definitionId, const std::string& challengeText,
                                                   const VRData& challengeData)
{
    const platform::Ref<platform::Object> page = loadPage("SendChallenge");
    if (!page)
        return;
    // The page is known only by name, so it is filled through selectors, and each value is wrapped
    // in a platform object because perform takes objects.
    page->perform("setChallengeDefinitionId:", platform::String::make(definitionId).get());
    page->perform("setChallengeText:", platform::String::make(challengeText).get());
    page->perform("setChallengeData:", platform::makeRef<platform::Data>(challengeData).get());
    setTitle(*page, "Challenge Friends");
    // A fresh challenge has no attempt behind it, hence false. The won multi-attempt case below
    // uses the same page but passes the record's own flag.
    page->perform("setIsCompleted:", platform::Number::fromBool(false).get());
    presentModally(*page);
}

void VRChallengeService::displayChallengeCompletedModal(VRChallengeToUser& challengeToUser, const VRData& resultData, int result,
                                                        const std::string& resultDescription,
                                                        const std::string& reChallengeDescription)
{
    // A record without a challenge, or a challenge without a definition, leaves this null and is
    // then treated as a single-attempt challenge.
    const VRChallengeDefinition* definition =
        challengeToUser.m_pChallenge ? challengeToUser.m_pChallenge->m_pChallengeDefinition.get() : nullptr;
    const bool multiAttempt = definition != nullptr && definition->m_bMultiAttempt;
    // A single-attempt challenge is completed by any result, a loss included. With multiple
    // attempts a loss leaves the record open for another try, and a win closes it.
    challengeToUser.setIsCompleted(!multiAttempt || result == VRChallengeToUser::kWin);
    challengeToUser.m_sResultDescription = resultDescription;
    // The caller's record is changed before a page is loaded, so it keeps the outcome even when
    // the page is missing and the method returns early.
    challengeToUser.setResult(result);

    platform::Ref<platform::Object> page;
    // multiAttempt is true only with a definition present, so the branch can use `definition`
    // without testing it again.
    if (multiAttempt && result == VRChallengeToUser::kWin) {
        page = loadPage("SendChallenge");
        if (!page)
            return;
        page->perform("setChallengeDefinitionId:", platform::String::make(definition->resourceId()).get());
        page->perform("setChallengeText:", platform::String::make(reChallengeDescription).get());
        // The result data and the re-challenge text are used in this branch alone; the other page
        // gets the record and nothing of either.
        page->perform("setResultData:", platform::makeRef<platform::Data>(resultData).get());
        page->perform("setUserChallenge:", &challengeToUser);
        page->perform("setIsCompleted:", platform::Number::fromBool(challengeToUser.m_bIsCompleted).get());
        setTitle(*page, "Challenge Result");
    } else {
        page = loadPage("CompletedChallengeHeader");
        if (!page)
            return;
        // This page is told explicitly that it has no send controller, since no "SendChallenge"
        // page was loaded for this outcome.
        page->perform("setSendChallengeController:", nullptr);
        page->perform("setUserChallenge:", &challengeToUser);
    }
    presentModally(*page);
}

void VRChallengeService::getChallengeToUserAndShowNotification(const std::string& challengeToUserId)
{
    // Fetches at once without asking whether the client is online, unlike the detail view. A
    // request that fails ends in the failure notice.
    VRChallengeService& service = sharedInstance();
    getChallengeToUserWithId(challengeToUserId,
                             VRDelegate(&service, platform::Selector::named("_onChallengeReceivedNotification:")),
                             VRDelegate(&service, platform::Selector::named("_onChallengeReceivedFailed")));
}

void VRChallengeService::getChallengeToUserAndShowDetailView(const std::string& challengeToUserId)
{
    // The static entry passes to the instance so that `this` can serve as the target of the
    // delegates.
    sharedInstance()._getChallengeToUserAndShowDetailView(challengeToUserId);
}

void VRChallengeService::_getChallengeToUserAndShowDetailView(const std::string& challengeToUserId)
{
    // Online, the fetch starts right away. Otherwise the id is bound to a bootstrap delegate as a
    // String, so that it is still at hand when the bootstrap reports back.
    if (VudaRovod::isOnline()) {
        getChallengeToUserWithId(challengeToUserId,
                                 VRDelegate(this, platform::Selector::named("_onChallengeReceivedDetailView:")),
                                 VRDelegate(this, platform::Selector::named("_onChallengeReceivedFailed")));
        return;
    }
    // Offline: once a bootstrap succeeds the challenge is fetched as above.
    VudaRovod::addBootstrapDelegates(
        VRDelegate(this, platform::Selector::named("_chainedGetChallengeToUserAndShowDetailView:challengeId:"),
                   platform::String::make(challengeToUserId).get()),
        VRDelegate(this, platform::Selector::named("_onChallengeReceivedFailed")));
}

// The first argument is the bootstrap's own result and is ignored; the second is the id bound
// earlier. The online state is not tested again, so the request is made once and does not go back
// to waiting.
void VRChallengeService::_chainedGetChallengeToUserAndShowDetailView(platform::Object*, platform::Object* challengeId)
{
    if (const auto* id = dynamic_cast<const platform::String*>(challengeId))
        getChallengeToUserWithId(id->value(), VRDelegate(this, platform::Selector::named("_onChallengeReceivedDetailView:")),
                                 VRDelegate(this, platform::Selector::named("_onChallengeReceivedFailed")));
}

void VRChallengeService::_onChallengeReceivedNotification(platform::Object* result)
{
    // A reply without a usable record shows nothing at all; the failure notice is kept for
    // requests that fail.
    VRChallengeToUser* record = firstRecordOf(result);
    if (record == nullptr)
        return;
    // The page is prepared before the notice appears, so the response already holds what it will
    // open. It may be null when the page is not available, and the notice is shown regardless.
    const platform::Ref<platform::Object> page = detailPageFor(*record);
    const platform::Ref<VRInputResponseOpenDashboard> response =
        VRInputResponseOpenDashboard::initWithTab(VudaRovodDashBoardTabNowPlaying, page);
    VRNotification::sharedInstance().showChallengeNotice(record, response.get());
}

void VRChallengeService::_onChallengeReceivedDetailView(platform::Object* result)
{
    VRChallengeToUser* record = firstRecordOf(result);
    if (record == nullptr)
        return;
    // The order matters: the list comes first and the detail page after it.
    std::vector<platform::Ref<platform::Object>> pages;
    if (platform::Ref<platform::Object> list = VRByName::loadController("ChallengeList"))
        pages.push_back(std::move(list));
    else
        VRLog("VRChallengeService: the page ChallengeList is not available");
    // Each page is added only if it loaded, so the dashboard is launched with two pages, one or
    // none.
    if (platform::Ref<platform::Object> detail = detailPageFor(*record))
        pages.push_back(std::move(detail));
    // The vector is local and passed by address, so the pointer is valid only for the duration of
    // this call.
    VudaRovod::launchDashboardWithDelegate(nullptr, VudaRovodDashBoardTabNowPlaying, &pages);
}

void VRChallengeService::_onChallengeReceivedFailed(platform::Object*)
{
    // The argument is ignored, so a failed fetch and a failed bootstrap show the same text,
    // whichever of the two ways of showing a challenge was asked for.
    const platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText(kErrorDownloadingChallenge, 3, 3);
    VRNotification::sharedInstance().showBackgroundNotice(notice.get(), VRNotificationStatusFailure, nullptr);
}
