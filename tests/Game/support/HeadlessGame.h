// The real Game on the real system object, headless, on a virtual clock that moves 33 ms a frame
// (one update step a frame), with saved data in memory. Shared by the screens' tests and the
// playthrough of every map; it knows nothing of GoogleTest, so a program of its own can use it.
#pragma once

#include "Game.h"
#include "GLBundle.h"
#include "InterfaceCPP.h"
#include "ZvonSoundEngine.h"
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "model/Data.h"
#include "vibration/Vibration.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HeadlessGame {
public:
    // bSilent: the silent output (else $RAVELMOOR_AUDIO_OUTPUT or the device decides).
    // firstBundle: a folder searched before the build's generated bundle; empty for none.
    // pStore: the saved data's store (borrowed, outliving the game); null for one in memory.
    explicit HeadlessGame(bool bSilent = true, const std::string& firstBundle = "", int nSeed = 7,
                          platform::KeyValueStore* pStore = nullptr);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // False when no headless surface could be made; error() says why and nothing else works.
    bool ok() const { return m_pGame != nullptr; }
    const std::string& error() const { return m_strError; }

    Game& game() { return *m_pGame; }
    GLSystem& system() { return *InterfaceCPP::getSystem(); }
    ZvonSoundEngine& zvon() { return *m_pGame->getZvon(); }
    Data& data() { return *m_pGame->m_pData; }
    // The in-memory store (unused when another was given).
    platform::MemoryKeyValueStore& store() { return m_Store; }
    platform::gl::Surface& surface() { return *m_pSurface; }

    // One frame: 33 ms later, update, draw, and the shell's one mailbox command (answered
    // nowhere; kept in commands()).
    void frame();
    void frames(int n);
    // One frame without drawing: 33 ms later and the update step only.
    void update();
    // Frames until the predicate holds; false after nMax frames.
    bool runUntil(const std::function<bool()>& done, int nMax = 2000);
    // A tap at a screen point, as the shell delivers it.
    void tap(int x, int y);
    // Makes the data model without running the loading screen.
    void initializeData();
    // Shows a form at once (cut) and runs the frames its switch takes.
    void showForm(int nIndex);
    const std::vector<int>& commands() const { return m_Commands; }

private:
    void takeCommand();

    std::unique_ptr<platform::gl::Surface> m_pSurface;
    platform::FakeClock m_Clock;
    platform::MemoryKeyValueStore m_Store;
    platform::RecordingVibration m_Vibration;
    std::vector<std::string> m_OldDirectories;
    Game* m_pGame = nullptr; // owned by the system object
    std::vector<int> m_Commands;
    std::string m_strError;
};
