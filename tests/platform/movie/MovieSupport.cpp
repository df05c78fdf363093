// The movie tests' helpers.
#include "MovieSupport.h"

#include "objects/Values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace movietest {

// Gives the movie tests a real movie file, a sound device they can count and a record of the
// player's notifications. testMovie() builds one shell command, lets run() execute it and hands
// out the cached path. While a ScopedCountedDevices lives, the audio device factory makes
// CountedDevices, which share an alive count, a latest pointer and two gates through statics, so a
// test sets a gate before the player makes its device.
std::atomic<int> CountedDevice::s_nAlive{0};
std::atomic<CountedDevice*> CountedDevice::s_pLatest{nullptr};
std::shared_ptr<platform::AudioOpenGate> CountedDevice::s_pOpenGate;
std::shared_ptr<platform::AudioOpenGate> CountedDevice::s_pCloseGate;

CountedDevice::CountedDevice()
{
    m_Fake.m_pOpenGate = s_pOpenGate;
    m_Fake.m_pCloseGate = s_pCloseGate;
    s_nAlive++;
    s_pLatest = this;
}

CountedDevice::~CountedDevice()
{
    s_nAlive--;
    CountedDevice* self = this;
    // Clears the pointer only while it still names this device: with A made and then B, the end of
    // A leaves B reachable. The local copy is needed because a failed exchange writes the current
    // value into its first argument.
    s_pLatest.compare_exchange_strong(self, nullptr);
}

ScopedCountedDevices::ScopedCountedDevices()
{
    platform::setAudioDeviceFactory([] { return std::make_unique<CountedDevice>(); });
}

ScopedCountedDevices::~ScopedCountedDevices()
{
    CountedDevice::s_pOpenGate = nullptr;
    CountedDevice::s_pCloseGate = nullptr;
    platform::setAudioDeviceFactory(nullptr);
}

std::string run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe)
        return {};
    std::string out;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    // release() takes the stream from the unique_ptr so that it is closed once, here, where the
    // exit status is wanted; the deleter serves only an early way out, such as an exception while
    // appending.
    return pclose(pipe.release()) == 0 ? out : std::string();
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    out << file.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + name;
}

const std::string& testMovie()
{
    static const std::string path = [] {
        const std::string out = tempPath("movie-test.m4v");
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const std::string seconds = std::to_string(kSeconds);
        // The closing echo gives run() some output to return, and only when ffmpeg succeeded, so
        // empty means failure. The overlay's x is W*t/4 - W: at 1 s that is 40 - 160 = -120, which
        // puts the bar's right edge at pixel 40.
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=0x208020:s=" + size + ":r=30:d=" + seconds +
            " -f lavfi -i color=c=white:s=" + std::to_string(kWidth) + "x8:r=30:d=" + seconds +
            " -f lavfi -i sine=frequency=" + std::to_string(kToneHz) + ":sample_rate=44100:duration=" + seconds +
            " -filter_complex \"[0:v]drawbox=x=0:y=0:w=iw:h=20:color=0xC03020:t=fill,"
            "drawbox=x=0:y=ih-20:w=iw:h=20:color=0x2040C0:t=fill[bg];"
            "[bg][1:v]overlay=x='W*t/" + seconds + "-W':y=76:eval=frame,format=yuv420p[v]\""
            " -map [v] -map 2:a -ac 2 -t " + seconds + " -c:v mpeg4 -q:v 2 -c:a aac -b:a 96k -f mp4 " + out + " && echo ok";
        if (run(command).empty())
            ADD_FAILURE() << "ffmpeg could not make the test movie: " << command;
        return out;
    }();
    return path;
}

Heard::Heard(const platform::Object* pSender)
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::MOVIE_PRELOAD_DID_FINISH_NOTIFICATION, pSender,
                       [this](const platform::Notification&) { m_Lines.push_back("preload"); });
    center.addObserver(this, platform::MOVIE_PLAYBACK_DID_FINISH_NOTIFICATION, pSender, [this](const platform::Notification& n) {
        std::string line = "finish";
        const platform::Dictionary* info = n.userInfo();
        // A missing dictionary, a missing entry or one that is not a Number all end as a null
        // reason, written as "finish ?".
        const auto* reason = info ? dynamic_cast<const platform::Number*>(info->get(platform::MOVIE_FINISH_REASON_KEY)) : nullptr;
        line += " " + (reason ? std::to_string(reason->integerValue()) : std::string("?"));
        if (info && info->get(platform::MOVIE_ERROR_KEY) != nullptr)
            line += " error";
        m_Lines.push_back(line);
    });
}

Heard::~Heard()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace movietest
