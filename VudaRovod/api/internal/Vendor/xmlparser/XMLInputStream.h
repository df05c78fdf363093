// The parser's input: pulls blocks from the caller's input function, converts them to UTF-8
// with line ends normalised to LF, refuses characters XML does not allow, and keeps the read
// position's line and column. Consumed bytes are dropped as it goes, so memory stays bounded
// by the longest token rather than the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "XMLParser.h"

class XMLInputStream {
public:
    enum class Decoder { None, Utf8, Latin1 };

    static constexpr int kBlockSize = 512; // bytes asked of the input function at a time

    void reset(XML_INPUT_FUNCTION input, void* inputData);

    // Before a decoder is chosen the bytes stay raw, so the encoding can be sniffed.
    // Reads until `count` raw bytes are buffered or the input ends; true when they are there.
    bool ensureRaw(size_t count);
    const uint8_t* raw() const { return reinterpret_cast<const uint8_t*>(m_raw.data()); }
    size_t rawSize() const { return m_raw.size(); }
    void dropRaw(size_t count);

    // Chooses the decoder and converts what is buffered raw.
    void setDecoder(Decoder decoder);
    Decoder decoder() const { return m_decoder; }

    // Decoded bytes from the read position on; more() converts one more block.
    const char* data() const { return m_buf.data() + m_nPos; }
    size_t available() const { return m_buf.size() - m_nPos; }
    // Converts another block; false at the end of input or at an input or encoding fault.
    bool more();
    // The byte `offset` places after the read position, or -1 when the input ends first.
    int peek(size_t offset = 0)
    {
        while (m_nPos + offset >= m_buf.size())
            if (!more())
                return -1;
        return static_cast<uint8_t>(m_buf[m_nPos + offset]);
    }
    // True when the next bytes are exactly `text` (length bytes).
    bool lookingAt(const char* text, size_t length);
    // Moves the read position forward over `count` buffered bytes.
    void consume(size_t count);

    // The XML error that ends the decoded input (XMLERR_ENCODING, XMLERR_ILLEGALCHAR,
    // XMLERR_IO), or 0 when the input simply ended. Only meaningful once more() said false.
    int streamError() const { return m_nStreamError; }
    bool atEnd() { return peek() < 0; }

    int line() const
    {
        countLines();
        return m_nLine + 1;
    }
    int column() const;
    bool hasInput() const { return m_bStarted; }

private:
    // Reads one block from the input function into m_raw; false when nothing more can come.
    bool readBlock();
    // Converts m_raw into m_buf as far as it forms whole characters.
    void decodeRaw();
    void compact();
    // Brings the line count up to the read position (lines are counted only when asked for, or
    // before consumed bytes are dropped).
    void countLines() const;

    XML_INPUT_FUNCTION m_pInput = nullptr; // borrowed
    void* m_pInputData = nullptr;          // borrowed
    bool m_bInputEnded = false;            // the input function reported the end (or failed)
    bool m_bStarted = false;               // some input has been read
    int m_nEmptyReads = 0;                 // consecutive reads that delivered nothing
    static constexpr int kMaxEmptyReads = 1000;
    int m_nStreamError = 0;                // error waiting at the end of m_buf, or 0

    Decoder m_decoder = Decoder::None;
    std::string m_raw;       // bytes not yet converted (all of them while no decoder is chosen)
    bool m_bLastWasCR = false; // the previous converted character was a CR (a following LF is dropped)

    std::string m_buf;       // converted UTF-8
    size_t m_nPos = 0;       // read position in m_buf
    // Line tracking, brought up to m_nPos by countLines():
    mutable size_t m_nCounted = 0;   // index in m_buf up to which lines are counted
    mutable int m_nLine = 0;         // line at m_nCounted, from 0
    mutable size_t m_nLineStart = 0; // index in m_buf where that line starts (0 after compaction)
    mutable int m_nColumnBase = 0;   // characters of that line dropped by compaction
};
