// SDL events pushed into the queue come out as the game's touches: the mouse is the first touch
// (read through the window's letterbox), a double click is a double tap, fingers move together, the
// wheel pinches, and focus and close reach the host.
#include "events/ScriptedInput.h"
#include "events/SdlEventSource.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using platform::HostEvent;

class SdlEventSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void mouseButton(Uint32 type, int x, int y, Uint8 clicks = 1, Uint32 which = 0)
    {
        SDL_Event event {};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        event.button.clicks = clicks;
        event.button.which = which;
        push(event);
    }
    static void mouseMotion(int x, int y)
    {
        SDL_Event event {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        push(event);
    }
    static void finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0)
    {
        SDL_Event event {};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.dx = dx;
        event.tfinger.dy = dy;
        push(event);
    }
    static void window(Uint8 what)
    {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        push(event);
    }

    // Each event as "kind x,y<px,py ..." for compact comparison.
    std::vector<std::string> poll()
    {
        std::vector<HostEvent> events;
        m_source.poll(events);
        std::vector<std::string> lines;
        for (const HostEvent& event : events) {
            std::string line = std::to_string(event.m_nKind);
            for (const platform::Touch& t : event.m_Touches)
                line += " " + std::to_string(t.m_nX) + "," + std::to_string(t.m_nY) + "<" + std::to_string(t.m_nPrevX) +
                        "," + std::to_string(t.m_nPrevY);
            lines.push_back(line);
        }
        return lines;
    }

    // The window as it is now: 960 x 640 holding the landscape screen at 2 unless a case resizes it.
    platform::gl::Letterbox m_box = platform::gl::Letterbox::fit(960, 640, 480, 320);
    platform::SdlEventSource m_source{[this] { return m_box; }};
};

TEST_F(SdlEventSourceTest, TheMouseIsTheFirstTouchInScreenPixels)
{
    mouseMotion(100, 100);          // not pressed: no drag
    mouseButton(SDL_MOUSEBUTTONDOWN, 200, 100);
    mouseMotion(210, 120);
    mouseMotion(211, 121);          // the same screen pixel: nothing new
    mouseButton(SDL_MOUSEBUTTONUP, 220, 130);
    mouseButton(SDL_MOUSEBUTTONDOWN, 220, 130, 2);
    mouseButton(SDL_MOUSEBUTTONUP, 220, 130, 2);
    mouseButton(SDL_MOUSEBUTTONDOWN, 20, 30);
    mouseMotion(2000, -5);                      // dragged out of the window: held at the screen's edge
    mouseButton(SDL_MOUSEBUTTONUP, 2000, -5);
    EXPECT_EQ(poll(), (std::vector<std::string>{"0 100,50<100,50", "3 105,60<100,50", "2 110,65<110,65",
                                                "1 110,65<110,65", "2 110,65<110,65", "0 10,15<10,15",
                                                "3 479,0<10,15", "2 479,0<479,0"}));
}

