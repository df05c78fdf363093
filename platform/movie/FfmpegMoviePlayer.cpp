// FfmpegMoviePlayer: preparing, the clock, pictures, sound and the end.
#include "movie/FfmpegMoviePlayer.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"
#include "ui/UiHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

const ClassInfo& FfmpegMoviePlayer::staticClass()
{
    return defineClassOnce<FfmpegMoviePlayer, MoviePlayer>("FfmpegMoviePlayer");
}

void FfmpegMoviePlayer::SampleRing::reset(size_t nCapacity)
{
    m_Samples.assign(nCapacity, 0);
    m_nWritten.store(0);
    m_nRead.store(0);
}

size_t FfmpegMoviePlayer::SampleRing::push(const int16_t* pSamples, size_t n)
{
    const size_t nWritten = m_nWritten.load(std::memory_order_relaxed);
    const size_t nFree = m_Samples.size() - (nWritten - m_nRead.load(std::memory_order_acquire));
    n = std::min(n, nFree);
    for (size_t i = 0; i < n; i++)
        m_Samples[(nWritten + i) % m_Samples.size()] = pSamples[i];
    m_nWritten.store(nWritten + n, std::memory_order_release);
    return n;
}

size_t FfmpegMoviePlayer::SampleRing::pop(int16_t* pSamples, size_t n)
{
    const size_t nRead = m_nRead.load(std::memory_order_relaxed);
    n = std::min(n, m_nWritten.load(std::memory_order_acquire) - nRead);
    for (size_t i = 0; i < n; i++)
        pSamples[i] = m_Samples[(nRead + i) % m_Samples.size()];
    m_nRead.store(nRead + n, std::memory_order_release);
    return n;
}

FfmpegMoviePlayer::FfmpegMoviePlayer(std::string path, bool bSound)
    : MoviePlayer(std::move(path)), m_bSound(bSound), m_pLoop(&RunLoop::main())
{
    // Prepared on the loop's next turn, as the platform's player does: the one who made the player
    // has registered for its notifications by then.
    m_pLoop->post([self = Ref<FfmpegMoviePlayer>(this)] { self->prepare(); });
}

FfmpegMoviePlayer::~FfmpegMoviePlayer()
{
    m_pLoop->cancelCalls(this);
    closeSound();
    if (m_pView) {
        m_pView->setDoneHandler(nullptr);
        m_pView->removeFromSuperview();
    }
}

double FfmpegMoviePlayer::currentTime() const
{
    if (m_eState != State::Playing && m_eState != State::Finished)
        return 0.0;
    return static_cast<double>(m_pLoop->clock().monotonicMicros() - m_nStartMicros) / 1e6;
}

