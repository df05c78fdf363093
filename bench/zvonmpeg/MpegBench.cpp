// MPEG decoding speed. Three minutes of 128 kbit/s joint-stereo layer III (and of 192 kbit/s
// layer II), made with sox, lame and twolame when the benchmark starts, decoded from memory to
// 16-bit PCM by our codec and, in the same run, by FFmpeg's float decoders (libavcodec, one
// thread) and by libmad. "Mpeg/ratio" and "MpegLayer2/ratio" report our time over theirs as the
// counters "slowdown" (over libavcodec) and "slowdown_libmad".
#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "MpegBenchSupport.h"
#include "codecs/CodecMPEG.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#if RAVELMOOR_HAVE_LIBMAD
#include <mad.h>
#endif

namespace {

using mpegbench::Bytes;

// The encoded file, made once; empty when the tools are missing.
const Bytes& encoded(bool layer2)
{
    // One slot per layer, indexed by the flag: 0 for layer III, 1 for layer II.
    static Bytes files[2];
    static bool made[2] = {false, false};
    Bytes& file = files[layer2];
    if (!made[layer2]) {
        // Set before the attempt, so a failed encode is not tried again and later calls return the
        // same empty file.
        made[layer2] = true;
        const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        const std::string wav = dir + "/zvon_mpeg_bench.wav";
        const std::string out = dir + (layer2 ? "/zvon_mpeg_bench.mp2" : "/zvon_mpeg_bench.mp3");
        if (mpegbench::makeEncoded(wav, out, "", "180 sine 200-4000 pinknoise gain -10",
                                   layer2 ? "twolame --quiet -b 192 -m j" : "lame -S -t -b 128 -m j")) {
            file = mpegbench::readFile(out);
        }
        // The bytes are already in memory, so both temporary files go, whether or not the encoding
        // worked.
        std::remove(wav.c_str());
        std::remove(out.c_str());
    }
    return file;
}

// Frames of PCM decoded by our codec, from memory to the end.
size_t decodeOurs(const Bytes& bytes)
{
    ZVON::Codec* codec = nullptr;
    if (ZVON::Codec::create(ZVON::CodecMPEG::getDescriptionEx(), nullptr, &codec) != ZVON_OK) {
        return 0;
    }
    ZVON::MemoryFile* file = ZVON_Object_Alloc(ZVON::MemoryFile);
    file->open(bytes.data(), unsigned(bytes.size()), false, nullptr);
    // The codec must have its file before the description's open call below, which is where the
    // stream is first examined.
    codec->setFile(file);
    size_t frames = 0;
    if (codec->m_oDescription.open(&codec->m_oState, 0, nullptr) == ZVON_OK) {
        // 9,216 samples, or 18,432 bytes: room for four stereo MPEG frames of 1,152 samples per
        // channel.
        static int16_t buffer[1152 * 2 * 4];
        // Two bytes per sample for each channel, so stereo makes 4 and a full buffer holds 4,608
        // frames. The wave format is read only after open has succeeded.
        const unsigned int frameBytes = unsigned(codec->m_oState.waveformat->channels) * 2;
        for (;;) {
            unsigned int got = 0;
            const ZVON_RESULT r = codec->read(buffer, sizeof(buffer), &got);
            // Counted before the result is checked, so bytes delivered together with an
            // end-of-file result are included. The zero test below stops the loop if a read
            // succeeds without giving data.
            frames += got / frameBytes;
            if (r != ZVON_OK || got == 0) {
                break;
            }
        }
    }
    codec->release();
    return frames;
}

#if RAVELMOOR_HAVE_LIBAVCODEC
size_t decodeLibavcodec(const Bytes& bytes, bool layer2)
{
    mpegbench::LibavcodecMpeg decoder(layer2);
    const uint8_t* p = bytes.data();
    int left = int(bytes.size());
    while (left > 0) {
        const int used = decoder.feed(p, left);
        p += used;
        left -= used;
    }
    // Drains the frames the decoder still holds; without it they would be missing from the count.
    decoder.finish();
    return decoder.frames();
}
#endif

#if RAVELMOOR_HAVE_LIBMAD
int16_t madTo16(mad_fixed_t v)
{
    // Adds half of one 16-bit step so that the shift below rounds instead of truncating. With
    // libmad's 28 fraction bits that is 4,096 before a shift by 13. An input of 0.5 becomes
    // 16,384.
    v += 1L << (MAD_F_FRACBITS - 16);
    if (v >= MAD_F_ONE) {
        // Clips after rounding, since rounding can itself push a value over the top. Full scale
        // ends as 32,767 and -1.0 as -32,768.
        v = MAD_F_ONE - 1;
    } else if (v < -MAD_F_ONE) {
        v = -MAD_F_ONE;
    }
    return int16_t(v >> (MAD_F_FRACBITS + 1 - 16));
}

size_t decodeLibmad(const Bytes& bytes)
{
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    mad_stream_buffer(&stream, bytes.data(), bytes.size());
    size_t frames = 0;
    static int16_t out[1152 * 2];
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // Recoverable errors, such as lost sync, move on to the next frame. Running out of
            // input is not recoverable in libmad, and that is how the loop normally ends.
            if (MAD_RECOVERABLE(stream.error)) {
                continue;
            }
            break;
        }
        mad_synth_frame(&synth, &frame);
        for (unsigned i = 0; i < synth.pcm.length; ++i) {
            out[2 * i] = madTo16(synth.pcm.samples[0][i]);
            // For mono, channels - 1 is 0, so the one channel is written to both sides.
            out[2 * i + 1] = madTo16(synth.pcm.samples[synth.pcm.channels - 1][i]);
        }
        frames += synth.pcm.length;
        benchmark::DoNotOptimize(out);
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return frames;
}
#endif

