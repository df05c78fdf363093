// AppDelegate: start-up, the frame loop, input routing and the end of the run.
#include "AppDelegate.h"

#include "BXApp.h"
#include "BXSystem.h"
#include "GLBundle.h"
#include "GLGraphics.h"
#include "GLImage.h"
#include "InterfaceCPP.h"
#include "ZvonMusicPlayer.h"
#include "ZvonSongReader.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"
#include "accelerometer/SdlAccelerometer.h"
#include "events/SdlEventSource.h"
#include "ui/UiClock.h"
#include "ui/SheetMusicPicker.h"
#include "ui/UiHost.h"
#include "ui/web/HtmlWebView.h"
#include "gl/Surface.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "launcher/RecordingLauncher.h"
#include "launcher/XdgLauncher.h"
#include "movie/FfmpegMoviePlayer.h"
#include "url/UrlLoader.h"
#include "files/ReadableFolder.h"
#include "files/StandardOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

AppDelegate::AppDelegate(ShellOptions options, AppFactory factory, std::unique_ptr<SocialFacade> social)
    : m_Options(std::move(options)), m_Factory(std::move(factory)), m_Store(m_Options.m_nStorePolicy),
      m_pSocial(std::move(social))
{
    if (!m_pSocial) {
        auto pRecording = std::make_unique<RecordingSocialFacade>();
        pRecording->setEcho(true);
        m_pSocial = std::move(pRecording);
    }
}

AppDelegate::~AppDelegate()
{
    InterfaceCPP::releaseApp();
    if (m_pAccelerometer) {
        m_pAccelerometer->setDelegate(nullptr);
        if (&platform::Accelerometer::shared() == m_pAccelerometer.get())
            platform::Accelerometer::install(m_pPreviousAccelerometer);
        m_pAccelerometer.reset();
    }
    // The client stops while the saved data and the main loop it uses are still installed.
    m_pRootViewController.reset();
    if (m_bMovieFactoryInstalled)
        platform::MoviePlayer::setFactory(std::move(m_PreviousMovieFactory));
    m_pSocial.reset();
    if (m_pWindow && platform::ui::UiHost::shared().window() == m_pWindow.get())
        platform::ui::UiHost::shared().setWindow(nullptr);
    if (m_pLauncher && platform::Launcher::installed() == m_pLauncher.get())
        platform::Launcher::install(m_pPreviousLauncher);
    if (m_pUserDefaults)
        platform::UserDefaults::install(m_pPreviousUserDefaults);
    if (m_pVirtualClock)
        platform::ui::setUiClock(nullptr);
    if (m_pVirtualMainLoop) {
        platform::RunLoop::installMain(m_pPreviousMainLoop);
        m_pVirtualMainLoop.reset();
    }
    closeSavedData();
}

void AppDelegate::closeSavedData()
{
    // Last of all, after the social client saved its last values: nothing writes after the store
    // closes, so what it says then (written now, or lost by name) is what the file holds.
    if (!m_pStore)
        return;
    const bool bWhole = m_pStore->close();
    if (!bWhole)
        std::fprintf(stderr, "ravelmoor: the saved data could not all be written\n");
    if (m_pSavedDataWhole != nullptr)
        *m_pSavedDataWhole = bWhole;
}

std::string AppDelegate::dataDirectory() const
{
    return m_Options.m_sDataDir.empty() ? platform::defaultDataDirectory() : m_Options.m_sDataDir;
}

bool AppDelegate::lockDataFolder(std::string& error)
{
    // Two games on one folder would each save over what the other saved (each store refuses
    // that, but the progress of one of them is lost all the same): the second is not started.
    // Taken before the window opens, so that the refusal is all a second copy shows.
    const std::string directory = dataDirectory();
    std::error_code made;
    if (directory.empty() || (std::filesystem::create_directories(directory, made), made))
        return true; // saving is off, said as the store opens
    std::string reason;
    switch (platform::FolderLock::take(directory, m_pFolderLock, &reason)) {
    case platform::FolderLock::Result::Taken:
        return true;
    case platform::FolderLock::Result::InUse:
        error = reason;
        return false;
    case platform::FolderLock::Result::Failed:
        break;
    }
    std::fprintf(stderr, "ravelmoor: the data folder cannot be locked (%s); a second copy of the game on it is not "
                 "turned away\n", reason.c_str());
    return true;
}

