// What a file claims of its own length sizes no memory and adds or cuts nothing, whatever its
// format: an Ogg Vorbis file's last granule position (its page's checksum made to match), a FLAC
// stream information's total, a WAV file's form and data sizes, an AIFF file's form and sound
// data sizes and frame count, an MP3's "Xing" or "Info" frame count, byte count and seek table
// (the encoder's tag's checksum made to match, as when the encoder wrote them), a sound bank's
// sample length and stored bytes. Each claim made to lie in every direction (far too small, too
// small, too large, far too large, zero, as a writer into a pipe leaves many, and negative: the
// word all ones, as others leave it), the file peaks, opened (zvon-info) and loaded whole
// (zvon-render), within a fixed margin of the honest file's peak, measured by the operating
// system for the tool's process (started from a small one, zvon_peak_memory); tells the length of
// what its bytes hold as it opens (zvon-info's length); and plays what its bytes hold, loaded,
// streamed and (an MP3) kept compressed: what the reference decodes of it (FFmpeg; oggdec for Ogg
// Vorbis, whose library the engine's is, with FFmpeg's count no more than a packet from it at
// either end (it cuts no packet a granule says to); sox for AIFF, whose writers FFmpeg does not
// all read; for a bank, the frames it stores). The valid file of every producer here keeps its
// length and samples the same way.
//
// A chained Ogg file (two files joined) has a claim in every link: the first and last granules of
// each. One that lies makes the chain's length an estimate, and the whole chain plays, as oggdec
// plays it (the seek to its start went by the granules, and started the sound at its second link).
//
// One lie no open can see is allowed for: a frame count of a variable bitrate raised within what
// its bytes could hold (nothing checks it but the frames, which the reading then judges: the
// length told lies between the sound's and what the bytes can hold).
//
// In CI every producer's valid file, and each format's first producer's claims but those merely
// too small or negative (all of an MP3's counts), a constant bitrate's far too large frame count,
// a lone Ogg stream's first granule far too large or small and its last negative, and a bank's
// sample length of none; RAVELMOOR_CODECS_EXHAUSTIVE=1 runs every claim of every producer.
#include "MpegTestSupport.h"
#include "ZsbTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace mpegtest;

// Far above what a decoded sample of these files (a megabyte) or a heap's growth steps add, far
// below what one sized by a claim takes (hundreds of megabytes for the claims here).
constexpr long kMarginKb = 6 * 1024;

// Frames the Vorbis library may cut from a stream's start or end where a granule says to (and
// FFmpeg does not): half the longest block it allows.
constexpr size_t kVorbisPacketFrames = 4096;

// A tool's run: whether it exited 0, and its peak resident memory.
struct ToolPeak {
    bool bExited0 = false;
    long nPeakKb = 0;
};

// Runs `program` with `args` through the small measuring program beside the tests, which takes
// the tool's peak resident set from the operating system's account of its ended process.
ToolPeak peakOf(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = "'" + std::string(RAVELMOOR_BINARY_DIR) + "/tests/zvon_peak_memory' '" + program + "'";
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    const std::string out = capture(command + "; echo \"exit: $?\"");
    ToolPeak peak;
    const size_t kb = out.find("peak_kb: ");
    const size_t status = out.find("exit: ");
    if (kb != std::string::npos && status != std::string::npos) {
        peak.nPeakKb = std::stol(out.substr(kb + 9));
        peak.bExited0 = std::stoi(out.substr(status + 6)) == 0;
    }
    return peak;
}

enum class Format { kOgg, kFlac, kWav, kAiff, kMp3, kBank };
enum class Amount { kFarTooSmall, kTooSmall, kTooLarge, kFarTooLarge, kZero, kNegative };
const Amount kAmounts[] = {Amount::kFarTooSmall, Amount::kTooSmall, Amount::kTooLarge,
                           Amount::kFarTooLarge, Amount::kZero,    Amount::kNegative};

const char* amountName(Amount amount)
{
    switch (amount) {
    case Amount::kFarTooSmall: return "far_too_small";
    case Amount::kTooSmall: return "too_small";
    case Amount::kTooLarge: return "too_large";
    case Amount::kFarTooLarge: return "far_too_large";
    case Amount::kZero: return "zero";
    case Amount::kNegative: return "negative";
    }
    return "";
}

