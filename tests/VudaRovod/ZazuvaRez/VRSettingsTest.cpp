// Settings: built-in values, device facts, and overrides from the bundle file.
#include "Kernel/Settings/VRSettings.h"

#include "device/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Device facts are process-wide, so each test installs made-up ones with its own bundle directory
// and puts the real ones back afterwards. Initialize is left to the tests, because the settings
// file has to be in place before it runs.
class VRSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = platform::DeviceInfo::current();
        // Seed and test name together keep tests apart that share the temporary directory.
        // Clearing it first matters when the seed repeats, since a settings file from an earlier
        // run would otherwise be read.
        m_dir = std::filesystem::temp_directory_path() /
            ("vr-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // Starts from the real facts so that the fields not set below keep sensible values.
        platform::DeviceInfo info = m_saved;
        info.m_sBundleDirectory = m_dir.string();
        info.m_sBundleIdentifier = "org.example.game";
        info.m_sBundleVersion = "2.3";
        info.m_sLocale = "de_AT";
        info.m_sDeviceModel = "TestBox";
        info.m_sSystemName = "Linux";
        info.m_sSystemVersion = "6.1";
        platform::DeviceInfo::install(info);
    }
    void TearDown() override
    {
        // Also runs after tests that already shut the settings down, so a second Shutdown has to
        // be harmless. It comes first so that no settings outlive the facts they were built from.
        VRSettings::Shutdown();
        platform::DeviceInfo::install(m_saved);
        std::filesystem::remove_all(m_dir);
    }
    // Replaces an earlier file of the same test. The temporary stream closes at the end of the
    // statement, so the text is on disk before Initialize looks for it.
    void writeSettings(const std::string& text)
    {
        std::ofstream(m_dir / "vudarovod_internal_settings.xml") << text;
    }

    platform::DeviceInfo m_saved;
    std::filesystem::path m_dir;
};

TEST_F(VRSettingsTest, InstanceExistsOnlyBetweenInitializeAndShutdown)
{
    EXPECT_EQ(VRSettings::Instance(), nullptr);
    VRSettings::Initialize();
    ASSERT_NE(VRSettings::Instance(), nullptr);
    VRSettings::Shutdown();
    EXPECT_EQ(VRSettings::Instance(), nullptr);
}

