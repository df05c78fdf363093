// zvon-render: opens sound files with the audio engine, plays them together (each once, or N
// times with --loop N, whatever loop a file names itself) and renders the mix through the
// non-real-time WAV writer until every channel has stopped. A MOD, S3M, XM or IT song plays
// once to where a row would repeat (it is measured as --accurate measures it), unless --seconds
// gives the render's length. Uses nothing of the engine but its public interface.
//
//   zvon-render [-o out.wav] [--rate R] [--channels C] [--loop N] [--stream]
//               [--dsp TYPE[,INDEX=VALUE...]]... [--play-dsp TYPE[,INDEX=VALUE...]]... [--seconds S]
//               [--accurate] [--compressed] [--subsound N] [--dls FILE] [--polyphony N]
//               [--position X,Y,Z] [--distance MIN,MAX] [--rolloff inverse|linear]
//               [--reverb ROOM_MB,DECAY_S] [--realtime] [--profile-port PORT] [--timeout S] file...
//
// --stream decodes the files while they play instead of loading them whole first.
// --dsp creates an effect unit of that DSP type, sets the listed parameters and adds it to the
// master channel group: every file passes through the units in the order given.
// --play-dsp plays a unit on a channel of its own; with --seconds the render lasts S seconds
// (files are cut there), and files are then optional (the mix is stereo at --rate or 48 kHz).
// --accurate opens the files in accurate-time mode: compressed files are scanned for their
// exact length, so the render ends at the last decoded frame rather than at an estimate.
// --compressed keeps IMA ADPCM samples compressed in memory: they play through the engine's
// decoding units (other data is decoded when loaded, as without it). --subsound N plays subsound
// N of each file (a sound bank's sample) instead of the file's own sound. --dls names the
// instrument bank MIDI files play through (a MIDI file fails without one); --polyphony sets their
// number of voices (32 when not given). A file name may be an http:// URL; a server that closes
// before the Content-Length it announced fails the render, loaded or streamed. A render with a
// URL among its files must end within --timeout S seconds (60 without it): a server that sends
// too slowly or stalls fails it, and nothing is written.
// --position plays each file as a 3D sound at that point (world units); the listener stays at the
// origin facing +z with +y up and +x to its right. --distance sets the 3D sounds' minimum and
// maximum distance (1 and 10,000 without it), --rolloff their distance law.
// --reverb puts every file in a reverb: the global reverb's first instance gets an environment
// with that room level (millibels, -10000..0) and decay time (seconds, 0.1..20), room high
// frequencies at 0 and the other properties at their defaults; the render goes on until the
// tail has died away.
// --realtime renders through the real-time WAV writer and updates about every 20 ms, so a file
// takes as long to render as it plays. --profile-port PORT starts the engine's statistics
// server on that port (0: 9264), so a viewer can connect while the render runs.
// An interrupt (SIGINT) or SIGTERM ends the render at its next update: the file keeps what was
// rendered, and the exit status is 128 plus the signal's number.
// The WAV file is written beside the output's name and takes it only when the render succeeded
// whole: a failed render (an input that did not play, a full disk) leaves no output, and what
// the name held before stays as it was.
// A stream whose data fails while it plays is reported with the engine's result and fails the
// render.
#include "HelpOption.h"
#include "ZvonResultText.h"
#include "ZvonShownName.h"
#include "files/StandardOutput.h"
#include "files/WholeFile.h"
#include "zvon.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t gInterrupted = 0;  // the signal that ends the render, 0 while none

extern "C" void onInterrupt(int signal) { gInterrupted = signal; }

// A unit asked for on the command line: its DSP type and the parameters to set, in order.
struct UnitRequest {
    int nType = 0;
    std::vector<std::pair<int, float>> aParameters;
};

