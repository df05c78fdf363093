// The device's system object: creates the renderer, measures the frame time, turns the portrait
// surface's touches into landscape screen coordinates, keeps saved data in the key-value store
// and holds the command mailbox through which the game asks the shell for platform services.
#pragma once

#include "BXPoint.h"
#include "BXRect.h"
#include "BXSystem.h"
#include "ZvonOutput.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace platform {
class Clock;
class KeyValueStore;
class Launcher;
class Vibration;
} // namespace platform

// What the system object is given by the shell; every pointer is borrowed and may be null.
struct GLSystemServices {
    const platform::Clock* m_pClock = nullptr;   // null: the machine's clock
    platform::KeyValueStore* m_pStore = nullptr; // null: nothing can be saved (the shell says why)
    platform::Launcher* m_pLauncher = nullptr;   // null: URLs are not opened
    std::optional<uint32_t> m_nSeed;             // platform random seed; unset: the time in seconds
    platform::Vibration* m_pVibration = nullptr; // null: the desktop's (nothing vibrates)
    bool m_bSilentAudio = false;                 // mix to the silent output instead of the device
                                                 // ($RAVELMOOR_AUDIO_OUTPUT wins over both)
    ZvonOutput m_AudioOut;                       // its WAV file, when named, takes the mix (wins
                                                 // over all of the above); its type is not read
};

class GLSystem : public BXSystem {
public:
    enum Mode {
        MODE_PORTRAIT = 0,       // no rotation
        MODE_LANDSCAPE = 1,      // what the shell always uses
        MODE_LANDSCAPE_OTHER = 2 // the other landscape; never used by the shell
    };
    enum Command {
        CMD_NONE = 0,
        CMD_MUSIC_PICKER = 1,
        CMD_MAIL = 2,          // string parameter: the mail body
        CMD_SOCIAL_START = 3,
        CMD_SOCIAL_STOP = 4,
        CMD_SOCIAL_DASHBOARD = 5,
        CMD_ACHIEVEMENT = 6,   // string parameter: achievement identifier
        CMD_HIGH_SCORE = 7,    // string: leaderboard; integer: score; second string: display text
        CMD_MOVIE = 8,         // string parameter: movie file name
        CMD_STORE_PAGE = 9,
        CMD_PURCHASE = 10,     // string parameter: product identifier
    };
    // The one system object, as the GL system it is in the game.
    static GLSystem* instance() { return static_cast<GLSystem*>(m_pInstance); }

    static constexpr int STRING_PARAM_SIZE = 3072;  // bytes with the terminator
    static constexpr int STRING_PARAM2_SIZE = 256;
    static constexpr int MAX_TOUCHES = 10;          // drag touches handed on per event
    static constexpr int MAX_ELAPSED = 500;         // ms; a longer frame counts as 500
    static constexpr int BACKWARDS_ELAPSED = 25;    // ms given when the clock went backwards
    static constexpr int FLIP_TILT = 100;           // hundredths of a radian
    // Saved blocks a reader refused are copied to "<key>.damaged", "<key>.damaged.2", ...
    static constexpr int MAX_DAMAGED_COPIES = 9;

    GLSystem(std::unique_ptr<BXApp> pApp, int nMode, GLSystemServices services = {});
    ~GLSystem() override;

    virtual void setup2D();
    // Creates and installs the renderer (a GL context must be current) and the sound engine,
    // then calls the application's onInit.
    virtual void init();
    virtual void destroy();
    virtual void draw();
    virtual void update();
    virtual void memoryWarning();
    virtual void suspend();
    virtual void resume();

    using BXSystem::log;
    void log(const char* pText) override;
    std::unique_ptr<uint8_t[]> readFile(const char* pFilename, int& nSize) override;
    int rand(int n) override;
    int rand(int nLow, int nHigh) override;
    int randBit(int nMask) override;
    void getCurrentTime(int& nYear, int& nMonth, int& nDay, int& nHour, int& nMinute, int& nSecond) override;
    bool saveData(const char* pKey, const uint8_t* pBytes, int nSize, bool bScramble) override;
    std::unique_ptr<uint8_t[]> loadData(const char* pKey, int& nSize, bool bScramble, bool& bFailed) override;
    void keepDamagedData(const char* pKey) override;
    bool isSaveKept(const char* pKey) const override;
    // One try, without waiting, to read the store (KeyValueStore::beginReading); said on stderr
    // when the game starts and stops waiting for it.
    bool beginReadingSavedData() override;
    void endReadingSavedData() override;
    // While the game waits for the store (the last try found it held), waits up to nMillis for a
    // read of it to succeed, and leaves that read begun for the game's next update: the frame loop
    // on the virtual clock, so that a run repeats frame for frame. The one wait for another
    // program's hold the frame thread makes, asked for by name (HoldWait), and never before the
    // first frame. True while the game still waits: the read did not begin, and the store is held.
    bool awaitSavedData(int nMillis);
    // Writes what the store kept for later (another program held it). True when nothing waits and
    // the store refused no save (one that found another block than this game last read or wrote
    // there: another program changed it, or it could not be read). bWait as
    // KeyValueStore::flush: without it nothing waits for the store; on the frame thread nothing
    // waits either way (HoldWait). Without a store, false once anything was saved: that progress
    // is lost (named at the end).
    bool flushSavedData(bool bWait);
    // KeyValueStore::flushAtEnd. Without a store, false once anything was saved.
    bool flushSavedDataAtEnd() override;
    bool hasUnsavedData() const;

