// ShellOptions: strict parsing; a bad value is an error, never a silent default.
#include "ShellOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the command line into a ShellOptions and stops at the first bad value with a message in
// error. parse takes the store policy from the environment, then walks the arguments from left to
// right, so an option overrides the variable and a repeated option overrides its earlier value;
// --screenshot-at collects its values instead. Numbers go through parseNumber, which takes a
// decimal number within the given range and leaves its output untouched on failure. Rules that
// span several options are checked after the walk, so their order does not matter.
bool parseNumber(const char* pText, long long nLow, long long nHigh, long long& nValue)
{
    if (pText == nullptr || *pText == '\0')
        return false;
    char* pEnd = nullptr;
    // strtoll reports overflow through errno and does not reset it on success, so an old error
    // would make a good number fail.
    errno = 0;
    const long long n = std::strtoll(pText, &pEnd, 10);
    // The number must reach the end of the text: "12x" stops at the x and is refused. Leading
    // blanks and a plus sign are skipped by strtoll, so "+7" is read as 7.
    if (errno != 0 || *pEnd != '\0' || n < nLow || n > nHigh)
        return false;
    nValue = n;
    return true;
}

} // namespace

const char* ShellOptions::usage()
{
    // One string literal with static storage, so the caller does not free it. The ranges in the
    // text are written by hand; a limit changed in parse has to be changed here too.
    return "usage: ravelmoor [options]\n"
           "  --headless            draw off-screen (EGL), no window, no audio device\n"
           "  --frames N            stop after N frames\n"
           "  --virtual-clock       every frame advances exactly 1/30 s and runs as fast as it can\n"
           "  --screenshot FILE     write the last frame as a PNG as the screen shows it: 480 x 320,\n"
           "                        or 320 x 480 while a portrait social screen is up\n"
           "  --screenshot-at N=FILE  write frame N (from 0) as --screenshot does; repeatable\n"
           "  --draw-record         beside each --screenshot-at FILE.png, FILE.draws.tsv: the frame's draw calls\n"
           "  --input FILE          scripted touches: lines of 'frame kind x y'\n"
           "  --seed N              seed of the platform random generator\n"
           "  --resources DIR       look for resources in DIR first\n"
           "  --data-dir DIR        keep saved data, keychain and documents in DIR (default $XDG_DATA_HOME/ravelmoor)\n"
           "  --music-dir DIR       the music picker's folder (default $XDG_MUSIC_DIR, else ~/Music)\n"
           "  --audio-out FILE      write the whole run's sound (the game's and the picked songs') to FILE as WAV\n"
           "  --social-approval yes|no  store the player's answer to the social service's approval,\n"
           "                        as if given at an earlier start (no first-launch questions)\n"
           "  --scale N             window pixels per screen pixel the window opens with (1..8, default 2)\n"
           "  --store-policy P      the stand-in store's answer: approve, decline or cancel\n"
           "                        (also $RAVELMOOR_STORE_POLICY)\n"
           "  --battle MAP          start a new battle on map MAP (0..8) at once, skipping the title,\n"
           "                        menu and world map\n"
           "  --mode M              with --battle: 0 campaign, 1 classic, 2 extended, 3 duel, 4 freestyle\n"
           "                        (default 0)\n"
           "  --difficulty D        with --battle: 0..6 (default 1)\n"
           "  --tutorial            with --battle: play the map's tutorial\n";
}