struct Options {
    std::string sOutput = "zvonoutput.wav";
    int nRate = 0;          // Hz; 0: the first file's own rate
    int nChannels = 0;      // 0: the widest file's, at most 2
    int nLoops = 1;         // times each file plays
    bool bStream = false;   // decode while playing
    double fSeconds = 0.0;  // render length; 0: until every file has played
    std::vector<UnitRequest> aEffects;  // --dsp, in order
    std::vector<UnitRequest> aPlayed;   // --play-dsp
    bool bAccurate = false; // scan compressed files for their exact length
    bool bCompressed = false; // keep samples compressed, decoded while they play
    int nSubsound = -1;       // the subsound of each file to play; -1: the file's own sound
    std::string sBank;        // --dls: the instrument bank of MIDI files; empty: none
    int nPolyphony = 0;       // --polyphony: voices of a MIDI song; 0: the codec's 32
    bool b3D = false;         // --position given
    ZVON_VECTOR oPosition = {0.0f, 0.0f, 0.0f};
    float fMinDistance = 1.0f;
    float fMaxDistance = 10000.0f;
    bool bLinear = false;     // linear rolloff instead of the inverse law
    bool bRealtime = false;   // mix at wall-clock pace
    bool bReverb = false;     // --reverb given
    int nReverbRoom = 0;      // mB
    float fReverbDecay = 1.0f; // s
    int nProfilePort = -1;    // the statistics server's port; -1: no server
    double fTimeout = 60.0;   // s a render from a URL may take in all
    bool bHelp = false;       // --help: the usage asked for, nothing rendered
    std::vector<std::string> aFiles;
};

const char* const kUsage =
    "usage: zvon-render [-o out.wav] [--rate R] [--channels C] [--loop N] [--stream]\n"
    "                   [--dsp TYPE[,INDEX=VALUE...]]... [--play-dsp TYPE[,INDEX=VALUE...]]...\n"
    "                   [--seconds S] [--accurate] [--compressed] [--subsound N] [--dls FILE]\n"
    "                   [--polyphony N] [--position X,Y,Z] [--distance MIN,MAX]\n"
    "                   [--rolloff inverse|linear] [--reverb ROOM_MB,DECAY_S] [--realtime]\n"
    "                   [--profile-port PORT] [--timeout S] file...\n"
    "The mix goes to out.wav (default zvonoutput.wav in the working folder).\n"
    "Each file plays once (N times with --loop N), whatever loop it names; a MOD, S3M, XM or IT\n"
    "song ends where a row would repeat. --seconds S renders S seconds instead.\n";

bool parseInt(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < low || value > high) {
        return false;
    }
    *out = int(value);
    return true;
}

// TYPE[,INDEX=VALUE...]
bool parseUnit(const char* text, UnitRequest* unit)
{
    std::string rest = text;
    size_t comma = rest.find(',');
    if (!parseInt(rest.substr(0, comma).c_str(), -1000000, 1000000, &unit->nType)) {
        return false;
    }
    while (comma != std::string::npos) {
        rest = rest.substr(comma + 1);
        comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        const size_t equals = item.find('=');
        int index = 0;
        if (equals == std::string::npos || !parseInt(item.substr(0, equals).c_str(), -1000000, 1000000, &index)) {
            return false;
        }
        const std::string value = item.substr(equals + 1);
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        if (value.empty() || *end || !std::isfinite(v)) {
            return false;
        }
        unit->aParameters.emplace_back(index, v);
    }
    return true;
}

// Comma-separated finite numbers, exactly `count` of them.
bool parseFloats(const char* text, int count, float* out)
{
    const char* at = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at || !std::isfinite(value) || std::fabs(value) > 1e9) {
            return false;
        }
        out[i] = float(value);
        if (i + 1 < count) {
            if (*end != ',') {
                return false;
            }
            at = end + 1;
        } else if (*end) {
            return false;
        }
    }
    return true;
}