void FfmpegMoviePlayer::prepare()
{
    if (m_eState != State::Preparing)
        return;
    std::string error;
    if (!m_Video.open(contentPath(), &error)) {
        finish(MovieFinishReason::PlaybackError, error);
        return;
    }
    m_fDuration = m_Video.duration();
    m_pView = makeRef<MovieView>();
    m_pView->setControlMode(movieControlMode());
    // Done finishes on the loop's next turn, once the button is through with its touch: the
    // finish may let the player, and with it the button, go.
    m_pView->setDoneHandler([this] {
        m_pLoop->post([self = Ref<FfmpegMoviePlayer>(this)] { self->finish(MovieFinishReason::UserExited, std::string()); });
    });
    if (const ui::Window* window = ui::UiHost::shared().window())
        m_pView->fitInto(*window);
    else
        m_pView->setFrame({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    m_pView->layoutIfNeeded();  // the controls take their place before the first touch
    m_pictureRect = MovieView::fitPicture(m_pView->bounds().size, m_Video.aspect(),
                                          {static_cast<double>(m_Video.width()), static_cast<double>(m_Video.height())},
                                          scalingMode());
    const int nWidth = static_cast<int>(m_pictureRect.size.width);
    const int nHeight = static_cast<int>(m_pictureRect.size.height);
    if (!m_Video.next(nWidth, nHeight, m_Pending)) {
        finish(MovieFinishReason::PlaybackError, m_Video.failed() ? m_Video.error() : "the movie holds no picture");
        return;
    }
    // The first picture shows at once, whatever its time stamp says; the others follow from it.
    m_fOrigin = m_Video.frameStart();
    m_fPendingStart = 0.0;
    m_fEnd = std::min(m_Video.frameLength(), MAX_GAP_SECONDS);
    m_bHasPending = true;
    if (m_bSound)
        openSound();
    m_eState = State::Prepared;
    const Ref<FfmpegMoviePlayer> keep(this);  // an observer may let the player go
    postPreloadDidFinish();
    if (m_eState == State::Prepared && m_bPlayRequested)
        startPlaying();
}

void FfmpegMoviePlayer::openSound()
{
    m_pSoundOpening = std::make_unique<AudioDeviceOpening>(createAudioDevice(), m_SoundFormat,
                                                           &FfmpegMoviePlayer::renderSound, this);
    takeSound();
}

bool FfmpegMoviePlayer::isSoundOpening() const
{
    return m_pSoundOpening && m_pSoundOpening->state() == AudioDeviceOpening::State::Opening;
}

void FfmpegMoviePlayer::takeSound()
{
    if (!m_pSoundOpening || m_pSoundOpening->state() == AudioDeviceOpening::State::Opening)
        return;
    m_pDevice = m_pSoundOpening->take(&m_SoundFormat);
    m_pSoundOpening.reset();  // a failed open: the movie plays without its sound
    if (!m_pDevice)
        return;
    std::string error;
    auto pAudio = std::make_unique<MovieAudioReader>();
    if (!pAudio->open(contentPath(), m_SoundFormat.rate, m_SoundFormat.channels, &error)) {
        closeSound();  // a movie without sound, or with sound we cannot read, plays silent
        return;
    }
    m_pAudio = std::move(pAudio);
    m_Ring.reset(static_cast<size_t>(m_SoundFormat.rate) * m_SoundFormat.channels);  // one second
    m_nSoundFramesRead = 0;
    m_bSoundCatchingUp = m_eState == State::Playing;  // else it starts with the movie
    feedSound();
}

void FfmpegMoviePlayer::catchUpSound()
{
    if (!m_bSoundCatchingUp || !m_pAudio || !m_pDevice)
        return;
    const int64_t nAt = static_cast<int64_t>(currentTime() * m_SoundFormat.rate);
    int64_t nSkip = std::min(nAt - m_nSoundFramesRead, static_cast<int64_t>(SOUND_CATCH_UP_SECONDS * m_SoundFormat.rate));
    const size_t nChannels = static_cast<size_t>(m_SoundFormat.channels);
    int16_t chunk[1024 * 2];
    const int nChunkFrames = static_cast<int>(sizeof chunk / sizeof chunk[0] / nChannels);
    while (nSkip > 0) {
        const int nWanted = static_cast<int>(std::min<int64_t>(nSkip, nChunkFrames));
        const int nFrames = m_pAudio->read(chunk, nWanted);
        nSkip -= nFrames;
        m_nSoundFramesRead += nFrames;
        if (nFrames < nWanted) {
            m_bSoundEnded = true;  // the movie's sound ended before the place the movie is at
            m_bSoundCatchingUp = false;
            return;
        }
    }
    if (m_nSoundFramesRead < nAt)
        return;  // further at the next turn
    m_bSoundCatchingUp = false;
    feedSound();
    m_pDevice->start();
}

void FfmpegMoviePlayer::closeSound()
{
    m_pSoundOpening.reset();  // an open still under way is closed by its thread
    // A sound server that stopped answering holds a close: the frame's thread never waits for it.
    closeAudioDeviceLater(std::move(m_pDevice));
    m_pAudio.reset();
}

void FfmpegMoviePlayer::play()
{
    if (m_eState == State::Preparing)
        m_bPlayRequested = true;
    else if (m_eState == State::Prepared)
        startPlaying();
}

void FfmpegMoviePlayer::stop()
{
    if (m_eState == State::Preparing || m_eState == State::Prepared || m_eState == State::Playing)
        finish(MovieFinishReason::UserExited, std::string());
}

void FfmpegMoviePlayer::startPlaying()
{
    m_eState = State::Playing;
    m_nStartMicros = m_pLoop->clock().monotonicMicros();
    if (ui::Window* window = ui::UiHost::shared().window())
        window->addSubview(m_pView.get());
    showPending();
    m_pView->setProgress(0.0, m_fDuration);
    if (m_pDevice) {
        m_pDevice->start();
    } else {
        takeSound();
        catchUpSound();
    }
    m_nTimer = m_pLoop->addTimer(TICK_MICROS, [this] { tick(); }, this);
}

void FfmpegMoviePlayer::showPending()
{
    const int nWidth = static_cast<int>(m_pictureRect.size.width);
    const int nHeight = static_cast<int>(m_pictureRect.size.height);
    m_pView->setPicture(ui::Image::fromRgba(nWidth, nHeight, m_Pending.data()), m_pictureRect);
    m_nPicturesShown++;
    const double fShown = m_fPendingStart;
    m_bHasPending = m_Video.next(nWidth, nHeight, m_Pending);
    if (m_bHasPending) {
        // A damaged stream's time stamps may jump back or far ahead: a picture never comes
        // before the one shown, nor more than MAX_GAP_SECONDS after it, and the pictures after
        // a jump keep their pace from where it landed.
        const double fStamped = m_Video.frameStart() - m_fOrigin;
        m_fPendingStart = std::clamp(fStamped, fShown, fShown + MAX_GAP_SECONDS);
        m_fOrigin += fStamped - m_fPendingStart;
        m_fEnd = std::max(m_fEnd, m_fPendingStart + std::min(m_Video.frameLength(), MAX_GAP_SECONDS));
    }
}

void FfmpegMoviePlayer::tick()
{
    if (m_eState != State::Playing)
        return;
    const double fNow = currentTime();
    while (m_bHasPending && m_fPendingStart <= fNow)
        showPending();  // a late turn shows the pictures it missed in passing; the latest stays
    m_pView->setProgress(fNow, m_fDuration > 0 ? m_fDuration : m_fEnd);
    takeSound();
    catchUpSound();
    feedSound();
    if (m_Video.failed())
        finish(MovieFinishReason::PlaybackError, m_Video.error());
    else if (!m_bHasPending && fNow >= m_fEnd)
        finish(MovieFinishReason::PlaybackEnded, std::string());
}

void FfmpegMoviePlayer::feedSound()
{
    if (!m_pAudio || m_bSoundEnded || m_bSoundCatchingUp)
        return;
    const size_t nChannels = static_cast<size_t>(m_SoundFormat.channels);
    const size_t nAhead = static_cast<size_t>(SOUND_AHEAD_SECONDS * m_SoundFormat.rate) * nChannels;
    int16_t chunk[1024 * 2];
    const int nChunkFrames = static_cast<int>(sizeof chunk / sizeof chunk[0] / nChannels);
    while (m_Ring.size() < nAhead) {
        const int nFrames = m_pAudio->read(chunk, nChunkFrames);
        m_Ring.push(chunk, static_cast<size_t>(nFrames) * nChannels);
        if (nFrames < nChunkFrames) {
            m_bSoundEnded = true;
            break;
        }
    }
}

void FfmpegMoviePlayer::renderSound(void* pUser, int16_t* pSamples, int nFrames)
{
    auto* self = static_cast<FfmpegMoviePlayer*>(pUser);
    const size_t nWanted = static_cast<size_t>(nFrames) * static_cast<size_t>(self->m_SoundFormat.channels);
    const size_t nGot = self->m_Ring.pop(pSamples, nWanted);
    std::memset(pSamples + nGot, 0, (nWanted - nGot) * sizeof(int16_t));  // ran dry: silence
}

void FfmpegMoviePlayer::finish(MovieFinishReason reason, const std::string& error)
{
    if (m_eState == State::Finished)
        return;
    m_eState = State::Finished;
    if (m_nTimer != 0)
        m_pLoop->cancelTimer(m_nTimer);
    m_nTimer = 0;
    closeSound();
    if (m_pView)
        m_pView->removeFromSuperview();
    if (!error.empty())
        std::fprintf(stderr, "movie: %s cannot be played: %s\n", contentPath().c_str(), error.c_str());
    const Ref<FfmpegMoviePlayer> keep(this);  // the observer may let the player go
    postPlaybackDidFinish(reason, error);
}

} // namespace platform
