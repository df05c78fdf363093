// The desktop's vibration: the vibration sound rumbles a connected game controller briefly, other
// sounds do not, a controller unplugged is let go and the next one found; no controller, nothing.
// The controllers are SDL's virtual ones, which hand the rumble they are asked for to the test.
#include "vibration/Vibration.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Rumble {
    int nLow;
    int nHigh;
    bool operator==(const Rumble&) const = default;
};

// A virtual game controller (buttons A and B, both sticks) that records the rumble it gets.
class VirtualController {
public:
    VirtualController()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 4;
        desc.nbuttons = 2;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B);
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY) |
                         (1u << SDL_CONTROLLER_AXIS_RIGHTX) | (1u << SDL_CONTROLLER_AXIS_RIGHTY);
        desc.name = "Ravelmoor test pad";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualController*>(self)->m_Rumbles.push_back({low, high});
            return 0;
        };
        m_nIndex = SDL_JoystickAttachVirtualEx(&desc);
        m_nId = m_nIndex >= 0 ? SDL_JoystickGetDeviceInstanceID(m_nIndex) : -1;
    }
    ~VirtualController() { detach(); }
    void detach()
    {
        // The device index moves as others come and go: found again by its instance.
        for (int i = 0; m_nId >= 0 && i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_nId) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        m_nId = -1;
    }
    bool attached() const { return m_nIndex >= 0; }

    std::vector<Rumble> m_Rumbles;

private:
    int m_nIndex = -1;
    SDL_JoystickID m_nId = -1;
};

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

TEST_F(VibrationTest, TheVibrationSoundRumblesTheControllerBrieflyAndNoOtherSoundDoes)
{
    VirtualController pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(SDL_NumJoysticks() - 1));
    platform::DesktopVibration vibration;
    vibration.playSystemSound(1000);
    EXPECT_TRUE(pad.m_Rumbles.empty());
    vibration.playSystemSound(platform::DesktopVibration::VIBRATE_SOUND_ID);
    ASSERT_EQ(pad.m_Rumbles, (std::vector<Rumble>{{0xFFFF, 0xFFFF}}));
    // Briefly: SDL stops the motors once the rumble's time is up (waited for, however busy the machine).
    for (int i = 0; i < 300 && pad.m_Rumbles.size() < 2; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SDL_JoystickUpdate();
    }
    EXPECT_EQ(pad.m_Rumbles, (std::vector<Rumble>{{0xFFFF, 0xFFFF}, {0, 0}}));
}

TEST_F(VibrationTest, AnUnpluggedControllerIsLetGoAndTheNextOneRumbles)
{
    platform::DesktopVibration vibration;
    auto first = std::make_unique<VirtualController>();
    ASSERT_TRUE(first->attached());
    vibration.playSystemSound(platform::DesktopVibration::VIBRATE_SOUND_ID);
    EXPECT_EQ(first->m_Rumbles.size(), 1u);
    first->detach();
    SDL_JoystickUpdate();
    vibration.playSystemSound(platform::DesktopVibration::VIBRATE_SOUND_ID);  // nothing connected: nothing happens
    VirtualController second;
    ASSERT_TRUE(second.attached());
    vibration.playSystemSound(platform::DesktopVibration::VIBRATE_SOUND_ID);
    EXPECT_EQ(second.m_Rumbles, (std::vector<Rumble>{{0xFFFF, 0xFFFF}}));
    EXPECT_EQ(first->m_Rumbles.size(), 1u);
}

} // namespace