bool parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (tools::asksForHelp(arg)) {
            options->bHelp = true;
            return true;
        }
        if ((arg == "-o" || arg == "--output") && hasValue) {
            options->sOutput = argv[++i];
        } else if (arg == "--rate" && hasValue) {
            if (!parseInt(argv[++i], 8000, 192000, &options->nRate)) {
                std::fprintf(stderr, "zvon-render: --rate must be 8000..192000\n");
                return false;
            }
        } else if (arg == "--channels" && hasValue) {
            if (!parseInt(argv[++i], 1, 8, &options->nChannels)) {
                std::fprintf(stderr, "zvon-render: --channels must be 1..8\n");
                return false;
            }
        } else if (arg == "--loop" && hasValue) {
            if (!parseInt(argv[++i], 1, 1000000, &options->nLoops)) {
                std::fprintf(stderr, "zvon-render: --loop must be 1 or more\n");
                return false;
            }
        } else if (arg == "--realtime") {
            options->bRealtime = true;
        } else if (arg == "--profile-port" && hasValue) {
            if (!parseInt(argv[++i], 0, 65535, &options->nProfilePort)) {
                std::fprintf(stderr, "zvon-render: --profile-port must be 0..65535\n");
                return false;
            }
        } else if (arg == "--stream") {
            options->bStream = true;
        } else if ((arg == "--dsp" || arg == "--play-dsp") && hasValue) {
            UnitRequest unit;
            if (!parseUnit(argv[++i], &unit)) {
                std::fprintf(stderr, "zvon-render: %s takes TYPE[,INDEX=VALUE...]\n", arg.c_str());
                return false;
            }
            (arg == "--dsp" ? options->aEffects : options->aPlayed).push_back(unit);
        } else if (arg == "--seconds" && hasValue) {
            char* end = nullptr;
            options->fSeconds = std::strtod(argv[++i], &end);
            if (!argv[i][0] || *end || !(options->fSeconds > 0.0) || options->fSeconds > 86400.0) {
                std::fprintf(stderr, "zvon-render: --seconds must be above 0 and at most a day\n");
                return false;
            }
        } else if (arg == "--timeout" && hasValue) {
            char* end = nullptr;
            options->fTimeout = std::strtod(argv[++i], &end);
            if (!argv[i][0] || *end || !(options->fTimeout > 0.0) || options->fTimeout > 86400.0) {
                std::fprintf(stderr, "zvon-render: --timeout must be above 0 and at most a day\n");
                return false;
            }
        } else if (arg == "--accurate") {
            options->bAccurate = true;
        } else if (arg == "--subsound" && hasValue) {
            if (!parseInt(argv[++i], 0, INT_MAX, &options->nSubsound)) {
                std::fprintf(stderr, "zvon-render: --subsound must be a whole number, 0 or more\n");
                return false;
            }
        } else if (arg == "--dls" && hasValue) {
            options->sBank = argv[++i];
        } else if (arg == "--polyphony" && hasValue) {
            if (!parseInt(argv[++i], 1, 4096, &options->nPolyphony)) {
                std::fprintf(stderr, "zvon-render: --polyphony must be 1..4096\n");
                return false;
            }
        } else if (arg == "--position" && hasValue) {
            float xyz[3];
            if (!parseFloats(argv[++i], 3, xyz)) {
                std::fprintf(stderr, "zvon-render: --position needs X,Y,Z\n");
                return false;
            }
            options->oPosition = {xyz[0], xyz[1], xyz[2]};
            options->b3D = true;
        } else if (arg == "--distance" && hasValue) {
            float range[2];
            if (!parseFloats(argv[++i], 2, range) || range[0] < 0.0f || range[1] < range[0]) {
                std::fprintf(stderr, "zvon-render: --distance needs MIN,MAX with 0 <= MIN <= MAX\n");
                return false;
            }
            options->fMinDistance = range[0];
            options->fMaxDistance = range[1];
        } else if (arg == "--rolloff" && hasValue) {
            const std::string law = argv[++i];
            if (law != "inverse" && law != "linear") {
                std::fprintf(stderr, "zvon-render: --rolloff must be inverse or linear\n");
                return false;
            }
            options->bLinear = law == "linear";
        } else if (arg == "--reverb" && hasValue) {
            float reverb[2] = {};
            if (!parseFloats(argv[++i], 2, reverb) || !(reverb[0] >= -10000.0f && reverb[0] <= 0.0f) ||
                !(reverb[1] >= 0.1f && reverb[1] <= 20.0f)) {
                std::fprintf(stderr, "zvon-render: --reverb needs ROOM_MB,DECAY_S with -10000 <= ROOM_MB <= 0 "
                                     "and 0.1 <= DECAY_S <= 20\n");
                return false;
            }
            options->bReverb = true;
            options->nReverbRoom = int(std::lround(reverb[0]));
            options->fReverbDecay = reverb[1];
        } else if (arg == "--compressed") {
            options->bCompressed = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "zvon-render: unknown option %s\n", arg.c_str());
            return false;
        } else {
            options->aFiles.push_back(arg);
        }
    }
    if (!options->aPlayed.empty() && options->fSeconds <= 0.0) {
        std::fprintf(stderr, "zvon-render: --play-dsp needs --seconds\n");
        return false;
    }
    if (options->aFiles.empty() && options->aPlayed.empty()) {
        std::fprintf(stderr, "zvon-render: no input files\n");
        return false;
    }
    return true;
}

