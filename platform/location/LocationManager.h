// The location service stand-in. There is no positioning here: the real twin reports the
// position it is given (an option, else $RAVELMOOR_LOCATION as "LAT,LNG"), a denial
// ($RAVELMOOR_LOCATION=denied) or "location unknown"; the scripted twin reports what a test
// tells it. Reports arrive on the run loop of the thread that started the manager.
#pragma once

#include "location/Location.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateToLocation(const Location& location) = 0;
    virtual void didFailWithError(int code) = 0;
};

class LocationManager {
public:
    // Error codes of a failed update.
    static constexpr int kErrorLocationUnknown = 0;
    static constexpr int kErrorDenied = 1;

    virtual ~LocationManager() = default;
    // The delegate (borrowed; null stops reports) hears of the next update.
    void setDelegate(LocationManagerDelegate* delegate) { m_pDelegate = delegate; }
    LocationManagerDelegate* delegate() const { return m_pDelegate; }
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    virtual bool isUpdating() const = 0;

    // A new manager: from the installed factory (a test's), else the real twin.
    static std::unique_ptr<LocationManager> create();
    using Factory = std::function<std::unique_ptr<LocationManager>()>;
    // Installs a factory and returns the previous one; an empty one restores the real twin.
    static Factory installFactory(Factory factory);

    // What "LAT,LNG" or "denied" asks for: a position, a denial (error 1), or nothing usable
    // (location unknown) for anything else, including out-of-range degrees.
    struct Answer {
        std::optional<Location> m_location;
        int m_nErrorCode = kErrorLocationUnknown;  // when there is no location
    };
    static Answer parse(std::string_view text);

protected:
    LocationManagerDelegate* m_pDelegate = nullptr;  // borrowed
};

// Reports a fixed answer once per start, on the next turn of the run loop.
class FixedLocationManager final : public LocationManager {
public:
    // The option's text, else $RAVELMOOR_LOCATION, else location unknown.
    explicit FixedLocationManager(std::optional<std::string> option = std::nullopt);
    ~FixedLocationManager() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    bool isUpdating() const override { return m_bUpdating; }

    // The process's option (the host's command line), read by managers made afterwards.
    static void setOption(std::optional<std::string> option);

private:
    Answer m_answer;
    bool m_bUpdating = false;
    std::shared_ptr<bool> m_pAlive;  // cleared on destruction, watched by the queued report
};

// The test twin: records starts and stops, and reports what it is told to.
class ScriptedLocationManager final : public LocationManager {
public:
    void startUpdatingLocation() override { m_bUpdating = true; ++m_nStarts; }
    void stopUpdatingLocation() override { m_bUpdating = false; ++m_nStops; }
    bool isUpdating() const override { return m_bUpdating; }

    // Reports at once to the delegate, if any.
    void deliverLocation(const Location& location);
    void deliverError(int code);

    int m_nStarts = 0;
    int m_nStops = 0;

private:
    bool m_bUpdating = false;
};

} // namespace platform