// A maker of valid files: a command line in which {in} is the WAV signal and {out} the file.
struct Producer {
    const char* sName;
    Format eFormat;
    const char* sCommand;  // empty for the bank, which the tests' own writer makes
    const char* sExtension;
    bool bVariable = false;  // an MP3 of a variable bitrate
};

bool keptCompressed(Format format)
{
    return format == Format::kMp3;  // the other producers' data is PCM, decoded either way
}

const Producer kProducers[] = {
    {"ogg_oggenc_q3", Format::kOgg, "oggenc -Q -q 3 -o {out} {in}", ".ogg"},
    {"ogg_oggenc_q0", Format::kOgg, "oggenc -Q -q 0 -o {out} {in}", ".ogg"},
    {"ogg_oggenc_q10", Format::kOgg, "oggenc -Q -q 10 -o {out} {in}", ".ogg"},
    {"ogg_ffmpeg", Format::kOgg, "ffmpeg -v error -y -i {in} -c:a libvorbis {out}", ".ogg"},
    // Two files joined, as a chained stream: the second link at another quality.
    {"ogg_oggenc_chain", Format::kOgg,
     "oggenc -Q -q 3 -o {out}.1 {in} && oggenc -Q -q 5 -o {out}.2 {in} && cat {out}.1 {out}.2 > {out} && rm {out}.1 {out}.2",
     ".ogg"},
    {"flac_flac", Format::kFlac, "flac -s -f -o {out} {in}", ".flac"},
    {"flac_ffmpeg", Format::kFlac, "ffmpeg -v error -y -i {in} -c:a flac {out}", ".flac"},
    {"wav_sox", Format::kWav, "sox {in} -b 16 {out}", ".wav"},
    {"wav_ffmpeg", Format::kWav, "ffmpeg -v error -y -i {in} -c:a pcm_s16le {out}", ".wav"},
    // Written into a pipe, the sizes cannot be filled in afterwards: sox leaves 0x7FFFF000 and
    // FFmpeg 0xFFFFFFFF where they go.
    {"wav_sox_pipe", Format::kWav, "sox {in} -t raw - | sox -t raw -r 44100 -e signed -b 16 -c 2 - -t wav - | cat > {out}",
     ".wav"},
    {"wav_ffmpeg_pipe", Format::kWav, "sox {in} -t raw - | ffmpeg -v error -f s16le -ar 44100 -ac 2 -i - -f wav - | cat > {out}",
     ".wav"},
    {"aiff_sox", Format::kAiff, "sox {in} {out}", ".aiff"},
    {"aiff_ffmpeg", Format::kAiff, "ffmpeg -v error -y -i {in} {out}", ".aiff"},
    // FFmpeg leaves the form's and the sound data's sizes and the frame count 0 in a pipe.
    {"aiff_ffmpeg_pipe", Format::kAiff, "ffmpeg -v error -i {in} -f aiff - | cat > {out}", ".aiff"},
    {"mp3_lame_vbr", Format::kMp3, "lame -S -V 2 {in} {out}", ".mp3", true},
    {"mp3_lame_cbr", Format::kMp3, "lame -S -b 128 {in} {out}", ".mp3"},
    {"mp3_ffmpeg", Format::kMp3, "ffmpeg -v error -y -i {in} -c:a libmp3lame -b:a 160k {out}", ".mp3"},
    {"bank_pcm16", Format::kBank, "", ".zsb"},
};

// The producer's command line, whole in a subshell (so that the output of its last step stays its).
std::string producerCommand(const Producer& p, const std::string& in, const std::string& out)
{
    std::string command = std::string("( ") + p.sCommand + " )";
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"{in}", "'" + in + "'"},
                                       std::pair<std::string, std::string>{"{out}", "'" + out + "'"}}) {
        for (size_t at = command.find(token); at != std::string::npos; at = command.find(token)) {
            command.replace(at, token.size(), value);
        }
    }
    return command;
}

uint32_t le32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t be32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void setLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

void setBe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
}

// The claimed word lying by `amount`, from its honest value; `smallest` is the least it says
// (one frame's worth, or 1). Negative is the word all ones (-1 read as signed).
uint32_t lying(uint32_t honest, Amount amount, uint32_t smallest, uint32_t farTooLarge)
{
    switch (amount) {
    case Amount::kFarTooSmall: return smallest;
    case Amount::kTooSmall: return honest / 2;
    case Amount::kTooLarge: return honest * 2;
    case Amount::kFarTooLarge: return farTooLarge;
    case Amount::kZero: return 0;
    case Amount::kNegative: return 0xFFFFFFFFu;
    }
    return honest;
}