bool AppDelegate::openSavedData()
{
    const std::string directory = dataDirectory();
    std::string error;
    m_pStore = platform::SqliteKeyValueStore::openInDirectory(directory, &error);
    if (!m_pStore) {
        // The one message about it: the game goes on, and every save simply fails.
        std::fprintf(stderr, "ravelmoor: saved data is off, nothing will be saved: %s\n", error.c_str());
        return false;
    }
    return true;
}

void AppDelegate::installDeviceFacts()
{
    // The social client finds its files through the device facts: the same resource folders as
    // the game's bundle, and with --data-dir its keychain and documents move with the saved data.
    platform::DeviceInfo info = platform::DeviceInfo::discover();
    if (!m_Options.m_sResources.empty())
        info.prependBundleDirectory(m_Options.m_sResources);
    if (!m_Options.m_sDataDir.empty())
        info.setDataDirectory(m_Options.m_sDataDir);
    platform::DeviceInfo::makeDirectories(info.m_sDocumentsDirectory);
    platform::DeviceInfo::install(info);
}

bool AppDelegate::applicationDidFinishLaunching(std::string& error)
{
    std::printf("ApplicationDidFinsihLaunching\n");
    if (!m_Options.m_sInput.empty() && !m_Input.load(m_Options.m_sInput, &error))
        return false;
    if (!m_Options.m_sResources.empty() && !platform::isReadableFolder(m_Options.m_sResources, &error)) {
        error = "--resources: " + error;
        return false;
    }
    if (!lockDataFolder(error))
        return false;
    // The run's sound goes to a file beside the one named, which takes its name at the end of
    // the run once whole; what the name holds is never deleted, and a folder there is refused.
    // The audio systems write through the descriptor judged here (a device's opened without
    // blocking), never opening anything by name: a terminal nobody reads fails the sound, and
    // holds nothing.
    if (!m_Options.m_sAudioOut.empty()) {
        m_pAudioOutFile = std::make_unique<platform::WholeFile>(m_Options.m_sAudioOut);
        if (!m_pAudioOutFile->begin(&error)) {
            error = "--audio-out: " + error;
            return false;
        }
        m_AudioOut = ZvonOutput::toWavDescriptor(m_pAudioOutFile->descriptor(), m_Options.m_sAudioOut);
    }
    // A signal to end (SIGTERM, SIGINT, SIGHUP) is taken as the window's close, with a window or
    // without one: left to their defaults they would end the run unsaved. Caught before the
    // window starts SDL, which then leaves them to us (it would turn SIGTERM and SIGINT alone
    // into its close, and leave SIGHUP, a closed terminal, to end the run unsaved).
    m_pQuitSignal = std::make_unique<platform::QuitSignal>();
    if (m_Options.m_bHeadless) {
        m_pSurface = platform::gl::createHeadlessSurface(SCREEN_HEIGHT, SCREEN_WIDTH, platform::gl::ColourFormat::Rgba8888,
                                                         &error);
    } else {
        m_pSurface = platform::gl::createWindowSurface(SCREEN_WIDTH, SCREEN_HEIGHT, m_Options.m_nScale, "Ravelmoor", &error);
        if (m_pSurface) {
            m_pSurface->setHeldByLostDisplay([this] { endHeldByLostDisplay(); });
            // The mouse and fingers are read through the letterbox the picture is drawn in.
            m_pEvents = std::make_unique<platform::SdlEventSource>([this] { return m_pSurface->letterbox(); });
            // Typed text only while a text field of the dashboard has the keyboard.
            platform::SdlEventSource::setTextInput(false);
            platform::ui::UiHost::shared().setTextInputHandler(platform::SdlEventSource::setTextInput);
        }
    }
    if (!m_pSurface || !m_pSurface->makeCurrent()) {
        if (error.empty())
            error = "the drawing context cannot be made current";
        return false;
    }
    if (!m_Options.m_sResources.empty()) {
        std::vector<std::string> directories = GLBundle::directories();
        directories.insert(directories.begin(), m_Options.m_sResources);
        GLBundle::setDirectories(directories);
    }
    installDeviceFacts();
    openSavedData();
    if (m_pStore) {
        // The social client's user defaults live in the saved data, so --data-dir moves them too.
        m_pUserDefaults = std::make_unique<platform::UserDefaults>(*m_pStore);
        m_pPreviousUserDefaults = platform::UserDefaults::install(m_pUserDefaults.get());
    }
    if (m_Options.m_bSocialApproval)
        m_pSocial->rememberApproval(*m_Options.m_bSocialApproval);
    if (m_Options.m_bHeadless) {
        // No desktop to hand URLs to: they are printed instead.
        auto pLauncher = std::make_unique<platform::RecordingLauncher>();
        pLauncher->setEcho(true);
        m_pLauncher = std::move(pLauncher);
    } else {
        m_pLauncher = std::make_unique<platform::XdgLauncher>();
    }
    m_pPreviousLauncher = platform::Launcher::install(m_pLauncher.get());
    // Headless runs have no audio device: their movies play silent.
    m_PreviousMovieFactory = platform::MoviePlayer::setFactory([bSound = !m_Options.m_bHeadless](const std::string& path) {
        return platform::Ref<platform::MoviePlayer>(platform::makeRef<platform::FfmpegMoviePlayer>(path, bSound));
    });
    m_bMovieFactoryInstalled = true;
    m_pPurchases = std::make_unique<InAppPurchaseManager>(m_Store);
    m_pPurchases->setObserver([](const char* pName, int nId) { std::printf("notification: %s %d\n", pName, nId); });
    m_pPurchases->loadStore();
    m_pRootViewController = std::make_unique<RootViewController>(*m_pLauncher, *m_pSocial, *m_pPurchases);
    // The window over the game, laid out landscape as the game is (notices and alerts over the
    // game read upright): drawn after each frame (so screenshots show what it holds) and given
    // the touches that land on its views. A portrait social screen turns it, and the screen with it.
    if (platform::ui::UiHost::shared().window() == nullptr) {
        m_pWindow = platform::makeRef<platform::ui::Window>();
        m_pWindow->setOrientation(platform::ui::InterfaceOrientation::Landscape);
        platform::ui::UiHost::shared().setWindow(m_pWindow.get());
    }
    // The player's own music: the picker sheet in that window, and a music player with an audio
    // system of its own on the same kind of output as the game's.
    m_pSongReader = std::make_unique<ZvonSongReader>();
    m_pMusicPicker = std::make_unique<platform::ui::SheetMusicPicker>(*m_pSongReader);
    const ZvonOutput musicOutput = m_AudioOut.withType(m_Options.m_bHeadless ? ZVON_OUTPUTTYPE_NOSOUND : ZVON_OUTPUTTYPE_DEVICE);
    m_pRootViewController->setMusicServices(m_pMusicPicker.get(), m_Options.m_sMusicDir,
                                            [musicOutput] { return std::make_unique<ZvonMusicPlayer>(musicOutput); });

    GLSystemServices services;
    if (m_Options.m_bVirtualClock) {
        m_pVirtualClock = std::make_unique<platform::FakeClock>(0, VIRTUAL_START);
        services.m_pClock = m_pVirtualClock.get();
        platform::ui::setUiClock(m_pVirtualClock.get());
        m_pVirtualMainLoop = std::make_unique<platform::RunLoop>(*m_pVirtualClock);
        m_pPreviousMainLoop = platform::RunLoop::installMain(m_pVirtualMainLoop.get());
    }
    services.m_pStore = m_pStore.get();
    services.m_pLauncher = m_pLauncher.get();
    services.m_nSeed = m_Options.m_nSeed;
    // Headless runs mix to the silent output; $RAVELMOOR_AUDIO_OUTPUT wins over either.
    services.m_bSilentAudio = m_Options.m_bHeadless;
    services.m_AudioOut = m_AudioOut;
    if (m_pEvents)
        m_pAccelerometer = std::make_unique<platform::SdlAccelerometer>();
    else
        m_pAccelerometer = std::make_unique<platform::ScriptedAccelerometer>();
    m_pPreviousAccelerometer = platform::Accelerometer::install(m_pAccelerometer.get());
    m_pAccelerometer->setDelegate(this);
    // A run that records its photographed frames keeps the pictures' alpha, to tell what covers a text.
    GLImage::keepAlpha(m_Options.m_bDrawRecord);
    InterfaceCPP::initApp(m_Factory(), services);
    m_pAccelerometer->setUpdateInterval(0.1);
    m_bLaunched = true;
    m_nStartMicros = platform::SystemClock::instance().monotonicMicros();
    return true;
}

