// The accelerometer read through SDL's sensor interface: the machine's own accelerometer when it
// has one, else the first game controller that carries one. Readings are turned from SDL's
// m/s^2 into g with the handheld's signs (lying face up, z is -1). Without either sensor it is
// not available and reads nothing.
#pragma once

#include "accelerometer/Accelerometer.h"

namespace platform {

class SdlAccelerometer final : public Accelerometer {
public:
    SdlAccelerometer();
    ~SdlAccelerometer() override;
    SdlAccelerometer(const SdlAccelerometer&) = delete;
    SdlAccelerometer& operator=(const SdlAccelerometer&) = delete;

    bool isAvailable() const override { return m_pSensor != nullptr || m_pController != nullptr; }
    void poll(double fNowSeconds) override;

    // SDL's reading in m/s^2 as the handheld reports it, in g.
    static Acceleration fromSdl(const float values[3], double fTimestamp);

private:
    void* m_pSensor = nullptr;      // SDL_Sensor*
    void* m_pController = nullptr;  // SDL_GameController*
    bool m_bSubsystems = false;     // SDL's sensor and controller parts were started by us
    double m_fLastRead = -1.0;      // seconds; -1 before the first reading
};

} // namespace platform