// Where a chunk of a RIFF (little-endian sizes) or IFF (big-endian) form begins; npos when none.
size_t findChunk(const Bytes& b, const char* id, bool bigEndian)
{
    size_t at = 12;
    while (at + 8 <= b.size()) {
        if (std::memcmp(&b[at], id, 4) == 0) {
            return at;
        }
        const uint32_t size = bigEndian ? be32At(b, at + 4) : le32At(b, at + 4);
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

using filetest::OggPage;
using filetest::oggPages;
using filetest::setGranule;

// The granule of the page `pick` chooses made to lie by `amount`; negative, it is -1 (the value
// of a page that ends no packet).
bool pageGranule(Bytes& b, Amount amount, size_t (*pick)(const std::vector<OggPage>& pages))
{
    const std::vector<OggPage> pages = oggPages(b);
    const size_t page = pick(pages);
    if (page >= pages.size()) {
        return false;
    }
    const uint32_t honest = uint32_t(pages[page].nGranule);
    setGranule(b, pages[page], amount == Amount::kNegative ? ~uint64_t(0) : lying(honest, amount, 1, 300000000u));
    return true;
}

// The second logical stream's first page; npos in a file of one.
size_t secondLinkStart(const std::vector<OggPage>& pages)
{
    for (size_t i = 1; i < pages.size(); ++i) {
        if (pages[i].bFirst) {
            return i;
        }
    }
    return std::string::npos;
}

// The first page after `from` whose granule counts audio (the headers' pages say 0).
size_t firstAudioPage(const std::vector<OggPage>& pages, size_t from)
{
    for (size_t i = from; i < pages.size(); ++i) {
        if (pages[i].nGranule > 0) {
            return i;
        }
    }
    return std::string::npos;
}

bool lastGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        return pages.empty() ? std::string::npos : pages.size() - 1;
    });
}

// A lone stream's first audio page's granule (a chain's first link's has a kind of its own).
bool firstGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        return secondLinkStart(pages) != std::string::npos ? std::string::npos : firstAudioPage(pages, 0);
    });
}

// The granules of a chained file (two joined files): the first link's first audio page and last
// page, the second link's first audio page, the last page; each may also say -1.
bool firstLinkFirstGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        return secondLinkStart(pages) == std::string::npos ? std::string::npos : firstAudioPage(pages, 0);
    });
}

bool firstLinkLastGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        const size_t second = secondLinkStart(pages);
        return second == std::string::npos ? second : second - 1;
    });
}

bool secondLinkFirstGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        const size_t second = secondLinkStart(pages);
        return second == std::string::npos ? second : firstAudioPage(pages, second);
    });
}

bool chainLastGranule(Bytes& b, Amount amount)
{
    return pageGranule(b, amount, [](const std::vector<OggPage>& pages) {
        return secondLinkStart(pages) == std::string::npos ? std::string::npos : pages.size() - 1;
    });
}

// The 36-bit total of the stream information, the first metadata block.
bool flacTotal(Bytes& b, Amount amount)
{
    if (b.size() < 42 || std::memcmp(b.data(), "fLaC", 4) != 0 || (b[4] & 0x7F) != 0) {
        return false;
    }
    const size_t at = 8 + 13;
    const uint64_t honest = uint64_t(b[at] & 0x0F) << 32 | be32At(b, at + 1);
    const uint64_t total = amount == Amount::kFarTooLarge ? uint64_t(1) << 35
                           : amount == Amount::kNegative ? (uint64_t(1) << 36) - 1
                                                         : lying(uint32_t(honest), amount, 1, 0);
    b[at] = uint8_t((b[at] & 0xF0) | ((total >> 32) & 0x0F));
    setBe32(b, at + 1, uint32_t(total));
    return true;
}

// The data chunk's size, honest being the bytes the file holds of it (a pipe's file says more).
bool wavDataSize(Bytes& b, Amount amount)
{
    const size_t at = findChunk(b, "data", false);
    if (at == std::string::npos) {
        return false;
    }
    const uint32_t honest = uint32_t(std::min<uint64_t>(le32At(b, at + 4), b.size() - at - 8));
    setLe32(b, at + 4, lying(honest, amount, 4, 0x7FFFFFF0u) & ~3u);
    return true;
}

