// The shell's test host: the same host as the game's, running the stand-in application.
#include "HostMain.h"
#include "StandInApplication.h"

int main(int argc, char** argv)
{
    return runHost(argc, argv, [] { return std::make_unique<StandInApplication>(); });
}