void AppDelegate::handleEvent(const platform::HostEvent& event)
{
    // Screen pixels back to the portrait surface the bridge expects: the inverse of the
    // system object's turn, screen (x, y) = device (y, 319 - x).
    const auto deviceX = [](const platform::Touch& t) { return SCREEN_HEIGHT - 1 - t.m_nY; };
    const auto deviceY = [](const platform::Touch& t) { return t.m_nX; };
    switch (event.m_nKind) {
    case platform::HostEvent::PRESS:
        InterfaceCPP::mouseDown(deviceX(event.m_Touches[0]), deviceY(event.m_Touches[0]));
        break;
    case platform::HostEvent::DOUBLE_TAP:
        InterfaceCPP::mouseDoubleTap(deviceX(event.m_Touches[0]), deviceY(event.m_Touches[0]));
        break;
    case platform::HostEvent::RELEASE:
        InterfaceCPP::mouseUp(deviceX(event.m_Touches[0]), deviceY(event.m_Touches[0]));
        break;
    case platform::HostEvent::DRAG: {
        int touches[GLSystem::MAX_TOUCHES * 4];
        const int nCount = std::min(static_cast<int>(event.m_Touches.size()), GLSystem::MAX_TOUCHES);
        for (int i = 0; i < nCount; i++) {
            const platform::Touch& t = event.m_Touches[static_cast<size_t>(i)];
            touches[i * 4] = deviceX(t);
            touches[i * 4 + 1] = deviceY(t);
            touches[i * 4 + 2] = SCREEN_HEIGHT - 1 - t.m_nPrevY;
            touches[i * 4 + 3] = t.m_nPrevX;
        }
        InterfaceCPP::mouseDrag(touches, nCount);
        break;
    }
    case platform::HostEvent::FOCUS_LOST:
        applicationWillResignActive();
        break;
    case platform::HostEvent::FOCUS_GAINED:
        applicationDidBecomeActive();
        break;
    case platform::HostEvent::MEMORY_WARNING:
        applicationDidReceiveMemoryWarning();
        break;
    case platform::HostEvent::QUIT:
        m_bQuit = true;
        break;
    case platform::HostEvent::TEXT:
    case platform::HostEvent::KEY:
        break;  // typing is for the dashboard's text fields only
    case platform::HostEvent::ACCELERATION:
        // A script's reading goes to whoever holds the accelerometer now (a page may).
        platform::Accelerometer::shared().deliver({event.m_fAccel[0], event.m_fAccel[1], event.m_fAccel[2],
                                                   static_cast<double>(m_nFrame) / 30.0});
        break;
    }
}