bool wavFormSize(Bytes& b, Amount amount)
{
    setLe32(b, 4, lying(uint32_t(b.size() - 8), amount, 4, 0x7FFFFFF0u));
    return true;
}

// The sound data chunk's size: its offset and block size words and the frames.
bool aiffDataSize(Bytes& b, Amount amount)
{
    const size_t at = findChunk(b, "SSND", true);
    if (at == std::string::npos) {
        return false;
    }
    const uint32_t honest = uint32_t(b.size() - at - 8);
    const uint32_t data = lying(honest - 8, amount, 4, 0x7FFFFFF0u - 8) & ~3u;
    setBe32(b, at + 4, amount == Amount::kZero ? 0 : amount == Amount::kNegative ? 0xFFFFFFFFu : data + 8);
    return true;
}

bool aiffFrameCount(Bytes& b, Amount amount)
{
    const size_t at = findChunk(b, "COMM", true);
    if (at == std::string::npos) {
        return false;
    }
    setBe32(b, at + 10, lying(be32At(b, at + 10), amount, 1, 0x7FFFFFF0u));
    return true;
}

bool aiffFormSize(Bytes& b, Amount amount)
{
    setBe32(b, 4, lying(uint32_t(b.size() - 8), amount, 4, 0x7FFFFFF0u));
    return true;
}

bool xingCount(Bytes& b, Amount amount)
{
    const XingPlaces places = findXing(b);
    if (!places.nCountAt) {
        return false;
    }
    setXingWord(b, places, places.nCountAt, lying(xingWord(b, places.nCountAt), amount, 1, 262144u), true);
    return true;
}

bool xingBytes(Bytes& b, Amount amount)
{
    const XingPlaces places = findXing(b);
    if (!places.nBytesAt) {
        return false;
    }
    setXingWord(b, places, places.nBytesAt, lying(xingWord(b, places.nBytesAt), amount, 1, 1u << 30), true);
    return true;
}

// The seek table's entries (256ths of the data where each hundredth of the sound begins): all 0,
// halved, doubled and the first at 128, all 255 (a zero and a negative table being the first
// and the last).
bool xingToc(Bytes& b, Amount amount)
{
    const XingPlaces places = findXing(b);
    if (!places.nTocAt || amount == Amount::kZero || amount == Amount::kNegative) {
        return false;
    }
    for (size_t i = 0; i < 100; ++i) {
        uint8_t& entry = b[places.nTocAt + i];
        entry = uint8_t(amount == Amount::kFarTooSmall ? 0
                        : amount == Amount::kTooSmall  ? entry / 2
                        : amount == Amount::kTooLarge  ? std::min(255, std::max(128, 2 * entry))
                                                       : 255);
    }
    setXingWord(b, places, places.nTagAt, xingWord(b, places.nTagAt), true);  // the checksum alone
    return true;
}

// The first sample header of a bank starts after the 48-byte bank header: its length in samples
// 32 bytes in, its stored bytes 36 bytes in.
constexpr size_t kBankLengthAt = 48 + 32;
constexpr size_t kBankStoredAt = 48 + 36;

bool bankLength(Bytes& b, Amount amount)
{
    setLe32(b, kBankLengthAt, lying(le32At(b, kBankLengthAt), amount, 1, 0x80000000u));
    return true;
}

bool bankStored(Bytes& b, Amount amount)
{
    if (amount == Amount::kZero) {
        return false;  // a sample that stores nothing holds nothing to play
    }
    setLe32(b, kBankStoredAt, lying(le32At(b, kBankStoredAt), amount, 4, 0x7FFFFFF0u) & ~3u);
    return true;
}

void PrintTo(const Producer& p, std::ostream* os)
{
    *os << p.sName;
}

struct ClaimKind {
    const char* sName;
    Format eFormat;
    bool (*fnApply)(Bytes& bytes, Amount amount);  // false: the amount means nothing for it
    bool bChain = false;  // only a chained file's (an Ogg file of two links)
};

