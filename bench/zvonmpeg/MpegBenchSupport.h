// What the MPEG benchmarks share: the encoded files, made by sox and an encoder when a benchmark
// starts, and FFmpeg's libavcodec decoder (one thread, its float output turned to 16-bit as our
// codec delivers it) as the yardstick timed in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if RAVELMOOR_HAVE_LIBAVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

namespace mpegbench {

using Bytes = std::vector<uint8_t>;

// Writes a 44.1 kHz stereo WAV with sox (soxOptions, then synth and its arguments `signal`), then
// out from it with the encoder's command (given the two paths); false when either fails.
inline bool makeEncoded(const std::string& wav, const std::string& out, const std::string& soxOptions,
                        const std::string& signal, const std::string& encoder)
{
    const std::string make = "sox -R -n -r 44100 -c 2 " + soxOptions + " '" + wav + "' synth " + signal +
                             " >/dev/null 2>&1 && " + encoder + " '" + wav + "' '" + out + "' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if RAVELMOOR_HAVE_LIBAVCODEC
// One libavcodec MPEG decoder with its parser, counting the frames it decodes.
class LibavcodecMpeg {
public:
    explicit LibavcodecMpeg(bool layer2)
    {
        const AVCodec* decoder = avcodec_find_decoder(layer2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3);
        m_pContext = avcodec_alloc_context3(decoder);
        m_pContext->thread_count = 1;
        avcodec_open2(m_pContext, decoder, nullptr);
        m_pParser = av_parser_init(decoder->id);
        m_pPacket = av_packet_alloc();
        m_pFrame = av_frame_alloc();
    }
    ~LibavcodecMpeg()
    {
        av_frame_free(&m_pFrame);
        av_packet_free(&m_pPacket);
        av_parser_close(m_pParser);
        avcodec_free_context(&m_pContext);
    }
    LibavcodecMpeg(const LibavcodecMpeg&) = delete;
    LibavcodecMpeg& operator=(const LibavcodecMpeg&) = delete;

    // Parses from p (left bytes there) and decodes the packet it completes, if any; the bytes used.
    int feed(const uint8_t* p, int left)
    {
        uint8_t* data = nullptr;
        int size = 0;
        const int used =
            av_parser_parse2(m_pParser, m_pContext, &data, &size, p, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (size) {
            m_pPacket->data = data;
            m_pPacket->size = size;
            if (avcodec_send_packet(m_pContext, m_pPacket) == 0) {
                drain();
            }
        }
        return used;
    }
    // Decodes what the decoder still holds at the end of the stream.
    void finish()
    {
        avcodec_send_packet(m_pContext, nullptr);
        drain();
    }
    size_t frames() const { return m_nFrames; }

private:
    void drain()
    {
        while (avcodec_receive_frame(m_pContext, m_pFrame) == 0) {
            m_nFrames += size_t(m_pFrame->nb_samples);
            static int16_t out[1152 * 2];
            const int channels = m_pFrame->ch_layout.nb_channels;
            for (int c = 0; c < channels && c < 2; ++c) {
                const float* plane = reinterpret_cast<const float*>(m_pFrame->extended_data[c]);
                for (int i = 0; i < m_pFrame->nb_samples && i < 1152; ++i) {
                    float v = plane[i] * 32768.0f;
                    v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
                    out[2 * i + c] = int16_t(v);
                }
            }
            benchmark::DoNotOptimize(out);
        }
    }

    AVCodecContext* m_pContext = nullptr;   // owned
    AVCodecParserContext* m_pParser = nullptr; // owned
    AVPacket* m_pPacket = nullptr;           // owned
    AVFrame* m_pFrame = nullptr;             // owned
    size_t m_nFrames = 0;
};
#endif

} // namespace mpegbench
