// The movie player on FFmpeg's libraries. Made for a file, it prepares on the main run loop's
// next turn (opens the file, reads the first picture, starts opening the sound device on a thread
// of its own) and posts the preload notification, or the finish notification with the reason
// when the file cannot be played. The movie never waits for its sound: it joins once the device
// has opened.
// Playing shows its MovieView in the toolkit's window over the game (the game keeps running
// below) and advances on the main loop's clock: each turn shows the picture due, keeps the sound
// on the audio device a little ahead, and at the end of the pictures (or on Done, stop() or a
// stream that fails part-way) it takes the view away, closes the device and posts the finish
// notification.
#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioDeviceClosing.h"
#include "audio/AudioDeviceOpening.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieReader.h"
#include "movie/MovieView.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class RunLoop;

class FfmpegMoviePlayer final : public MoviePlayer {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int64_t TICK_MICROS = 10'000;     // how often the player looks at the clock
    static constexpr double SOUND_AHEAD_SECONDS = 0.25; // sound handed to the device ahead of time
    static constexpr double SOUND_CATCH_UP_SECONDS = 0.5; // the most sound passed over in one turn
    static constexpr double MAX_GAP_SECONDS = 1.0;      // the longest a picture stays before the next
    // The screen the picture is fitted to when no window shows the view.
    static constexpr double SCREEN_WIDTH = 480.0;
    static constexpr double SCREEN_HEIGHT = 320.0;

    enum class State { Preparing, Prepared, Playing, Finished };

    // bSound: the movie's sound goes to the audio device (createAudioDevice); else it is silent.
    FfmpegMoviePlayer(std::string path, bool bSound);
    ~FfmpegMoviePlayer() override;

    void play() override;
    void stop() override;

    State state() const { return m_eState; }
    MovieView* view() const { return m_pView.get(); }
    // Seconds since play() on the main loop's clock (0 before).
    double currentTime() const;
    // Pictures shown so far.
    int picturesShown() const { return m_nPicturesShown; }
    // The length of the movie in seconds as the file gives it (0 when unknown).
    double duration() const { return m_fDuration; }
    // Whether the sound device is still opening (on a thread of its own: a sound server may take
    // half a minute to answer). The movie plays meanwhile, its sound joining where the movie is.
    bool isSoundOpening() const;

private:
    // Sound samples between the main thread (writing) and the device's thread (reading).
    class SampleRing {
    public:
        void reset(size_t nCapacity);
        size_t size() const { return m_nWritten.load(std::memory_order_acquire) - m_nRead.load(std::memory_order_acquire); }
        size_t push(const int16_t* pSamples, size_t n);
        size_t pop(int16_t* pSamples, size_t n);

    private:
        std::vector<int16_t> m_Samples;
        std::atomic<size_t> m_nWritten{0};  // samples ever written
        std::atomic<size_t> m_nRead{0};     // samples ever read
    };

    void prepare();
    void openSound();
    // Takes the sound device once its opening has ended: the movie's sound from where the
    // movie is, started if it plays; a failed open leaves the movie silent.
    void takeSound();
    // A device that came while the movie played: the sound is read up to where the movie is, a
    // bounded part each turn, and the device starts once it is there.
    void catchUpSound();
    void startPlaying();
    void tick();
    // Shows the picture read ahead and reads the next one; false when there is none.
    void showPending();
    void feedSound();
    void finish(MovieFinishReason reason, const std::string& error);
    void closeSound();
    static void renderSound(void* pUser, int16_t* pSamples, int nFrames);

    bool m_bSound;
    State m_eState = State::Preparing;
    bool m_bPlayRequested = false;
    RunLoop* m_pLoop;  // borrowed: the main loop when the player was made
    uint64_t m_nTimer = 0;
    int64_t m_nStartMicros = 0;
    double m_fDuration = 0.0;
    int m_nPicturesShown = 0;

    MovieVideoReader m_Video;
    Ref<MovieView> m_pView;
    ui::Rect m_pictureRect;
    std::vector<uint8_t> m_Pending;   // the next picture, RGBA of the picture rectangle's size
    double m_fPendingStart = 0.0;     // its time in seconds from the first picture's
    double m_fOrigin = 0.0;           // the first picture's time stamp, seconds
    bool m_bHasPending = false;
    double m_fEnd = 0.0;              // the end of the last picture read, seconds from the first

    std::unique_ptr<AudioDeviceOpening> m_pSoundOpening;  // null once taken, failed or closed
    std::unique_ptr<AudioDevice> m_pDevice;
    std::unique_ptr<MovieAudioReader> m_pAudio;  // null: no sound
    AudioFormat m_SoundFormat;
    SampleRing m_Ring;
    bool m_bSoundEnded = false;
    bool m_bSoundCatchingUp = false;   // read up to the movie's time before the device starts
    int64_t m_nSoundFramesRead = 0;    // frames of sound read (played or passed over)
};

} // namespace platform
