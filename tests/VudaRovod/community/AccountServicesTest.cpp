// Friends, credentials and settings: whether the local user follows anyone, the credential
// flags and display names, the profile picture uploaded as a JPEG of quality 70 (judged by
// ImageMagick's identify), and the settings list's entries that open screens named by the
// server.
#include "CommunityTestSupport.h"

#include "Credential/VRUsersCredential.h"
#include "Credential/VRUsersCredentialService.h"
#include "Friends/VRFriendsService.h"
#include "UserSetting/VRUserSetting.h"
#include "UserSetting/VRUserSettingService.h"

#include "CommandOutput.h"

#include "objects/ClassDefinition.h"
#include "ui/Image.h"

#include <gmock/gmock.h>

#include <fstream>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A class whose name the loader would build from "NotAScreen", but no screen.
class NotAScreen final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

// Registering the class under VRNotAScreenController puts it where a settings entry named
// NotAScreen leads, just as ProfilePicture leads to VRProfilePictureController in the settings
// table below. It derives from plain platform::Object, so a lookup by name finds it and the
// refusal has to come from what kind of class it is.
const platform::ClassInfo& NotAScreen::staticClass()
{
    return platform::defineClassOnce<NotAScreen, platform::Object>("VRNotAScreenController");
}

class AccountServicesTest : public CommunityTest {
protected:
    void SetUp() override
    {
        // Registration has to come before a settings entry is resolved. Without it the NotAScreen
        // row would be refused because no such class exists, which the Nowhere row already covers.
        NotAScreen::staticClass();
        CommunityTest::SetUp();
    }
};

TEST_F(AccountServicesTest, FollowingAnyoneIsWhetherTheReplyHoldsAUser)
{
    startCommunity();
    const struct {
        const char* reply;
        bool following;
    } cases[] = {{"<resources></resources>", false}, {"<resources><user><id>77</id></user></resources>", true}};
    // The answer object keeps counting across the loop, so the wait is for a running total: 1
    // after the empty reply, 2 after the reply with user 77. Waiting for 1 both times would let
    // the second round read the first round's result.
    int answers = 0;
    for (const auto& c : cases) {
        m_server.route({"GET", "/users.xml", 200, c.reply});
        VRFriendsService::isLocalUserFollowingAnyone(m_pAnswer->success(), m_pAnswer->failure());
        runUntilAnswered(++answers);
        // The success callback receives a boxed number. The cast guards against a null or
        // differently typed result, and the kind check tells a real boolean from an integer 0 or
        // 1, which could give the same boolValue.
        const auto* flag = dynamic_cast<const platform::Number*>(m_pAnswer->m_pResult.get());
        ASSERT_NE(flag, nullptr) << c.reply;
        EXPECT_EQ(flag->kind(), platform::Number::Kind::Boolean);
        EXPECT_EQ(flag->boolValue(), c.following) << c.reply;
    }
}

TEST_F(AccountServicesTest, GlobalPermissionIsOnlyTheTextTrueAndLinkedIsATruthValue)
{
    // The two flags are read by different rules. Permissions need the exact text "true", so "1",
    // "TRUE" and "true " with its trailing space all give false. The linked flag takes "1", "yes"
    // and "true" and is false for "0", "no" and an empty element. In the row {"1", "yes"} the same
    // record therefore ends up linked but without permissions.
    const struct {
        const char* permissions;
        const char* linked;
        bool hasPermissions, isLinked;
    } cases[] = {{"true", "1", true, true},   {"1", "yes", false, true}, {"yes", "true", false, true},
                 {"TRUE", "0", false, false}, {"", "", false, false},   {"true ", "no", false, false}};
    for (const auto& c : cases) {
        const auto credential = onlyResource<VRUsersCredential, VRUsersCredentialService>(
            std::string("<users_credential><credential_type>twitter</credential_type><has_global_permissions>") + c.permissions +
            "</has_global_permissions><is_linked>" + c.linked + "</is_linked></users_credential>");
        EXPECT_EQ(credential->m_bHasGlobalPermissions, c.hasPermissions) << c.permissions;
        EXPECT_EQ(credential->m_bIsLinked, c.isLinked) << c.linked;
        EXPECT_TRUE(credential->isTwitter());
        EXPECT_FALSE(credential->isFacebook());
    }
    // The lookup goes by the exact credential type. Facebook's type is "fbconnect", so "facebook"
    // has no display name, and neither does "Twitter" with a capital. An unknown type gives no
    // value at all, which callers can tell from an empty name.
    const std::pair<const char*, std::optional<std::string>> names[] = {{"twitter", "Twitter"},
                                                                        {"fbconnect", "Facebook"},
                                                                        {"http_basic", "Email & Password"},
                                                                        {"facebook", std::nullopt},
                                                                        {"Twitter", std::nullopt},
                                                                        {"", std::nullopt}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(VRUsersCredential::getDisplayNameForCredentialType(type), name) << type;
}

TEST_F(AccountServicesTest, TheProfilePictureGoesAsAJpegOfItsSizeAtQualitySeventy)
{
    startCommunity();
    // Four bytes a pixel, 24576 in all. Width and height differ so that swapped dimensions would
    // show up in the text identify prints.
    std::vector<uint8_t> rgba(96 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // Rows are stored one after another without padding. The last pixel, x 95 and y 63,
            // starts at (63 * 96 + 95) * 4 = 24572 and so fills the final four bytes.
            uint8_t* pixel = &rgba[(y * 96 + x) * 4];
            // Red runs from 0 to 255 across the width and green does the same down the height,
            // since 95 and 63 are the largest coordinates.
            pixel[0] = static_cast<uint8_t>(x * 255 / 95);
            pixel[1] = static_cast<uint8_t>(y * 255 / 63);
            // The product can pass 255 and the cast keeps its low byte: at x 64, y 0 it is 256,
            // stored as 0. This gives the picture fine detail on top of the smooth gradients.
            pixel[2] = static_cast<uint8_t>((x ^ y) * 4);
            pixel[3] = 255;
        }
    }
    const platform::Ref<platform::ui::Image> image = platform::ui::Image::fromRgba(96, 64, rgba.data());
    VRUsersCredentialService::uploadProfilePictureLocalUser(image.get(), m_pAnswer->success(), m_pAnswer->failure());
    runUntilAnswered(1);
    EXPECT_EQ(m_pAnswer->m_nSuccesses, 1);
    const std::string upload = m_server.upload("uploaded_profile_picture");
    ASSERT_FALSE(upload.empty());
    const std::string kept = std::string(RAVELMOOR_BINARY_DIR) + "/profile-picture-upload.jpg";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before identify opens it. A named stream still open here could leave identify a
    // partial file.
    std::ofstream(kept, std::ios::binary) << upload;
    // The format prints type, width, height and estimated quality. Joining stderr to the output
    // makes a missing tool or an unreadable file appear in the failed comparison instead of as an
    // empty string.
    EXPECT_EQ(capture("identify -format '%m %w %h %Q' '" + kept + "' 2>&1"), "JPEG 96 64 70");
    // A single upload also selects the picture under the http_basic credential, and does so once.
    EXPECT_EQ(requestsTo("/profile_picture/select/http_basic").size(), 1u);
}

