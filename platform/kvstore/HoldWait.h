// How the program's SQLite files (its saved data, keychain and offline store) wait for another
// program that holds them: every connection OwnDatabase opens waits this way.
//
// On most threads a statement that meets another program's hold waits for it up to the time its
// connection is given, in short sleeps growing to 100 ms, and then fails as busy. On the frame
// thread (the one that draws the window, marked by a FrameThread) it does not wait at all: it fails
// busy at once, and its caller keeps the write for later or reads again at a later frame. A store
// another program holds must not hold the window: not its first frame, not its quit. Only a wait
// asked for by name (EVEN_ON_THE_FRAME_THREAD: the virtual clock's wait for a held store, which
// makes a run repeat frame for frame) waits there.
#pragma once

#include <thread>

struct sqlite3;

namespace platform::HoldWait {

enum class Where {
    OFF_THE_FRAME_THREAD,     // the frame thread does not wait
    EVEN_ON_THE_FRAME_THREAD, // a wait the frame thread asked for by name
};

// Makes the connection wait up to nMillis (0: not at all) for another program's hold; replaces
// what was set before.
void set(sqlite3* pDatabase, int nMillis, Where where = Where::OFF_THE_FRAME_THREAD);

// Milliseconds slept before SQLite's try number nTries (0 the first) of a statement that meets a
// hold: 1, 2, 5, 10, ... then 100 each.
int delayBefore(int nTries);

// Whether the calling thread is the frame thread.
bool isFrameThread();

// While one stands, the thread that made it is the frame thread (the shell makes one for its run);
// the thread marked before comes back when it goes.
class FrameThread {
public:
    FrameThread();
    ~FrameThread();
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

private:
    std::thread::id m_Previous;
};

} // namespace platform::HoldWait