void AppDelegate::accelerometerDidAccelerate(platform::Accelerometer&, const platform::Acceleration& acceleration)
{
    const double reading[3] = {acceleration.m_fX, acceleration.m_fY, acceleration.m_fZ};
    for (int i = 0; i < 3; i++)
        m_Filtered[i] = reading[i] * 0.1 + m_Filtered[i] * 0.9;
    InterfaceCPP::reportDeviceOrientation(static_cast<int>(std::trunc(std::atan2(m_Filtered[0], m_Filtered[1]) * 100.0)));
}

void AppDelegate::awaitUnlessQuit(const std::function<bool(int)>& awaitFor)
{
    // In short waits, each after a look for a quit: a quit asked for (a signal, or at this frame)
    // ends the waiting, and the run ends as it would in real time, not once what is waited for
    // comes or the wait runs out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(REPLY_WAIT_MICROS);
    for (;;) {
        if (m_bQuit || (m_pQuitSignal && m_pQuitSignal->caught()))
            return;
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (nLeft <= 0 || awaitFor(static_cast<int>(std::min<int64_t>(nLeft, QUIT_LOOK_MS))))
            return;
    }
}

void AppDelegate::awaitSavedData(GLSystem& system)
{
    awaitUnlessQuit([&system](int nMillis) { return !system.awaitSavedData(nMillis); });
}