// Clicks at window points, for a window of each size: the picture at the largest whole scale that
// fits, centred, or shrunk to fit a smaller window; both orientations of the screen.
TEST_F(SdlEventSourceTest, TheMouseIsReadThroughTheLetterboxOfTheWindowAsItIsNow)
{
    struct Click {
        int nWindowX, nWindowY, nScreenX, nScreenY;
    };
    struct Case {
        int nWindowWidth, nWindowHeight, nScreenWidth, nScreenHeight;
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        // As made: 2 window pixels a screen pixel.
        {960, 640, 480, 320, {{0, 0, 0, 0}, {321, 161, 160, 80}, {959, 639, 479, 319}}},
        // A desktop's odd size keeps the scale, the picture at (120, 60).
        {1200, 760, 480, 320, {{120, 60, 0, 0}, {121, 61, 0, 0}, {122, 62, 1, 1}, {600, 190, 240, 65}, {1079, 699, 479, 319}}},
        // Maximised: a larger whole scale, at (30, 20); then one that fits exactly across.
        {1500, 1000, 480, 320, {{30, 20, 0, 0}, {32, 22, 0, 0}, {33, 23, 1, 1}, {1469, 979, 479, 319}}},
        {1440, 1000, 480, 320, {{0, 20, 0, 0}, {1439, 979, 479, 319}}},
        // Smaller than the screen: shrunk to 400 x 266 at (0, 17).
        {400, 300, 480, 320, {{0, 17, 0, 0}, {200, 150, 240, 160}, {399, 282, 478, 318}}},
        // The portrait screen in a window the desktop did not turn: 1 to 1 at (320, 80).
        {960, 640, 320, 480, {{320, 80, 0, 0}, {639, 559, 319, 479}}},
        // The turned window, resized: 2 at (30, 20); then shrunk to 300 x 450 at (0, 14).
        {700, 1000, 320, 480, {{30, 20, 0, 0}, {350, 500, 160, 240}, {669, 979, 319, 479}}},
        {300, 479, 320, 480, {{0, 14, 0, 0}, {299, 463, 318, 478}}},
        // A window with no room at all (minimised) shows nothing and takes no touch.
        {0, 0, 480, 320, {}},
    };
    for (const Case& c : cases) {
        m_box = platform::gl::Letterbox::fit(c.nWindowWidth, c.nWindowHeight, c.nScreenWidth, c.nScreenHeight);
        const std::string where = std::to_string(c.nWindowWidth) + " x " + std::to_string(c.nWindowHeight) + " showing " +
                                  std::to_string(c.nScreenWidth) + " x " + std::to_string(c.nScreenHeight);
        std::vector<std::string> expected;
        for (const Click& click : c.clicks) {
            mouseButton(SDL_MOUSEBUTTONDOWN, click.nWindowX, click.nWindowY);
            mouseButton(SDL_MOUSEBUTTONUP, click.nWindowX, click.nWindowY);
            const std::string at = std::to_string(click.nScreenX) + "," + std::to_string(click.nScreenY);
            expected.push_back("0 " + at + "<" + at);
            expected.push_back("2 " + at + "<" + at);
        }
        // Presses just off the picture (on the bars, or outside the window where it has none) are
        // no touches, nor is the rest of what they began.
        const platform::gl::Letterbox& box = m_box;
        for (auto [x, y] : {std::pair{box.m_nX - 1, box.m_nY + 5}, std::pair{box.m_nX + 5, box.m_nY - 1},
                            std::pair{box.m_nX + box.m_nWidth, box.m_nY + 5},
                            std::pair{box.m_nX + 5, box.m_nY + box.m_nHeight}}) {
            mouseButton(SDL_MOUSEBUTTONDOWN, x, y, 2);
            mouseMotion(box.m_nX + 20, box.m_nY + 20);
            mouseButton(SDL_MOUSEBUTTONUP, box.m_nX + 20, box.m_nY + 20);
        }
        EXPECT_EQ(poll(), expected) << where;
    }
}

TEST_F(SdlEventSourceTest, FingersAreReadThroughTheSameLetterbox)
{
    // 1200 x 760 at 2, picture at (120, 60): a fraction f of the window is window pixel f * size.
    m_box = platform::gl::Letterbox::fit(1200, 760, 480, 320);
    finger(SDL_FINGERDOWN, 3, std::nanf(""), 0.5f);     // nowhere: no touch
    finger(SDL_FINGERDOWN, 3, 0.05f, 0.5f);              // on the left bar: no touch
    finger(SDL_FINGERMOTION, 3, 0.5f, 0.5f, 0.45f, 0.0f);
    finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);              // window (600, 190): screen (240, 65)
    finger(SDL_FINGERMOTION, 7, 0.9f, 0.25f, 0.4f, 0.0f); // to window (1080, 190): screen (479, 65), held at the edge
    finger(SDL_FINGERUP, 7, 0.9f, 0.25f);
    EXPECT_EQ(poll(), (std::vector<std::string>{"0 240,65<240,65", "3 479,65<240,65", "2 479,65<479,65"}));
    // A second finger that goes down in a later poll, while the first is held, is no second press.
    finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f);
    EXPECT_EQ(poll(), (std::vector<std::string>{"0 240,160<240,160"}));
    finger(SDL_FINGERDOWN, 9, 0.4f, 0.5f);
    finger(SDL_FINGERUP, 9, 0.4f, 0.5f);
    EXPECT_TRUE(poll().empty());
    finger(SDL_FINGERUP, 8, 0.5f, 0.5f);
    EXPECT_EQ(poll(), (std::vector<std::string>{"2 240,160<240,160"}));
}

TEST_F(SdlEventSourceTest, SyntheticMouseEventsOfTouchesAreLeftToTheFingers)
{
    mouseButton(SDL_MOUSEBUTTONDOWN, 200, 100, 1, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f); // a second finger does not press again
    finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f, 0.0f, -0.25f);
    finger(SDL_FINGERMOTION, 8, 0.25f, 0.25f, 0.15f, 0.15f);
    finger(SDL_FINGERUP, 8, 0.25f, 0.25f);  // not the first finger
    finger(SDL_FINGERUP, 7, 0.5f, 0.25f);   // after the moves it ends
    EXPECT_EQ(poll(), (std::vector<std::string>{"0 240,160<240,160", "3 240,80<240,160 120,80<48,32", "2 240,80<240,80"}));
}

