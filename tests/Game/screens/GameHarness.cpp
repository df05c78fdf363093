// GameHarness: the headless game on a virtual clock, with a scratch bundle of test files.
#include "GameHarness.h"

#include "SoundTable.h"
#include "screens/FormLoading.h"

#include <filesystem>

#include <unistd.h>

namespace gametest {

const std::string& TestBundle::path()
{
    // Made once in the build folder and shared by every test process; a half-made folder is
    // never seen, as it is renamed into place only when complete.
    static std::string s_sBundle;
    if (!s_sBundle.empty())
        return s_sBundle;
    const std::filesystem::path bundle = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "tests" / "screens-bundle-1";
    std::error_code error;
    if (std::filesystem::is_directory(bundle, error)) {
        s_sBundle = bundle.string();
        return s_sBundle;
    }
    const std::filesystem::path parts = bundle.string() + ".part-" + std::to_string(getpid());
    std::filesystem::create_directories(parts, error);
    const std::string dir = "cd '" + parts.string() + "' && ";
    bool bMade = run(dir + "sox -R -n -r " + std::to_string(TONE_RATE) + " -c 2 -b 16 tone.wav synth 0.6 sine 880 vol 0.5");
    // Every registered sound holds the same tone, whatever its name says: the engine's codecs
    // know a file by its content.
    for (const SoundTableRow& row : SoundTable::ROWS)
        bMade = bMade && std::filesystem::copy_file(parts / "tone.wav", parts / row.szFile,
                                                    std::filesystem::copy_options::overwrite_existing, error);
    // "extra.png": the tooltip background (entry 384) red, its band (386) green, the border
    // pixel (199, 2) white and the "tap" picture (387) yellow, the rest transparent. Each
    // colour reaches a few pixels past its entry, so that filtered stretching keeps it pure.
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:none -fill red -draw 'rectangle 112,412 133,433' "
                               "-fill lime -draw 'rectangle 303,421 310,440' -fill lime -draw 'rectangle 310,421 324,433' "
                               "-fill white -draw 'rectangle 190,0 209,12' "
                               "-fill yellow -draw 'rectangle 313,387 500,419' PNG32:extra.png");
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:blue PNG32:gui_menu_warrior.png");
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:magenta PNG32:gui_menu_mage.png");
    bMade = bMade && run(dir + "convert -size 512x512 xc:gray50 PNG32:splash.png");
    bMade = bMade && run(dir + "convert -size 512x512 xc:orange PNG32:Quennet.png");
    if (!bMade) {
        ADD_FAILURE() << "the test bundle could not be made in " << parts;
        return s_sBundle;
    }
    // Another process may have finished first: either folder is complete.
    std::filesystem::rename(parts, bundle, error);
    if (error)
        std::filesystem::remove_all(parts, error);
    s_sBundle = bundle.string();
    return s_sBundle;
}

GameHarness::GameHarness(bool bSilent, bool bTestBundle) : m_Clock(0, 1'767'268'800'000'000)
{
    std::string error;
    m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
    if (!m_pSurface || !m_pSurface->makeCurrent()) {
        ADD_FAILURE() << "no headless surface: " << error;
        return;
    }
    m_OldDirectories = GLBundle::directories();
    std::vector<std::string> directories = m_OldDirectories;
    if (bTestBundle)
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
