// Writes the generated bundle: every picture, sound and piece of music under its bundle name,
// and MANIFEST.tsv listing them (name, kind, format, size or rate/channels/bits, seconds).
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "MoviePainter.h"
#include "SoundSynth.h"

class BundleWriter {
public:
    // Pictures, sounds and music are written into the folder (which must exist).
    explicit BundleWriter(std::string dir) : m_Dir(std::move(dir)) {}

    // PNG or PVR by the name's extension.
    bool picture(const std::string& name, const Canvas& canvas);
    bool wav(const std::string& name, const PcmSound& sound);
    // Encoded by the encoder process; several run at once, finishMusic waits for all of them.
    bool mp3(const std::string& name, const PcmSound& sound, int nKbps);
    // Encoded by FFmpeg's command-line tool from the title card (MPEG-4 video, AAC sound, every
    // encoder in its exact mode, so the same card gives the same bytes); waited for with the music.
    bool movie(const MoviePainter::Movie& movie);
    bool finishMusic();
    // A file the bundle names but no generator makes, or another tool's output.
    void listed(const std::string& name, const std::string& kind, const std::string& format, const std::string& detail);
    // Writes MANIFEST.tsv, rows sorted by name; the last file written, so its time says the
    // bundle is complete.
    bool writeManifest() const;
    // Takes over the rows of another writer of the same folder (one that ran on another thread).
    void merge(const BundleWriter& other);

private:
    struct Row {
        std::string name, kind, format, detail, seconds;
    };
    struct Job {
        int nPid;
        std::string tempPath;  // the encoder's input, removed when it is done
        std::string name;
        std::string tool;
    };
    bool waitOne();
    // Starts the encoder on args (args[0] the program); false when it cannot be started.
    bool spawn(std::vector<std::string> args, const std::string& tempPath, const std::string& name);

    std::string m_Dir;
    std::vector<Row> m_Rows;
    std::vector<Job> m_Jobs; // running encoder processes
    bool m_bFailed = false;
};

namespace BundleWriterLimits {
constexpr int kParallelEncoders = 2; // encoder processes at once
}
