// runHost: the command line, then the whole run.
#include "HostMain.h"

#include "BXApp.h"
#include "GLBundle.h"

#include "audio/AudioDeviceClosing.h"
#include "files/FileSizeLimit.h"
#include "files/StandardOutput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int runHost(int argc, char** argv, AppDelegate::AppFactory factory)
{
    return runHost(argc, argv, OptionsAppFactory([&factory](const ShellOptions&) { return factory(); }));
}

int runHost(int argc, char** argv, OptionsAppFactory optionsFactory, SocialFactory social)
{
    ShellOptions options;
    std::string error;
    if (!ShellOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "ravelmoor: %s\n%s", error.c_str(), ShellOptions::usage());
        return 2;
    }
    if (options.m_bHelp) {
        std::printf("%s", ShellOptions::usage());
        return 0;
    }
    // The store, a screenshot and the sound written out then say what they could not write.
    platform::meetFileSizeLimitAsFullDisk();
    // Output reaches a pipe in order with the frames, as tests read it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int nStatus = 0;
    bool bSavedDataWhole = true;
    bool bDisplayLost = false;
    {
        AppDelegate delegate(options, [&optionsFactory, &options] { return optionsFactory(options); },
                             social ? social() : nullptr);
        delegate.reportSavedDataTo(&bSavedDataWhole);
        nStatus = delegate.run();
        bDisplayLost = delegate.isDisplayLost();
    }
    // The store's end, as the delegate went, decides about what the store was given to save.
    if (!bSavedDataWhole)
        nStatus = 1;
    // Every resource the run asked for and did not find, for the scripts and tests that run us.
    for (const std::string& name : GLBundle::missingNames())
        std::fprintf(stderr, "bundle: missing %s\n", name.c_str());
    // A sound device whose close a sound server that stopped answering holds must not hold the end
    // either: after a moment the process ends without the exit handlers, which could wait on what
    // that close holds (a stream its driver writes, flushed at exit).
    // Nor may a display that went away: the drawing library's exit handlers would take down what
    // it drew there, talking to a server that is gone.
    if (!platform::awaitAudioDeviceCloses(std::chrono::seconds(1)) || bDisplayLost)
        platform::endProcessAtOnce(nStatus);
    return nStatus;
}
