// The reference player for the tracker oracle tests: renders a module through libopenmpt (used
// only as the oracle) with the settings the comparisons use (linear interpolation, no volume
// ramping, no Amiga resampler emulation, no dither), optionally with every pattern channel but
// one at channel volume 0, so that one sounding column can be compared at a time. (Muting a
// channel instead would also drop its effects: a speed change on a muted channel is skipped.)
//
// Usage: zvon_openmpt_render FILE RATE CHANNELS [COLUMN]
// Writes interleaved 16-bit PCM of 1 or 2 channels at RATE Hz to stdout until the song ends.
// Prints the module's pattern channel count to stderr as "channels N". Exit status 1 when the
// file cannot be played.
#include "HelpOption.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const char* const kUsage = "usage: zvon_openmpt_render FILE RATE CHANNELS [COLUMN]\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int rate = std::atoi(argv[2]);
    const int channels = std::atoi(argv[3]);
    const int column = argc == 5 ? std::atoi(argv[4]) : -1;
    if (rate < 8000 || rate > 192000 || (channels != 1 && channels != 2)) {
        std::fprintf(stderr, "zvon_openmpt_render: RATE 8000..192000, CHANNELS 1 or 2\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        openmpt::module_ext module(bytes);
        module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
        module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
        module.ctl_set_boolean("render.resampler.emulate_amiga", false);
        module.ctl_set_integer("dither", 0);
        const int patternChannels = module.get_num_channels();
        std::fprintf(stderr, "channels %d\n", patternChannels);
        if (column >= 0) {
            auto* interactive = static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
            if (!interactive || column >= patternChannels) {
                return 1;
            }
            for (int c = 0; c < patternChannels; ++c) {
                interactive->set_channel_volume(c, c == column ? 1.0 : 0.0);
            }
        }
        std::vector<int16_t> block(size_t(1024) * size_t(channels));
        for (;;) {
            const size_t frames = channels == 1 ? module.read(rate, 1024, block.data())
                                                : module.read_interleaved_stereo(rate, 1024, block.data());
            if (frames == 0) {
                break;
            }
            std::fwrite(block.data(), sizeof(int16_t) * size_t(channels), frames, stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvon_openmpt_render: %s\n", e.what());
        return 1;
    }
    return 0;
}
