// The command line of the Linux host: how it draws, how long it runs, where its clock, input,
// resources and saved data come from, and how the stand-in store answers.
#pragma once

#include "store/PurchaseStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ShellOptions {
    bool m_bHeadless = false;      // EGL pbuffer, no window, no audio device
    int m_nFrames = -1;            // stop after this many frames; -1: until the window closes
    bool m_bVirtualClock = false;  // every frame advances exactly 1/30 s, as fast as possible
    std::string m_sScreenshot;     // PNG written after the last frame
    // PNGs of chosen frames: (frame counted from 0, file), the picture drawn after that
    // frame's input; in the order given.
    std::vector<std::pair<int, std::string>> m_ScreenshotsAt;
    bool m_bDrawRecord = false;    // beside each --screenshot-at picture, the table of its frame's draw calls
    std::string m_sInput;          // scripted touches
    std::optional<uint32_t> m_nSeed; // the platform random generator's seed
    std::string m_sResources;      // searched before the built-in resource folders
    std::optional<bool> m_bSocialApproval; // --social-approval: the player's earlier answer
    std::string m_sDataDir;        // saved data; empty: $XDG_DATA_HOME/ravelmoor
    std::string m_sMusicDir;       // the music picker's folder; empty: the user's music folder
    std::string m_sAudioOut;       // a WAV file made anew for the run's whole mix; empty: none
    int m_nScale = 2;              // window pixels per screen pixel the window opens with
    platform::PurchasePolicy m_nStorePolicy = platform::PurchasePolicy::Approve;
    bool m_bHelp = false;
    // A battle started straight from the command line: map 0..8, -1 none; mode 0..4; difficulty
    // 0..6; the tutorial on.
    int m_nBattleMap = -1;
    int m_nBattleMode = 0;
    int m_nBattleDifficulty = 1;
    bool m_bBattleTutorial = false;

    static constexpr const char* STORE_POLICY_VARIABLE = "RAVELMOOR_STORE_POLICY";

    // Reads the store policy variable (when set), then the arguments. False with the reason in
    // error for an unknown option or a bad value.
    static bool parse(int argc, const char* const* argv, ShellOptions& options, std::string& error);
    static const char* usage();
};
