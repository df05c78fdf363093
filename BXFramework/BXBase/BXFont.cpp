// Font measuring helpers and line wrapping shared by every font.
#include "BXFont.h"

#include "BXAssert.h"

#include <cstring>
#include <string>

// Measures, aligns and wraps text, relying on the one-argument stringWidth and on charFit for the
// actual widths. splitText turns typed line ends into '|', returns a short text whole, and
// otherwise packs words into lines until the next one no longer fits. The lines are heap arrays
// held as bare pointers, so the caller must hand the vector to freeSplitText.
BXFont::BXFont(const char* pName, int nBaseline, int nLineHeight)
    : m_nLineHeight(nLineHeight), m_sName(pName ? pName : ""), m_nBaseline(nBaseline)
{
}

BXFont::~BXFont() = default;

int BXFont::stringWidth(const char* pText, int nStart, int nLength)
{
    BX_ASSERT(nStart >= 0 && nLength >= 0);
    BX_ASSERT(static_cast<size_t>(nStart + nLength) <= std::strlen(pText));
    // The copy supplies a terminator, as the one-argument stringWidth is given no length.
    const std::string part(pText + nStart, static_cast<size_t>(nLength));
    return stringWidth(part.c_str());
}

int BXFont::alignX(const char* pText, int x, int nAlignment)
{
    // For a text 50 wide at x 100, alignment 1 gives 75 and alignment 2 gives 50; other values
    // leave x as it is.
    if (nAlignment == 1)
        return x - (stringWidth(pText) >> 1);
    if (nAlignment == 2)
        return x - stringWidth(pText);
    return x;
}

void BXFont::drawLimit(BXGraphics*, int, int, const char*, unsigned, int, int, int)
{
    BX_ASSERT(!"NOT YET");
}

namespace {

char* newLine(const std::string& text)
{
    char* pLine = new char[text.size() + 1];
    std::memcpy(pLine, text.c_str(), text.size() + 1);
    return pLine;
}

bool isControlOrHigh(unsigned char c) { return (c >= 1 && c <= 31) || c >= 128; }

} // namespace

void BXFont::splitText(const char* pText, BXVector& lines, int nWidth)
{
    BX_ASSERT(lines.size() == 0);
    if (!pText)
        return;
    std::string text(pText);
    // Texts typed with line ends: a backslash before a carriage return breaks the line there;
    // the backslash and the run of control characters, high characters and backslashes after
    // it become one '|'.
    if (text.find_first_of("\r\n") != std::string::npos) {
        std::string joined;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\r') {
                ++i;
                while (i < text.size()
                       && (isControlOrHigh(static_cast<unsigned char>(text[i])) || text[i] == '\\'))
                    ++i;
                joined += '|';
                continue;
            }
            joined += text[i++];
        }
        text = joined;
    }

    // A text returned here keeps its spacing, while the loop below reduces each gap between words
    // to one space.
    if (text.find('|') == std::string::npos && stringWidth(text.c_str()) <= nWidth) {
        lines.add(newLine(text));
        return;
    }

    std::string line;
    size_t i = 0;
    while (true) {
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '|' || !(c <= 32 || c >= 128))
                break;
            ++i;
        }
        if (i >= text.size())
            break;
        // A '|' ends the line even when it is empty, so "a||b" gives three lines, but a '|' at the
        // very end adds no empty line after it.
        if (text[i] == '|') {
            lines.add(newLine(line));
            line.clear();
            ++i;
            continue;
        }
        const size_t nWordStart = i;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 33 || c > 127 || c == '|')
                break;
            ++i;
        }
        std::string word = text.substr(nWordStart, i - nWordStart);
        // Kept because the width is measured with the new word already joined; if that is too
        // wide, this is the line to emit.
        const std::string previous = line;
        if (!line.empty())
            line += ' ';
        line += word;
        if (stringWidth(line.c_str()) <= nWidth)
            continue;
        if (!previous.empty())
            lines.add(newLine(previous));
        // Cut a word wider than the line into pieces that fit, never an empty one.
        size_t nRest = 0;
        while (true) {
            const int nFit = charFit(word.c_str() + nRest, nWidth);
            const size_t nLeft = word.size() - nRest;
            if (nFit < 0 || static_cast<size_t>(nFit) >= nLeft)
                break;
            // When not even one character fits, one is taken anyway, or the loop would never end.
            const size_t nPiece = nFit > 0 ? static_cast<size_t>(nFit) : 1;
            lines.add(newLine(word.substr(nRest, nPiece)));
            nRest += nPiece;
        }
        // The remainder stays open, so the next word may still join it.
        line = word.substr(nRest);
    }
    if (!line.empty())
        lines.add(newLine(line));
}

void BXFont::freeSplitText(BXVector& lines)
{
    for (int i = 0; i < lines.size(); ++i)
        delete[] lines.at<char>(i);
    lines.removeAll();
}
