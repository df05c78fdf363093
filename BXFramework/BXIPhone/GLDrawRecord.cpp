// The frame's draw calls, what later pictures cover of earlier texts, and the table beside a
// screenshot.
#include "GLDrawRecord.h"

#include "GLImage.h"

#include "files/WholeFile.h"

#include <algorithm>
#include <cstdio>

// Collects a frame's draw calls in order and writes them out as a tab-separated table. Texts and
// shapes are stamped with the current layer and appended. A sprite is first compared with the
// texts already held in its layer, and each text adds up how many of its pixels the sprite's
// opaque texels hide. A layer's number is raised before its own entry is added, so that entry
// already carries the new number.
void GLDrawRecord::startLayer(const char* pName)
{
    ++m_nLayer;
    Call call;
    call.kind = KIND_LAYER;
    call.sheet = pName ? pName : "";
    addShape(call);
}

void GLDrawRecord::addText(Call call)
{
    call.nLayer = m_nLayer;
    m_Calls.push_back(std::move(call));
}

void GLDrawRecord::addShape(Call call)
{
    call.nLayer = m_nLayer;
    m_Calls.push_back(std::move(call));
}

void GLDrawRecord::addSprite(const GLImage* pImage, const Call& sprite)
{
    // The index this sprite gets when it is appended below; nothing may be added to the list in
    // between.
    const int nIndex = static_cast<int>(m_Calls.size());
    // The size test also guards the divisions by w and h below. A sprite fainter than 128 hides
    // nothing.
    if (pImage != nullptr && sprite.w > 0 && sprite.h > 0 && sprite.nAlpha >= 128) {
        for (Call& text : m_Calls) {
            if (text.kind != KIND_TEXT || text.nLayer != m_nLayer)
                continue;
            // The overlap of the two rectangles; when they do not meet, the loops below run zero
            // times.
            const int nLeft = std::max(text.x, sprite.x);
            const int nTop = std::max(text.y, sprite.y);
            const int nRight = std::min(text.x + text.w, sprite.x + sprite.w);
            const int nBottom = std::min(text.y + text.h, sprite.y + sprite.h);
            int nCovered = 0;
            // A turned picture is judged by its texels unturned, over its bounds.
            for (int y = nTop; y < nBottom; ++y) {
                // Screen row to texel row: with y 10, h 20, ty 0 and th 40, row 15 gives 5 * 40 /
                // 20 = 10.
                const int v = sprite.ty + (y - sprite.y) * sprite.th / sprite.h;
                for (int x = nLeft; x < nRight; ++x) {
                    int u = (x - sprite.x) * sprite.tw / sprite.w;
                    u = sprite.tx + (sprite.bMirror ? sprite.tw - 1 - u : u);
                    if (pImage->alphaAt(u, v) >= 128)
                        ++nCovered;
                }
            }
            if (nCovered > 0) {
                // Summed over sprites, so a pixel hidden by two of them counts twice.
                text.nCovered += nCovered;
                if (text.nCoveredBy < 0)
                    text.nCoveredBy = nIndex;
            }
        }
    }
    Call call = sprite;
    call.nLayer = m_nLayer;
    m_Calls.push_back(std::move(call));
}

std::string GLDrawRecord::pathBeside(const std::string& screenshot)
{
    std::string base = screenshot;
    // A name that is just ".png" is kept whole; "shot.png" becomes "shot.draws.tsv".
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0)
        base.resize(base.size() - 4);
    return base + ".draws.tsv";
}

bool GLDrawRecord::write(const std::string& path, std::string* pError) const
{
    // Indexed by Call::kind, so the order must follow the Kind enumeration.
    static const char* const kKinds[] = {"sprite", "text", "fill", "line", "layer"};
    std::string table = "index\tkind\tlayer\tx\ty\tw\th\tsheet\ttx\tty\ttw\tth\tangle\tmirror\tcolour\talpha\tcovered\t"
                        "covered_by\tturn_x\tturn_y\ttext\n";
    int nIndex = 0;
    for (const Call& c : m_Calls) {
        std::string text = c.text;
        std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
        // Swaps the outer bytes: 0x3366FF, red in the low byte, is written as FF6633.
        const unsigned rgb = ((c.nColour & 0xFF) << 16) | (c.nColour & 0xFF00) | ((c.nColour >> 16) & 0xFF);
        char numbers[256];
        std::snprintf(numbers, sizeof numbers, "%d\t%s\t%d\t%d\t%d\t%d\t%d\t", nIndex++, kKinds[c.kind], c.nLayer, c.x, c.y,
                      c.w, c.h);
        table += numbers;
        // Appended outside the fixed buffer, since names and texts have no length limit.
        table += c.sheet;
        std::snprintf(numbers, sizeof numbers, "\t%d\t%d\t%d\t%d\t%d\t%d\t%06X\t%d\t%d\t%d\t%d\t%d\t", c.tx, c.ty, c.tw,
                      c.th, c.nAngle, c.bMirror ? 1 : 0, rgb, c.nAlpha, c.nCovered, c.nCoveredBy, c.nTurnX, c.nTurnY);
        table += numbers;
        table += text;
        table += '\n';
    }
    // Written whole, as the screenshot beside it is: a pipe or a socket in its place is refused.
    return platform::WholeFile::write(path, table, pError);
}