const ClaimKind kClaims[] = {
    {"granule", Format::kOgg, &lastGranule},
    {"first_granule", Format::kOgg, &firstGranule},
    {"first_link_first_granule", Format::kOgg, &firstLinkFirstGranule, true},
    {"first_link_last_granule", Format::kOgg, &firstLinkLastGranule, true},
    {"second_link_first_granule", Format::kOgg, &secondLinkFirstGranule, true},
    {"chain_last_granule", Format::kOgg, &chainLastGranule, true},
    {"total", Format::kFlac, &flacTotal},
    {"data_size", Format::kWav, &wavDataSize},      {"form_size", Format::kWav, &wavFormSize},
    {"data_size", Format::kAiff, &aiffDataSize},    {"frame_count", Format::kAiff, &aiffFrameCount},
    {"form_size", Format::kAiff, &aiffFormSize},    {"count", Format::kMp3, &xingCount},
    {"bytes", Format::kMp3, &xingBytes},            {"seek_table", Format::kMp3, &xingToc},
    {"sample_length", Format::kBank, &bankLength},  {"stored_bytes", Format::kBank, &bankStored},
};

// The reference decoding: sox's (16-bit, interleaved).
Pcm soxDecode(const std::string& path)
{
    Pcm pcm;
    pcm.nChannels = std::atoi(capture("soxi -c '" + path + "'").c_str());
    pcm.nRate = std::atoi(capture("soxi -r '" + path + "'").c_str());
    const std::string raw = path + ".sox.raw";
    run("sox '" + path + "' -t raw -e signed-integer -b 16 '" + raw + "'");
    const Bytes bytes = readFile(raw);
    std::remove(raw.c_str());
    pcm.aSamples.resize(bytes.size() / 2);
    std::memcpy(pcm.aSamples.data(), bytes.data(), pcm.aSamples.size() * 2);
    return pcm;
}

// A bank of one 16-bit stereo sample of `pcm`.
Bytes bankOf(const std::vector<int16_t>& pcm)
{
    zsbtest::Bank bank;
    zsbtest::Sample s;
    s.sName = "claimed";
    s.nMode = 0x10;
    s.nChannels = 2;
    s.nFrequency = 44100;
    s.nLength = unsigned(pcm.size() / 2);
    s.aData = zsbtest::bytesOf16(pcm);
    bank.aSamples.push_back(s);
    return bank.bytes();
}

// What the reference plays of `file`; `bankPcm` is what a bank stores.
Pcm referenceOf(const Producer& p, const std::string& file, const Bytes& bytes, const std::vector<int16_t>& bankPcm)
{
    if (p.eFormat == Format::kAiff) {
        return soxDecode(file);
    }
    if (p.eFormat == Format::kOgg) {
        // What the Vorbis library plays: the engine's decoder is the library's. (FFmpeg cuts no
        // packet a granule says to, and plays a chain's links some frames apart from it.)
        const std::string wav = file + ".oggdec.wav";
        Pcm pcm;
        pcm.nChannels = 2;
        pcm.nRate = 44100;
        if (run("oggdec -Q -o '" + wav + "' '" + file + "'")) {
            pcm.aSamples = takeRenderedWav(wav);
        }
        return pcm;
    }
    if (p.eFormat != Format::kBank) {
        return ffmpegDecode(file, true);
    }
    // The frames its stored bytes hold, as far as the file holds them.
    Pcm pcm;
    pcm.nChannels = 2;
    pcm.nRate = 44100;
    const size_t stored = std::min<size_t>(le32At(bytes, kBankStoredAt), bankPcm.size() * 2);
    pcm.aSamples.assign(bankPcm.begin(), bankPcm.begin() + long(stored / 4 * 2));
    return pcm;
}

// The length zvon-info tells of the file (its first subsound's for a bank); -1 when none.
long toldLength(const std::string& file, Format format)
{
    const bool bank = format == Format::kBank;
    const std::string info = capture("'" + filetest::kInfo + "'" + (bank ? " --subsounds '" : " '") + file + "'");
    const std::string label = bank ? "length_pcm=" : "length_pcm: ";
    const size_t at = bank ? info.find(label, info.find("subsound: 0 ")) : info.find(label);
    if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(info[at + label.size()]))) {
        return -1;
    }
    return std::stol(info.substr(at + label.size()));
}

// The most frames an MP3's bytes can hold: every frame of the smallest size (32 kbit/s at 44.1
// kHz, 104 bytes), and one more.
long mp3FramesHeld(size_t bytes)
{
    return long(bytes / 104 + 1) * 1152;
}

struct Expectation {
    long nLengthAtLeast;  // the length zvon-info tells
    long nLengthAtMost;
    bool bLossless;
};

