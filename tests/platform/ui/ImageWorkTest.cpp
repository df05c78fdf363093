// The work of a picture is its rows: a decode stopped in its middle (the picture no longer
// wanted) ends there, counted in rows and in the decoding thread's processor time; pictures just
// under each limit are shown and those just over it are refused before a row is decoded.
#include "ui/Image.h"

#include "PictureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include <signal.h>
#include <time.h>

namespace platform::ui {
namespace {

std::atomic<bool>* s_pStopOnSignal = nullptr;

void stopOnSignal(int)
{
    s_pStopOnSignal->store(true);
}

// While it lives: sets the flag once this thread has spent the given processor time from now, by
// a timer on the thread's own clock, so that the stop comes in the middle of work that takes
// longer whatever the machine's load (a thread waiting for a processor spends nothing).
class StopAfterProcessorTime {
public:
    StopAfterProcessorTime(std::atomic<bool>& flag, int64_t micros)
    {
        s_pStopOnSignal = &flag;
        struct sigaction action {};
        action.sa_handler = stopOnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        m_bHandler = sigaction(SIGRTMIN, &action, &m_previous) == 0;
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGRTMIN;
        m_bTimer = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_timer) == 0;
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(micros / 1'000'000);
        when.it_value.tv_nsec = static_cast<long>(micros % 1'000'000 * 1'000);
        m_bArmed = m_bTimer && timer_settime(m_timer, 0, &when, nullptr) == 0;
    }
    ~StopAfterProcessorTime()
    {
        if (m_bTimer)
            timer_delete(m_timer);
        if (m_bHandler)
            sigaction(SIGRTMIN, &m_previous, nullptr);
    }
    StopAfterProcessorTime(const StopAfterProcessorTime&) = delete;
    StopAfterProcessorTime& operator=(const StopAfterProcessorTime&) = delete;

