// Files of the bundle. MP3s are encoded by Debian's lame with no informational first frame, so
// that every frame of a file is audio; the encoder reads a temporary WAV that is removed after.
// Movies are encoded by ffmpeg from a temporary PNG of their title card.
#include "BundleWriter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PictureFiles.h"

// Writes the bundle's files into m_Dir and gathers one manifest row per file. Pictures and WAVs
// are finished when their method returns; mp3() and movie() write a temporary input and hand it to
// spawn(), which starts the encoder and queues it in m_Jobs. waitOne() collects a finished
// encoder, deletes its input and keeps a failure in m_bFailed. finishMusic() must therefore run
// before the encoded files are used or the result is judged, and writeManifest() comes last, once
// the rows of other writers are merged.
extern char** environ;

namespace {

// The text after the last dot: "a.b.png" gives "png". Without a dot, rfind gives npos, which wraps
// to 0 when 1 is added, so the whole name comes back.
std::string extensionOf(const std::string& name) { return name.substr(name.rfind('.') + 1); }

// Fixed at three decimals, so 1.5 becomes "1.500"; the same text serves the manifest and ffmpeg's
// durations.
std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

} // namespace

bool BundleWriter::picture(const std::string& name, const Canvas& canvas)
{
    const std::string format = extensionOf(name);
    const std::string path = m_Dir + "/" + name;
    // Every extension but "pvr" is written as PNG data.
    const bool bOk = format == "pvr" ? PictureFiles::writePvr(canvas, path) : PictureFiles::writePng(canvas, path);
    m_Rows.push_back({name, "picture", format, std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()), "-"});
    return bOk;
}

bool BundleWriter::wav(const std::string& name, const PcmSound& sound)
{
    const std::vector<uint8_t> bytes = SoundSynth::wavBytes(sound);
    std::ofstream file(m_Dir + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    m_Rows.push_back({name, "sound", "wav", std::to_string(sound.nRate) + "/" + std::to_string(sound.nChannels) + "/16",
                      seconds(sound.seconds())});
    if (!file) {
        std::fprintf(stderr, "bundlegen: cannot write %s\n", name.c_str());
        return false;
    }
    return true;
}

bool BundleWriter::mp3(const std::string& name, const PcmSound& sound, int nKbps)
{
    // Blocks until an encoder slot is free. The result of waitOne() can be dropped here because a
    // failure stays in m_bFailed for finishMusic().
    while (static_cast<int>(m_Jobs.size()) >= BundleWriterLimits::kParallelEncoders)
        waitOne();
    const std::string wavPath = m_Dir + "/." + name + ".wav";
    const std::string outPath = m_Dir + "/" + name;
    {
        // The inner scope closes the WAV before the encoder starts, so that lame never reads a
        // partly flushed file.
        const std::vector<uint8_t> bytes = SoundSynth::wavBytes(sound);
        std::ofstream file(wavPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "bundlegen: cannot write %s\n", wavPath.c_str());
            return false;
        }
    }
    // Constant bit rate at the input's own rate and channel mode, no informational frame, no
    // tags, no replay-gain analysis.
    const std::string kbps = std::to_string(nKbps);
    // lame takes the rate in kHz; any rate other than 44100 is passed as 22.05.
    const std::string rate = sound.nRate == 44100 ? "44.1" : "22.05";
    std::vector<std::string> args = {"lame", "--quiet", "-t", "--cbr", "-b", kbps, "--resample", rate,
                                     "-m", sound.nChannels == 2 ? "s" : "m", "--noreplaygain", wavPath, outPath};
    if (!spawn(std::move(args), wavPath, name))
        return false;
    // The row is added once the encoder has started, not when it succeeds; only finishMusic()
    // tells whether the file was made.
    m_Rows.push_back({name, "music", "mp3", std::to_string(sound.nRate) + "/" + std::to_string(sound.nChannels) + "/" + kbps + "k",
                      seconds(sound.seconds())});
    return true;
}

