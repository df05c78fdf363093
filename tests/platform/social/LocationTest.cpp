// The location value's great-circle distances against Python's math module, the location text
// answers, and the fixed and scripted location managers.
#include "location/LocationManager.h"

#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

using platform::Location;
using platform::LocationManager;

// Python's own evaluation of the haversine distance, as an independent judge.
double pythonDistance(const Location& a, const Location& b)
{
    // The fixed text stays below 300 characters and a %.17g number takes at most 24, so four
    // coordinates and the terminator fit in 512 bytes. A longer formula needs this sum done again.
    char command[512];
    // Seventeen significant digits carry a double over unchanged, so Python computes from the very
    // same inputs. min(1.0,h) keeps asin inside its domain when rounding lifts h just above 1, as
    // it may for opposite points of the globe. The radius is written out here apart from
    // Location::kEarthRadiusMetres, and the two must stay equal.
    std::snprintf(command, sizeof command,
                  "/usr/bin/python3 -c \"import math;"
                  "p1,l1,p2,l2=map(math.radians,(%.17g,%.17g,%.17g,%.17g));"
                  "h=math.sin((p2-p1)/2)**2+math.cos(p1)*math.cos(p2)*math.sin((l2-l1)/2)**2;"
                  "print(repr(2*6371008.8*math.asin(math.sqrt(min(1.0,h)))))\"",
                  a.latitude, a.longitude, b.latitude, b.longitude);
    // The deleter runs pclose on every way out, which also waits for the child process. unique_ptr
    // skips the deleter for a null pointer, so a failed popen closes nothing.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
    if (!pipe)
        return -1;
    char line[64] = {};
    // popen starts a shell, so it succeeds even when python3 is absent; that case shows up here as
    // output without a line. A distance can't be negative, so the caller can tell -1 from a real
    // answer.
    if (std::fgets(line, sizeof line, pipe.get()) == nullptr)
        return -1;
    return std::strtod(line, nullptr);
}

TEST(LocationTest, GreatCircleDistancesAgreeWithPython)
{
    // The rows cover an ordinary distance and the places where a haversine loses accuracy or a
    // longitude difference goes wrong: zero distance, opposite points, and a step of 0.2 degrees
    // that reads as 359.8 when longitudes are simply subtracted.
    const std::pair<Location, Location> cases[] = {
        {{48.8566, 2.3522}, {51.5074, -0.1278}},     // Paris, London: about 344 km
        {{59.437, 24.7536}, {59.437, 24.7536}},      // the same place
        {{0, 0}, {0, 180}},                          // half the equator
        {{90, 0}, {-90, 0}},                         // pole to pole
        {{-33.8688, 151.2093}, {40.7128, -74.006}},  // Sydney, New York
        {{0, 179.9}, {0, -179.9}},                   // across the date line
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(testing::Message() << a.latitude << "," << a.longitude << " to " << b.latitude << "," << b.longitude);
        const double expected = pythonDistance(a, b);
        ASSERT_GE(expected, 0) << "python3 did not answer";
        // The tolerance is a micrometre plus a relative part. For half the equator, about
        // 20,015,114 m, that part adds some 0.00002 m; for the same place it adds nothing.
        EXPECT_NEAR(a.distanceTo(b), expected, 1e-6 + expected * 1e-12);
        EXPECT_NEAR(b.distanceTo(a), a.distanceTo(b), 1e-6);
    }
    // A written-out figure, to within a kilometre, catches a mistake that the Python formula might
    // share with distanceTo.
    EXPECT_NEAR(Location({48.8566, 2.3522}).distanceTo({51.5074, -0.1278}), 343'560, 1'000);
    EXPECT_NEAR(Location({0, 0}).distanceTo({0, 180}), std::numbers::pi * Location::kEarthRadiusMetres, 1e-6);
}

