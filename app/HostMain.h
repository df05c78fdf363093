// The Linux host's entry: reads the options and runs an application through the shell. The game's
// executable runs Game; the shell's own tests run a stand-in application through the same host.
#pragma once

#include "AppDelegate.h"

// The process's exit status: 2 for a bad command line, else the run's.
int runHost(int argc, char** argv, AppDelegate::AppFactory factory);
// The same with an application made from the options the command line gave.
using OptionsAppFactory = std::function<std::unique_ptr<BXApp>(const ShellOptions&)>;
// social: makes the client the social commands reach; none gives the recording twin.
using SocialFactory = std::function<std::unique_ptr<SocialFacade>()>;
int runHost(int argc, char** argv, OptionsAppFactory factory, SocialFactory social = nullptr);
