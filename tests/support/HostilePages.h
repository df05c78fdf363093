// Pages that try to hold the frame, and the clock their scripts are timed on in tests: what the
// web view's own tests and the screens hosting pages (the dashboard's web pages, the login
// service's dialog) drive frame by frame.
#pragma once

#include "clock/Clock.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A clock that moves a fixed step each time it is read, so how much a script may do before its
// time is out does not hang on the machine's speed or load: at 10 ms a step an endless script's
// time runs out soon, at 1 us a script has millions of steps. peek() reads it without moving it,
// so a test can tell how much script time a frame took (a step more per run than the run
// counts: the read that starts it).
class SteppingClock final : public platform::Clock {
public:
    explicit SteppingClock(int64_t nStepMicros = 10'000) : m_nStep(nStepMicros) {}
    int64_t monotonicMicros() const override { return m_nNow += m_nStep; }
    int64_t wallMicros() const override { return m_nNow; }
    int64_t peek() const { return m_nNow; }

private:
    const int64_t m_nStep;
    mutable std::atomic<int64_t> m_nNow{0};
};

// A script that would keep every frame busy, with the step of the clock that times it (small
// where the script calls into the page often; larger where it spins in the engine, which looks
// at the clock only every so many of its steps).
struct HostileScript {
    const char* name;
    int64_t nClockStepMicros;
    bool bSpins;  // its callbacks never end (they are stopped, and then the page's scripts for good)
    const char* source;
};

// A timer re-armed from inside an endless loop, a storm of intervals, an animation loop that
// re-arms itself every 16 ms and then spins, and intervals of 100 ms whose work runs natively in
// the engine, asking the clock only every so many of its steps: a regular expression that
// backtracks through 2^30 ways, a join of a sparse array of 2^21 holes (its intermediate joins make
// its work grow with the square of the length: 11 s) and a sort of 100,000 numbers as strings (a
// minute); each moves the element "box" if it can.
inline std::vector<HostileScript> hostileScripts()
{
    return {
        {"rearmed-loop", 2'000, true, "function f() { setTimeout(f, 0); for (;;) {} } f();"},
        {"interval-storm", 100, false,
         "for (var i = 0; i < 200; i++) setInterval(function () { document.getElementById('box').style.top = (i % 8) + 'px'; }, 0);"},
        {"animation-loop", 2'000, true,
         "var x = 0; function step() { setTimeout(step, 16); document.getElementById('box').style.left = (x++ % 8) + 'px';"
         " for (var i = 0; i < 1e12; i++) {} } step();"},
        {"backtracking-regex", 1'000, true,
         "setInterval(function () { /^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!'); }, 100);"},
        {"sparse-join", 1'000, true, "setInterval(function () { new Array(1 << 21).join('a'); }, 100);"},
        {"string-sort", 1'000, true,
         "var numbers = []; for (var i = 0; i < 100000; i++) numbers.push((i * 7919) % 100000);"
         " setInterval(function () { numbers.sort(); }, 100);"},
    };
}

// A page of a red 60 x 60 box "box" at the top left, a blue link "out" below it to the address,
// and the script.
inline std::string hostilePage(const HostileScript& script, const std::string& link)
{
    return "<html><head><title>Busy</title></head><body style=\"margin:0\">"
           "<div id=\"box\" style=\"position:relative;width:60px;height:60px;background:#ff0000\"></div>"
           "<a id=\"out\" href=\"" + link + "\" style=\"display:block;width:60px;height:60px;background:#0000ff\"></a>"
           "<script>" + script.source + "</script></body></html>";
}

} // namespace testing_support
