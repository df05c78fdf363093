// What the challenge pages share: who the local user is, whether a challenge belongs to the
// running game, the game's challenge delegate (every message sent only when it answers it), and
// the challenge icon with its default picture.
#pragma once

#include "Challenge/VRChallengeToUser.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ImageManagement/VRImageView.h"

#include "objects/Object.h"

#include <optional>
#include <string>

namespace VRChallengePages {

inline constexpr const char* kDefaultChallengeIcon = "VRDefaultChallengeIcon.png";

// The user is the logged-in one (by id; no user is nobody).
bool isLocalUser(const VRUser* user);
// The definition names the running game as its game.
bool belongsToThisGame(const VRChallengeDefinition* definition);
// The record's challenge, its definition and its sender; null where the reply had none.
const VRChallenge* challengeOf(const VRChallengeToUser& record);
const VRChallengeDefinition* definitionOf(const VRChallengeToUser& record);
VRUser* challengerOf(const VRChallengeToUser& record);

// True when the game gave a challenge delegate that answers the selector.
bool delegateAnswers(const char* selector);
// Sends the message to the game's challenge delegate when it answers it; nothing otherwise.
void tellDelegate(const char* selector, platform::Object* first = nullptr, platform::Object* second = nullptr);

// The image view shows the default picture, then the one at the address when there is one.
void showIcon(VRImageView* view, const char* defaultImage, const std::optional<std::string>& url);

// The challenge pages' section header ("ChallengeListSectionHeaderView") with the title of the
// page's section at the index at its tag 1; null past the sections.
platform::Ref<platform::ui::View> sectionHeader(VRTableSequenceControllerHelper& page, int index);

// The page's closing steps: the dashboard goes, then the delegate hears the message.
void dismissAndTell(const char* selector);

} // namespace VRChallengePages