void AppDelegate::renderScene()
{
    std::vector<platform::HostEvent> events = m_Input.eventsAt(m_nFrame);
    // The display went away (its server ended), before the first frame or since the last: the run
    // ends as closing the window ends it, the battle in progress saved, and fails, having been cut
    // short. Its window's queue is not read again (the event source leaves it alone from now on).
    if (!m_bDisplayLost && m_pSurface->isDisplayLost()) {
        std::fprintf(stderr, "ravelmoor: the display went away at frame %d; the run ends\n", m_nFrame);
        m_bDisplayLost = true;
        events.push_back(platform::HostEvent::at(platform::HostEvent::QUIT, 0, 0));
    }
    if (m_pEvents && !m_bDisplayLost)
        m_pEvents->poll(events);
    if (m_pQuitSignal)
        m_pQuitSignal->poll(events);
    if (m_pAccelerometer)
        m_pAccelerometer->poll(static_cast<double>(platform::SystemClock::instance().monotonicMicros()) / 1e6);
    // The dashboard's views, when they show, take the events that land on them first. The game
    // gets the other touches only on the landscape screen it draws for.
    for (const platform::HostEvent& event : events) {
        if (isTouch(event) && !isOnScreen(event)) {
            std::fprintf(stderr, "ravelmoor: frame %d: a touch off the %d x %d screen is dropped\n", m_nFrame,
                         m_pSurface->screenWidth(), m_pSurface->screenHeight());
            continue;
        }
        if (platform::ui::UiHost::shared().handleEvent(event))
            continue;
        if (isTouch(event) && m_pSurface->isPortraitScreen())
            continue;
        handleEvent(event);
    }

    if (m_pVirtualClock && m_nFrame > 0) {
        // Frame n happens at exactly n / 30 s; the sums never drift.
        const int64_t nFrame = m_nFrame;
        m_pVirtualClock->advanceMicros(nFrame * 1'000'000 / 30 - (nFrame - 1) * 1'000'000 / 30);
    }
    // On the virtual clock the social client's requests under way, then the web pages' work under
    // way (a page left is not waited for), are waited for (in real time, with a safety net, ended
    // by a quit) before the frame, so that a run against a server repeats frame for frame.
    if (m_pVirtualClock) {
        awaitUnlessQuit([](int nMillis) { return platform::UrlLoader::awaitRunningConnections(int64_t{nMillis} * 1000); });
        awaitUnlessQuit([](int nMillis) { return platform::ui::HtmlWebView::awaitLayouts(int64_t{nMillis} * 1000); });
        // So is the saved data while the game waits for another program to let go of it, once the
        // first frame is drawn: the window shows the splash's words before anything waits.
        if (GLSystem* pSystem = InterfaceCPP::getSystem(); pSystem != nullptr && m_nFrame > 0)
            awaitSavedData(*pSystem);
    }
    // Whatever is ready on the main loop (replies, posted calls, due timers) runs before the
    // frame, never blocking it.
    platform::RunLoop::main().pump();
    GLGraphics* pRecording = nullptr;
    if (m_Options.m_bDrawRecord &&
        std::any_of(m_Options.m_ScreenshotsAt.begin(), m_Options.m_ScreenshotsAt.end(),
                    [this](const auto& shot) { return shot.first == m_nFrame; }) &&
        BXSystem::m_pInstance != nullptr && BXSystem::m_pInstance->getApplication() != nullptr) {
        pRecording = static_cast<GLGraphics*>(BXSystem::m_pInstance->getApplication()->getGraphics());
        m_DrawRecord.clear();
        if (pRecording != nullptr)
            pRecording->setDrawRecord(&m_DrawRecord);
    }
    m_pRootViewController->renderScene([this] {
        platform::ui::UiHost::shared().draw();
        platform::ui::presentUpright(platform::ui::UiHost::shared().window(), *m_pSurface);
    });
    if (m_Options.m_bHeadless)
        if (const platform::ui::Window* window = platform::ui::UiHost::shared().window())
            for (const std::string& line : m_ScreenWatch.look(*window))
                std::printf("dashboard: %s\n", line.c_str());
    if (pRecording != nullptr)
        pRecording->setDrawRecord(nullptr);
    writeScreenshotsAt(m_nFrame);
    if (const int nCode = InterfaceCPP::getCmd(); nCode != GLSystem::CMD_NONE)
        m_pRootViewController->performCommand(nCode);
    m_pPurchases->update();
    // Saved data the store could not take (another program held it) is tried again about once a
    // second, without waiting for the store, so that it is written soon after the store frees;
    // with nothing kept, the store takes a look at the file (what a later write is judged by).
    if (m_nFrame % SAVE_RETRY_FRAMES == 0)
        if (GLSystem* pSystem = InterfaceCPP::getSystem(); pSystem != nullptr)
            pSystem->flushSavedData(false);
    m_nFrame++;
}

