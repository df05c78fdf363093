// Challenges: sending one (or answering one) to friends, a recipient's record by id, rejecting
// and reporting results, the pending, completed, sent and past challenges, whom to challenge and
// who received one; the challenge data outside the signed pipeline; records kept in files; and
// a received challenge shown as a notice or in the dashboard.
#pragma once

#include "Challenge/VRChallengeToUser.h"
#include "Http/VRHttpService.h"
#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"
#include "Common/VRPointer.h"
#include "Kernel/IO/VRData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VRChallengeService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallengeService() = default;

    static void initializeService();
    static void shutdownService();
    static VRChallengeService& sharedInstance();
    // VRChallenge, VRChallengeToUser and VRUser.
    void populateKnownResources(VRResourceNameMap& map) override;

    // POST "challenges.xml" behind the notice "Challenge Sent": the hidden text, "challenger_id"
    // "me", the text, the definition, the answered record's id and the message only when given,
    // the data in its stored form as the file part "challenge_user_data" (no data: the form of
    // no bytes), then one "challenge_user_ids[]" per user in order.
    static void sendChallenge(const std::string& definitionId, const std::string& challengeText, const VRData& challengeData,
                              const std::optional<std::string>& userMessage, const std::string& hiddenText,
                              const std::vector<std::string>& userIds, const std::optional<std::string>& inResponseToChallengeId,
                              const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getChallengeToUserWithId(const std::string& challengeToUserId, const VRDelegate& onSuccess,
                                         const VRDelegate& onFailure);
    static void rejectChallenge(const std::string& challengeToUserId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The result word is sent for 1, 2 and 3 only; the text always.
    static void submitChallengeResult(const std::string& challengeToUserId, int result, const std::string& resultDescription,
                                      const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // "client_application_id" whenever a game id is given, "compared_user_id" when one is given
    // and not empty.
    static void getChallengeHistoryForType(const std::string& definitionId, const std::optional<std::string>& clientApplicationId,
                                           int pageIndex, const std::optional<std::string>& comparedToUserId,
                                           const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getChallengeHistoryForType(const std::string& definitionId, const std::optional<std::string>& clientApplicationId,
                                           int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getChallengeHistoryForType(definitionId, clientApplicationId, pageIndex, std::nullopt, onSuccess, onFailure);
    }
    static void getChallengeHistoryAcrossAllTypes(uint32_t pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The game id and the compared user each only when given and not empty.
    static void getPendingChallengesForLocalUserAndApplication(const std::optional<std::string>& clientApplicationId,
                                                               uint32_t pageIndex,
                                                               const std::optional<std::string>& comparedToUserId,
                                                               const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getPendingChallengesForLocalUserAndApplication(const std::optional<std::string>& clientApplicationId,
                                                               uint32_t pageIndex, const VRDelegate& onSuccess,
                                                               const VRDelegate& onFailure)
    {
        getPendingChallengesForLocalUserAndApplication(clientApplicationId, pageIndex, std::nullopt, onSuccess, onFailure);
    }
    static void getPendingChallengesForLocalUserAndLocalApplication(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                                    const VRDelegate& onFailure)
    {
        getPendingChallengesForLocalUserAndApplication(std::nullopt, pageIndex, std::nullopt, onSuccess, onFailure);
    }
    static void getCompletedChallengesForLocalUserAndLocalApplication(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                                      const VRDelegate& onFailure);
    static void getSentChallengesForLocalUserAndLocalApplication(uint32_t pageIndex, const VRDelegate& onSuccess,
                                                                 const VRDelegate& onFailure);
    static void getUsersToChallenge(const std::string& challengerUserId, uint32_t pageIndex, const VRDelegate& onSuccess,
                                    const VRDelegate& onFailure);
    // The running game's id when none (or an empty one) is given.
    static void getUsersWhoReceivedChallengeWithId(const std::string& challengeId,
                                                   const std::optional<std::string>& clientApplicationId, uint32_t pageIndex,
                                                   const VRDelegate& onSuccess, const VRDelegate& onFailure);

    // A plain GET of the address on the API host through the service's own HTTP service: the
    // success delegate receives the unpacked bytes (a Data), the failure delegate null for any
    // other status, a failed transfer or a damaged container. An empty address calls neither.
    static void downloadChallengeData(const std::string& url, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The service's plain HTTP service, made on first use.
    VRPointer<VRHttpService> createHttpService();

    // The first resource of the file read as a reply with the service's names; null for a
    // missing file, a file that is not a document or one without resources.
    static platform::Ref<VRChallengeToUser> readChallengeToUserFromFile(const std::string& path);
    // The record's resource XML as UTF-8, written beside the file and renamed over it, so that
    // the file holds the old record or the new one whatever happens; false when it fails.
    static bool writeChallengeToUserToFile(const std::string& path, const VRChallengeToUser& challengeToUser);

    // The page "SendChallenge" for the definition, its text and data, titled "Challenge Friends",
    // presented over the game in a navigation controller with a Cancel button. Nothing (and a
    // log line) while the page is not available.
    static void displaySendChallengeModal(const std::string& definitionId, const std::string& challengeText,
                                          const VRData& challengeData);
    // A finished attempt: the record is completed (a multi-attempt challenge only when won) and
    // takes the result and its text; a won multi-attempt challenge offers "SendChallenge" to send
    // it on ("Challenge Result"), anything else shows "CompletedChallengeHeader" with the record.
    static void displayChallengeCompletedModal(VRChallengeToUser& challengeToUser, const VRData& resultData, int result,
                                               const std::string& resultDescription,
                                               const std::string& reChallengeDescription);

    // A received challenge: fetched, then shown as a notice that opens its page, or (once the
    // client is online, waiting for the bootstrap otherwise) opened in the dashboard.
    static void getChallengeToUserAndShowNotification(const std::string& challengeToUserId);
    static void getChallengeToUserAndShowDetailView(const std::string& challengeToUserId);
    void _getChallengeToUserAndShowDetailView(const std::string& challengeToUserId);

    // Delegate targets.
    void _onChallengeReceivedNotification(platform::Object* result);
    void _onChallengeReceivedDetailView(platform::Object* result);
    void _onChallengeReceivedFailed(platform::Object* result);
    void _chainedGetChallengeToUserAndShowDetailView(platform::Object* result, platform::Object* challengeId);
    void _onChallengeDataDownloaded(platform::Object* data, platform::Object* callbacks);

    static constexpr const char* kErrorDownloadingChallenge = "Error downloading challenge.";

private:
    VRPointer<VRHttpService> m_pHttpService;  // made by the first data download
};
