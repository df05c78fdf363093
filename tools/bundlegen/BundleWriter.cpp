// Files of the bundle. MP3s are encoded by Debian's lame with no informational first frame, so
// that every frame of a file is audio; the encoder reads a temporary WAV that is removed after.
#include "BundleWriter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PictureFiles.h"

extern char** environ;

namespace {

std::string extensionOf(const std::string& name) { return name.substr(name.rfind('.') + 1); }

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
    while (static_cast<int>(m_Jobs.size()) >= BundleWriterLimits::kParallelEncoders)
        waitOne();
    const std::string wavPath = m_Dir + "/." + name + ".wav";
    const std::string outPath = m_Dir + "/" + name;
    {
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
    const std::string rate = sound.nRate == 44100 ? "44.1" : "22.05";
    std::vector<std::string> args = {"lame", "--quiet", "-t", "--cbr", "-b", kbps, "--resample", rate,
                                     "-m", sound.nChannels == 2 ? "s" : "m", "--noreplaygain", wavPath, outPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t nPid = 0;
    if (posix_spawnp(&nPid, "lame", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bundlegen: cannot run lame for %s (is it installed?)\n", name.c_str());
        std::remove(wavPath.c_str());
        m_bFailed = true;
        return false;
    }
    m_Jobs.push_back({nPid, wavPath, name});
    m_Rows.push_back({name, "music", "mp3", std::to_string(sound.nRate) + "/" + std::to_string(sound.nChannels) + "/" + kbps + "k",
                      seconds(sound.seconds())});
    return true;
}

bool BundleWriter::waitOne()
{
    if (m_Jobs.empty())
        return true;
    int nStatus = 0;
    const pid_t nPid = waitpid(-1, &nStatus, 0);
    const auto it = std::find_if(m_Jobs.begin(), m_Jobs.end(), [nPid](const Job& job) { return job.nPid == nPid; });
    if (it == m_Jobs.end())
        return true;
    std::remove(it->wavPath.c_str());
    const bool bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    if (!bOk) {
        std::fprintf(stderr, "bundlegen: lame failed on %s\n", it->name.c_str());
        m_bFailed = true;
    }
    m_Jobs.erase(it);
    return bOk;
}

bool BundleWriter::finishMusic()
{
    while (!m_Jobs.empty())
        waitOne();
    return !m_bFailed;
}

void BundleWriter::listed(const std::string& name, const std::string& kind, const std::string& format, const std::string& detail)
{
    m_Rows.push_back({name, kind, format, detail, "-"});
}

bool BundleWriter::writeManifest() const
{
    std::vector<Row> rows = m_Rows;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    const std::string path = m_Dir + "/MANIFEST.tsv";
    const std::string temp = path + ".part";
    {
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

void BundleWriter::merge(const BundleWriter& other)
{
    m_Rows.insert(m_Rows.end(), other.m_Rows.begin(), other.m_Rows.end());
    m_bFailed = m_bFailed || other.m_bFailed;
}
