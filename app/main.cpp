// Entry point of the game on Linux: the host runs the game's application object, told about a
// battle the command line asks to start at once, with the social-service client behind its
// social commands.
#include "Game.h"
#include "HostMain.h"
#include "VudaRovodSocialFacade.h"

int main(int argc, char** argv)
{
    return runHost(argc, argv, OptionsAppFactory([](const ShellOptions& options) -> std::unique_ptr<BXApp> {
        auto pGame = std::make_unique<Game>();
        Game::BattleStart start;
        start.nMap = options.m_nBattleMap;
        start.nMode = options.m_nBattleMode;
        start.nDifficulty = options.m_nBattleDifficulty;
        start.bTutorial = options.m_bBattleTutorial;
        start.bReport = options.m_nFrames >= 0;
        pGame->setBattleStart(start);
        return pGame;
    }),
                   [] { return std::make_unique<VudaRovodSocialFacade>(); });
}