    bool armed() const { return m_bHandler && m_bArmed; }

private:
    struct sigaction m_previous {};
    timer_t m_timer{};
    bool m_bHandler = false;
    bool m_bTimer = false;
    bool m_bArmed = false;
};

// The rows and the processor time one decode of the bytes takes, and whether it gave an image.
struct DecodeWork {
    int64_t rows = 0;
    int64_t micros = 0;
    bool bImage = false;
};

DecodeWork decodeWork(const std::string& bytes, const std::atomic<bool>* stop, int64_t maxPixels = 0)
{
    DecodeWork work;
    const int64_t rows = Image::rowsDecoded();
    const int64_t start = threadMicros();
    work.bImage = Image::fromBytes(bytes, maxPixels, stop) != nullptr;
    work.micros = threadMicros() - start;
    work.rows = Image::rowsDecoded() - rows;
    return work;
}

std::string noiseRgb(int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
    for (char& c : rgb)
        c = static_cast<char>(random() >> 24);
    return rgb;
}

// A picture no longer wanted stops being decoded in its middle, not only before it begins: the
// stop is set by a timer on the decoding thread's own clock an eighth of the way into a decode
// (PNG rows of noise, interlaced and not; JPEG baseline and progressive), and the decode gives no
// image, having gone through fewer rows than a whole one and less than half its processor time
// (the timer is looked at as the processor's clock ticks, a few milliseconds apart).
TEST(PictureWork, AStopInTheMiddleOfADecodeEndsIt)
{
    // Samples of 16 bits: most of the decode is its rows, not the storing of its pixels after them.
    PngLayout plain;
    plain.width = 2048;
    plain.height = 1536;
    plain.depth = 16;
    PngLayout interlaced = plain;
    interlaced.interlaced = true;
    const std::string rgb = noiseRgb(1536, 1536, 3);
    const std::pair<const char*, std::string> pictures[] = {
        {"png", pngFile(plain, zlibPacked(pngRows(plain, PngContent::Noise, 1), 0))},
        {"interlaced png", pngFile(interlaced, zlibPacked(pngRows(interlaced, PngContent::Noise, 2), 0))},
        {"baseline jpeg", libraryJpeg(rgb, 1536, 1536, 95, false, 0)},
        {"progressive jpeg", libraryJpeg(rgb, 1536, 1536, 95, false, -1)},
    };
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        const DecodeWork whole = decodeWork(bytes, nullptr);
        ASSERT_TRUE(whole.bImage);
        ASSERT_GT(whole.rows, 100);
        std::atomic<bool> stop{false};
        DecodeWork stopped;
        {
            const StopAfterProcessorTime timer(stop, std::max<int64_t>(whole.micros / 8, 2'000));
            ASSERT_TRUE(timer.armed());
            stopped = decodeWork(bytes, &stop);
        }
        ASSERT_TRUE(stop.load()) << "the decode ended before the stop, in " << stopped.micros << " us";
        EXPECT_FALSE(stopped.bImage);
        EXPECT_LT(stopped.rows, whole.rows);
        EXPECT_LT(stopped.micros, whole.micros / 2) << "of " << whole.micros << " us, " << stopped.rows << " rows of "
                                                    << whole.rows;
    }
}

// The sizes a picture may have, either side at most Image::MAX_SIDE and Image::MAX_PIXELS in all:
// flat PNGs and JPEGs just inside them are shown (reduced to a megapixel, as a page decodes them);
// headers just past them (one pixel wider or higher, a row more than all pixels allow) give no
// image before any row is decoded.
TEST(PictureWork, PicturesJustInsideTheSizeLimitsAreShownAndJustPastThemAreRefusedAtOnce)
{
    struct Case {
        int w;
        int h;
        bool bShown;
    };
    const Case cases[] = {{Image::MAX_SIDE, 2048, true},
                          {2048, Image::MAX_SIDE, true},
                          {Image::MAX_SIDE + 1, 8, false},
                          {8, Image::MAX_SIDE + 1, false},
                          {4096, 4097, false}};
    static_assert(Image::MAX_PIXELS == int64_t{Image::MAX_SIDE} * 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        PngLayout layout;
        layout.width = c.w;
        layout.height = c.h;
        layout.colourType = 0;
        // Refused pictures hold a single row: their header is all that may be read.
        PngLayout rows = layout;
        rows.height = c.bShown ? c.h : 1;
        const std::string png = pngFile(layout, zlibPacked(pngRows(rows, PngContent::Flat, 1), 9));
        const std::string grey(static_cast<size_t>(c.w) * (c.bShown ? c.h : 8) * 3, '\x40');
        const std::string jpeg = libraryJpeg(grey, c.w, c.bShown ? c.h : 8, 50, true, 0);
        // The JPEG's frame header says the size (after the marker, its length and the precision).
        std::string claimed = jpeg;
        const size_t frame = claimed.find("\xff\xc0");
        ASSERT_NE(frame, std::string::npos);
        claimed[frame + 5] = static_cast<char>(c.h >> 8);
        claimed[frame + 6] = static_cast<char>(c.h);
        claimed[frame + 7] = static_cast<char>(c.w >> 8);
        claimed[frame + 8] = static_cast<char>(c.w);
        const std::pair<const char*, const std::string*> files[] = {{"png", &png}, {"jpeg", &claimed}};
        for (const auto& [kind, bytes] : files) {
            const DecodeWork work = decodeWork(*bytes, nullptr, int64_t{1} << 20);
            EXPECT_EQ(work.bImage, c.bShown) << kind;
            if (!c.bShown) {
                EXPECT_EQ(work.rows, 0) << kind;
            }
        }
    }
}

// A progressive JPEG of Image::MAX_JPEG_SCANS scans is shown; one of a scan more is refused, at
// no more processor time than the one shown took (it is given up as its last scan begins).
TEST(PictureWork, AJpegOfAScanMoreThanTheLimitIsRefusedAtTheCostOfOneShown)
{
    const std::string rgb = noiseRgb(512, 512, 9);
    const std::string most = libraryJpeg(rgb, 512, 512, 90, false, Image::MAX_JPEG_SCANS);
    const std::string past = libraryJpeg(rgb, 512, 512, 90, false, Image::MAX_JPEG_SCANS + 1);
    const auto [mostMicros, bMost] = decodeMicros(most, 0);
    const auto [pastMicros, bPast] = decodeMicros(past, 0);
    EXPECT_TRUE(bMost);
    EXPECT_FALSE(bPast);
    EXPECT_LE(pastMicros, 2 * mostMicros + 20'000) << "the one shown took " << mostMicros << " us";
}

} // namespace
} // namespace platform::ui