bool AppDelegate::isTouch(const platform::HostEvent& event)
{
    switch (event.m_nKind) {
    case platform::HostEvent::PRESS:
    case platform::HostEvent::DOUBLE_TAP:
    case platform::HostEvent::RELEASE:
    case platform::HostEvent::DRAG:
        return true;
    default:
        return false;
    }
}

bool AppDelegate::isOnScreen(const platform::HostEvent& event) const
{
    return std::all_of(event.m_Touches.begin(), event.m_Touches.end(), [this](const platform::Touch& t) {
        return t.m_nX >= 0 && t.m_nY >= 0 && t.m_nX < m_pSurface->screenWidth() && t.m_nY < m_pSurface->screenHeight();
    });
}

void AppDelegate::writeScreenshotsAt(int nFrame)
{
    for (const auto& [nAt, file] : m_Options.m_ScreenshotsAt) {
        if (nAt != nFrame)
            continue;
        std::string error;
        bool bWritten = m_pSurface->writeScreenshot(file, &error);
        if (bWritten && m_Options.m_bDrawRecord && !m_DrawRecord.write(GLDrawRecord::pathBeside(file), &error))
            bWritten = false;
        if (bWritten) {
            m_Written.insert(file);
        } else {
            std::fprintf(stderr, "ravelmoor: %s\n", error.c_str());  // the reason names the file
            m_bScreenshotFailed = true;
        }
    }
}

void AppDelegate::applicationWillResignActive()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    m_pSocial->applicationWillResignActive();
    InterfaceCPP::suspendApp();
    if (m_pRootViewController)
        m_pRootViewController->applicationWillResignActive();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_bActive)
        return;
    m_bActive = true;
    m_pSocial->applicationDidBecomeActive();
    InterfaceCPP::resumeApp();
    if (m_pRootViewController)
        m_pRootViewController->applicationDidBecomeActive();
}

void AppDelegate::applicationDidReceiveMemoryWarning()
{
    InterfaceCPP::warnMemoryApp();
}

void AppDelegate::applicationWillTerminate()
{
    InterfaceCPP::destroyApp();
}

bool AppDelegate::isDisplayLost() const
{
    return m_bDisplayLost || (m_pSurface && m_pSurface->isDisplayLost());
}

void AppDelegate::endHeldByLostDisplay()
{
    // Saved before anything is said: the words go to an output that may fail or hold.
    InterfaceCPP::suspendApp();
    GLSystem* pSystem = InterfaceCPP::getSystem();
    const bool bSaved = pSystem == nullptr || pSystem->flushSavedDataAtEnd();
    std::fprintf(stderr, "ravelmoor: the display went away during frame %d, whose drawing does not come back; the "
                         "battle in progress is saved and the run ends\n", m_nFrame);
    if (!bSaved)
        std::fprintf(stderr, "ravelmoor: the saved data could not all be written\n");
    platform::endProcessAtOnce(1);
}

