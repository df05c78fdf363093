// zvon-info: opens sound files with the audio engine and prints what it found, one block of
// lines per file. Uses nothing of the engine but its public interface.
//
//   zvon-info [--accurate] [--subsounds] [--dls FILE] FILE...
//
// Lines per file: "file: NAME", "type: N", "format: N", "channels: N", "frequency: N",
// "length_pcm: N", "length_ms: N" (each length "unknown" when the engine has none),
// "subsounds: N", then "tag: TYPE NAME = VALUE" per tag in list order. --accurate opens in
// accurate-time mode (exact lengths of compressed files). --subsounds prints, after a file's
// lines, one line per subsound in index order: "subsound: I channels=C frequency=F
// length_pcm=N name=NAME" (NAME as the codec gives it, empty without one). --dls names the
// instrument bank MIDI files open with (a MIDI file fails without one, and the message says so). A file that fails is reported on
// stderr ("zvon-info: FILE: cannot open: WHY (RESULT)", in zvon-render's words), the others still
// print, and the exit status is 1. A URL is shown without the user name and password written in
// it, on every line, as zvon-render shows it.
#include "HelpOption.h"
#include "TagText.h"
#include "ZvonResultText.h"
#include "ZvonShownName.h"
#include "zvon.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kUsage = "usage: zvon-info [--accurate] [--subsounds] [--dls FILE] FILE...\n";

std::string valueOf(const ZVON::ZVON_TAG& tag)
{
    const uint8_t* p = static_cast<const uint8_t*>(tag.data);
    const unsigned int n = tag.datalen;
    if (std::string text; ZVON::tagText(tag, &text)) {
        return text;
    }
    switch (tag.datatype) {
    case ZVON::ZVON_TAGDATATYPE_INT: {
        int64_t value = 0;
        for (unsigned int i = 0; i < n && i < 8; ++i) {
            value |= int64_t(p[i]) << (8 * i);
        }
        if (n > 0 && n < 8 && (p[n - 1] & 0x80)) {
            value -= int64_t(1) << (8 * n);  // sign of a short integer
        }
        return std::to_string(value);
    }
    default:
        return "<" + std::to_string(n) + " bytes>";
    }
}

void printLength(const char* label, unsigned int value)
{
    if (value == 0xFFFFFFFFu) {
        std::printf("%s: unknown\n", label);
    } else {
        std::printf("%s: %u\n", label, value);
    }
}

// One line per subsound of `sound`.
void printSubsounds(ZVON::Sound* sound, int subsounds)
{
    for (int i = 0; i < subsounds; ++i) {
        ZVON::Sound* sub = nullptr;
        if (sound->getSubSound(i, &sub) != ZVON_OK || !sub) {
            std::printf("subsound: %d channels=0 frequency=0 length_pcm=unknown name=\n", i);
            continue;
        }
        int channels = 0;
        float frequency = 0.0f;
        unsigned int pcm = 0;
        char name[256] = {};
        sub->getFormat(nullptr, nullptr, &channels, nullptr);
        sub->getDefaults(&frequency, nullptr, nullptr, nullptr);
        sub->getName(name, int(sizeof(name)));
        std::printf("subsound: %d channels=%d frequency=%d length_pcm=", i, channels, int(frequency + 0.5f));
        if (sub->getLength(&pcm, ZVON_TIMEUNIT_PCM) != ZVON_OK || pcm == 0xFFFFFFFFu) {
            std::printf("unknown");
        } else {
            std::printf("%u", pcm);
        }
        std::printf(" name=%s\n", name);
    }
}

bool report(ZVON::System* system, const std::string& name, bool accurate, bool listSubsounds, const std::string& bank)
{
    ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_ONLY;
    if (accurate) {
        mode |= ZVON_MODE_ACCURATE_TIME;
    }
    ZVON::Sound* sound = nullptr;
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    info.dlsname = bank.empty() ? nullptr : bank.c_str();
    ZVON_RESULT r = system->createSound(name.c_str(), mode, &info, &sound);
    if (r == ZVON_ERR_DLS_BANK) {
        std::fprintf(stderr, "zvon-info: %s: a MIDI file needs an instrument bank: give one with --dls FILE%s (%d)\n",
                     tools::zvonShownName(name).c_str(), bank.empty() ? "" : " (this one was not found)", int(r));
        return false;
    }
    if (r != ZVON_OK) {
        // In the render tool's words: what playing the file reports.
        std::fprintf(stderr, "zvon-info: %s: cannot open: %s (%d)\n", tools::zvonShownName(name).c_str(),
                     tools::zvonResultText(r, name), int(r));
        return false;
    }
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    int channels = 0;
    float frequency = 0.0f;
    unsigned int pcm = 0xFFFFFFFFu;
    unsigned int ms = 0xFFFFFFFFu;
    int subsounds = 0;
    sound->getFormat(&type, &format, &channels, nullptr);
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    if (sound->getLength(&pcm, ZVON_TIMEUNIT_PCM) != ZVON_OK) {
        pcm = 0xFFFFFFFFu;
    }
    if (sound->getLength(&ms, ZVON_TIMEUNIT_MS) != ZVON_OK) {
        ms = 0xFFFFFFFFu;
    }
    sound->getNumSubSounds(&subsounds);
    std::printf("file: %s\n", tools::zvonShownName(name).c_str());
    std::printf("type: %d\n", int(type));
    std::printf("format: %d\n", int(format));
    std::printf("channels: %d\n", channels);
    std::printf("frequency: %d\n", int(frequency + 0.5f));
    printLength("length_pcm", pcm);
    printLength("length_ms", ms);
    std::printf("subsounds: %d\n", subsounds);
    int tags = 0;
    sound->getNumTags(&tags, nullptr);
    for (int i = 0; i < tags; ++i) {
        ZVON::ZVON_TAG tag;
        if (sound->getTag(nullptr, i, &tag) != ZVON_OK) {
            break;
        }
        std::printf("tag: %d %s = %s\n", int(tag.type), tag.name ? tag.name : "", valueOf(tag).c_str());
    }
    if (listSubsounds) {
        printSubsounds(sound, subsounds);
    }
    sound->release();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool accurate = false;
    bool listSubsounds = false;
    std::string bank;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dls") == 0 && i + 1 < argc) {
            bank = argv[++i];
        } else if (std::strcmp(argv[i], "--accurate") == 0) {
            accurate = true;
        } else if (std::strcmp(argv[i], "--subsounds") == 0) {
            listSubsounds = true;
        } else if (tools::asksForHelp(argv[i])) {
            return tools::printHelp(kUsage);
        } else if (argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "zvon-info: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ZVON::System* system = nullptr;
    if (ZVON_System_Create(&system) != ZVON_OK || system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) != ZVON_OK ||
        system->init(1, 0, nullptr) != ZVON_OK) {
        std::fprintf(stderr, "zvon-info: cannot start the audio system\n");
        if (system) {
            system->release();
        }
        return 1;
    }
    bool ok = true;
    for (const std::string& name : files) {
        ok = report(system, name, accurate, listSubsounds, bank) && ok;
    }
    system->release();
    return ok ? 0 : 1;
}
