// The desktop's vibration: a game controller's rumble through SDL.
#include "vibration/Vibration.h"

#include <SDL.h>

namespace platform {

DesktopVibration& DesktopVibration::instance()
{
    static DesktopVibration vibration;
    return vibration;
}

DesktopVibration::~DesktopVibration()
{
    // At exit SDL may have been shut down already: then there is nothing left to close.
    if (m_pController != nullptr && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_pController));
    if (m_bSubsystem && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void DesktopVibration::playSystemSound(int nSoundId)
{
    if (nSoundId != VIBRATE_SOUND_ID)
        return;
    if (!m_bSubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return;
        m_bSubsystem = true;
    }
    auto* controller = static_cast<SDL_GameController*>(m_pController);
    if (controller != nullptr && !SDL_GameControllerGetAttached(controller)) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    // Devices plugged in since the last look are seen once SDL's joystick list is refreshed.
    SDL_JoystickUpdate();
    for (int i = 0; controller == nullptr && i < SDL_NumJoysticks(); i++)
        if (SDL_IsGameController(i))
            controller = SDL_GameControllerOpen(i);
    m_pController = controller;
    if (controller != nullptr)
        SDL_GameControllerRumble(controller, RUMBLE_STRENGTH, RUMBLE_STRENGTH, RUMBLE_MILLIS);
}

} // namespace platform
