// The movie file's streams through libavformat, libavcodec, libswscale and libswresample.
#include "movie/MovieReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

// Demuxes and decodes one stream of a movie file and converts its frames for the caller. The
// stream reader's open fills this state step by step, and its next pulls one decoded frame into
// pFrame, where the video and audio readers pick it up before asking again. The video reader
// scales that frame to RGBA; the audio reader resamples it into a pending buffer that read empties
// in pieces of any length. A reader must be opened successfully before frames are asked of it. The
// destructor also copes with a half-finished open, as FFmpeg's free functions accept pointers that
// are still null.
struct MovieStreamReader::State {
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pCodec = nullptr;
    AVPacket* pPacket = nullptr;
    AVFrame* pFrame = nullptr;
    int nStream = -1;
    bool bDraining = false;  // the decoder was told the stream ended
    int nBadPackets = 0;     // refused by the decoder in a row

    ~State()
    {
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
        avcodec_free_context(&pCodec);
        avformat_close_input(&pFormat);
    }
};

namespace {

std::string avError(int nCode)
{
    // Zeroed so that the text is terminated whatever av_strerror writes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(nCode, text, sizeof text);
    return text;
}

// A damaged file makes the libraries complain at length; our one line says what matters.
void quietLibraries()
{
    static std::once_flag once;
    // The log level belongs to the whole process, so setting it once serves all readers.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

// Defined here rather than in the header because unique_ptr needs the complete State to delete it.
MovieStreamReader::MovieStreamReader() = default;
MovieStreamReader::~MovieStreamReader() = default;

void MovieStreamReader::fail(const std::string& reason)
{
    // The first reason is kept, since later failures are usually its consequences.
    if (m_sError.empty())
        m_sError = reason;
}

bool MovieStreamReader::open(const std::string& path, Kind kind, std::string* error)
{
    quietLibraries();
    m_pState = std::make_unique<State>();
    m_sError.clear();
    State& s = *m_pState;
    // Records the reason, drops the state and yields false, so each check can return its result
    // directly. The reference s dangles after the reset, so nothing may use it once this has run.
    const auto refuse = [&](const std::string& reason) {
        fail(reason);
        if (error != nullptr)
            *error = reason;
        m_pState.reset();
        return false;
    };
    // On failure FFmpeg frees the context and nulls the pointer, so the destructor does not close
    // it twice.
    int nResult = avformat_open_input(&s.pFormat, path.c_str(), nullptr, nullptr);
    if (nResult < 0)
        return refuse("cannot open the file: " + avError(nResult));
    nResult = avformat_find_stream_info(s.pFormat, nullptr);
    if (nResult < 0)
        return refuse("cannot read the streams: " + avError(nResult));
    const AVMediaType type = kind == Kind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec* pDecoder = nullptr;
    // The two -1 arguments mean that no stream number is wished for and no related stream is
    // given. The call also hands back the matching decoder.
    s.nStream = av_find_best_stream(s.pFormat, type, -1, -1, &pDecoder, 0);
    if (s.nStream < 0 || pDecoder == nullptr)
        return refuse(kind == Kind::Video ? "no video stream that can be decoded" : "no audio stream that can be decoded");
    s.pCodec = avcodec_alloc_context3(pDecoder);
    if (s.pCodec == nullptr)
        return refuse("no memory for the decoder");
    const AVCodecParameters* pParameters = s.pFormat->streams[s.nStream]->codecpar;
    // The decoder's context starts without the stream's size, format and extra data; they must be
    // copied in before it is opened.
    if (avcodec_parameters_to_context(s.pCodec, pParameters) < 0)
        return refuse("the stream's parameters are unusable");
    if (kind == Kind::Video) {
        // Checked before the decoder is opened, so a header with absurd dimensions is turned away
        // before any picture is decoded.
        if (s.pCodec->width <= 0 || s.pCodec->height <= 0 || s.pCodec->width > MAX_SIDE || s.pCodec->height > MAX_SIDE)
            return refuse("a picture of " + std::to_string(s.pCodec->width) + " x " + std::to_string(s.pCodec->height) + " pixels");
    } else {
        const int nChannels = s.pCodec->ch_layout.nb_channels;
        if (nChannels <= 0 || nChannels > MAX_CHANNELS || s.pCodec->sample_rate <= 0 || s.pCodec->sample_rate > MAX_RATE)
            return refuse("sound of " + std::to_string(nChannels) + " channels at " + std::to_string(s.pCodec->sample_rate) + " Hz");
    }
    s.pCodec->thread_count = 1;  // small pictures; the frame loop decodes them on time alone
    nResult = avcodec_open2(s.pCodec, pDecoder, nullptr);
    if (nResult < 0)
        return refuse("cannot open the decoder: " + avError(nResult));
    s.pPacket = av_packet_alloc();
    s.pFrame = av_frame_alloc();
    if (s.pPacket == nullptr || s.pFrame == nullptr)
        return refuse("no memory for the decoder");
    m_dFrameStart = 0.0;
    m_dFrameLength = 0.0;
    return true;
}

double MovieStreamReader::duration() const
{
    if (!m_pState)
        return 0.0;
    // The length is counted in ticks of the stream's time base: 450000 ticks of 1/90000 s make 5
    // seconds. An unknown length is a negative value in FFmpeg, so the test for more than 0 rules
    // it out too.
    const AVStream* pStream = m_pState->pFormat->streams[m_pState->nStream];
    if (pStream->duration > 0 && pStream->time_base.den > 0)
        return static_cast<double>(pStream->duration) * av_q2d(pStream->time_base);
    // The container's own length is in units of AV_TIME_BASE, a millionth of a second.
    if (m_pState->pFormat->duration > 0)
        return static_cast<double>(m_pState->pFormat->duration) / AV_TIME_BASE;
    return 0.0;
}

bool MovieStreamReader::next()
{
    if (!m_pState || failed())
        return false;
    State& s = *m_pState;
    // The decoder is asked for a frame first and fed a packet only when it wants more, because one
    // packet may give several frames or none.
    for (;;) {
        // Receiving into pFrame releases its former contents, so a caller must be done with the
        // last frame before calling again.
        int nResult = avcodec_receive_frame(s.pCodec, s.pFrame);
        if (nResult == 0) {
            const AVStream* pStream = s.pFormat->streams[s.nStream];
            const double fBase = pStream->time_base.den > 0 ? av_q2d(pStream->time_base) : 0.0;
            // Taken before either field changes. After a frame at 2.00 s lasting 0.04 s, one
            // without a timestamp starts at 2.04 s.
            const double fPrevious = m_dFrameStart + m_dFrameLength;
            m_dFrameStart = s.pFrame->best_effort_timestamp != AV_NOPTS_VALUE
                                ? static_cast<double>(s.pFrame->best_effort_timestamp) * fBase
                                : fPrevious;
            if (!std::isfinite(m_dFrameStart))
                m_dFrameStart = fPrevious;
            // Sound is measured by its samples: 1024 at 44100 Hz last about 0.023 s. Pictures use
            // the average frame rate, so 25 per second gives 0.04 s.
            if (s.pCodec->codec_type == AVMEDIA_TYPE_AUDIO && s.pFrame->sample_rate > 0)
                m_dFrameLength = static_cast<double>(s.pFrame->nb_samples) / s.pFrame->sample_rate;
            else if (pStream->avg_frame_rate.num > 0 && pStream->avg_frame_rate.den > 0)
                m_dFrameLength = 1.0 / av_q2d(pStream->avg_frame_rate);
            else
                m_dFrameLength = 0.0;
            if (!std::isfinite(m_dFrameLength) || m_dFrameLength < 0.0)
                m_dFrameLength = 0.0;
            return true;
        }
        // Comes once the decoder is drained: a normal end, so no error is recorded.
        if (nResult == AVERROR_EOF)
            return false;
        if (nResult != AVERROR(EAGAIN)) {
            fail("decoding failed: " + avError(nResult));
            return false;
        }
        // After the end was announced there is no more input to give; reading on could loop
        // without end.
        if (s.bDraining)
            return false;
        nResult = av_read_frame(s.pFormat, s.pPacket);
        if (nResult < 0) {
            // The end of the file, or a file cut short: what the decoder holds still comes out.
            s.bDraining = true;
            // A null packet puts the decoder into draining, and the next turns of the loop collect
            // the frames it held back.
            avcodec_send_packet(s.pCodec, nullptr);
            continue;
        }
        if (s.pPacket->stream_index != s.nStream) {
            // Packets of other streams are released here, or their data would leak at the next
            // read.
            av_packet_unref(s.pPacket);
            continue;
        }
        nResult = avcodec_send_packet(s.pCodec, s.pPacket);
        // The decoder keeps its own reference to what it needs, so ours is dropped whether or not
        // the packet was accepted.
        av_packet_unref(s.pPacket);
        if (nResult < 0 && nResult != AVERROR(EAGAIN)) {
            // A damaged packet is skipped; a stream of nothing else has failed.
            if (++s.nBadPackets > MAX_BAD_PACKETS) {
                // With MAX_BAD_PACKETS at 64, the 65th refusal in a row ends the stream.
                fail("the stream cannot be decoded: " + avError(nResult));
                return false;
            }
        } else {
            // Starting again from zero lets scattered damage through however long the file is.
            s.nBadPackets = 0;
        }
    }
}

MovieVideoReader::~MovieVideoReader()
{
    sws_freeContext(m_pScaler);
}

bool MovieVideoReader::open(const std::string& path, std::string* error)
{
    if (!m_Stream.open(path, MovieStreamReader::Kind::Video, error))
        return false;
    const AVCodecContext* pCodec = m_Stream.state().pCodec;
    m_nWidth = pCodec->width;
    m_nHeight = pCodec->height;
    AVRational pixel = pCodec->sample_aspect_ratio;
    const AVRational streamPixel = m_Stream.state().pFormat->streams[m_Stream.state().nStream]->sample_aspect_ratio;
    // The container's pixel shape wins over the decoder's when it is set; 0 in either part means
    // unknown.
    if (streamPixel.num > 0 && streamPixel.den > 0)
        pixel = streamPixel;
    double fPixel = pixel.num > 0 && pixel.den > 0 ? av_q2d(pixel) : 1.0;
    if (!std::isfinite(fPixel) || fPixel < 0.1 || fPixel > 10.0)
        fPixel = 1.0;  // an absurd pixel shape is taken for square
    // A 720 x 576 picture with 16:15 pixels gives 1.0667 * 720 / 576, about 1.333, so it is shown
    // as 4:3.
    m_dAspect = fPixel * m_nWidth / m_nHeight;
    return true;
}

bool MovieVideoReader::next(int nWidth, int nHeight, std::vector<uint8_t>& rgba)
{
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MovieStreamReader::MAX_SIDE || nHeight > MovieStreamReader::MAX_SIDE)
        return false;
    for (;;) {
        if (!m_Stream.next())
            return false;
        const AVFrame* pFrame = m_Stream.state().pFrame;
        // A damaged stream may change the picture's size or give one without a format: skipped.
        if (pFrame->width <= 0 || pFrame->height <= 0 || pFrame->width > MovieStreamReader::MAX_SIDE ||
            pFrame->height > MovieStreamReader::MAX_SIDE || pFrame->format < 0)
            continue;
        // The scaler is reused while sizes and format stay the same and is replaced when one
        // changes. The result must be stored back, as the old context may have been freed.
        m_pScaler = sws_getCachedContext(m_pScaler, pFrame->width, pFrame->height, static_cast<AVPixelFormat>(pFrame->format),
                                         nWidth, nHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (m_pScaler == nullptr)
            continue;
        rgba.assign(static_cast<size_t>(nWidth) * nHeight * 4, 0);
        // RGBA is packed into a single plane, so only the first entry is used. Its rows lie nWidth
        // * 4 bytes apart: 1280 for a width of 320.
        uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {nWidth * 4, 0, 0, 0};
        // The return value is the number of rows written; with none, the next picture is tried.
        if (sws_scale(m_pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, planes, strides) <= 0)
            continue;
        return true;
    }
}

MovieAudioReader::~MovieAudioReader()
{
    swr_free(&m_pResampler);
}

bool MovieAudioReader::open(const std::string& path, int nRate, int nChannels, std::string* error)
{
    // Refused before the file is touched. The reason goes to the caller's string alone, as
    // failed() speaks for the stream.
    if (nRate <= 0 || nRate > MovieStreamReader::MAX_RATE || nChannels <= 0 || nChannels > MovieStreamReader::MAX_CHANNELS) {
        if (error != nullptr)
            *error = "an output of " + std::to_string(nChannels) + " channels at " + std::to_string(nRate) + " Hz";
        return false;
    }
    if (!m_Stream.open(path, MovieStreamReader::Kind::Audio, error))
        return false;
    m_nRate = nRate;
    m_nChannels = nChannels;
    const AVCodecContext* pCodec = m_Stream.state().pCodec;
    AVChannelLayout in{};
    // Some files give only a channel count. The resampler needs a real layout, so the usual one
    // for that count is taken, stereo for 2.
    if (pCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&pCodec->ch_layout) == 0)
        av_channel_layout_default(&in, pCodec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &pCodec->ch_layout);
    AVChannelLayout out{};
    av_channel_layout_default(&out, nChannels);
    const int nResult = swr_alloc_set_opts2(&m_pResampler, &out, AV_SAMPLE_FMT_S16, nRate, &in, pCodec->sample_fmt,
                                            pCodec->sample_rate, 0, nullptr);
    // The resampler has copied both layouts, so ours are released on success and failure alike.
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (nResult < 0 || m_pResampler == nullptr || swr_init(m_pResampler) < 0) {
        // Also nulls the pointer, which makes convertNext stop at once.
        swr_free(&m_pResampler);
        if (error != nullptr)
            *error = "the sound cannot be converted";
        return false;
    }
    return true;
}

// Refills m_Pending from one decoded frame. True means only that it is worth going on: the buffer
// may still be empty, and read then calls again.
bool MovieAudioReader::convertNext()
{
    m_Pending.clear();
    m_nPendingPos = 0;
    if (m_pResampler == nullptr)
        return false;
    const uint8_t* const* pInput = nullptr;
    int nInFrames = 0;
    if (m_Stream.next()) {
        const AVFrame* pFrame = m_Stream.state().pFrame;
        const AVCodecContext* pCodec = m_Stream.state().pCodec;
        // The resampler was set up for the stream's first form; frames of another form are skipped.
        if (pFrame->nb_samples <= 0 || pFrame->format != pCodec->sample_fmt || pFrame->sample_rate != pCodec->sample_rate ||
            pFrame->ch_layout.nb_channels != pCodec->ch_layout.nb_channels)
            return true;
        // Planar sound has one pointer per channel, and extended_data covers them all even beyond
        // the fixed data array.
        pInput = pFrame->extended_data;
        nInFrames = pFrame->nb_samples;
    } else if (m_bFlushed || m_Stream.failed()) {
        return false;
    } else {
        // With no input the resampler gives up the samples it held back for filtering. The flag
        // lets this happen once.
        m_bFlushed = true;  // the resampler's own tail
    }
    // An upper bound that includes samples held back earlier, so the buffer is sized for it and
    // then cut to what was really written.
    const int nOutFrames = swr_get_out_samples(m_pResampler, nInFrames);
    if (nOutFrames <= 0)
        return nInFrames > 0;
    m_Pending.resize(static_cast<size_t>(nOutFrames) * m_nChannels);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(m_Pending.data());
    const int nDone = swr_convert(m_pResampler, &pOut, nOutFrames, const_cast<const uint8_t**>(pInput), nInFrames);
    m_Pending.resize(nDone > 0 ? static_cast<size_t>(nDone) * m_nChannels : 0);
    // A frame that was swallowed whole still counts as progress; the tail counts only if it
    // produced sound.
    return nInFrames > 0 || nDone > 0;
}

int MovieAudioReader::read(int16_t* pSamples, int nFrames)
{
    int nDone = 0;
    while (nDone < nFrames) {
        if (m_nPendingPos >= m_Pending.size() && !convertNext())
            break;
        // Counted in samples, not frames: 100 missing frames of stereo are 200 samples.
        const size_t nWanted = static_cast<size_t>(nFrames - nDone) * m_nChannels;
        const size_t nTake = std::min(nWanted, m_Pending.size() - m_nPendingPos);
        std::copy_n(m_Pending.begin() + static_cast<std::ptrdiff_t>(m_nPendingPos), nTake, pSamples + static_cast<size_t>(nDone) * m_nChannels);
        m_nPendingPos += nTake;
        // The buffer holds whole frames only, so this division leaves no remainder.
        nDone += static_cast<int>(nTake / m_nChannels);
    }
    return nDone;
}

} // namespace platform