TEST_F(AccountServicesTest, SettingsEntriesOpenOnlyScreensAndCallOnlyTheirRegisteredActions)
{
    // An entry is judged in two stages. A refused controller name gives no screen and no call,
    // whatever the selector says. A refused selector still gives the screen, but without the call:
    // ProfilePicture with "cancel" opens VRProfilePictureController and logs 'cancel'. The
    // selector is checked against the opened screen's own actions, which is why showFriends works
    // on ProfilePicture and is refused on ChallengeDetail.
    const struct {
        const char* note;
        const char* controller;
        const char* selector;
        const char* opened;  // the screen's class, or nullptr
        std::vector<std::string> calls;
        const char* logged;  // the refused name the log names, or nullptr when nothing is refused
    } cases[] = {
        {"a screen", "ProfilePicture", "", "VRProfilePictureController", {}, nullptr},
        {"a screen and its action", "ProfilePicture", "showFriends", "VRProfilePictureController",
         {"VRProfilePictureController showFriends"}, nullptr},
        {"an action the screen has but did not offer", "ProfilePicture", "cancel", "VRProfilePictureController", {}, "'cancel'"},
        {"an action with an argument", "ProfilePicture", "setChallengeId:", "VRProfilePictureController", {},
         "'setChallengeId:'"},
        {"an action the screen does not answer", "ProfilePicture", "dismiss", "VRProfilePictureController", {}, "'dismiss'"},
        {"another screen's action", "ChallengeDetail", "showFriends", "VRChallengeDetailController", {}, "'showFriends'"},
        {"no such screen", "Nowhere", "showFriends", nullptr, {}, "'Nowhere'"},
        {"a name that is no plain word", "../ProfilePicture", "", nullptr, {}, "'../ProfilePicture'"},
        {"a class that is no screen", "NotAScreen", "", nullptr, {}, "'NotAScreen'"},
        {"no name", "", "showFriends", nullptr, {}, "''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // The call record is shared between rows, so it is emptied before the entry is built and
        // opened; otherwise the showFriends call of the second row would still be there in the
        // third.
        pageCalls().clear();
        const auto entry = onlyResource<VRUserSettingPushController, VRUserSettingService>(
            std::string("<user_setting_push_controller><id>3</id><controller_name>") + c.controller +
            "</controller_name><setting_title>Picture</setting_title><selector_to_call>" + c.selector +
            "</selector_to_call></user_setting_push_controller>");
        EXPECT_EQ(entry->m_sSelectorToCall.has_value(), c.selector[0] != '\0') << "an empty selector is none";
        ::testing::internal::CaptureStderr();
        // The screen is built and its action performed inside this call, so stderr is captured
        // around it alone. The capture has to be ended before the next row starts another one.
        const platform::Ref<platform::Object> screen = entry->getController();
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.logged != nullptr) {
            EXPECT_THAT(log, HasSubstr("VRUserSettingPushController: ")) << "a refusal is logged";
            // The expected name includes its quotes, so an empty controller name can be looked for
            // as '' and a longer name that merely contains the expected one does not match.
            EXPECT_THAT(log, HasSubstr(c.logged));
        } else {
            EXPECT_THAT(log, Not(HasSubstr("VRUserSettingPushController")));
        }
        // No screen and no expected class both become an empty string, so one comparison covers
        // opened and refused rows.
        EXPECT_EQ(screen ? pageName(*screen) : std::string(), c.opened != nullptr ? c.opened : "");
        EXPECT_EQ(pageCalls(), c.calls);
    }
}

TEST_F(AccountServicesTest, ASettingIsReadUnderBothItsNames)
{
    // Both element names have to produce the same class, VRUserSetting, with its fields filled
    // alike; the closing tag is built from the same name to keep the XML well formed.
    for (const char* name : {"user_setting", "setting"}) {
        const auto setting = onlyResource<VRUserSetting, VRUserSettingService>(
            std::string("<") + name + "><id>2</id><name>Chat</name><value>0</value><value_type>boolean</value_type>"
            "<key>chat</key></" + name + ">");
        EXPECT_EQ(setting->m_sKey, "chat") << name;
        EXPECT_EQ(setting->m_sValueType, "boolean") << name;
    }
}

} // namespace
} // namespace vrtest
