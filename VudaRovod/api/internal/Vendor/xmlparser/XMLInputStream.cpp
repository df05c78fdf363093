// Block reading, UTF-8 and Latin-1 conversion with character checks, line tracking.
#include "XMLInputStream.h"

#include <cstring>

namespace {

constexpr size_t kCompactThreshold = 4096; // drop consumed bytes once this many have piled up

// Bytes that need more than a copy when converting: controls (for checks and CR) and non-ASCII.
bool isPlainAscii(uint8_t c)
{
    return c < 0x80 && (c >= 0x20 || c == '\t' || c == '\n');
}

// The end of the run of plain bytes from `from`: eight bytes at a time while none of them is a
// control or non-ASCII (tab and LF, plain too, are checked byte by byte).
size_t plainRun(const uint8_t* in, size_t from, size_t size)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kSpace = 0x2020202020202020ull;
    size_t run = from;
    for (;;) {
        for (uint64_t v; run + 8 <= size; run += 8) {
            std::memcpy(&v, in + run, sizeof v);
            // No high bit and nothing below 0x20: the subtraction borrows only from a byte
            // below 0x20.
            if ((v | (v - kSpace)) & kHigh)
                break;
        }
        const size_t stop = run + 8 < size ? run + 8 : size;
        while (run < stop && isPlainAscii(in[run]))
            ++run;
        if (run < stop || run >= size)
            return run;
    }
}

// The LFs among `length` bytes, eight bytes at a time: a byte of v ^ LFs is zero exactly where v
// holds an LF, ((x & 0x7F..) + 0x7F..) | x sets the high bit of every nonzero byte of x, and the
// bytes' flags (0 or 1 each) add up in the top byte of a multiplication by 0x01..
int countLineFeeds(const char* p, size_t length)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    int count = 0;
    size_t i = 0;
    for (uint64_t v; i + 8 <= length; i += 8) {
        std::memcpy(&v, p + i, sizeof v);
        const uint64_t x = v ^ kLineFeeds;
        const uint64_t zero = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
        count += int(((zero >> 7) * kOnes) >> 56);
    }
    for (; i < length; ++i)
        count += p[i] == '\n';
    return count;
}

} // namespace

void XMLInputStream::reset(XML_INPUT_FUNCTION input, void* inputData)
{
    m_pInput = input;
    m_pInputData = inputData;
    m_bInputEnded = false;
    m_bStarted = false;
    m_nEmptyReads = 0;
    m_nStreamError = 0;
    m_decoder = Decoder::None;
    m_raw.clear();
    m_bLastWasCR = false;
    m_buf.clear();
    m_nPos = 0;
    m_nCounted = 0;
    m_nLine = 0;
    m_nLineStart = 0;
    m_nColumnBase = 0;
}

bool XMLInputStream::readBlock()
{
    if (m_bInputEnded || m_pInput == nullptr)
        return false;
    const size_t old = m_raw.size();
    m_raw.resize(old + kBlockSize);
    int delivered = 0;
    const int result = m_pInput(reinterpret_cast<uint8_t*>(&m_raw[old]), kBlockSize, &delivered, m_pInputData);
    if (delivered < 0 || delivered > kBlockSize)
        delivered = 0;
    m_raw.resize(old + static_cast<size_t>(delivered));
    m_bStarted = true;
    if (result == XML_INPUT_ERROR || (result != XML_INPUT_MORE && result != XML_INPUT_END)) {
        m_bInputEnded = true;
        m_nStreamError = XMLERR_IO;
        return delivered > 0;
    }
    if (result == XML_INPUT_END)
        m_bInputEnded = true;
    // An input that keeps promising more but delivers nothing is treated as failing.
    m_nEmptyReads = delivered > 0 ? 0 : m_nEmptyReads + 1;
    if (!m_bInputEnded && m_nEmptyReads > kMaxEmptyReads) {
        m_bInputEnded = true;
        m_nStreamError = XMLERR_IO;
        return false;
    }
    return delivered > 0 || !m_bInputEnded;
}

bool XMLInputStream::ensureRaw(size_t count)
{
    while (m_raw.size() < count && readBlock()) {
    }
    return m_raw.size() >= count;
}

void XMLInputStream::dropRaw(size_t count)
{
    m_raw.erase(0, count);
}

void XMLInputStream::setDecoder(Decoder decoder)
{
    m_decoder = decoder;
    decodeRaw();
}

bool XMLInputStream::lookingAt(const char* text, size_t length)
{
    if (peek(length - 1) < 0)
        return false;
    return std::memcmp(m_buf.data() + m_nPos, text, length) == 0;
}