bool BundleWriter::movie(const MoviePainter::Movie& movie)
{
    while (static_cast<int>(m_Jobs.size()) >= BundleWriterLimits::kParallelEncoders)
        waitOne();
    const std::string cardPath = m_Dir + "/." + movie.name + ".png";
    if (!PictureFiles::writePng(movie.card, cardPath)) {
        std::fprintf(stderr, "bundlegen: cannot write %s\n", cardPath.c_str());
        m_bFailed = true;
        return false;
    }
    const std::string length = seconds(movie.fSeconds);
    const std::string fps = std::to_string(MoviePainter::kFramesPerSecond);
    const std::string size = std::to_string(movie.card.width()) + "x" + std::to_string(movie.card.height());
    // The white bar grows from the left edge to the right one over the movie's length.
    const std::string filter = "[0:v][1:v]overlay=x='W*t/" + length + "-W':y=" +
                               std::to_string(MoviePainter::kBarTop) + ":eval=frame,format=yuv420p[v]";
    // The order of the inputs matters: 0 is the card, 1 the bar and 2 the tone, and both the
    // filter and "-map 2:a" refer to them by number. The bitexact flags, dropped metadata and
    // single thread keep the output repeatable.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-loop", "1", "-framerate", fps, "-t", length, "-i", cardPath,
        "-f", "lavfi", "-i", "color=c=white:s=" + std::to_string(movie.card.width()) + "x" + std::to_string(MoviePainter::kBarHeight) +
                              ":r=" + fps + ":d=" + length,
        "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(movie.nToneHz) + ":sample_rate=44100:duration=" + length,
        "-filter_complex", filter, "-map", "[v]", "-map", "2:a", "-t", length,
        "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", "-b:a", "64k", "-ac", "2",
        "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1", "-threads", "1",
        "-f", "mp4", m_Dir + "/" + movie.name};
    if (!spawn(std::move(args), cardPath, movie.name))
        return false;
    m_Rows.push_back({movie.name, "movie", "m4v", size + "/" + fps + "fps/" + std::to_string(movie.nToneHz) + "Hz", length});
    return true;
}

bool BundleWriter::spawn(std::vector<std::string> args, const std::string& tempPath, const std::string& name)
{
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before posix_spawnp
    // returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t nPid = 0;
    if (posix_spawnp(&nPid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bundlegen: cannot run %s for %s (is it installed?)\n", args[0].c_str(), name.c_str());
        // No job was queued to own the temporary file, so it is removed here.
        std::remove(tempPath.c_str());
        m_bFailed = true;
        return false;
    }
    m_Jobs.push_back({nPid, tempPath, name, args[0]});
    return true;
}

bool BundleWriter::waitOne()
{
    if (m_Jobs.empty())
        return true;
    int nStatus = 0;
    // Takes whichever child ends first, not the oldest, so a slot frees up as early as possible.
    const pid_t nPid = waitpid(-1, &nStatus, 0);
    const auto it = std::find_if(m_Jobs.begin(), m_Jobs.end(), [nPid](const Job& job) { return job.nPid == nPid; });
    if (it == m_Jobs.end())
        return true;
    std::remove(it->tempPath.c_str());
    // An encoder killed by a signal has no exit status and counts as failed too.
    const bool bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    if (!bOk) {
        std::fprintf(stderr, "bundlegen: %s failed on %s\n", it->tool.c_str(), it->name.c_str());
        m_bFailed = true;
    }
    m_Jobs.erase(it);
    return bOk;
}

bool BundleWriter::finishMusic()
{
    while (!m_Jobs.empty())
        waitOne();
    // Also reports failures from earlier waits, failed starts and merged writers, since nothing
    // here clears the flag.
    return !m_bFailed;
}

// Adds a row only; the file itself is not written or checked here.
void BundleWriter::listed(const std::string& name, const std::string& kind, const std::string& format, const std::string& detail)
{
    m_Rows.push_back({name, kind, format, detail, "-"});
}

bool BundleWriter::writeManifest() const
{
    std::vector<Row> rows = m_Rows;
    // Sorted by name, so the manifest does not depend on the order in which files were made or
    // writers merged.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    const std::string path = m_Dir + "/MANIFEST.tsv";
    const std::string temp = path + ".part";
    {
        // Closed at the end of this scope, before the rename, so the renamed file has its whole
        // content. A failure seen here leaves an earlier manifest in place.
        std::ofstream file(temp, std::ios::binary);
        file << "# name\tkind\tformat\tdetail\tseconds\n"
             << "# detail: pictures WIDTHxHEIGHT; sounds RATE/CHANNELS/BITS; music RATE/CHANNELS/KBPS\n";
        for (const Row& row : rows)
            file << row.name << '\t' << row.kind << '\t' << row.format << '\t' << row.detail << '\t' << row.seconds << '\n';
        if (!file)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    return !error;
}

// Running jobs are not taken over: call finishMusic() on the other writer first, or its later
// failures never reach this one.
void BundleWriter::merge(const BundleWriter& other)
{
    m_Rows.insert(m_Rows.end(), other.m_Rows.begin(), other.m_Rows.end());
    m_bFailed = m_bFailed || other.m_bFailed;
}
