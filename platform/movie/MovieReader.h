// Reading a movie file with FFmpeg's libraries: MovieVideoReader gives the video stream's pictures
// one by one as RGBA at a size of the caller's choosing, MovieAudioReader the audio stream's sound
// as 16-bit interleaved samples at a rate and channel count of the caller's choosing. Each reads
// the file through a demuxer of its own, so neither holds back the other. A damaged or malformed
// file gives a failure with its reason (or an early end), never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SwrContext;
struct SwsContext;

namespace platform {

// One stream of a movie file, demuxed and decoded (FFmpeg's state behind it).
class MovieStreamReader {
public:
    enum class Kind { Video, Audio };
    static constexpr int MAX_SIDE = 4096;            // pixels, either side of a picture
    static constexpr int MAX_CHANNELS = 8;
    static constexpr int MAX_RATE = 384000;          // Hz
    static constexpr int MAX_BAD_PACKETS = 64;       // packets in a row the decoder refuses before the stream fails

    MovieStreamReader();
    ~MovieStreamReader();
    MovieStreamReader(const MovieStreamReader&) = delete;
    MovieStreamReader& operator=(const MovieStreamReader&) = delete;

    // Opens the file's best stream of that kind and its decoder. False, with the reason, when the
    // file cannot be read, holds no such stream, or the stream cannot be decoded.
    bool open(const std::string& path, Kind kind, std::string* error);
    // Decodes the next frame; false at the end of the stream, or when it failed (failed() says).
    // A read error part-way (a truncated file) ends the stream.
    bool next();
    bool failed() const { return !m_sError.empty(); }
    const std::string& error() const { return m_sError; }

    // FFmpeg's objects (borrowed; valid while open).
    struct State;
    State& state() { return *m_pState; }
    // The frame next() decoded: its start in seconds (the last start plus its length when the
    // file gives none) and its length in seconds (0 when unknown).
    double frameStart() const { return m_dFrameStart; }
    double frameLength() const { return m_dFrameLength; }
    // The stream's or else the file's length in seconds; 0 when unknown.
    double duration() const;

private:
    void fail(const std::string& reason);

    std::unique_ptr<State> m_pState;
    std::string m_sError;
    double m_dFrameStart = 0.0;
    double m_dFrameLength = 0.0;
};

class MovieVideoReader {
public:
    MovieVideoReader() = default;
    ~MovieVideoReader();
    MovieVideoReader(const MovieVideoReader&) = delete;
    MovieVideoReader& operator=(const MovieVideoReader&) = delete;

    bool open(const std::string& path, std::string* error);
    // The picture's size in pixels, and its shape with the stream's pixel aspect (width / height).
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    double aspect() const { return m_dAspect; }
    double duration() const { return m_Stream.duration(); }

    // Decodes the next picture into rgba (width x height x 4 bytes, rows top to bottom, opaque),
    // scaled to the size given; false at the end or on failure.
    bool next(int nWidth, int nHeight, std::vector<uint8_t>& rgba);
    double frameStart() const { return m_Stream.frameStart(); }
    double frameLength() const { return m_Stream.frameLength(); }
    bool failed() const { return m_Stream.failed(); }
    const std::string& error() const { return m_Stream.error(); }

private:
    MovieStreamReader m_Stream;
    ::SwsContext* m_pScaler = nullptr;  // FFmpeg's cached scaler, freed with the reader
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dAspect = 1.0;
};

class MovieAudioReader {
public:
    MovieAudioReader() = default;
    ~MovieAudioReader();
    MovieAudioReader(const MovieAudioReader&) = delete;
    MovieAudioReader& operator=(const MovieAudioReader&) = delete;

    // Opens the audio stream, converted to nRate Hz and nChannels channels.
    bool open(const std::string& path, int nRate, int nChannels, std::string* error);
    // Up to nFrames frames (nFrames x channels samples) into pSamples; fewer only at the end of
    // the stream or on failure.
    int read(int16_t* pSamples, int nFrames);
    bool failed() const { return m_Stream.failed(); }
    const std::string& error() const { return m_Stream.error(); }

private:
    bool convertNext();

    MovieStreamReader m_Stream;
    ::SwrContext* m_pResampler = nullptr;  // owned
    int m_nRate = 0;
    int m_nChannels = 0;
    std::vector<int16_t> m_Pending;  // converted samples not yet read
    size_t m_nPendingPos = 0;        // samples of m_Pending already read
    bool m_bFlushed = false;         // the resampler's tail was taken after the stream's end
};

} // namespace platform
