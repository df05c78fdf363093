// The Linux host: makes the drawing surface, the saved-data store and the platform stand-ins,
// starts the application through the bridge, and runs the frame loop at 30 frames a second:
// the main run loop's ready work, input, the frame, one mailbox command, the store's answers.
// Between frames the host waits inside the main run loop, so calls posted to it and its timers
// run while it waits. Focus loss suspends, focus gain resumes, closing the window ends the run, and
// so does its display going away (the run then fails). No store waits on the frame thread for
// another program's hold (kvstore/HoldWait.h): a held store delays neither the first frame nor the
// end of the run, and what it could not take by then is named as lost.
// The host is the accelerometer's delegate (every 0.1 s): a low-pass filter of the readings
// gives the device's tilt, which turns the picture upside down when the game allows it. Windowed
// runs read SDL's sensor; headless runs have the scripted twin, fed by the input's readings.
#pragma once

#include "GLDrawRecord.h"
#include "InAppPurchaseManager.h"
#include "RootViewController.h"
#include "ShellOptions.h"
#include "SocialFacade.h"
#include "ZvonOutput.h"

#include "accelerometer/Accelerometer.h"
#include "clock/Clock.h"
#include "events/HostEvent.h"
#include "events/QuitSignal.h"
#include "runloop/RunLoop.h"
#include "events/ScriptedInput.h"
#include "files/FolderLock.h"
#include "files/WholeFile.h"
#include "kvstore/HoldWait.h"
#include "movie/MoviePlayer.h"
#include "store/PurchaseStore.h"
#include "ui/ScreenWatch.h"
#include "ui/Window.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

class BXApp;
class GLSystem;
class ZvonSongReader;

namespace platform {
class KeyValueStore;
class UserDefaults;
class Launcher;
class SdlEventSource;
namespace gl {
class Surface;
}
} // namespace platform

class AppDelegate : public platform::AccelerometerDelegate {
public:
    using AppFactory = std::function<std::unique_ptr<BXApp>()>;
    static constexpr int SCREEN_WIDTH = 480;
    static constexpr int SCREEN_HEIGHT = 320;
    static constexpr int64_t VIRTUAL_START = 1'767'268'800'000'000; // 2026-01-01 12:00 UTC, microseconds
    // On the virtual clock, how long a frame waits at most for requests, and then for web page
    // layouts, under way (real microseconds).
    static constexpr int64_t REPLY_WAIT_MICROS = 10'000'000;
    // On the virtual clock, the waits for requests, web pages' work and saved data another
    // program holds look for a quit this often (real milliseconds).
    static constexpr int QUIT_LOOK_MS = 50;
    // Frames between two tries to write saved data the store could not take (30 frames: a second).
    static constexpr int SAVE_RETRY_FRAMES = 30;

    // social: the client the game's social commands reach (owned); null gives the recording twin,
    // which only prints them.
    AppDelegate(ShellOptions options, AppFactory factory, std::unique_ptr<SocialFacade> social = nullptr);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The whole run; the process's exit status.
    int run();
    // The end of a run after its last frame (run() calls it): the screenshots, the application's
    // end, the last saves and the release of the application; the process's exit status, but for
    // the saved data of a store, which the store's end decides as the delegate goes. From its start
    // a signal to end cuts short an output that would hold the end (QuitSignal::beginEnd).
    int finishRun();
    // Where the delegate, as it goes, says whether the store's end wrote every value saved (false
    // when some is lost, named on stderr): the process then ends with status 1. Borrowed.
    void reportSavedDataTo(bool* pWhole) { m_pSavedDataWhole = pWhole; }

    // Start-up: surface, services, the application's init and the first frame. False, with
    // the reason in error, when there is nothing to draw on or the input cannot be read.
    bool applicationDidFinishLaunching(std::string& error);
    // One timer tick: the frame, then at most one mailbox command and the store's answers.
    void renderScene();
    // Hands one host event to the game (touches in screen pixels).
    void handleEvent(const platform::HostEvent& event);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidReceiveMemoryWarning();
    void applicationWillTerminate();
    // A reading: filtered = reading * 0.1 + filtered * 0.9 on each axis, then the tilt
    // trunc(atan2(x, y) * 100) in hundredths of a radian goes to the game.
    void accelerometerDidAccelerate(platform::Accelerometer& accelerometer, const platform::Acceleration& acceleration) override;