TEST_F(SdlEventSourceTest, TheWheelPinchesAboutThePointer)
{
    mouseMotion(400, 300); // screen (200, 150)
    SDL_Event event {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 1;
    push(event);
    event.wheel.y = -2;
    push(event);
    EXPECT_EQ(poll(), (std::vector<std::string>{"3 160,150<168,150 240,150<232,150", "3 184,150<168,150 216,150<232,150"}));
}

TEST_F(SdlEventSourceTest, FocusAndClosingReachTheHost)
{
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    window(SDL_WINDOWEVENT_MOVED);
    window(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    push(quit);
    const std::vector<std::string> lines = poll();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 1), std::to_string(HostEvent::FOCUS_LOST));
    EXPECT_EQ(lines[1].substr(0, 1), std::to_string(HostEvent::FOCUS_GAINED));
    EXPECT_EQ(lines[2].substr(0, 1), std::to_string(HostEvent::QUIT));
    EXPECT_EQ(lines[3].substr(0, 1), std::to_string(HostEvent::QUIT));
}

TEST_F(SdlEventSourceTest, TypedTextAndEditingKeys)
{
    SDL_Event text {};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5");
    push(text);
    for (SDL_Keycode code : {SDLK_BACKSPACE, SDLK_a, SDLK_RETURN, SDLK_HOME}) {
        SDL_Event key {};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = code;
        push(key);
    }
    platform::SdlEventSource source([] { return platform::gl::Letterbox::fit(480, 320, 480, 320); });
    std::vector<HostEvent> events;
    source.poll(events);
    ASSERT_EQ(events.size(), 4u);  // the letter key is text, not an editing key
    EXPECT_EQ(events[0].m_nKind, HostEvent::TEXT);
    EXPECT_EQ(events[0].m_sText, "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(events[1].m_nKey, HostEvent::KEY_BACKSPACE);
    EXPECT_EQ(events[2].m_nKey, HostEvent::KEY_RETURN);
    EXPECT_EQ(events[3].m_nKey, HostEvent::KEY_HOME);
    EXPECT_EQ(events[3].m_nKind, HostEvent::KEY);
}

TEST(ScriptedTyping, TextKeepsTheRestOfTheLineAndKeysAreNamed)
{
    platform::ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.parse("4 text  two spaces, \xC3\xA9 and # not a comment\n5 key backspace\n5 key end\n", &error)) << error;
    ASSERT_EQ(input.eventsAt(4).size(), 1u);
    EXPECT_EQ(input.eventsAt(4)[0].m_sText, " two spaces, \xC3\xA9 and # not a comment");
    ASSERT_EQ(input.eventsAt(5).size(), 2u);
    EXPECT_EQ(input.eventsAt(5)[0].m_nKey, HostEvent::KEY_BACKSPACE);
    EXPECT_EQ(input.eventsAt(5)[1].m_nKey, HostEvent::KEY_END);
    for (const char* bad : {"1 key\n", "1 key escape\n", "1 text\n", "1 key return now\n"})
        EXPECT_FALSE(input.parse(bad, &error)) << bad;
    EXPECT_TRUE(input.parse("1 key escape\n", &error) == false && error == "line 1: unknown key \"escape\"") << error;
}

TEST(ScriptedAcceleration, ReadingsInGAreCheckedStrictly)
{
    platform::ScriptedInput input;
    std::string error;
    ASSERT_TRUE(input.parse("3 accel -1.2 0 0.5\n3 press 10 10\n4 accel 1e0 -0.25 +2\n", &error)) << error;
    ASSERT_EQ(input.eventsAt(3).size(), 2u);
    const HostEvent first = input.eventsAt(3)[0];
    EXPECT_EQ(first.m_nKind, HostEvent::ACCELERATION);
    EXPECT_TRUE(first.m_Touches.empty());
    EXPECT_DOUBLE_EQ(first.m_fAccel[0], -1.2);
    EXPECT_DOUBLE_EQ(first.m_fAccel[1], 0.0);
    EXPECT_DOUBLE_EQ(first.m_fAccel[2], 0.5);
    ASSERT_EQ(input.eventsAt(4).size(), 1u);
    EXPECT_DOUBLE_EQ(input.eventsAt(4)[0].m_fAccel[0], 1.0);
    EXPECT_DOUBLE_EQ(input.eventsAt(4)[0].m_fAccel[2], 2.0);
    for (const char* bad : {"1 accel 1 2\n", "1 accel 1 2 3 4\n", "1 accel x 0 0\n", "1 accel 0x1 0 0\n", "1 accel nan 0 0\n",
                            "1 accel inf 0 0\n", "1 accel 50.5 0 0\n", "1 accel 1.2.3 0 0\n"})
        EXPECT_FALSE(input.parse(bad, &error)) << bad;
    EXPECT_EQ(error, "line 1: \"accel\" takes x, y and z in g, each within -50..50");
    EXPECT_TRUE(input.parse("1 accel -50 50 0\n", &error)) << error;
}

} // namespace