// Checks that the finished 16-bit WAV file behind fd (the output's temporary, a regular file open
// for reading and writing) holds at least the `mixed` frames the audio system mixed, its data's size
// agreeing with the file's length; then, unless `keep` is UINT64_MAX, rewrites the sizes so that it
// ends after `keep` frames: the writer mixes whole blocks, and the silence after the last sound is
// not part of the render. Works on the descriptor: the file is never opened again by name.
bool finishWav(int fd, uint64_t mixed, uint64_t keep, int channels)
{
    const auto readAt = [fd](uint64_t at, uint8_t* bytes, size_t count) {
        return ::pread(fd, bytes, count, off_t(at)) == ssize_t(count);
    };
    const auto put32 = [fd](uint64_t at, uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return ::pwrite(fd, b, 4, off_t(at)) == 4;
    };
    struct stat status {};
    uint8_t header[12];
    if (::fstat(fd, &status) != 0 || !readAt(0, header, sizeof(header)) || std::memcmp(header, "RIFF", 4) != 0) {
        return false;
    }
    const uint64_t length = uint64_t(status.st_size);
    for (uint64_t at = 12; at + 8 <= length;) {
        uint8_t chunk[8];
        if (!readAt(at, chunk, 8)) {
            return false;
        }
        const uint32_t size = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 |
                              uint32_t(chunk[7]) << 24;
        if (std::memcmp(chunk, "data", 4) == 0) {
            const uint64_t frameBytes = uint64_t(channels) * 2;
            if (length != at + 8 + size || size < mixed * frameBytes) {
                return false;
            }
            if (keep == UINT64_MAX) {
                return true;
            }
            const uint32_t data = uint32_t(std::min<uint64_t>(size, keep * frameBytes));
            const uint32_t riff = uint32_t(at + data);  // the file's size less 8
            return put32(at + 4, data) && put32(4, riff) && ::ftruncate(fd, off_t(at + 8 + data)) == 0;
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
    return false;
}

// What a MIDI file needs to open: the bank and the voices asked for.
ZVON_CREATESOUNDEXINFO musicInfo(const Options& options)
{
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    info.dlsname = options.sBank.empty() ? nullptr : options.sBank.c_str();
    info.maxpolyphony = options.nPolyphony;
    // A stream plays its subsounds itself: it starts on the one asked for.
    if (options.bStream && options.nSubsound > 0) {
        info.initialsubsound = options.nSubsound;
    }
    return info;
}

// The sound that plays: a sample's subsound, or a stream (started on its subsound at the open).
ZVON_RESULT heardSound(const Options& options, ZVON::Sound* sound, ZVON::Sound** heard)
{
    *heard = sound;
    if (options.nSubsound < 0) {
        return ZVON_OK;
    }
    if (options.bStream) {
        int count = 0;
        const ZVON_RESULT r = sound->getNumSubSounds(&count);
        return r != ZVON_OK ? r : options.nSubsound < std::max(count, 1) ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
    }
    const ZVON_RESULT r = sound->getSubSound(options.nSubsound, heard);
    return r == ZVON_OK && !*heard ? ZVON_ERR_INVALID_PARAM : r;
}

// True for a name the engine fetches over the network.
bool isUrl(const std::string& name)
{
    auto starts = [&](const char* scheme) { return strncasecmp(name.c_str(), scheme, std::strlen(scheme)) == 0; };
    return starts("http:") || starts("https:") || starts("mms:");
}

// The deadline of a render from the network: a server that trickles its data a byte at a time
// keeps every read alive, so no time-out of the connection ever ends it. Once the deadline has
// passed before the render has finished, the render fails at once (the engine may be waiting in
// a read): the output's temporary is removed and the program exits 1.
class Deadline {
public:
    Deadline(double seconds, const std::string& name, platform::WholeFile* output)
        : m_sName(name), m_pOutput(output)
    {
        m_oThread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_oLock);
            if (m_oChanged.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_bFinished; })) {
                return;
            }
            std::fprintf(stderr, "zvon-render: %s: not rendered within %g s: the server sends too slowly or stalls\n",
                         m_sName.c_str(), seconds);
            if (!m_pOutput->writesInPlace()) {
                m_pOutput->abandon();
            }
            std::fprintf(stderr, "zvon-render: nothing written to %s\n", m_pOutput->path().c_str());
            platform::endProcessAtOnce(1);
        });
    }
    ~Deadline() { finish(); }
    // The network is done with: the deadline no longer applies.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_oLock);
            m_bFinished = true;
        }
        m_oChanged.notify_all();
        if (m_oThread.joinable()) {
            m_oThread.join();
        }
    }

private:
    std::string m_sName;
    platform::WholeFile* m_pOutput;
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    bool m_bFinished = false;
    std::thread m_oThread;
};