void AppDelegate::waitForNextFrame()
{
    if (m_pVirtualClock)
        return;
    const double fFps = InterfaceCPP::getRenderingFPS();
    const auto nPeriod = static_cast<int64_t>(1'000'000.0 / (fFps > 0 ? fFps : 30.0));
    const int64_t nDue = m_nStartMicros + m_nFrame * nPeriod;
    const int64_t nNow = platform::SystemClock::instance().monotonicMicros();
    if (nDue > nNow)
        platform::RunLoop::main().runFor(nDue - nNow); // posted calls and timers run while we wait
    else if (nNow - nDue > 10 * nPeriod)
        m_nStartMicros = nNow - m_nFrame * nPeriod; // far behind (a debugger, a stall): do not race to catch up
}

int AppDelegate::run()
{
    std::string error;
    if (!applicationDidFinishLaunching(error)) {
        std::fprintf(stderr, "ravelmoor: %s\n", error.c_str());
        return 1;
    }
    while (!m_bQuit && (m_Options.m_nFrames < 0 || m_nFrame < m_Options.m_nFrames)) {
        renderScene();
        if (m_bQuit)
            break;
        waitForNextFrame();
    }
    return finishRun();
}

int AppDelegate::finishRun()
{
    std::string error;
    m_bDisplayLost = m_bDisplayLost || (m_pSurface && m_pSurface->isDisplayLost());
    int nStatus = m_bScreenshotFailed || m_bDisplayLost ? 1 : 0;
    // From here on a signal to end cuts short a print of the end's that waits for its reader (a
    // pipe nobody reads), rather than leave the run held there for good.
    if (m_pQuitSignal)
        m_pQuitSignal->beginEnd();
    // The game's own end first, which saves the battle in progress and gives what the store kept
    // its end's try (BXSystem::flushSavedDataAtEnd) before it prints anything: nothing printed
    // may cost the player's game (a write to an output nobody reads any more, or one that blocks).
    applicationWillTerminate();
    // The end's try once more, for an application that made none (the game's leaves nothing to
    // do): on the frame thread it waits for another program's hold once, bounded
    // (SqliteKeyValueStore::FINAL_WAIT_MS, shared with the store's close), so a quit ends within
    // that, and what it cannot write is lost, named by the store. Without a store what was saved
    // is lost now.
    if (GLSystem* pSystem = InterfaceCPP::getSystem(); pSystem != nullptr && !pSystem->flushSavedDataAtEnd()) {
        if (!m_pStore)
            std::fprintf(stderr, "ravelmoor: the saved data could not all be written\n");
        nStatus = 1;
    }
    for (const auto& [nAt, file] : m_Options.m_ScreenshotsAt) {
        if (m_Written.count(file) == 0 && nAt >= m_nFrame) {
            std::fprintf(stderr, "ravelmoor: the run ended at frame %d before frame %d: %s was not written\n",
                         m_nFrame, nAt, file.c_str());
            nStatus = 1;
        }
    }
    // The last picture only once the battle is saved: whatever becomes of its write, the player's
    // game is kept. The framebuffer still holds the last frame.
    if (!m_Options.m_sScreenshot.empty()) {
        m_pSurface->makeCurrent();
        if (!m_pSurface->writeScreenshot(m_Options.m_sScreenshot, &error)) {
            std::fprintf(stderr, "ravelmoor: cannot write the screenshot: %s\n", error.c_str());
            nStatus = 1;
        }
    }
    InterfaceCPP::releaseApp();
    if (m_pRootViewController)
        m_pRootViewController->endMusic();
    if (!finishAudioOut())
        nStatus = 1;
    return nStatus;
}

bool AppDelegate::finishAudioOut()
{
    if (!m_pAudioOutFile)
        return true;
    std::string error;
    bool bWhole = m_AudioOut.isWavWhole(&error);
    if (!bWhole)
        error = "cannot write the run's sound to " + m_Options.m_sAudioOut + ": " + error;
    else
        bWhole = m_pAudioOutFile->commit(&error);
    if (!bWhole && m_pAudioOutFile->writesInPlace())
        std::fprintf(stderr, "ravelmoor: %s\n", error.c_str());  // a device: nothing there to keep
    else if (!bWhole)
        std::fprintf(stderr, "ravelmoor: %s; %s is left as it was\n", error.c_str(), m_Options.m_sAudioOut.c_str());
    m_pAudioOutFile.reset();  // a file not taken is removed
    return bWhole;
}
