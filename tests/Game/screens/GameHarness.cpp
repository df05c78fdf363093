// GameHarness: the headless game on a virtual clock, with a scratch bundle of test files.
#include "GameHarness.h"

#include "SoundTable.h"
#include "screens/FormLoading.h"

#include <cstdio>
#include <cstring>
#include <stdlib.h>

namespace gametest {

namespace {

std::string g_sBundle;

void removeBundle()
{
    if (!g_sBundle.empty())
        run("rm -rf '" + g_sBundle + "'");
}

} // namespace

const std::string& TestBundle::path()
{
    if (!g_sBundle.empty())
        return g_sBundle;
    char pattern[] = "/tmp/ravelmoor-game-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return g_sBundle;
    g_sBundle = pattern;
    std::atexit(removeBundle);
    const std::string dir = "cd '" + g_sBundle + "' && ";
    // Every registered sound holds the same tone, whatever its name says: the engine's codecs
    // know a file by its content.
    run(dir + "sox -R -n -r " + std::to_string(TONE_RATE) + " -c 2 -b 16 tone.wav synth 0.6 sine 880 vol 0.5");
    std::string copies = dir + "true";
    for (const SoundTableRow& row : SoundTable::ROWS)
        copies += std::string(" && cp tone.wav '") + row.szFile + "'";
    run(copies);
    // "extra.png": the tooltip background (entry 384) red, its band (386) green, the border
    // pixel (199, 2) white and the "tap" picture (387) yellow, the rest transparent. Each
    // colour reaches a few pixels past its entry, so that filtered stretching keeps it pure.
    run(dir + "convert -size 1024x1024 xc:none -fill red -draw 'rectangle 112,412 133,433' "
              "-fill lime -draw 'rectangle 303,421 310,440' -fill lime -draw 'rectangle 310,421 324,433' "
              "-fill white -draw 'rectangle 190,0 209,12' "
              "-fill yellow -draw 'rectangle 313,387 500,419' PNG32:extra.png");
    run(dir + "convert -size 1024x1024 xc:blue PNG32:gui_menu_warrior.png");
    run(dir + "convert -size 1024x1024 xc:magenta PNG32:gui_menu_mage.png");
    run(dir + "convert -size 512x512 xc:gray50 PNG32:splash.png");
    run(dir + "convert -size 512x512 xc:orange PNG32:Quennet.png");
    return g_sBundle;
}

GameHarness::GameHarness(bool bSilent) : m_Clock(0, 1'767'268'800'000'000)
{
    std::string error;
    m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
    if (!m_pSurface || !m_pSurface->makeCurrent()) {
        ADD_FAILURE() << "no headless surface: " << error;
        return;
    }
    m_OldDirectories = GLBundle::directories();
    std::vector<std::string> directories = m_OldDirectories;
    directories.insert(directories.begin(), TestBundle::path());
    GLBundle::setDirectories(directories);
    GLSystemServices services;
    services.m_pClock = &m_Clock;
    services.m_pStore = &m_Store;
    services.m_pVibration = &m_Vibration;
    services.m_bSilentAudio = bSilent;
    services.m_nSeed = 7;
    InterfaceCPP::initApp(std::make_unique<Game>(), services);
    m_pGame = Game::getInstance();
}

GameHarness::~GameHarness()
{
    if (m_pGame != nullptr) {
        InterfaceCPP::destroyApp();
        InterfaceCPP::releaseApp();
        GLBundle::setDirectories(m_OldDirectories);
    }
}

void GameHarness::frame()
{
    m_Clock.advanceMicros(33'000);
    InterfaceCPP::updateApp();
    InterfaceCPP::drawApp();
    if (const int nCode = InterfaceCPP::getCmd(); nCode != 0)
        m_Commands.push_back(nCode);
}

void GameHarness::frames(int n)
{
    for (int i = 0; i < n; i++)
        frame();
}

bool GameHarness::runUntil(const std::function<bool()>& done, int nMax)
{
    for (int i = 0; i < nMax; i++) {
        if (done())
            return true;
        frame();
    }
    return done();
}

void GameHarness::tap(int x, int y)
{
    // Screen (x, y) is device (319 - y, x) of the portrait surface.
    InterfaceCPP::mouseDown(319 - y, x);
    InterfaceCPP::mouseUp(319 - y, x);
}

void GameHarness::initializeData()
{
    // As the loading screen does it: the fonts first.
    if (m_pGame->m_pData == nullptr)
        static_cast<FormLoading*>(m_pGame->getForm(Game::FORM_LOADING))->initializeSystem();
}

void GameHarness::showForm(int nIndex)
{
    m_pGame->show(nIndex, 0);
    runUntil([this, nIndex] { return m_pGame->getCurrentForm() == m_pGame->getForm(nIndex) && m_pGame->getNextForm() == nullptr; }, 10);
}

} // namespace gametest