// What the tools make of a file: the peaks of zvon-info's open and zvon-render's load, the
// length zvon-info tells, and what plays loaded and streamed.
struct ToolRun {
    ToolPeak oOpened;
    ToolPeak oLoaded;
    long nTold = -1;
    std::vector<int16_t> aLoaded;
    std::vector<int16_t> aStreamed;
    std::vector<int16_t> aCompressed;  // of a format that can be kept compressed
};

ToolRun runTools(const std::string& file, Format format)
{
    ToolRun r;
    const bool bank = format == Format::kBank;
    r.oOpened = peakOf(filetest::kInfo, {file});
    const std::string out = file + ".loaded.wav";
    std::vector<std::string> args = {"-o", out, file};
    if (bank) {
        args.insert(args.begin(), {"--subsound", "0"});
    }
    r.oLoaded = peakOf(filetest::kRender, args);
    r.aLoaded = r.oLoaded.bExited0 ? takeRenderedWav(out) : std::vector<int16_t>{};
    std::remove(out.c_str());
    r.nTold = toldLength(file, format);
    r.aStreamed = rendered(file, bank ? "--stream --subsound 0" : "--stream");
    if (keptCompressed(format)) {
        r.aCompressed = rendered(file, "--compressed");
    }
    return r;
}

class CodecClaimTest : public filetest::ToolTest<::testing::TestWithParam<Producer>> {
protected:
    CodecClaimTest() : ToolTest({"sox", "soxi", "lame", "ffmpeg", "ffprobe", "oggenc", "oggdec", "flac"}) {}

    // The file holds what the reference plays of it, as the expectation allows: its length told,
    // and what plays loaded, streamed and kept compressed.
    static void expectPlaysWhatItHolds(const ToolRun& r, const Pcm& reference, const Expectation& e, Format format)
    {
        EXPECT_GE(r.nTold, e.nLengthAtLeast);
        EXPECT_LE(r.nTold, e.nLengthAtMost);
        for (const int way : {0, 1, 2}) {
            if (way == 2 && !keptCompressed(format)) {
                continue;
            }
            SCOPED_TRACE(way == 0 ? "loaded" : way == 1 ? "streamed" : "kept compressed");
            const std::vector<int16_t>& heard = way == 0 ? r.aLoaded : way == 1 ? r.aStreamed : r.aCompressed;
            ASSERT_EQ(heard.size(), reference.aSamples.size());
            const Difference d = compare(heard, reference.aSamples);
            EXPECT_LE(d.nMax, e.bLossless ? 0 : kMaxLsb);
            EXPECT_LE(d.fRms, e.bLossless ? 0.0 : kMaxRmsLsb);
        }
    }
};

