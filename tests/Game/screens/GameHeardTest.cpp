// The game heard through the audio engine's non-real-time WAV writer, with the build's generated
// bundle: a tap on the title adds the confirming click (the bundle's file as sox resamples it),
// the sound option silences it, two runs mix the same, and the title music is the track as the
// reference MP3 decoder decodes it.
#include "GameHarness.h"
#include "SoundMixSupport.h"

#include "screens/FormLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using gametest::GameHarness;
using soundmix::Wav;

namespace {

const std::string kBundle = std::string(RAVELMOOR_BINARY_DIR) + "/bundle/";
constexpr int kMixRate = 24000;

// Reads raw 16-bit stereo samples.
std::vector<int16_t> readRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The best normalised correlation of the reference against the signal at frame offsets
// [nFrom, nTo], over the reference's first nFrames frames; nBest receives the offset.
double bestCorrelation(const std::vector<double>& signal, const std::vector<int16_t>& reference, int nFrom, int nTo,
                       size_t nFrames, int& nBest)
{
    double fBest = -1;
    const size_t nCount = std::min(nFrames * 2, reference.size());
    for (int nOffset = nFrom; nOffset <= nTo; nOffset++) {
        if (nOffset < 0 || static_cast<size_t>(nOffset) * 2 + nCount > signal.size())
            continue;
        double fCross = 0, fSignal = 0, fReference = 0;
        for (size_t i = 0; i < nCount; i++) {
            const double s = signal[static_cast<size_t>(nOffset) * 2 + i];
            const double r = reference[i];
            fCross += s * r;
            fSignal += s * s;
            fReference += r * r;
        }
        const double f = fSignal > 0 && fReference > 0 ? fCross / std::sqrt(fSignal * fReference) : 0;
        if (f > fBest) {
            fBest = f;
            nBest = nOffset;
        }
    }
    return fBest;
}

class GameHeardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!soundmix::haveSox())
            GTEST_SKIP() << "sox is not installed";
        if (!std::ifstream(kBundle + "ButtonPressedSoundBPositiveHeavy12k16S.wav"))
            GTEST_SKIP() << "the generated bundle is not built";
    }

    // One headless run up to the title (counter 40), an optional tap, then 12 frames more (the
    // click lasts 0.4 s; the hand-over to the menu, 16 updates after a tap, is left out).
    Wav run(bool bTap, bool bSoundOn)
    {
        soundmix::ScratchFolder scratch;
        setenv("RAVELMOOR_AUDIO_OUTPUT", "wavwriter_nrt", 1);
        {
            GameHarness harness(false, false);
            auto* pForm = static_cast<FormLoading*>(harness.game().getForm(Game::FORM_LOADING));
            EXPECT_TRUE(harness.runUntil([&] { return harness.game().m_pData != nullptr; }, 200));
            if (!bSoundOn)
                harness.data().m_Profile.m_nOptions[DataProfile::OPT_SOUND] = 0;
            EXPECT_TRUE(harness.runUntil([&] { return pForm->getStep() == FormLoading::STEP_TITLE && pForm->getCounter() == 40; }));
            if (bTap)
                harness.tap(240, 160);
            harness.frames(12);
        }
        unsetenv("RAVELMOOR_AUDIO_OUTPUT");
        return soundmix::readWav(scratch.file("zvonoutput.wav"));
    }
};

TEST_F(GameHeardTest, ATapOnTheTitleIsHeardAsTheConfirmingClick)
{
    const Wav quiet = run(false, true);
    const Wav tapped = run(true, true);
    ASSERT_EQ(quiet.nRate, kMixRate);
    ASSERT_EQ(quiet.nChannels, 2);
    ASSERT_EQ(quiet.samples.size(), tapped.samples.size());
    ASSERT_GT(quiet.samples.size(), 0u);
    std::vector<double> difference(quiet.samples.size());
    size_t nFirst = difference.size();
    for (size_t i = 0; i < difference.size(); i++) {
        difference[i] = static_cast<double>(tapped.samples[i]) - quiet.samples[i];
        if (difference[i] != 0 && nFirst == difference.size())
            nFirst = i;
    }
    ASSERT_LT(nFirst, difference.size()) << "the tap changed nothing in the mix";

    soundmix::ScratchFolder scratch;
    ASSERT_TRUE(soundmix::run("sox '" + kBundle + "ButtonPressedSoundBPositiveHeavy12k16S.wav' -r 24000 -c 2 -b 16 -e signed -t raw click.raw"));
    const std::vector<int16_t> reference = readRaw(scratch.file("click.raw"));
    ASSERT_GT(reference.size(), 2000u);
    int nBest = 0;
    const int nStart = static_cast<int>(nFirst / 2);
    const double fCorrelation = bestCorrelation(difference, reference, nStart - 256, nStart + 256, reference.size() / 2, nBest);
    EXPECT_GE(fCorrelation, 0.6) << "best at frame " << nBest << ", the difference starts at " << nStart;
}

TEST_F(GameHeardTest, TwoRunsOfTheSameInputMixTheSame)
{
    const Wav first = run(true, true);
    const Wav second = run(true, true);
    ASSERT_GT(first.samples.size(), 0u);
    EXPECT_TRUE(first.samples == second.samples);
}

TEST_F(GameHeardTest, WithTheSoundOptionOffATapAddsNothing)
{
    const Wav quiet = run(false, false);
    const Wav tapped = run(true, false);
    ASSERT_GT(quiet.samples.size(), 0u);
    EXPECT_TRUE(quiet.samples == tapped.samples);
}

TEST_F(GameHeardTest, TheTitleMusicIsTheTrackAsTheReferenceDecoderDecodesIt)
{
    if (!soundmix::run("command -v ffmpeg > /dev/null 2>&1"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const Wav mix = run(false, true);
    size_t nStart = 0;
    while (nStart < mix.samples.size() && mix.samples[nStart] == 0)
        nStart++;
    ASSERT_LT(nStart, mix.samples.size()) << "no music was heard";
    soundmix::ScratchFolder scratch;
    // The reference: FFmpeg's decoding with the encoder's delay and padding frames kept (ours
    // plays them), brought to the mix rate by sox.
    ASSERT_TRUE(soundmix::run("ffmpeg -v error -flags2 +skip_manual -i '" + kBundle +
                              "medieval.mp3' -f s16le -acodec pcm_s16le - > track.raw"));
    ASSERT_TRUE(soundmix::run("sox -t raw -r 44100 -c 2 -b 16 -e signed track.raw -r 24000 -t raw track24.raw"));
    const std::vector<int16_t> reference = readRaw(scratch.file("track24.raw"));
    std::vector<double> signal(mix.samples.begin(), mix.samples.end());
    const size_t nFrames = std::min<size_t>(12000, mix.frames() - nStart / 2 - 2100);
    ASSERT_GT(nFrames, 4000u);
    int nBest = 0;
    const int nFrom = static_cast<int>(nStart / 2) - 2000;
    const double fCorrelation = bestCorrelation(signal, reference, nFrom, nFrom + 4000, nFrames, nBest);
    EXPECT_GE(fCorrelation, 0.9) << "best at frame " << nBest << ", the music starts at " << nStart / 2;
}

} // namespace