// Creates the unit and sets its parameters; reports a failure with the engine's result.
ZVON::DSP* makeUnit(ZVON::System* system, const UnitRequest& request, const char* option)
{
    ZVON::DSP* unit = nullptr;
    ZVON_RESULT r = system->createDSPByType(request.nType, &unit);
    if (r != ZVON_OK) {
        std::fprintf(stderr, "zvon-render: %s %d: cannot create the unit (%d)\n", option, request.nType, int(r));
        return nullptr;
    }
    for (const auto& [index, value] : request.aParameters) {
        r = unit->setParameter(index, value);
        if (r != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: %s %d: cannot set parameter %d to %g (%d)\n", option, request.nType,
                         index, double(value), int(r));
            unit->release();
            return nullptr;
        }
    }
    return unit;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.bHelp)
        return tools::printHelp(kUsage);
    platform::WholeFile output(options.sOutput);
    std::string outputError;
    if (!output.begin(&outputError)) {
        std::fprintf(stderr, "zvon-render: %s\n", outputError.c_str());
        return 1;
    }
    std::unique_ptr<Deadline> deadline;
    for (const std::string& name : options.aFiles) {
        if (isUrl(name)) {
            deadline = std::make_unique<Deadline>(options.fTimeout, tools::zvonShownName(name), &output);
            break;
        }
    }

    ZVON::System* system = nullptr;
    ZVON_RESULT r = ZVON_System_Create(&system);
    if (r != ZVON_OK) {
        std::fprintf(stderr, "zvon-render: cannot create the audio system (%d)\n", int(r));
        return 1;
    }
    // Sounds are opened on an uninitialised system to learn their rate and channels; a second,
    // initialised system then plays them.
    int rate = options.nRate;
    int channels = options.nChannels;
    // Tracker songs play on for ever unless measured: without --seconds they are opened in
    // accurate-time mode, so that they end where a row would repeat.
    std::vector<bool> songs(options.aFiles.size(), false);
    {
        ZVON::System* probe = nullptr;
        if (ZVON_System_Create(&probe) == ZVON_OK && probe->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) == ZVON_OK &&
            probe->init(1, 0, nullptr) == ZVON_OK) {
            int widest = 0;
            for (size_t i = 0; i < options.aFiles.size(); ++i) {
                const std::string& name = options.aFiles[i];
                ZVON::Sound* sound = nullptr;
                // Only opened: described, its data not read (it is read once, to play, below).
                const ZVON_MODE probeMode = ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_ONLY |
                                            (options.bAccurate ? ZVON_MODE(ZVON_MODE_ACCURATE_TIME) : ZVON_MODE(0));
                ZVON_CREATESOUNDEXINFO info = musicInfo(options);
                const ZVON_RESULT opened = options.bStream ? probe->createStream(name.c_str(), probeMode, &info, &sound)
                                                           : probe->createSound(name.c_str(), probeMode, &info, &sound);
                if (opened != ZVON_OK) {
                    continue;  // reported below, when the file is opened for playing
                }
                ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
                sound->getFormat(&type, nullptr, nullptr, nullptr);
                songs[i] = type == ZVON_SOUND_TYPE_MOD || type == ZVON_SOUND_TYPE_S3M || type == ZVON_SOUND_TYPE_XM ||
                           type == ZVON_SOUND_TYPE_IT;
                ZVON::Sound* heard = nullptr;
                if (heardSound(options, sound, &heard) != ZVON_OK) {
                    sound->release();
                    continue;
                }
                float frequency = 0.0f;
                int soundChannels = 0;
                heard->getDefaults(&frequency, nullptr, nullptr, nullptr);
                heard->getFormat(nullptr, nullptr, &soundChannels, nullptr);
                if (rate == 0 && frequency >= 8000.0f && frequency <= 192000.0f) {
                    rate = int(std::lround(frequency));
                }
                widest = std::max(widest, soundChannels);
                sound->release();
            }
            if (channels == 0 && widest > 0) {
                // A 3D sound is placed between two speakers at least.
                channels = options.b3D ? 2 : std::clamp(widest, 1, 2);
            }
        }
        if (probe) {
            probe->release();
        }
    }
    if (rate == 0) {
        rate = 48000;
    }
    if (channels == 0) {
        channels = 2;
    }

    const uint64_t fixedFrames = options.fSeconds > 0.0 ? uint64_t(std::llround(options.fSeconds * rate)) : 0;

    r = system->setOutput(options.bRealtime ? ZVON_OUTPUTTYPE_WAVWRITER : ZVON_OUTPUTTYPE_WAVWRITER_NRT);
    if (r == ZVON_OK && options.nProfilePort >= 0) {
        r = system->setProfilePort(static_cast<unsigned short>(options.nProfilePort));
    }
    if (r == ZVON_OK) {
        r = system->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCM16, channels, 8, 1);
    }
    if (r == ZVON_OK) {
        r = system->setSpeakerMode(channels == 1 ? ZVON_SPEAKERMODE_MONO
                                   : channels == 2 ? ZVON_SPEAKERMODE_STEREO
                                   : channels == 4 ? ZVON_SPEAKERMODE_QUAD
                                   : channels == 6 ? ZVON_SPEAKERMODE_5POINT1
                                   : channels == 8 ? ZVON_SPEAKERMODE_7POINT1
                                                   : ZVON_SPEAKERMODE_RAW);
    }
    if (r == ZVON_OK) {
        // The writer writes through the descriptor judged above, never opening the name again: a
        // device there (a terminal nobody reads) fails the render instead of holding it.
        ZVON_WAVWRITER_TARGET target{output.descriptor(), options.sOutput.c_str()};
        r = system->init(int(options.aFiles.size() + options.aPlayed.size()),
                         ZVON_INIT_WAVWRITER_DESCRIPTOR |
                             (options.nProfilePort >= 0 ? ZVON_INITFLAGS(ZVON_INIT_ENABLE_PROFILE) : ZVON_INITFLAGS(0)),
                         &target);
    }
    if (r != ZVON_OK) {
        std::fprintf(stderr, "zvon-render: cannot start the audio system for %s (%d)\n", options.sOutput.c_str(),
                     int(r));
        system->release();
        return 1;
    }

    if (options.bReverb) {
        ZVON_REVERB_PROPERTIES reverb = {};
        reverb.instance = 0;
        r = system->getReverbProperties(&reverb);
        if (r == ZVON_OK) {
            reverb.environment = 0;
            reverb.room = options.nReverbRoom;
            reverb.roomHF = 0;
            reverb.decayTime = options.fReverbDecay;
            r = system->setReverbProperties(&reverb);
        }
        if (r != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: --reverb: cannot set up the reverb (%d)\n", int(r));
            system->release();
            return 1;
        }
    }
    // After the last file the reverb's tail plays out: its decay time plus its pre-delays.
    const uint64_t tailFrames =
        options.bReverb ? uint64_t(std::llround((double(options.fReverbDecay) + 0.1) * rate)) : 0;

    int failures = 0;
    std::vector<ZVON::DSP*> units;
    ZVON::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    for (const UnitRequest& request : options.aEffects) {
        ZVON::DSP* unit = makeUnit(system, request, "--dsp");
        if (!unit) {
            system->release();
            return 1;
        }
        units.push_back(unit);
        r = master ? master->addDSP(unit) : ZVON_ERR_INTERNAL;
        if (r != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: --dsp %d: cannot add the unit (%d)\n", request.nType, int(r));
            system->release();
            return 1;
        }
    }
    std::vector<ZVON::Channel*> unitChannels;
    for (const UnitRequest& request : options.aPlayed) {
        ZVON::DSP* unit = makeUnit(system, request, "--play-dsp");
        if (!unit) {
            system->release();
            return 1;
        }
        units.push_back(unit);
        ZVON::Channel* channel = nullptr;
        r = system->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel);
        if (r != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: --play-dsp %d: cannot play the unit (%d)\n", request.nType, int(r));
            system->release();
            return 1;
        }
        unitChannels.push_back(channel);
    }

    uint64_t longest = 0;  // output frames the longest sound lasts
    std::vector<ZVON::Sound*> sounds;  // as opened: released at the end
    std::vector<ZVON::Sound*> heard;   // what plays: the sound, or its subsound
    std::vector<std::string> heardNames;
    std::vector<ZVON::Channel*> playing;
    for (size_t i = 0; i < options.aFiles.size(); ++i) {
        const std::string& name = options.aFiles[i];
        ZVON::Sound* sound = nullptr;
        // The file plays once, or N times over: a loop it names itself (a WAV's sampler loop)
        // would play on for ever.
        const bool loops = options.nLoops > 1;
        ZVON_MODE mode = ZVON_MODE_SOFTWARE | (loops ? ZVON_MODE_LOOP_NORMAL : ZVON_MODE_LOOP_OFF);
        if (options.bAccurate || (songs[i] && !fixedFrames)) {
            mode |= ZVON_MODE_ACCURATE_TIME;
        }
        if (options.bCompressed && !options.bStream) {
            mode |= ZVON_MODE_CREATE_COMPRESSED;
        }
        if (options.b3D) {
            mode |= ZVON_MODE_3D | (options.bLinear ? ZVON_MODE(ZVON_MODE_3D_LINEAR_ROLLOFF) : ZVON_MODE(0));
        }
        ZVON_CREATESOUNDEXINFO info = musicInfo(options);
        r = options.bStream ? system->createStream(name.c_str(), mode, &info, &sound)
                            : system->createSound(name.c_str(), mode, &info, &sound);
        if (r != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: %s: %s (%d)\n", tools::zvonShownName(name).c_str(),
                         tools::zvonResultText(r, name), int(r));
            ++failures;
            continue;
        }
        sounds.push_back(sound);
        ZVON::Sound* played = sound;
        if (options.nSubsound >= 0) {
            r = heardSound(options, sound, &played);
            if (r != ZVON_OK) {
                std::fprintf(stderr, "zvon-render: %s: no subsound %d (%d)\n", tools::zvonShownName(name).c_str(),
                             options.nSubsound, int(r));
                ++failures;
                continue;
            }
        }
        heard.push_back(played);
        heardNames.push_back(name);
        // N times over is the whole file N times, whatever loop it names.
        unsigned int frames = 0;
        unsigned int first = 0;
        unsigned int last = 0;
        const bool ownLoop = loops && played->getLength(&frames, ZVON_TIMEUNIT_PCM) == ZVON_OK && frames > 1 &&
                             frames != 0xFFFFFFFFu &&
                             played->getLoopPoints(&first, ZVON_TIMEUNIT_PCM, &last, ZVON_TIMEUNIT_PCM) == ZVON_OK &&
                             (first != 0 || last != frames - 1);
        ZVON::Channel* channel = nullptr;
        r = ownLoop ? played->setLoopPoints(0, ZVON_TIMEUNIT_PCM, frames - 1, ZVON_TIMEUNIT_PCM) : ZVON_OK;
        if (r == ZVON_OK) {
            r = system->playSound(ZVON_CHANNEL_FREE, played, true, &channel);
        }
        if (r == ZVON_OK && ownLoop && options.bStream) {
            // A stream filled its ring with the file's own loop as it opened: filled anew.
            r = channel->setPosition(0, ZVON_TIMEUNIT_PCM);
        }
        if (r == ZVON_OK && loops) {
            r = channel->setLoopCount(options.nLoops - 1);
        }
        if (r == ZVON_OK && options.b3D) {
            const ZVON_VECTOR still = {0.0f, 0.0f, 0.0f};
            r = channel->set3DMinMaxDistance(options.fMinDistance, options.fMaxDistance);
            if (r == ZVON_OK) {
                r = channel->set3DAttributes(&options.oPosition, &still);
            }
        }
        if (r == ZVON_OK && channels == 1 && !options.b3D) {
            // A one-speaker mix hears the left side of the pan law, which is unity at hard left.
            r = channel->setPan(-1.0f);
        }
        if (r == ZVON_OK) {
            r = channel->setPaused(false);
        }
        if (r != ZVON_OK) {
            // A stream whose data failed as it opened (a connection cut short) says why.
            const ZVON_RESULT failure = played->getOpenState(nullptr, nullptr, nullptr);
            if (failure != ZVON_OK) {
                std::fprintf(stderr, "zvon-render: %s: %s (%d)\n", tools::zvonShownName(name).c_str(),
                             tools::zvonResultText(failure, name), int(failure));
            } else {
                std::fprintf(stderr, "zvon-render: %s: cannot play (%d)\n", tools::zvonShownName(name).c_str(), int(r));
            }
            ++failures;
            continue;
        }
        playing.push_back(channel);
    }

    // Each update mixes one block; stop once no channel plays, or after the fixed length.
    if (fixedFrames) {
        longest = fixedFrames;
    }
    bool any = fixedFrames ? true : !playing.empty();
    uint64_t tailEnd = 0;  // DSP clock at which the reverb's tail has played out
    ZVON_RESULT mixed = ZVON_OK;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    while (any && mixed == ZVON_OK && !gInterrupted) {
        if (options.bRealtime) {
            // The writer mixes on its own clock; updates only settle channels and serve viewers.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        mixed = system->update();
        if (fixedFrames) {
            unsigned int hi = 0, lo = 0;
            system->getDSPClock(&hi, &lo);
            any = ((uint64_t(hi) << 32) | lo) < fixedFrames;
            continue;
        }
        any = false;
        for (ZVON::Channel* channel : playing) {
            bool on = false;
            channel->isPlaying(&on);
            any = any || on;
        }
        if (!any && tailFrames) {
            unsigned int hi = 0, lo = 0;
            system->getDSPClock(&hi, &lo);
            const uint64_t now = (uint64_t(hi) << 32) | lo;
            if (tailEnd == 0) {
                tailEnd = now + tailFrames;
            }
            any = now < tailEnd;
        }
    }
    // A mix that stopped because an input's data failed is reported with that input below.
    bool inputFailed = false;
    for (ZVON::Sound* sound : heard) {
        inputFailed = inputFailed || sound->getOpenState(nullptr, nullptr, nullptr) != ZVON_OK;
    }
    if (mixed != ZVON_OK && inputFailed) {
        ++failures;
    } else if (mixed == ZVON_ERR_FILE_BAD) {
        // The writer has said why on its "audio:" line (no room on the disk, a file-size limit, a
        // terminal that does not take the bytes at once).
        std::fprintf(stderr, "zvon-render: cannot write %s: it took only part of the mix (%d)\n",
                     options.sOutput.c_str(), int(mixed));
        ++failures;
    } else if (mixed != ZVON_OK) {
        std::fprintf(stderr, "zvon-render: mixing failed (%d)\n", int(mixed));
        ++failures;
    }
    // A stream whose data failed while it played (a damaged file, a part it cannot decode) ended
    // where the failure came: the render did not play it whole.
    for (size_t i = 0; i < heard.size(); ++i) {
        const ZVON_RESULT failure = heard[i]->getOpenState(nullptr, nullptr, nullptr);
        if (failure != ZVON_OK) {
            std::fprintf(stderr, "zvon-render: %s: %s (%d)\n", tools::zvonShownName(heardNames[i]).c_str(),
                         tools::zvonResultText(failure, heardNames[i]), int(failure));
            ++failures;
        }
    }
    unsigned int clockHigh = 0, clockLow = 0;
    system->getDSPClock(&clockHigh, &clockLow);
    const uint64_t mixedFrames = (uint64_t(clockHigh) << 32) | clockLow;
    if (gInterrupted) {
        longest = UINT64_MAX;  // keep all that was mixed
    }
    // Lengths are read after playing: a stream of unknown length (a network stream) knows it
    // once its data has ended.
    if (!fixedFrames && !gInterrupted) {
        for (ZVON::Sound* sound : heard) {
            unsigned int frames = 0;
            float frequency = 0.0f;
            const ZVON_RESULT known = sound->getLength(&frames, ZVON_TIMEUNIT_PCM);
            // A stream that failed answers nothing more: what it played is in the mix.
            const ZVON_RESULT settled = sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
            if (frames == 0xFFFFFFFFu || known != ZVON_OK || settled != ZVON_OK) {
                longest = UINT64_MAX;  // never learnt: keep all that was mixed
            } else if (frequency > 0.0f && longest != UINT64_MAX) {
                const double out = std::ceil(double(frames) * options.nLoops * double(rate) / double(frequency));
                longest = std::max<uint64_t>(longest, uint64_t(out));
            }
        }
        if (longest != UINT64_MAX) {
            longest += tailFrames;
        }
    }
    for (ZVON::Sound* sound : sounds) {
        sound->release();
    }
    for (ZVON::Channel* channel : unitChannels) {
        channel->stop();
    }
    for (ZVON::DSP* unit : units) {
        unit->release();
    }
    r = system->release();
    if (r != ZVON_OK) {
        std::fprintf(stderr, "zvon-render: closing %s failed (%d)\n", options.sOutput.c_str(), int(r));
        ++failures;
    }
    if (deadline) {
        deadline->finish();  // every file is closed: nothing waits on the network any more
    }
    if (!output.writesInPlace() && !finishWav(output.descriptor(), mixedFrames, longest, channels)) {
        std::fprintf(stderr, "zvon-render: cannot finish %s: the file on the disk does not hold the whole mix\n",
                     options.sOutput.c_str());
        ++failures;
    }
    // Interrupted, the render is what it is; otherwise a failure leaves no output.
    if (failures && !gInterrupted) {
        output.abandon();
        std::fprintf(stderr, "zvon-render: nothing written to %s\n", options.sOutput.c_str());
        return 1;
    }
    if (!output.commit(&outputError)) {
        std::fprintf(stderr, "zvon-render: %s\n", outputError.c_str());
        return 1;
    }
    if (gInterrupted) {
        std::fprintf(stderr, "zvon-render: interrupted; %s holds what was rendered\n", options.sOutput.c_str());
        return 128 + int(gInterrupted);
    }
    return 0;
}
