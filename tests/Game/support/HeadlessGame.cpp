// HeadlessGame: the game on an off-screen surface and a virtual clock.
#include "HeadlessGame.h"

#include "screens/FormLoading.h"

// Runs the game without a window: it makes an off-screen surface, hands the system object a clock,
// store and vibration of its own, and then lets callers step frames, tap and switch forms. Time
// moves only in frame() and update(), so waiting means running frames. If the surface fails, the
// game pointer stays null and nothing else is set up.
HeadlessGame::HeadlessGame(bool bSilent, const std::string& firstBundle, int nSeed, platform::KeyValueStore* pStore)
    : m_Clock(0, 1'767'268'800'000'000)
{
    m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &m_strError);
    if (!m_pSurface || !m_pSurface->makeCurrent()) {
        m_strError = "no headless surface: " + m_strError;
        return;
    }
    m_OldDirectories = GLBundle::directories();
    std::vector<std::string> directories = m_OldDirectories;
    if (!firstBundle.empty())
        directories.insert(directories.begin(), firstBundle);
    GLBundle::setDirectories(directories);
    GLSystemServices services;
    services.m_pClock = &m_Clock;
    services.m_pStore = pStore != nullptr ? pStore : &m_Store;
    services.m_pVibration = &m_Vibration;
    services.m_bSilentAudio = bSilent;
    services.m_nSeed = nSeed;
    InterfaceCPP::initApp(std::make_unique<Game>(), services);
    m_pGame = Game::getInstance();
}

HeadlessGame::~HeadlessGame()
{
    // Null means the constructor stopped early and changed no directories. Otherwise the app is
    // torn down here, while the surface, clock and store it was given still exist, as members are
    // destroyed after this body.
    if (m_pGame != nullptr) {
        InterfaceCPP::destroyApp();
        InterfaceCPP::releaseApp();
        GLBundle::setDirectories(m_OldDirectories);
    }
}

void HeadlessGame::frame()
{
    // The clock moves before the update, so that the update sees the 33 ms as passed.
    m_Clock.advanceMicros(33'000);
    InterfaceCPP::updateApp();
    InterfaceCPP::drawApp();
    takeCommand();
}

void HeadlessGame::update()
{
    m_Clock.advanceMicros(33'000);
    InterfaceCPP::updateApp();
    takeCommand();
}

void HeadlessGame::takeCommand()
{
    if (const int nCode = InterfaceCPP::getCmd(); nCode != 0)
        m_Commands.push_back(nCode);
}

void HeadlessGame::frames(int n)
{
    for (int i = 0; i < n; i++)
        frame();
}

bool HeadlessGame::runUntil(const std::function<bool()>& done, int nMax)
{
    for (int i = 0; i < nMax; i++) {
        // Tested before each frame, so a condition that already holds costs no frame.
        if (done())
            return true;
        frame();
    }
    // Counts the effect of the last frame: with nMax 10 the condition is tested up to 11 times.
    return done();
}

void HeadlessGame::tap(int x, int y)
{
    // Screen (x, y) is device (319 - y, x) of the portrait surface.
    InterfaceCPP::mouseDown(319 - y, x);
    // Press and release come with no frame between them; a tap at (240, 160) reaches the device as
    // (159, 240).
    InterfaceCPP::mouseUp(319 - y, x);
}

void HeadlessGame::initializeData()
{
    // As the loading screen does it: the fonts first.
    if (m_pGame->m_pData == nullptr)
        static_cast<FormLoading*>(m_pGame->getForm(Game::FORM_LOADING))->initializeSystem();
}

void HeadlessGame::showForm(int nIndex)
{
    m_pGame->show(nIndex, 0);
    runUntil([this, nIndex] { return m_pGame->getCurrentForm() == m_pGame->getForm(nIndex) && m_pGame->getNextForm() == nullptr; }, 10);
}