// All decoders are timed through this one function pointer shape, with the frame count returned
// through the pointer.
double seconds(size_t (*fn)(const Bytes&, bool), const Bytes& bytes, bool layer2, size_t* frames)
{
    const auto start = std::chrono::steady_clock::now();
    *frames = fn(bytes, layer2);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Adapts decodeOurs to the signature seconds() takes; our decoder needs no layer flag.
size_t ours(const Bytes& b, bool)
{
    return decodeOurs(b);
}

void ratio(benchmark::State& state, bool layer2)
{
    // Encoding happens here, ahead of the timed loop.
    const Bytes& bytes = encoded(layer2);
    if (bytes.empty()) {
        state.SkipWithError("sox, lame or twolame is missing");
        return;
    }
    double mine = 0.0;
    double av = 0.0;
    double mad = 0.0;
    size_t frames = 0;
    for (auto _ : state) {
        // The decoders take turns within each iteration, so a change in machine load touches them
        // alike. frames is overwritten each time, so the counter shows one decode, not a sum.
        mine += seconds(&ours, bytes, layer2, &frames);
#if RAVELMOOR_HAVE_LIBAVCODEC
        size_t other = 0;
        av += seconds(&decodeLibavcodec, bytes, layer2, &other);
#endif
#if RAVELMOOR_HAVE_LIBMAD
        size_t madFrames = 0;
        // The lambda captures nothing, so it converts to the plain function pointer that seconds()
        // expects.
        mad += seconds([](const Bytes& b, bool) { return decodeLibmad(b); }, bytes, layer2, &madFrames);
#endif
    }
    state.counters["frames"] = double(frames);
    state.counters["ours_s"] = mine / double(state.iterations());
    // Stays zero when the library is not built in; the counter is then left out and no division by
    // zero occurs.
    if (av > 0.0) {
        // Time over time, so larger is worse for us: 3 s against 2 s gives 1.5.
        state.counters["slowdown"] = mine / av;
    }
    if (mad > 0.0) {
        state.counters["slowdown_libmad"] = mine / mad;
    }
}

void BM_MpegRatio(benchmark::State& state)
{
    ratio(state, false);
}

void BM_MpegLayer2Ratio(benchmark::State& state)
{
    ratio(state, true);
}

void BM_MpegOurs(benchmark::State& state)
{
    // Fetched before the loop, so that making the file is not part of the measured time.
    const Bytes& bytes = encoded(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeOurs(bytes));
    }
}

} // namespace

// The ratio runs are fixed at three iterations, as each decodes three minutes of audio with every
// decoder built in; the last benchmark leaves the count to the library.
BENCHMARK(BM_MpegRatio)->Name("Mpeg/ratio")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MpegLayer2Ratio)->Name("MpegLayer2/ratio")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MpegOurs)->Name("Mpeg/ours")->Unit(benchmark::kMillisecond);
