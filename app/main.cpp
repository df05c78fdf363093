// Entry point of the game on Linux: the host runs the game's application object.
#include "Game.h"
#include "HostMain.h"

int main(int argc, char** argv)
{
    return runHost(argc, argv, [] { return std::make_unique<Game>(); });
}
