// Helpers for tests that listen to the audio engine's non-real-time WAV writer: a scratch folder
// that is both the bundle and the working folder (where "zvonoutput.wav" lands), sox-made
// fixtures, and the mix read back as per-block levels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace soundmix {

// A 16-bit WAV file's samples, interleaved.
struct Wav {
    int nRate = 0;
    int nChannels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return nChannels > 0 ? samples.size() / static_cast<size_t>(nChannels) : 0; }
};

inline uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads a PCM 16-bit WAV by walking its chunks; an empty Wav when it cannot.
inline Wav readWav(const std::string& path)
{
    Wav wav;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return wav;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t nSize = le32(&bytes[at + 4]);
        const unsigned char* pBody = &bytes[at + 8];
        const size_t nAvailable = std::min<size_t>(nSize, bytes.size() - at - 8);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && nAvailable >= 16) {
            wav.nChannels = pBody[2] | (pBody[3] << 8);
            wav.nRate = static_cast<int>(le32(pBody + 4));
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            wav.samples.resize(nAvailable / 2);
            std::memcpy(wav.samples.data(), pBody, wav.samples.size() * 2);
        }
        at += 8 + nSize + (nSize & 1);
    }
    return wav;
}

// Root-mean-square level (0..1 of full scale) of frames [nFirst, nFirst + nCount) over every channel.
inline double rms(const Wav& wav, size_t nFirst, size_t nCount)
{
    double fSum = 0;
    size_t n = 0;
    for (size_t f = nFirst; f < nFirst + nCount && f < wav.frames(); f++)
        for (int c = 0; c < wav.nChannels; c++) {
            const double v = wav.samples[f * static_cast<size_t>(wav.nChannels) + static_cast<size_t>(c)] / 32768.0;
            fSum += v * v;
            n++;
        }
    return n > 0 ? std::sqrt(fSum / static_cast<double>(n)) : 0.0;
}

// The tone of frames [first, first + nWindow): the candidate frequency nearest the first
// channel's zero crossings (-1 when none is within a tenth), or 0 when quieter than fQuiet.
inline int windowTone(const Wav& wav, size_t first, size_t nWindow, const std::vector<int>& candidates, double fQuiet)
{
    if (rms(wav, first, nWindow) < fQuiet)
        return 0;
    size_t crossings = 0;
    const auto at = [&](size_t f) { return wav.samples[f * static_cast<size_t>(wav.nChannels)]; };
    for (size_t f = first + 1; f < first + nWindow && f < wav.frames(); f++)
        if ((at(f - 1) < 0) != (at(f) < 0))
            crossings++;
    const double hz = static_cast<double>(crossings) / 2.0 * wav.nRate / static_cast<double>(nWindow);
    for (int candidate : candidates)
        if (std::fabs(hz - candidate) < candidate * 0.1)
            return candidate;
    return -1;
}

// The tones heard one after the other, window by window (windowTone); runs of fewer than nMinRun
// windows are dropped and equal neighbours merged.
inline std::vector<int> toneSequence(const Wav& wav, const std::vector<int>& candidates, size_t nWindow = 2048,
                                     size_t nMinRun = 3, double fQuiet = 0.02)
{
    std::vector<std::pair<int, size_t>> runs;  // tone, windows
    for (size_t first = 0; first + nWindow <= wav.frames(); first += nWindow) {
        const int tone = windowTone(wav, first, nWindow, candidates, fQuiet);
        if (!runs.empty() && runs.back().first == tone)
            runs.back().second++;
        else
            runs.emplace_back(tone, 1);
    }
    std::vector<int> tones;
    for (const auto& [tone, count] : runs)
        if (count >= nMinRun && (tones.empty() || tones.back() != tone))
            tones.push_back(tone);
    return tones;
}

// Frames of the windows that hold that tone.
inline size_t toneFrames(const Wav& wav, int tone, size_t nWindow = 2048, double fQuiet = 0.02)
{
    size_t frames = 0;
    for (size_t first = 0; first + nWindow <= wav.frames(); first += nWindow)
        if (windowTone(wav, first, nWindow, {tone}, fQuiet) == tone)
            frames += nWindow;
    return frames;
}

inline bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

inline bool haveSox()
{
    return run("command -v sox > /dev/null 2>&1");
}

// The first of the tools that is not installed, or empty when all are.
inline std::string missingTool(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (!run(std::string("command -v ") + tool + " > /dev/null 2>&1"))
            return tool;
    return "";
}

// A fresh folder for one test, made the working folder for the test's duration.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/ravelmoor-mix-XXXXXX";
        const char* pMade = mkdtemp(pattern);
        m_sPath = pMade != nullptr ? pMade : "/tmp";
        char cwd[4096];
        m_sOld = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/tmp";
        if (chdir(m_sPath.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << m_sPath;
    }
    ~ScratchFolder()
    {
        if (chdir(m_sOld.c_str()) != 0)
            std::perror("chdir");
        run("rm -rf '" + m_sPath + "'");
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_sPath; }
    std::string file(const std::string& name) const { return m_sPath + "/" + name; }

private:
    std::string m_sPath;
    std::string m_sOld;
};

} // namespace soundmix