void XMLInputStream::consume(size_t count)
{
    m_nPos += count;
}

void XMLInputStream::countLines() const
{
    const char* begin = m_buf.data() + m_nCounted;
    const size_t length = m_nPos - m_nCounted;
    const int lines = countLineFeeds(begin, length);
    if (lines > 0) {
        m_nLine += lines;
        const auto* last = static_cast<const char*>(memrchr(begin, '\n', length));
        m_nLineStart = static_cast<size_t>(last + 1 - m_buf.data());
        m_nColumnBase = 0;
    }
    m_nCounted = m_nPos;
}

int XMLInputStream::column() const
{
    countLines();
    int column = m_nColumnBase;
    for (size_t i = m_nLineStart; i < m_nPos && i < m_buf.size(); ++i)
        if ((static_cast<uint8_t>(m_buf[i]) & 0xC0) != 0x80)
            ++column;
    return column + 1;
}

void XMLInputStream::compact()
{
    if (m_nPos < kCompactThreshold)
        return;
    m_nColumnBase = column() - 1;
    m_buf.erase(0, m_nPos);
    m_nPos = 0;
    m_nCounted = 0;
    m_nLineStart = 0;
}

bool XMLInputStream::more()
{
    if (m_nStreamError != 0 && m_raw.empty())
        return false;
    if (m_decoder == Decoder::None)
        m_decoder = Decoder::Utf8;
    compact();
    const size_t before = m_buf.size();
    while (m_buf.size() == before) {
        if (m_nStreamError != 0)
            return false;
        if (!readBlock()) {
            // The input has ended: whatever is left raw is an incomplete character.
            if (!m_raw.empty() && m_nStreamError == 0) {
                decodeRaw();
                if (!m_raw.empty())
                    m_nStreamError = XMLERR_ENCODING;
                m_raw.clear();
            }
            return m_buf.size() != before;
        }
        decodeRaw();
    }
    return true;
}

void XMLInputStream::decodeRaw()
{
    if (m_decoder == Decoder::None || m_nStreamError != 0)
        return;
    const auto* in = reinterpret_cast<const uint8_t*>(m_raw.data());
    const size_t size = m_raw.size();
    size_t i = 0;
    m_buf.reserve(m_buf.size() + size + size / 8);

    while (i < size) {
        // Copy the run of bytes that need no attention in one go.
        const size_t run = plainRun(in, i, size);
        if (run > i) {
            if (m_bLastWasCR && in[i] == '\n')
                ++i; // the LF of a CR LF pair
            m_buf.append(reinterpret_cast<const char*>(in + i), run - i);
            m_bLastWasCR = false;
            i = run;
            continue;
        }

        const uint8_t c = in[i];
        if (c == '\r') {
            m_buf += '\n';
            m_bLastWasCR = true;
            ++i;
            continue;
        }
        m_bLastWasCR = false;
        if (c < 0x20) {
            m_nStreamError = XMLERR_ILLEGALCHAR;
            break;
        }
        if (m_decoder == Decoder::Latin1) {
            m_buf += static_cast<char>(0xC0 | (c >> 6));
            m_buf += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
            continue;
        }

        // UTF-8: lead bytes 0xC0-0xFD start sequences of 2 to 6 bytes.
        int length;
        uint32_t code;
        if (c >= 0xC0 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF7) {
            length = 4;
            code = c & 0x07;
        } else if (c >= 0xF8 && c <= 0xFB) {
            length = 5;
            code = c & 0x03;
        } else if (c >= 0xFC && c <= 0xFD) {
            length = 6;
            code = c & 0x01;
        } else {
            m_nStreamError = XMLERR_ENCODING;
            break;
        }
        if (i + static_cast<size_t>(length) > size) {
            // Incomplete at the end of the block: check what is there, carry the rest.
            bool valid = true;
            for (size_t k = i + 1; k < size; ++k)
                valid = valid && (in[k] & 0xC0) == 0x80;
            if (!valid)
                m_nStreamError = XMLERR_ENCODING;
            break;
        }
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const uint8_t next = in[i + static_cast<size_t>(k)];
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t kShortest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
        if (!valid || code < kShortest[length]) {
            m_nStreamError = XMLERR_ENCODING;
            break;
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) {
            m_nStreamError = XMLERR_ILLEGALCHAR;
            break;
        }
        m_buf.append(reinterpret_cast<const char*>(in + i), static_cast<size_t>(length));
        i += static_cast<size_t>(length);
    }
    if (m_nStreamError != 0)
        m_raw.clear(); // nothing after a fault is ever read
    else
        m_raw.erase(0, i);
}
