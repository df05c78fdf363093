// The device's accelerometer: readings of the three axes in g (1 g is the pull of gravity),
// delivered on the main thread to one delegate, at most once per update interval. The process
// has one shared accelerometer, installed by the host; until one is installed it is a sensorless
// one that never reads anything. The scripted twin delivers the readings a test or a script
// hands it.
#pragma once

namespace platform {

struct Acceleration {
    double m_fX = 0.0;
    double m_fY = 0.0;
    double m_fZ = 0.0;
    double m_fTimestamp = 0.0;  // seconds, of the clock the reading came with
};

class Accelerometer;

class AccelerometerDelegate {
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void accelerometerDidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) = 0;
};

class Accelerometer {
public:
    static constexpr double kDefaultUpdateInterval = 0.1;  // seconds

    virtual ~Accelerometer();

    // The process's accelerometer (never null).
    static Accelerometer& shared();
    // Installs one (borrowed; null restores the sensorless one) and returns the previous one.
    static Accelerometer* install(Accelerometer* accelerometer);

    // The delegate hears every delivered reading (borrowed; null stops the deliveries).
    AccelerometerDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(AccelerometerDelegate* delegate) { m_pDelegate = delegate; }
    // Seconds between two readings read from the sensor; values below 0.01 s count as 0.01 s.
    double updateInterval() const { return m_fUpdateInterval; }
    void setUpdateInterval(double fSeconds);

    // Whether there is a sensor behind it.
    virtual bool isAvailable() const { return false; }
    // Reads the sensor when the interval has passed since the last reading (nowSeconds on the
    // host's clock); the host calls it once a frame.
    virtual void poll(double fNowSeconds) { (void)fNowSeconds; }
    // Hands a reading to the delegate, if there is one (a script's readings come this way too).
    void deliver(const Acceleration& acceleration);

private:
    AccelerometerDelegate* m_pDelegate = nullptr;
    double m_fUpdateInterval = kDefaultUpdateInterval;
};

// The test twin: an accelerometer that reports a sensor and delivers what it is told.
class ScriptedAccelerometer final : public Accelerometer {
public:
    bool isAvailable() const override { return true; }
    void simulate(double fX, double fY, double fZ, double fTimestamp = 0.0) { deliver({fX, fY, fZ, fTimestamp}); }
};

// Installs an accelerometer for the life of a scope, the previous one restored after.
class ScopedAccelerometer {
public:
    explicit ScopedAccelerometer(Accelerometer& accelerometer) : m_pPrevious(Accelerometer::install(&accelerometer)) {}
    ~ScopedAccelerometer() { Accelerometer::install(m_pPrevious); }
    ScopedAccelerometer(const ScopedAccelerometer&) = delete;
    ScopedAccelerometer& operator=(const ScopedAccelerometer&) = delete;

private:
    Accelerometer* m_pPrevious;
};

} // namespace platform
