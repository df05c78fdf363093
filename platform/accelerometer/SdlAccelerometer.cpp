// The SDL sensor reader.
#include "accelerometer/SdlAccelerometer.h"

#include <SDL.h>

namespace platform {

// Opens one acceleration source at construction, a standalone sensor first and a game controller
// otherwise, and holds it until destruction. A poll() that is due refreshes SDL's state, reads
// three values, converts them with fromSdl() and hands them to deliver().
SdlAccelerometer::SdlAccelerometer()
{
    m_bSubsystems = SDL_InitSubSystem(SDL_INIT_SENSOR | SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_bSubsystems)
        return;
    for (int i = 0; i < SDL_NumSensors() && m_pSensor == nullptr; i++)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
            m_pSensor = SDL_SensorOpen(i);
    for (int i = 0; i < SDL_NumJoysticks() && m_pSensor == nullptr && m_pController == nullptr; i++) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (controller == nullptr)
            continue;
        // A controller is kept only once its sensor is enabled; one that fails either test is
        // closed at once and the search goes on.
        if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
            SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE) == 0)
            m_pController = controller;
        else
            SDL_GameControllerClose(controller);
    }
}

SdlAccelerometer::~SdlAccelerometer()
{
    // The handles are closed before the subsystems they belong to are shut down.
    if (m_pSensor != nullptr)
        SDL_SensorClose(static_cast<SDL_Sensor*>(m_pSensor));
    if (m_pController != nullptr)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_pController));
    if (m_bSubsystems)
        SDL_QuitSubSystem(SDL_INIT_SENSOR | SDL_INIT_GAMECONTROLLER);
}

Acceleration SdlAccelerometer::fromSdl(const float values[3], double fTimestamp)
{
    // SDL reports the reaction to gravity (lying face up, +9.8 on z); the handheld reports the
    // pull itself (-1 g on z).
    const double g = SDL_STANDARD_GRAVITY;
    // A z value of 9.80665 becomes -1.
    return {-values[0] / g, -values[1] / g, -values[2] / g, fTimestamp};
}

void SdlAccelerometer::poll(double fNowSeconds)
{
    // A negative m_fLastRead lets the first poll through. With an interval of 0.1 and a last read
    // at 2.0, a poll at 2.05 returns early and one at 2.15 reads.
    if (!isAvailable() || (m_fLastRead >= 0.0 && fNowSeconds - m_fLastRead < updateInterval()))
        return;
    float values[3] = {0.0f, 0.0f, 0.0f};
    int nResult = -1;
    if (m_pSensor != nullptr) {
        SDL_SensorUpdate();
        nResult = SDL_SensorGetData(static_cast<SDL_Sensor*>(m_pSensor), values, 3);
    } else {
        SDL_GameControllerUpdate();
        nResult = SDL_GameControllerGetSensorData(static_cast<SDL_GameController*>(m_pController), SDL_SENSOR_ACCEL, values, 3);
    }
    // A failed read leaves m_fLastRead alone, so the next poll tries again without waiting out an
    // interval.
    if (nResult != 0)
        return;
    m_fLastRead = fNowSeconds;
    deliver(fromSdl(values, fNowSeconds));
}

} // namespace platform
