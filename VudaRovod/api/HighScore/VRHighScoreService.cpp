// The high-score service's posts, pages, replies and blob transfers.
#include "HighScore/VRHighScoreService.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRS3Response.h"
#include "Services/Offline/VROfflineStore.h"
#include "VRLocation.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <cstdio>

namespace {

using HighScoreServiceSingleton = VRServiceSingleton<VRHighScoreService>;

// With no location neither key is written, so a request carries both coordinates or none. The keys
// land in whichever scope the caller has open: setHighScore calls this inside "high_score", the
// batch post and the location query at the top level.
void writeLocation(VRHttpNestedQueryStringWriter& parameters, const std::optional<platform::Location>& location)
{
    if (!location)
        return;
    parameters.io("lat", VRLocation::coordinateText(location->latitude));
    parameters.io("lng", VRLocation::coordinateText(location->longitude));
}

// A null from string() becomes nullopt, while a text that is present is copied even when empty.
// The difference matters to setHighScore, which leaves out "display_text" only for nullopt.
std::optional<std::string> optionalText(const platform::Dictionary& arguments, const char* key)
{
    const std::string* text = arguments.string(key);
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// The game's post by name: one dictionary of "score", "displayText" (optional), "leaderboard",
// "silently", "onSuccess" and "onFailure".
platform::Ref<platform::Object> setHighScoreByName(const platform::ClassInfo&, platform::Object* argument, platform::Object*)
{
    // The delegates travel inside the dictionary, so an argument of another type ends the call
    // with nobody told.
    const auto* arguments = dynamic_cast<const platform::Dictionary*>(argument);
    if (arguments == nullptr)
        return nullptr;
    // A value that is not a Number falls back to a default: the score to 0 and "silently" to
    // false, which lets the notice appear.
    const auto* score = dynamic_cast<const platform::Number*>(arguments->get("score"));
    const auto* silently = dynamic_cast<const platform::Number*>(arguments->get("silently"));
    // Custom data and blob cannot be given by this route. Such a post therefore always says
    // has_blob "0", and a missing leaderboard goes on as an empty id.
    VRHighScoreService::setHighScore(score != nullptr ? score->integerValue() : 0, optionalText(*arguments, "displayText"),
                                     std::nullopt, std::nullopt, optionalText(*arguments, "leaderboard").value_or(""),
                                     silently != nullptr && silently->boolValue(), delegateFromArgument(arguments->get("onSuccess")),
                                     delegateFromArgument(arguments->get("onFailure")));
    return nullptr;
}

} // namespace

const platform::ClassInfo& VRHighScoreService::staticClass()
{
    using Self = VRHighScoreService;
    return platform::defineClassOnce<Self, VRService>("VRHighScoreService", [](platform::ClassInfo& cls) {
        HighScoreServiceSingleton::addClassActions(cls);
        // These selector texts must equal the ones given to VRDelegate in setHighScore, uploadBlob
        // and downloadBlobForHighScore, since the replies find their handlers by name. Each colon
        // stands for one object argument; the one after "nextCall" receives the caller's chained
        // delegate.
        cls.action<&Self::_onSetHighScore>("_onSetHighScore:nextCall:")
            .action<&Self::onBlobUploaded>("onBlobUploaded:")
            .action<&Self::onBlobUploadFailed>("onBlobUploadFailed:")
            .action<&Self::onBlobDownloaded>("onBlobDownloaded:nextCall:")
            .action<&Self::onBlobFailedDownloading>("onBlobFailedDownloading:nextCall:");
        // The shell's command 7, with and without a display text.
        cls.addClassAction(platform::Selector::named("setHighScore:forLeaderboard:silently:onSuccess:onFailure:"),
                           setHighScoreByName);
        // Both selectors can share one function because it looks up "displayText" in the
        // dictionary and accepts its absence.
        cls.addClassAction(platform::Selector::named("setHighScore:withDisplayText:forLeaderboard:silently:onSuccess:onFailure:"),
                           setHighScoreByName);
    });
}

void VRHighScoreService::initializeService()
{
    HighScoreServiceSingleton::shared();
}

void VRHighScoreService::shutdownService()
{
    HighScoreServiceSingleton::release();
}

VRHighScoreService& VRHighScoreService::sharedInstance()
{
    return HighScoreServiceSingleton::shared();
}

void VRHighScoreService::populateKnownResources(VRResourceNameMap& map)
{
    // _onSetHighScore keeps only the reply objects that are VRHighScore and passes over the rest,
    // so it depends on this pairing of name and class.
    map.addResource("high_score", VRHighScore::staticClass());
    map.addResource("blob_upload_parameters", VRS3UploadParameters::staticClass());
}

// The request body is built first but used only if the local rule asks for submission and the
// client is online. The store's answer alone picks the caller's delegate; the server's reply goes
// to _onSetHighScore, which later rewrites the row or starts the blob upload.
void VRHighScoreService::setHighScore(int64_t score, const std::optional<std::string>& displayText,
                                      const std::optional<std::string>& customData, const std::optional<VRData>& blob,
                                      const std::string& leaderboardId, bool silently, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure)
{
    // The limit is inclusive: 51,200 bytes are sent, 51,201 are not. Only the post is affected, as
    // entry.blob below still receives the whole blob.
    const bool sendBlob = blob && blob->size() <= kMaxBlobBytes;
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("leaderboard_id", leaderboardId);
    {
        // The braces bound the scope: the keys written inside belong to "high_score", while
        // "leaderboard_id" stays outside it.
        VRISerializer::Scope scope(&parameters, "high_score");
        // int64_t is long on some platforms and long long on others; the copy gives the writer the
        // same type on each.
        long long value = score;
        parameters.io("score", value);
        if (displayText)
            parameters.io("display_text", *displayText);
        if (customData)
            parameters.io("custom_data", *customData);
        writeLocation(parameters, VudaRovod::getUserLocation());
        // The flag only announces the blob. The bytes follow through uploadBlob once the accepted
        // score comes back with upload parameters.
        parameters.io("has_blob", sendBlob ? "1" : "0");
    }

    // serverDate is left unset because the server has not answered yet; _onSetHighScore or
    // onBlobUploaded writes the row again with a date.
    LocalScore entry;
    entry.score = score;
    entry.leaderboardId = leaderboardId;
    entry.userId = VudaRovod::lastLoggedInUserId();
    entry.displayText = displayText;
    entry.customData = customData;
    entry.blob = blob;
    bool submit = true;
    // The two results are independent: "stored" chooses between onSuccess and onFailure at the
    // end, "submit" decides on the post and the notice. A score can be kept without being worth
    // sending.
    const bool stored = localSetHighScore(entry, &submit);

    if (submit) {
        // Read once, so that the post and the wording of the notice agree even if the connection
        // changes in between.
        const bool online = VudaRovod::isOnline();
        if (online) {
            // The pending blob must be in place before the post, since the reply handler looks it
            // up by board and score. Without a blob the old entry has to go: if 500 was posted
            // with a blob and 500 is posted again without one, the second reply would otherwise
            // match the first blob.
            if (sendBlob)
                setPendingBlob(*blob, leaderboardId, score);
            else
                removePendingBlob(leaderboardId);
            VRHighScoreService& service = sharedInstance();
            // The failure delegate is empty, so a failed post changes nothing here and the row
            // stays without a server date.
            service.postAction(kScoresPath, &parameters, VRDelegate(&service, platform::Selector::named("_onSetHighScore:nextCall:")),
                               VRDelegate(), 0, nullptr);
        }
        if (!silently) {
            platform::Ref<VRNotificationData> notice =
                VRNotificationData::dataWithText(online ? "New high score!" : "New high score! Saving locally.", 4, 4);
            // Offline there is no request for the notice to accompany, so it is shown directly;
            // online it is only set as the default one.
            if (online)
                VRNotification::sharedInstance().setDefaultBackgroundNotice(notice.get(), VRNotificationStatusSuccess, nullptr);
            else
                VRNotification::sharedInstance().showBackgroundNotice(notice.get(), VRNotificationStatusSuccess, nullptr);
        }
    }
    if (stored)
        onSuccess.invoke(nullptr);
    else
        onFailure.invoke(nullptr);
}

// Runs the local rule over the entries, drops from the caller's own batch those not worth sending,
// and posts the rest in one request. With fromSynch the rule is skipped and the entries go as they
// are. Unlike setHighScore, it does not ask whether the client is online before posting.
void VRHighScoreService::batchSetHighScores(VRHighScoreBatch& batch, bool silently, const VRDelegate& onSuccess,
                                            const VRDelegate& onFailure, const std::optional<std::string>& optionalMessage,
                                            bool fromSynch)
{
    bool stored = true;
    if (!fromSynch) {
        // Walking backwards keeps erase harmless to the loop, as only entries already handled
        // move. With three entries i takes 2, 1, 0; erasing 1 shifts the old entry 2 into its
        // place, which needs no second visit. The test comes before the decrement, so the unsigned
        // index ends the loop at 0 without a wrapped value being used.
        for (size_t i = batch.size(); i-- > 0;) {
            const VRHighScoreBatchEntry& candidate = *batch[i];
            LocalScore entry;
            entry.score = candidate.score;
            entry.leaderboardId = candidate.leaderboardId;
            entry.userId = VudaRovod::lastLoggedInUserId();
            entry.displayText = candidate.displayText;
            entry.customData = candidate.customData;
            bool submit = true;
            stored = localSetHighScore(entry, &submit);
            if (!submit)
                batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // This runs after the filter, so entries that will not be sent leave the pending blobs alone.
    // When two entries share a board the later one decides, because a board holds at most one
    // pending blob.
    for (const VRPointer<VRHighScoreBatchEntry>& entry : batch) {
        if (entry->blob)
            setPendingBlob(*entry->blob, entry->leaderboardId, entry->score);
        else
            removePendingBlob(entry->leaderboardId);
    }
    // With nothing left to send, the caller is answered here without a request. A batch that was
    // empty from the start counts as success, since "stored" begins as true. The notice appears
    // only if a message was given; the default text below is for real posts.
    if (batch.empty()) {
        if (!stored) {
            onFailure.invoke(nullptr);
            return;
        }
        onSuccess.invoke(nullptr);
        if (!silently && optionalMessage) {
            platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText(*optionalMessage, 4, 4);
            VRNotification::sharedInstance().showBackgroundNotice(notice.get(), VRNotificationStatusSuccess, nullptr);
        }
        return;
    }
    VRHttpNestedQueryStringWriter parameters;
    {
        // Each entry opens its own scope within the series, which keeps the keys of one score
        // apart from those of the next.
        VRISerializer::Scope series(&parameters, "high_scores", true);
        for (const VRPointer<VRHighScoreBatchEntry>& entry : batch) {
            VRISerializer::Scope element(&parameters, "entry");
            entry->serialize(&parameters);
        }
    }
    // The location is written once for the whole batch, outside the series, whereas setHighScore
    // puts it inside the score.
    writeLocation(parameters, VudaRovod::getUserLocation());
    platform::Ref<VRNotificationData> notice = VRNotificationData::dataWithText(optionalMessage.value_or("Submitted High Scores"), 4, 1);
    // The caller's delegates go into the request itself, so here the answer waits for the server,
    // unlike in setHighScore.
    sharedInstance().postAction(kScoresPath, &parameters, onSuccess, onFailure, silently ? 0 : 1, notice.get());
}

platform::Ref<VRRequestHandle> VRHighScoreService::getPage(int page, int pageSize, const std::string& leaderboardId,
                                                           const std::optional<std::string>& comparedToUserId, bool friendsOnly,
                                                           bool silently, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // This query hands its request handle back to the caller; the other score queries in this
    // class drop theirs.
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("leaderboard_id", leaderboardId);
    parameters.io("page", page);
    parameters.io("page_size", pageSize);
    // The two keys belong together: one asks for the friends' board, the other says whose friends
    // are meant.
    if (friendsOnly) {
        parameters.io("friends_leaderboard", "1");
        parameters.io("follower_id", "me");
    }
    // An empty id is treated like a missing one, so the server never sees a blank
    // "compared_user_id".
    if (comparedToUserId && !comparedToUserId->empty())
        parameters.io("compared_user_id", *comparedToUserId);
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloaded High Scores");
    return sharedInstance().getAction(kScoresPath, &parameters, onSuccess, onFailure, silently ? 0 : 2, notice.get());
}

void VRHighScoreService::getPageWithLoggedInUser(int pageSize, const std::string& leaderboardId, const VRDelegate& onSuccess,
                                                 const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("leaderboard_id", leaderboardId);
    // No page number is sent; this key takes its place and leaves it to the server to find the
    // page around the user.
    parameters.io("near_user_id", "me");
    parameters.io("page_size", pageSize);
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloaded High Scores");
    sharedInstance().getAction(kScoresPath, &parameters, onSuccess, onFailure, 2, notice.get());
}

void VRHighScoreService::getAllHighScoresForLoggedInUser(const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                         const std::optional<std::string>& optionalMessage)
{
    VRHttpNestedQueryStringWriter parameters;
    // Takes the place of "leaderboard_id", which is left out because the scores of every board are
    // wanted.
    parameters.io("across_leaderboards", "1");
    parameters.io("user_id", "me");
    platform::Ref<VRNotificationData> notice =
        VRNotificationData::dataWithText(optionalMessage.value_or("Downloaded High Scores"), 4, 2);
    sharedInstance().getAction(kScoresPath, &parameters, onSuccess, onFailure, 2, notice.get());
}

void VRHighScoreService::getHighScoresFromLocation(const std::optional<platform::Location>& location, int radius,
                                                   int pageIndex, const std::string& leaderboardId,
                                                   const std::optional<std::string>& userMapMode,
                                                   const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("geolocation", "1");
    parameters.io("page", pageIndex);
    parameters.io("leaderboard_id", leaderboardId);
    // A radius of 0 means that none was chosen, and the key is then omitted rather than sent as
    // zero.
    if (radius != 0)
        parameters.io("radius", radius);
    // The position comes from the caller, not from VudaRovod::getUserLocation as in the posts.
    // Without one the request still goes out, marked as a geolocation query but lacking
    // coordinates.
    writeLocation(parameters, location);
    if (userMapMode)
        parameters.io("map_me", *userMapMode);
    sharedInstance().getAction(kScoresPath, &parameters, onSuccess, onFailure, 2, nullptr);
}

// Handles the server's reply to setHighScore: each accepted score either starts its blob upload or
// has its local row rewritten with a date. A reply of another type skips the loop, yet the chained
// delegate is still invoked.
void VRHighScoreService::_onSetHighScore(platform::Object* seriesObject, platform::Object* next)
{
    if (const auto* series = dynamic_cast<const VRPaginatedSeries*>(seriesObject)) {
        for (const platform::Ref<platform::Object>& object : series->objects()) {
            auto* accepted = dynamic_cast<VRHighScore*>(object.get());
            if (accepted == nullptr)
                continue;
            // Boards are compared as text with the id given at posting, so the number must print
            // the same way: 42 finds a blob kept under "42", but not one kept under "042".
            const std::string board = std::to_string(accepted->m_nLeaderboardId);
            const std::optional<VRData> blob = getPendingBlob(board, accepted->m_nScore);
            // Both the blob and the upload parameters are needed. On this path the row is not
            // written yet; onBlobUploaded does that, so the server date appears only once the blob
            // has arrived too.
            if (blob && accepted->m_pBlobUploadParameters) {
                uploadBlob(*blob, *accepted);
            } else {
                LocalScore entry;
                entry.score = accepted->m_nScore;
                entry.leaderboardId = board;
                // A reply may carry no user; the score is then filed under the last user who
                // logged in, the same id setHighScore stored it with.
                entry.userId = accepted->m_pUser ? accepted->m_pUser->resourceId() : VudaRovod::lastLoggedInUserId();
                entry.displayText = accepted->displayText();
                entry.customData = accepted->m_sCustomData;
                // The row is written anew: a blob kept only here (one too large to send) stays with it.
                entry.blob = blob ? blob : storedBlob(entry.userId, board, accepted->m_nScore);
                // This is the time at which the reply is handled, not a date read from it.
                entry.serverDate = static_cast<double>(VROfflineStore::nowSeconds());
                // Null, because the score has just come from the server and the question of
                // sending it does not arise.
                localSetHighScore(entry, nullptr);
            }
            // getPendingBlob returned a copy, so the entry can be dropped although an upload may
            // have just been started from it.
            removePendingBlob(board);
        }
    }
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invoke();
}

void VRHighScoreService::setPendingBlob(const VRData& blob, const std::string& leaderboardId, int64_t score)
{
    // Removing first keeps the rule of one blob per board, on which removePendingBlob relies.
    removePendingBlob(leaderboardId);
    sharedInstance().mPendingBlobs.push_back(VRPendingBlob{leaderboardId, score, blob});
}

std::optional<VRData> VRHighScoreService::getPendingBlob(const std::string& leaderboardId, int64_t score)
{
    // The score must match as well as the board. If 700 is pending and a late reply for 500 comes
    // in, nothing is returned, and the blob is not attached to the wrong score.
    for (const VRPendingBlob& pending : sharedInstance().mPendingBlobs) {
        if (pending.score == score && pending.leaderboardId == leaderboardId)
            return pending.blob;
    }
    return std::nullopt;
}

void VRHighScoreService::removePendingBlob(const std::string& leaderboardId)
{
    std::vector<VRPendingBlob>& blobs = sharedInstance().mPendingBlobs;
    // Erasing the first match is enough, since setPendingBlob never leaves two entries for one
    // board. A board without an entry is no error.
    auto found = std::find_if(blobs.begin(), blobs.end(),
                              [&](const VRPendingBlob& pending) { return pending.leaderboardId == leaderboardId; });
    if (found != blobs.end())
        blobs.erase(found);
}

void VRHighScoreService::uploadBlob(const VRData& blob, VRHighScore& highScore)
{
    // _onSetHighScore has checked this already, but the method is public and the parameters are
    // dereferenced below.
    if (!highScore.m_pBlobUploadParameters)
        return;
    // The score travels with the upload as its user parameter, and onBlobUploaded takes the blob
    // for the row from it, so the blob must be set before the upload starts.
    highScore._setBlob(blob);
    VRHighScoreService& service = sharedInstance();
    VRCloudStorageService::uploadS3Blob(blob, highScore.m_pBlobUploadParameters.get(), &highScore,
                                        VRDelegate(&service, platform::Selector::named("onBlobUploaded:")),
                                        VRDelegate(&service, platform::Selector::named("onBlobUploadFailed:")));
}

void VRHighScoreService::onBlobUploaded(platform::Object* response)
{
    const auto* s3 = dynamic_cast<const VRS3Response*>(response);
    // The user parameter is the score that uploadBlob passed along; without it there is no row to
    // name, and the reply is ignored.
    const auto* uploaded = s3 != nullptr ? dynamic_cast<const VRHighScore*>(s3->userParam()) : nullptr;
    if (uploaded == nullptr)
        return;
    // Completes what _onSetHighScore put off: the row is written again with the blob and a server
    // date, now that both score and blob have reached the server.
    LocalScore entry;
    entry.score = uploaded->m_nScore;
    entry.leaderboardId = std::to_string(uploaded->m_nLeaderboardId);
    entry.userId = uploaded->m_pUser ? uploaded->m_pUser->resourceId() : VudaRovod::lastLoggedInUserId();
    entry.displayText = uploaded->m_sDisplayText;
    entry.customData = uploaded->m_sCustomData;
    entry.blob = uploaded->m_blob;
    entry.serverDate = static_cast<double>(VROfflineStore::nowSeconds());
    localSetHighScore(entry, nullptr);
}

void VRHighScoreService::onBlobUploadFailed(platform::Object*)
{
    // The row stays as the post left it; the next batch asks for new upload parameters.
}

void VRHighScoreService::downloadBlobForHighScore(VRHighScore& highScore, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure)
{
    if (!highScore.hasBlob()) {
        onFailure.invoke(&highScore);
        return;
    }
    if (highScore.m_blob) {
        onSuccess.invoke(&highScore);
        return;
    }
    VRHighScoreService& service = sharedInstance();
    // The caller's delegate is chained as the second argument of the service's own, and comes back
    // to the handlers as "next". An absent URL is passed on as an empty one.
    VRCloudStorageService::downloadS3Blob(highScore.m_sBlobUrl.value_or(""), &highScore,
                                          VRDelegate(&service, platform::Selector::named("onBlobDownloaded:nextCall:"), onSuccess),
                                          VRDelegate(&service, platform::Selector::named("onBlobFailedDownloading:nextCall:"), onFailure));
}

void VRHighScoreService::onBlobDownloaded(platform::Object* response, platform::Object* next)
{
    const auto* s3 = dynamic_cast<const VRS3Response*>(response);
    // This is the very object given to downloadBlobForHighScore, so the caller's score gains the
    // blob. If either cast fails, the chained delegate is still invoked, with null.
    auto* highScore = s3 != nullptr ? dynamic_cast<VRHighScore*>(s3->userParam()) : nullptr;
    if (highScore != nullptr)
        highScore->_setBlob(s3->data());
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invokeWith(highScore);
}

void VRHighScoreService::onBlobFailedDownloading(platform::Object* response, platform::Object* next)
{
    const auto* s3 = dynamic_cast<const VRS3Response*>(response);
    // Only a 404 says that the blob does not exist. Another status, such as 500, may pass, so the
    // server's record is left alone and just the caller is told.
    if (s3 != nullptr && s3->statusCode() == 404) {
        if (const auto* highScore = dynamic_cast<const VRHighScore*>(s3->userParam()))
            reportMissingBlobForHighScore(*highScore);
    }
    if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
        chained->invoke();
}

void VRHighScoreService::reportMissingBlobForHighScore(const VRHighScore& highScore)
{
    // The id becomes part of a path and is escaped so that a special character cannot change the
    // path's structure. Both delegates are empty, so the outcome of the report goes unheard.
    sharedInstance().postAction("high_scores/" + VRPathSegment::escaped(highScore.resourceId()) + "/invalidate_blob.xml", nullptr, VRDelegate(),
                                VRDelegate(), 0, nullptr);
}