    bool isQuitting() const { return m_bQuit; }
    // The window's display went away during the run (it then ended, failing), or while it started.
    bool isDisplayLost() const;
    int getFrame() const { return m_nFrame; }
    // The recording twin (when no other facade was given).
    RecordingSocialFacade& getSocial() { return dynamic_cast<RecordingSocialFacade&>(*m_pSocial); }
    SocialFacade& getSocialFacade() { return *m_pSocial; }
    platform::Launcher* getLauncher() const { return m_pLauncher.get(); }
    platform::PurchaseStore& getStore() { return m_Store; }
    platform::gl::Surface* getSurface() const { return m_pSurface.get(); }
    RootViewController* getRootViewController() const { return m_pRootViewController.get(); }

private:
    // The data folder: --data-dir, else the default one (empty when there is none).
    std::string dataDirectory() const;
    // One game per data folder: false, with the reason, when another copy of the game uses it.
    bool lockDataFolder(std::string& error);
    // On the virtual clock, a frame's wait (for requests, web pages' work, saved data another
    // program holds), ended by a quit: for REPLY_WAIT_MICROS at most, in calls of
    // awaitFor(milliseconds) that each wait that long at most and say whether what they wait for
    // came, looking for a quit before each.
    void awaitUnlessQuit(const std::function<bool(int)>& awaitFor);
    // The frame's wait for saved data another program holds, ended by a quit.
    void awaitSavedData(GLSystem& system);
    bool openSavedData();
    // Closes the store (KeyValueStore::close), last of all, and reports what it said.
    void closeSavedData();
    void installDeviceFacts();
    void waitForNextFrame();
    // The display went away while a frame was being shown, and that frame stays held: called on
    // the window's display watch, the frame's thread never coming back. The battle in progress is
    // saved as at a focus loss, what the store kept for later is written, and the process ends
    // with status 1.
    [[noreturn]] void endHeldByLostDisplay();
    // Writes the pictures asked for at this frame (--screenshot-at).
    void writeScreenshotsAt(int nFrame);
    // Puts the run's sound file (--audio-out) in place once every audio system is gone; false,
    // said on stderr, when it is not whole (nothing then replaces what the name held).
    bool finishAudioOut();
    static bool isTouch(const platform::HostEvent& event);
    // Every touch of the event lies on the screen as it is shown now.
    bool isOnScreen(const platform::HostEvent& event) const;

    // The thread that made the delegate draws the frames: no store waits there for another
    // program's hold (HoldWait), from the first frame to the end of the run. First, so that it
    // stands while everything below closes.
    platform::HoldWait::FrameThread m_FrameThread;
    ShellOptions m_Options;
    AppFactory m_Factory;
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    std::unique_ptr<platform::FakeClock> m_pVirtualClock; // set with --virtual-clock
    // With --virtual-clock the main run loop runs on the virtual clock, so its timers follow the
    // frames: installed as RunLoop::main() for the delegate's life, the previous one restored after.
    std::unique_ptr<platform::RunLoop> m_pVirtualMainLoop;
    platform::RunLoop* m_pPreviousMainLoop = nullptr; // borrowed; what main() was before ours
    std::unique_ptr<platform::FolderLock> m_pFolderLock;   // the data folder, this game's alone; null: not locked
    std::unique_ptr<platform::KeyValueStore> m_pStore;     // null: saving is off
    bool* m_pSavedDataWhole = nullptr;                      // borrowed; see reportSavedDataTo
    std::unique_ptr<platform::UserDefaults> m_pUserDefaults;  // over m_pStore, installed as the standard set
    platform::UserDefaults* m_pPreviousUserDefaults = nullptr; // borrowed; restored at the end
    std::unique_ptr<platform::Launcher> m_pLauncher;        // installed as the process's launcher
    platform::Launcher* m_pPreviousLauncher = nullptr;      // borrowed; restored at the end
    // Movies: the FFmpeg player, silent in headless runs; the factory before ours restored at the end.
    platform::MoviePlayer::Factory m_PreviousMovieFactory;
    bool m_bMovieFactoryInstalled = false;
    std::unique_ptr<platform::SdlEventSource> m_pEvents;   // windowed runs only
    std::unique_ptr<platform::QuitSignal> m_pQuitSignal;   // SIGTERM, SIGINT and SIGHUP as the request to quit
    // SDL's sensor in windowed runs, the scripted twin headless; installed as the shared one for
    // the delegate's life, the previous one restored after.
    std::unique_ptr<platform::Accelerometer> m_pAccelerometer;
    platform::Accelerometer* m_pPreviousAccelerometer = nullptr;  // borrowed
    double m_Filtered[3] = {0.0, 0.0, 0.0};  // the low-pass filtered acceleration
    // The toolkit's window over the game (the social client's notices and dashboard go into it),
    // installed in the toolkit's host for the delegate's life unless one was there already.
    platform::Ref<platform::ui::Window> m_pWindow;
    platform::ScriptedInput m_Input;
    platform::ui::ScreenWatch m_ScreenWatch;  // headless runs print the dashboard's screens and alerts
    platform::PurchaseStore m_Store;
    std::unique_ptr<SocialFacade> m_pSocial;
    std::unique_ptr<InAppPurchaseManager> m_pPurchases;
    std::unique_ptr<ZvonSongReader> m_pSongReader;           // the music picker's
    std::unique_ptr<platform::MusicPicker> m_pMusicPicker;   // the toolkit's sheet
    std::unique_ptr<RootViewController> m_pRootViewController;
    // --audio-out: the file being written beside the name, and the output every audio system of
    // the run writes it through (copies share its record of blocks that failed).
    std::unique_ptr<platform::WholeFile> m_pAudioOutFile;
    ZvonOutput m_AudioOut;
    int m_nFrame = 0;          // frames rendered so far
    int64_t m_nStartMicros = 0; // monotonic time of frame 0, for pacing
    bool m_bActive = true;
    bool m_bQuit = false;
    bool m_bLaunched = false;
    std::set<std::string> m_Written;   // --screenshot-at files written so far
    GLDrawRecord m_DrawRecord;         // --draw-record: the calls of a frame that is photographed
    bool m_bScreenshotFailed = false;  // one of them could not be written
    bool m_bDisplayLost = false;       // the window's display went away: the run ended, failing
};