// Each value may be unset, which differs from empty, so it is tested before it is dereferenced. A
// search from the back limited to position 0 is a test for a prefix.
TEST_F(VRSettingsTest, WithoutAFileBuiltInAndDiscoveredValuesStand)
{
    VRSettings::Initialize();
    const VRSettings* s = VRSettings::Instance();
    ASSERT_TRUE(s->serverUrl);
    EXPECT_EQ(s->serverUrl->rfind("https://", 0), 0u);
    EXPECT_EQ(s->serverUrl->back(), '/');
    EXPECT_EQ(s->multiplayerServerUrl->rfind("http://", 0), 0u);
    // The two addresses follow opposite rules: the server URL ends in a slash and this one must
    // not. Code that joins paths to them depends on which is which.
    EXPECT_NE(s->multiplayerServerUrl->back(), '/');
    EXPECT_EQ(s->presenceHost->find_first_of(":/"), std::string::npos);
    // With no file, the callback address equals the server URL because it is copied from it during
    // Initialize.
    EXPECT_EQ(s->facebookCallbackUrl, s->serverUrl);
    EXPECT_EQ(s->facebookApplicationKey->size(), 32u);
    EXPECT_EQ(s->facebookApplicationKey->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(s->clientBundleIdentifier, "org.example.game");
    EXPECT_EQ(s->clientBundleVersion, "2.3");
    EXPECT_EQ(s->clientLocale, "de_AT");
    EXPECT_EQ(s->clientDeviceType, "TestBox");
    EXPECT_EQ(s->clientDeviceSystemName, "Linux");
    EXPECT_EQ(s->clientDeviceSystemVersion, "6.1");
    // These two have no built-in value and stay unset unless the file supplies them.
    EXPECT_FALSE(s->debugOverrideKey);
    EXPECT_FALSE(s->debugOverrideSecret);
    // The web pages' special hosts are bare host names.
    for (const VRSettings::Value* host : {&s->storeLinkHost, &s->affiliateLinkHost, &s->oauthRedirectHost}) {
        ASSERT_TRUE(*host);
        EXPECT_FALSE((*host)->empty());
        EXPECT_EQ((*host)->find_first_of(":/"), std::string::npos) << **host;
    }
}

// Only the release section counts: the debug section comes first in the file, yet its server URL
// must not be taken. Unknown keys are skipped, and a key the file leaves out, such as the
// affiliate host, keeps its built-in value.
TEST_F(VRSettingsTest, FileOverridesItsKeys)
{
    writeSettings(
        "<?xml version='1.0'?>\n<config>\n <environment-debug><server-url>https://wrong/</server-url></environment-debug>\n"
        " <environment-release>\n  <server-url>https://staging.example/</server-url>\n"
        "  <presence-host>presence.staging.example</presence-host>\n"
        "  <debug-override-key>key123</debug-override-key>\n"
        "  <store-link-host>store.staging.example</store-link-host>\n"
        "  <oauth-redirect-host>redirect.staging.example</oauth-redirect-host>\n"
        "  <unrelated>x</unrelated>\n </environment-release>\n</config>\n");
    VRSettings::Initialize();
    const VRSettings* s = VRSettings::Instance();
    EXPECT_EQ(s->serverUrl, "https://staging.example/");
    EXPECT_EQ(s->presenceHost, "presence.staging.example");
    EXPECT_EQ(s->debugOverrideKey, "key123");
    EXPECT_EQ(s->storeLinkHost, "store.staging.example");
    EXPECT_EQ(s->oauthRedirectHost, "redirect.staging.example");
    EXPECT_EQ(s->affiliateLinkHost, "click.apps.example");
    EXPECT_FALSE(s->debugOverrideSecret);
    // Copied before the file was read.
    EXPECT_NE(s->facebookCallbackUrl, s->serverUrl);
    // The callback address still holds the built-in server URL, so overriding the server in the
    // file does not move the callback with it.
    EXPECT_EQ(s->facebookCallbackUrl->rfind("https://", 0), 0u);
}

// The files have, in turn, a wrong root, a missing environment level, a missing end tag and no XML
// at all. In the third the override itself is complete, so values may be applied only once the
// whole file has parsed.
TEST_F(VRSettingsTest, FilesOfTheWrongShapeOverrideNothing)
{
    const char* files[] = {
        "<settings><environment-release><server-url>https://x/</server-url></environment-release></settings>",
        "<config><server-url>https://x/</server-url></config>",
        "<config><environment-release><server-url>https://x/</server-url></environment-release>", // truncated
        "not xml",
    };
    for (const char* file : files) {
        writeSettings(file);
        VRSettings::Initialize();
        EXPECT_NE(VRSettings::Instance()->serverUrl, "https://x/") << file;
        // The callback is copied before overrides are applied, so the two stay equal only if the
        // server URL was not overridden. This catches a changed value without naming the built-in
        // one.
        EXPECT_EQ(VRSettings::Instance()->facebookCallbackUrl, VRSettings::Instance()->serverUrl) << file;
    }
}

// Initialize may be called again without Shutdown and must rebuild the values from scratch. The
// secret came from the file alone, so once the file is removed it has to be unset again.
TEST_F(VRSettingsTest, SecondInitializeStartsAfresh)
{
    writeSettings("<config><environment-release><debug-override-secret>s</debug-override-secret></environment-release></config>");
    VRSettings::Initialize();
    EXPECT_EQ(VRSettings::Instance()->debugOverrideSecret, "s");
    std::filesystem::remove(m_dir / "vudarovod_internal_settings.xml");
    VRSettings::Initialize();
    EXPECT_FALSE(VRSettings::Instance()->debugOverrideSecret);
}

} // namespace