TEST(LocationTest, LocationTextsAsTheyAnswer)
{
    // The coordinates of a row count only when hasLocation is true, and the error only when it is
    // false; the other fields are fillers.
    struct Case {
        const char* text;
        bool hasLocation;
        double latitude, longitude;
        int error;
    };
    // Blanks around the numbers and a leading plus are accepted, and the limits 90 and -180
    // themselves belong to the range. "nan" needs its own row because every ordering comparison
    // with NaN is false, so a check written as "greater than 90" would let it through.
    const Case cases[] = {
        {"59.437,24.7536", true, 59.437, 24.7536, 0},
        {" -33.5 , +151.25 ", true, -33.5, 151.25, 0},
        {"90,-180", true, 90, -180, 0},
        {"denied", false, 0, 0, LocationManager::kErrorDenied},
        {"90.5,0", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {"0,180.01", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {"nan,0", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {"1,2,3", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {"north", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {"", false, 0, 0, LocationManager::kErrorLocationUnknown},
        {",", false, 0, 0, LocationManager::kErrorLocationUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LocationManager::Answer answer = LocationManager::parse(c.text);
        // This has to be an ASSERT: the branch below dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_EQ(answer.m_location.has_value(), c.hasLocation);
        if (c.hasLocation) {
            // Compared exactly on purpose: the text must parse to the same double as the literal
            // in the table.
            EXPECT_EQ(answer.m_location->latitude, c.latitude);
            EXPECT_EQ(answer.m_location->longitude, c.longitude);
        } else {
            EXPECT_EQ(answer.m_nErrorCode, c.error);
        }
    }
}

// Both callbacks write into one list, so a test can check their order as well as their content.
class Recorder final : public platform::LocationManagerDelegate {
public:
    void didUpdateToLocation(const Location& location) override
    {
        // A stream prints six significant digits by default and drops trailing zeros, so 20.25
        // reads "20.25" and 3.0 reads "3". Coordinates with more digits would come out rounded.
        std::ostringstream line;
        line << "at " << location.latitude << " " << location.longitude;
        m_heard.push_back(line.str());
    }
    void didFailWithError(int code) override { m_heard.push_back("error " + std::to_string(code)); }
    std::vector<std::string> m_heard;
};

TEST(LocationTest, TheFixedManagerReportsOnTheNextTurnOfItsLoop)
{
    // The expected codes are spelled as numbers, so these rows also pin the values a delegate
    // gets: 1 for a denial, 0 for a text that gives no location.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::string("10.5,20.25"), "at 10.5 20.25"},
        {std::string("denied"), "error 1"},
        {std::string("somewhere"), "error 0"},
    };
    for (const auto& [option, heard] : cases) {
        SCOPED_TRACE(heard);
        // Declared before the manager, and so destroyed after it, because the manager is handed
        // only a plain pointer to its delegate.
        Recorder recorder;
        platform::FixedLocationManager manager(option);
        manager.setDelegate(&recorder);
        manager.startUpdatingLocation();
        EXPECT_TRUE(recorder.m_heard.empty());  // never inline
        platform::RunLoop::current().pump();
        ASSERT_EQ(recorder.m_heard.size(), 1u);
        EXPECT_EQ(recorder.m_heard[0], heard);
    }

    // Stopped or gone before the turn: nothing is heard.
    Recorder recorder;
    {
        platform::FixedLocationManager stopped(std::string("1,1"));
        stopped.setDelegate(&recorder);
        stopped.startUpdatingLocation();
        stopped.stopUpdatingLocation();
        auto gone = std::make_unique<platform::FixedLocationManager>(std::string("2,2"));
        gone->setDelegate(&recorder);
        gone->startUpdatingLocation();
        gone.reset();
        // Pumped while "stopped" is still alive, so its silence comes from stopUpdatingLocation
        // alone; "gone" is already destroyed with its report pending.
        platform::RunLoop::current().pump();
    }
    EXPECT_TRUE(recorder.m_heard.empty());
}

TEST(LocationTest, TheEnvironmentAndTheOptionChooseTheAnswerAndTheFactoryIsReplaceable)
{
    ::setenv("RAVELMOOR_LOCATION", "denied", 1);
    // One recorder serves all the managers of this test, so its list grows from part to part and
    // the later checks depend on the earlier entries.
    Recorder recorder;
    {
        std::unique_ptr<LocationManager> manager = LocationManager::create();
        manager->setDelegate(&recorder);
        manager->startUpdatingLocation();
        platform::RunLoop::current().pump();
    }
    // The host's option wins over the environment.
    platform::FixedLocationManager::setOption(std::string("3,4"));
    {
        std::unique_ptr<LocationManager> manager = LocationManager::create();
        manager->setDelegate(&recorder);
        manager->startUpdatingLocation();
        platform::RunLoop::current().pump();
    }
    // The option and the variable belong to the whole process. Both are cleared before the first
    // check, so that later tests start without them.
    platform::FixedLocationManager::setOption(std::nullopt);
    ::unsetenv("RAVELMOOR_LOCATION");
    // The variable still said "denied" while the second manager ran, so "at 3 4" can only have
    // come from the option.
    EXPECT_EQ(recorder.m_heard, (std::vector<std::string>{"error 1", "at 3 4"}));

    platform::ScriptedLocationManager* scripted = nullptr;
    // The factory writes through a reference to the local pointer and hands the ownership to the
    // caller, so "scripted" only borrows the object and is valid as long as "manager" lives.
    LocationManager::Factory previous = LocationManager::installFactory([&] {
        auto made = std::make_unique<platform::ScriptedLocationManager>();
        scripted = made.get();
        return made;
    });
    std::unique_ptr<LocationManager> manager = LocationManager::create();
    // The earlier factory goes back before the ASSERT below, which may leave the function; an
    // installed lambda would then refer to a local that no longer exists.
    LocationManager::installFactory(previous);
    ASSERT_EQ(manager.get(), scripted);
    manager->setDelegate(&recorder);
    manager->startUpdatingLocation();
    // No pump follows, so the check on the last entry also shows that scripted deliveries reach
    // the delegate directly.
    scripted->deliverLocation({5, 6});
    scripted->deliverError(1);
    manager->stopUpdatingLocation();
    EXPECT_EQ(scripted->m_nStarts, 1);
    EXPECT_EQ(scripted->m_nStops, 1);
    EXPECT_EQ(recorder.m_heard.back(), "error 1");
}

} // namespace