    void pauseSoundEngine();
    void resumeSoundEngine();
    float getRenderingFPS();
    void handleShake();
    bool supportVibration() const { return false; }
    // Opens the URL at once through the platform (no mailbox command).
    bool viewURL(const char* pUrl);

    void setAutoFlipVertical(bool bOn);
    void setFlipVertical(bool bFlipped);
    // Device tilt in hundredths of a radian, as the shell's accelerometer reports it.
    void handleReportDeviceOrientation(int nValue);
    void setup2DProjection(const BXRect& rect);

    // Touches in the portrait surface's pixels; drag touches are four ints each (x, y,
    // previous x, previous y), at most MAX_TOUCHES are handed on.
    void handleMouseDown(int x, int y);
    void handleMouseUp(int x, int y);
    void handleMouseDoubleTap(int x, int y);
    void handleMouseDrag(const int* pTouches, int nCount);
    // Device point to screen point, for presses, releases and double taps and for drags.
    BXPoint mapTouch(int x, int y) const;
    BXPoint mapDragTouch(int x, int y) const;

    // The mailbox.
    void initVudarovod();
    void playMovie(const char* pFilename);
    void purchaseIAP(const char* pProductId);
    void unlockAchievement(const char* pId);
    void setVRLeaderboard(const char* pLeaderboardId, int nScore, const char* pDisplayText);
    // Posts a code directly (the game does so for 1, 2 and 5); overwrites a code not yet taken.
    void postCommand(int nCode) { m_nCmd = nCode; }
    // The next command for the shell (see the table of codes); the bridge clears it.
    int getCmd();
    void clearCmd() { m_nCmd = CMD_NONE; }
    char* getCmdParamString() { return m_pCmdString.get(); }
    const char* getCmdParamString2() const { return m_sCmdString2; }
    int getCmdParamInteger() const { return m_nCmdInteger; }
    void setCmdParamString(const char* pText);
    bool isVudarovodStarted() const { return m_bVudarovodStarted; }

    int getMode() const { return m_nMode; }
    bool isFlipped() const { return m_bFlipped; }
    const BXPoint& getScreenSize() const { return m_ScreenSize; }
    const BXRect& getProjectionRect() const { return m_ProjectionRect; }
    double getLastFrameTime() const { return m_fLastFrameTime; }
    size_t getAchievementQueueSize() const { return m_Achievements.size(); }
    size_t getHighScoreQueueSize() const { return m_HighScores.size(); }

private:
    struct HighScore {
        std::string m_sLeaderboard;
        int m_nScore = 0;
        std::string m_sDisplayText; // at most 255 bytes; empty when none
    };

    double now() const; // seconds of the platform's absolute time
    void rotate();      // the orientation's turn of the projection matrix
    // True when the block is kept (now, later or before) under a copy key.
    bool keepDamaged(const std::string& key, const std::vector<uint8_t>& block);
    // Stores a saved block; true once stored.
    bool storeBlock(const std::string& key, std::vector<uint8_t> block);

    const platform::Clock& m_Clock;
    platform::KeyValueStore* m_pStore;   // borrowed; null: saving is off
    platform::Launcher* m_pLauncher;     // borrowed
    platform::Vibration* m_pVibration;   // borrowed
    bool m_bSilentAudio;
    ZvonOutput m_AudioOut;
    std::mt19937 m_Random;               // the platform generator: not for anything that replays
    double m_fLastFrameTime = 0;         // seconds of absolute time
    int m_nMode;                         // a Mode
    int m_nCmd = CMD_NONE;               // a Command
    std::unique_ptr<char[]> m_pCmdString; // STRING_PARAM_SIZE bytes, always terminated
    char m_sCmdString2[STRING_PARAM2_SIZE] = {};
    int m_nCmdInteger = 0;
    bool m_bFlipped = false;
    bool m_bAutoFlip = false;
    bool m_bVudarovodStarted = false;
    bool m_bInitialised = false;         // init() made the renderer: projections may touch GL
    BXRect m_ProjectionRect;
    BXPoint m_ScreenSize;
    // Identifiers are copied: the game's texts need not outlive the queue.
    std::deque<std::string> m_Achievements;
    std::deque<HighScore> m_HighScores;
    // By key, the stored block loadData last handed to a reader, until the key is saved again:
    // what keepDamagedData keeps aside when the reader refuses it.
    std::map<std::string, std::vector<uint8_t>> m_LoadedBlocks;
    bool m_bWaitingForStore = false; // the last look found the store held
    // Keys saved while there was no store: lost, named when the system object goes.
    std::set<std::string> m_LostKeys;
};