TEST_P(CodecClaimTest, ValidFilesKeepTheirLengthAndClaimsThatLieSizeNothing)
{
    const Producer& p = GetParam();
    const char* every = std::getenv("RAVELMOOR_CODECS_EXHAUSTIVE");
    const bool all = every && *every && std::string(every) != "0";
    // The first producer of each format lies in CI, the others by hand.
    const bool firstOfFormat = std::string(p.sName) ==
                               std::find_if(std::begin(kProducers), std::end(kProducers), [&](const Producer& q) {
                                   return q.eFormat == p.eFormat;
                               })->sName;
    const bool lossless = p.eFormat != Format::kOgg && p.eFormat != Format::kMp3;

    // The signal at 16 bits, so that every lossless producer stores it exactly.
    const std::string wav = mpegTemp(std::string(p.sName) + "_signal16.wav");
    ASSERT_TRUE(run("sox '" + makeSignal(p.sName, 2, 3) + "' -b 16 '" + wav + "'"));
    const std::vector<int16_t> signal = [&] {
        const Bytes data = filetest::wavData(readFile(wav));
        std::vector<int16_t> pcm(data.size() / 2);
        std::memcpy(pcm.data(), data.data(), pcm.size() * 2);
        return pcm;
    }();
    const std::string honest = mpegTemp(std::string(p.sName) + p.sExtension);
    if (p.eFormat == Format::kBank) {
        writeFile(honest, bankOf(signal));
    } else {
        ASSERT_TRUE(run(producerCommand(p, wav, honest))) << producerCommand(p, wav, honest);
    }
    const Bytes bytes = readFile(honest);
    ASSERT_GT(bytes.size(), 1000u);
    const ToolRun valid = runTools(honest, p.eFormat);
    ASSERT_TRUE(valid.oOpened.bExited0);
    ASSERT_TRUE(valid.oLoaded.bExited0);
    {
        SCOPED_TRACE("valid");
        const Pcm reference = referenceOf(p, honest, bytes, signal);
        ASSERT_GT(reference.frames(), 44100u);
        const long frames = long(reference.frames());
        expectPlaysWhatItHolds(valid, reference, {frames, frames, lossless}, p.eFormat);
    }

    for (const ClaimKind& claim : kClaims) {
        if (claim.eFormat != p.eFormat) {
            continue;
        }
        for (const Amount amount : kAmounts) {
            // In CI: the first producer's claims but a merely too small or a negative one (every
            // one of an MP3's frame and byte counts), a constant bitrate's far too large count, a
            // lone Ogg stream's first granule far too large or small and its last negative, and
            // a bank's sample length of none.
            const std::string kind = claim.sName;
            const bool mp3Count = p.eFormat == Format::kMp3 && (kind == "count" || kind == "bytes");
            const bool seen = kind == "first_granule" ? amount == Amount::kFarTooLarge || amount == Amount::kFarTooSmall
                              : kind == "granule"     ? amount != Amount::kTooSmall
                              : kind == "sample_length" && amount == Amount::kZero
                                  ? true
                                  : (amount != Amount::kTooSmall && amount != Amount::kNegative) || mp3Count;
            const bool inCi = (claim.bChain && amount != Amount::kZero) ||
                              (firstOfFormat ? seen
                                             : mp3Count && kind == "count" && amount == Amount::kFarTooLarge);
            if (!all && !inCi) {
                continue;
            }
            Bytes lie = bytes;
            if (!claim.fnApply(lie, amount)) {
                continue;
            }
            SCOPED_TRACE(std::string(claim.sName) + " " + amountName(amount));
            const std::string file =
                mpegTemp(std::string(p.sName) + "_" + claim.sName + "_" + amountName(amount) + p.sExtension);
            writeFile(file, lie);
            const ToolRun r = runTools(file, p.eFormat);
            EXPECT_TRUE(r.oOpened.bExited0);
            EXPECT_LE(r.oOpened.nPeakKb, valid.oOpened.nPeakKb + kMarginKb);
            EXPECT_TRUE(r.oLoaded.bExited0);
            EXPECT_LE(r.oLoaded.nPeakKb, valid.oLoaded.nPeakKb + kMarginKb);

            const Pcm reference = referenceOf(p, file, lie, signal);
            ASSERT_GT(reference.frames(), 0u);
            const long frames = long(reference.frames());
            Expectation e = {frames, frames, lossless};
            if (p.bVariable && std::string(claim.sName) == "count" && amount == Amount::kTooLarge) {
                e.nLengthAtMost = mp3FramesHeld(lie.size());
            }
            expectPlaysWhatItHolds(r, reference, e, p.eFormat);
            if (p.eFormat == Format::kOgg && !claim.bChain) {
                // FFmpeg, the other judge, decodes the same frames but for those the library cuts
                // where a granule says to: up to a packet at either end.
                const long ffmpeg = long(ffmpegDecode(file, true).frames());
                EXPECT_LE(std::labs(ffmpeg - frames), 2 * long(kVorbisPacketFrames));
            }
            std::remove(file.c_str());
        }
    }
}

// A suite per format, so that they run side by side.
std::vector<Producer> producersOf(Format format)
{
    std::vector<Producer> out;
    std::copy_if(std::begin(kProducers), std::end(kProducers), std::back_inserter(out),
                 [&](const Producer& p) { return p.eFormat == format; });
    return out;
}

std::string producerName(const ::testing::TestParamInfo<Producer>& p)
{
    return p.param.sName;
}

INSTANTIATE_TEST_SUITE_P(Ogg, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kOgg)), producerName);
INSTANTIATE_TEST_SUITE_P(Flac, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kFlac)), producerName);
INSTANTIATE_TEST_SUITE_P(Wav, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kWav)), producerName);
INSTANTIATE_TEST_SUITE_P(Aiff, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kAiff)), producerName);
INSTANTIATE_TEST_SUITE_P(Mp3, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kMp3)), producerName);
INSTANTIATE_TEST_SUITE_P(Bank, CodecClaimTest, ::testing::ValuesIn(producersOf(Format::kBank)), producerName);

} // namespace
