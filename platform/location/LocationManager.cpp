// The fixed and scripted location managers, and the answer of a location text.
#include "location/LocationManager.h"

#include "runloop/RunLoop.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// Answers location requests from a text instead of a positioning device. A fixed manager parses
// its text once, when constructed, and each effective start queues one report of that answer on
// the current thread's run loop. The factory and the option are process-wide, guarded by one mutex
// and read while a manager is being made, so later changes do not reach existing managers. The
// scripted manager bypasses the queue and calls its delegate directly.
std::mutex s_mutex;
LocationManager::Factory s_factory;
std::optional<std::string> s_option;

// Accepts a text only if all of it is one number: " +12.5 " gives 12.5, "12.5x" gives nothing
// because parsing stops before the x. The spaces and plus sign are stripped first since from_chars
// rejects them.
std::optional<double> number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "nan", which would slip through the range comparisons in parse().
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::unique_ptr<LocationManager> LocationManager::create()
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        factory = s_factory;
    }
    // Called on a copy after the lock is released: a factory that builds a FixedLocationManager
    // locks the same non-recursive mutex.
    if (factory)
        return factory();
    return std::make_unique<FixedLocationManager>();
}

LocationManager::Factory LocationManager::installFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::swap(factory, s_factory);
    return factory;
}

LocationManager::Answer LocationManager::parse(std::string_view text)
{
    Answer answer;
    if (text == "denied") {
        answer.m_nErrorCode = kErrorDenied;
        return answer;
    }
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return answer;
    const std::optional<double> latitude = number(text.substr(0, comma));
    const std::optional<double> longitude = number(text.substr(comma + 1));
    if (!latitude || !longitude || std::fabs(*latitude) > 90.0 || std::fabs(*longitude) > 180.0)
        return answer;
    answer.m_location = Location{*latitude, *longitude};
    return answer;
}

FixedLocationManager::FixedLocationManager(std::optional<std::string> option) : m_pAlive(std::make_shared<bool>(true))
{
    if (!option) {
        std::lock_guard<std::mutex> lock(s_mutex);
        option = s_option;
    }
    // The environment is consulted only when no option is set; an unusable option still wins and
    // yields location unknown.
    if (!option) {
        if (const char* environment = std::getenv("RAVELMOOR_LOCATION"))
            option = environment;
    }
    m_answer = option ? parse(*option) : Answer{};
}

FixedLocationManager::~FixedLocationManager()
{
    *m_pAlive = false;
}

void FixedLocationManager::setOption(std::optional<std::string> option)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_option = std::move(option);
}

void FixedLocationManager::startUpdatingLocation()
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    const std::shared_ptr<bool> alive = m_pAlive;
    RunLoop::current().post([this, alive] {
        // The flag is tested first because, once the manager is destroyed, reading its members
        // through this would be invalid.
        if (!*alive || !m_bUpdating || m_pDelegate == nullptr)
            return;
        if (m_answer.m_location)
            m_pDelegate->didUpdateToLocation(*m_answer.m_location);
        else
            m_pDelegate->didFailWithError(m_answer.m_nErrorCode);
    });
}

void FixedLocationManager::stopUpdatingLocation()
{
    m_bUpdating = false;
}

void ScriptedLocationManager::deliverLocation(const Location& location)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->didUpdateToLocation(location);
}

void ScriptedLocationManager::deliverError(int code)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->didFailWithError(code);
}

} // namespace platform