// On false, options may already hold values from the arguments before the bad one, so it should be
// used only after true. Fields whose options are absent keep what the caller passed in.
bool ShellOptions::parse(int argc, const char* const* argv, ShellOptions& options, std::string& error)
{
    // An empty variable counts as unset. A bad one fails the parse before any argument is read,
    // even when --store-policy would have replaced it.
    if (const char* pPolicy = std::getenv(STORE_POLICY_VARIABLE); pPolicy != nullptr && *pPolicy != '\0') {
        std::optional<platform::PurchasePolicy> policy = platform::parsePurchasePolicy(pPolicy);
        if (!policy) {
            error = std::string(STORE_POLICY_VARIABLE) + " must be approve, decline or cancel, not \"" + pPolicy + "\"";
            return false;
        }
        options.m_nStorePolicy = *policy;
    }
    bool bBattleDetail = false; // --mode, --difficulty or --tutorial given
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. What it looks like is not checked: "--input --headless" makes
        // "--headless" the file name.
        const auto value = [&](const char*& pValue) {
            if (i + 1 >= argc) {
                error = option + " needs a value";
                return false;
            }
            pValue = argv[++i];
            return true;
        };
        const char* pValue = nullptr;
        long long n = 0;
        if (option == "--headless") {
            options.m_bHeadless = true;
        } else if (option == "--virtual-clock") {
            options.m_bVirtualClock = true;
        } else if (option == "--help" || option == "-h") {
            options.m_bHelp = true;
        } else if (option == "--frames") {
            if (!value(pValue))
                return false;
            // The upper limit is INT_MAX so that the cast to int below cannot change the number.
            if (!parseNumber(pValue, 0, INT_MAX, n)) {
                error = "--frames needs a whole number from 0, not \"" + std::string(pValue) + "\"";
                return false;
            }
            options.m_nFrames = static_cast<int>(n);
        } else if (option == "--seed") {
            if (!value(pValue))
                return false;
            // The range is checked while the number is still a long long, so -1 is refused here
            // and does not wrap to 4294967295 in the cast.
            if (!parseNumber(pValue, 0, UINT32_MAX, n)) {
                error = "--seed needs a whole number 0..4294967295, not \"" + std::string(pValue) + "\"";
                return false;
            }
            options.m_nSeed = static_cast<uint32_t>(n);
        } else if (option == "--battle" || option == "--mode" || option == "--difficulty") {
            if (!value(pValue))
                return false;
            // The three options share a branch and differ in their limit: "--mode 5" fails against
            // 4, while "--difficulty 5" passes against 6. An option added to this branch needs its
            // own case here and in the choice of target below, or it is treated as --difficulty.
            const int nHigh = option == "--battle" ? 8 : option == "--mode" ? 4 : 6;
            if (!parseNumber(pValue, 0, nHigh, n)) {
                error = option + " needs a whole number 0.." + std::to_string(nHigh) + ", not \"" + pValue + "\"";
                return false;
            }
            int& target = option == "--battle" ? options.m_nBattleMap
                          : option == "--mode" ? options.m_nBattleMode
                                               : options.m_nBattleDifficulty;
            target = static_cast<int>(n);
            if (option != "--battle")
                bBattleDetail = true;
        } else if (option == "--draw-record") {
            options.m_bDrawRecord = true;
        } else if (option == "--tutorial") {
            options.m_bBattleTutorial = true;
            bBattleDetail = true;
        } else if (option == "--scale") {
            if (!value(pValue))
                return false;
            if (!parseNumber(pValue, 1, 8, n)) {
                error = "--scale needs a whole number 1..8, not \"" + std::string(pValue) + "\"";
                return false;
            }
            options.m_nScale = static_cast<int>(n);
        } else if (option == "--screenshot-at") {
            if (!value(pValue))
                return false;
            // Splits at the first '=', so the file name may contain more of them: "120=a=b.png" is
            // frame 120 and file "a=b.png".
            const char* pEquals = std::strchr(pValue, '=');
            const std::string frame = pEquals != nullptr ? std::string(pValue, pEquals) : std::string();
            // The null test comes first because the last test reads through pEquals. "=a.png"
            // fails on its empty frame number and "120=" on its empty file name.
            if (pEquals == nullptr || !parseNumber(frame.c_str(), 0, INT_MAX, n) || pEquals[1] == '\0') {
                error = "--screenshot-at needs FRAME=FILE with a whole frame number from 0, not \"" + std::string(pValue) + "\"";
                return false;
            }
            options.m_ScreenshotsAt.emplace_back(static_cast<int>(n), std::string(pEquals + 1));
        } else if (option == "--social-approval") {
            if (!value(pValue))
                return false;
            const std::string answer = pValue;
            // The match is exact, so "Yes" or "1" is an error; past this check, an answer other
            // than yes can only be no.
            if (answer != "yes" && answer != "no") {
                error = "--social-approval must be yes or no, not \"" + answer + "\"";
                return false;
            }
            options.m_bSocialApproval = answer == "yes";
        } else if (option == "--store-policy") {
            if (!value(pValue))
                return false;
            std::optional<platform::PurchasePolicy> policy = platform::parsePurchasePolicy(pValue);
            if (!policy) {
                error = "--store-policy must be approve, decline or cancel, not \"" + std::string(pValue) + "\"";
                return false;
            }
            options.m_nStorePolicy = *policy;
        } else if (option == "--screenshot" || option == "--input" || option == "--resources" || option == "--data-dir" ||
                   option == "--music-dir" || option == "--audio-out") {
            if (!value(pValue))
                return false;
            if (*pValue == '\0') {
                error = option + " needs a non-empty value";
                return false;
            }
            // The last choice has no test of its own, so an option added to this branch without a
            // case here would overwrite the data directory.
            std::string& target = option == "--screenshot" ? options.m_sScreenshot
                                  : option == "--input"    ? options.m_sInput
                                  : option == "--resources" ? options.m_sResources
                                  : option == "--music-dir" ? options.m_sMusicDir
                                  : option == "--audio-out" ? options.m_sAudioOut
                                                            : options.m_sDataDir;
            target = pValue;
        } else {
            // Arguments that do not start with a dash end up here too, as there are no positional
            // arguments.
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    // Checked after the loop so that "--mode 2 --battle 3" works as well as the reverse. A
    // negative map stands for no --battle, since the option itself accepts only 0..8.
    if (bBattleDetail && options.m_nBattleMap < 0) {
        error = "--mode, --difficulty and --tutorial need --battle";
        return false;
    }
    return true;
}
