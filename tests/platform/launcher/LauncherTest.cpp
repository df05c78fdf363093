// The launcher starts its handler without a shell: the URL arrives as exactly one argument.
#include "launcher/RecordingLauncher.h"
#include "launcher/XdgLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(XdgLauncherTest, TheUrlReachesTheHandlerAsOneArgument)
{
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "ravelmoor-launch-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path handler = dir / "handler";
    const fs::path output = dir / "args";
    const fs::path marker = dir / "pwned";
    {
        std::ofstream script(handler);
        // Quoting "$1" keeps its spaces; the output is the argument count, then the first
        // argument, on separate lines.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << output.string() << "'\n";
    }
    // A file made by ofstream has no execute permission. The block above has already closed the
    // script, so its text is flushed before it runs.
    fs::permissions(handler, fs::perms::owner_all);
    // Shell syntax inside the URL must stay text.
    const std::string url = "mailto:?subject=a b&body=x; touch " + marker.string() + " $(id) `id`";
    {
        platform::XdgLauncher launcher(handler.c_str());
        ASSERT_TRUE(launcher.openUrl(url));
    } // the destructor waits for the handler
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    // Had the URL been split at its spaces, the count would be above 1.
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
    // The marker would exist if a shell had run the touch after the semicolon.
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(dir);
}

TEST(XdgLauncherTest, AMissingHandlerOrAnOptionLikeUrlFails)
{
    platform::XdgLauncher missing("/nonexistent/ravelmoor-no-such-handler");
    EXPECT_FALSE(missing.openUrl("https://example.org/"));
    // The command true succeeds whatever its arguments, so the failures below come from the URLs.
    platform::XdgLauncher launcher("true");
    EXPECT_FALSE(launcher.openUrl("--help"));
    EXPECT_FALSE(launcher.openUrl(""));
}

TEST(RecordingLauncherTest, RecordsInOrder)
{
    platform::RecordingLauncher launcher;
    EXPECT_TRUE(launcher.openUrl("a"));
    launcher.setFail(true);
    // A failed open is still recorded: "b" appears in the list below.
    EXPECT_FALSE(launcher.openUrl("b"));
    EXPECT_EQ(launcher.getOpened(), (std::vector<std::string>{"a", "b"}));
}

TEST(LauncherTest, TheInstalledLauncherIsTheLastOneInstalledUntilThePreviousIsPutBack)
{
    platform::RecordingLauncher first, second;
    // install returns the launcher it replaces. Keep it: first and second are locals, and must not
    // stay installed after the test.
    platform::Launcher* before = platform::Launcher::install(&first);
    EXPECT_EQ(platform::Launcher::installed(), &first);
    EXPECT_EQ(platform::Launcher::install(&second), &first);
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_EQ(platform::Launcher::installed(), &second);
    platform::Launcher::installed()->openUrl("https://example.test/page");
    EXPECT_EQ(second.getOpened(), (std::vector<std::string>{"https://example.test/page"}));
    EXPECT_TRUE(first.getOpened().empty());
    EXPECT_EQ(platform::Launcher::install(before), &second);
    EXPECT_EQ(platform::Launcher::installed(), before);
}

} // namespace
