// What one frame drew, call by call: every picture, text, filled square and line with its place
// on the screen, so that a screenshot can be checked by what it shows (a text under a later
// picture, a price outside its panel, a switch showing the wrong word). The renderer fills it
// while one is installed; write() puts it beside the screenshot as a table.
#pragma once

#include <string>
#include <vector>

class GLImage;

class GLDrawRecord {
public:
    enum Kind {
        KIND_SPRITE, // a part of a picture
        KIND_TEXT,   // one line of text
        KIND_FILL,   // a square of the current line colour
        KIND_LINE,   // a line between two points (x, y) and (x + w, y + h)
        KIND_LAYER,  // the start of a layer drawn over the ones before (a box over its screen); sheet names it
    };
    struct Call {
        Kind kind = KIND_SPRITE;
        int x = 0, y = 0, w = 0, h = 0; // screen pixels (through the view rectangle), the bounds drawn
        std::string sheet;              // the picture's bundle file; the font's name for texts
        int tx = 0, ty = 0, tw = 0, th = 0; // the picture's texture rectangle, pixels
        int nAngle = 0;                 // degrees, counter-clockwise
        // Sprites: the screen point the picture is turned about (its pivot, or its middle), where
        // x, y, w, h are its bounds before the turn.
        int nTurnX = 0, nTurnY = 0;
        bool bMirror = false;
        unsigned nColour = 0;           // texts: the ink as 0xBBGGRR; sprites: the tint (0 none)
        int nAlpha = 255;               // 0..255: how strongly it is drawn
        std::string text;               // texts only
        // Texts only: screen pixels of the text's rectangle that a later picture covers with its
        // opaque texels (alpha 128 and more), and the first call that covers any (-1 none).
        int nCovered = 0;
        int nCoveredBy = -1;
        int nLayer = 0; // the layers started before it
    };

    void clear() { m_Calls.clear(); }
    const std::vector<Call>& calls() const { return m_Calls; }

    // A picture drawn into the screen rectangle; texts drawn earlier learn what it covers.
    void addSprite(const GLImage* pImage, const Call& call);
    void addText(Call call);
    void addShape(Call call);
    // Later pictures cover only the texts of their own layer.
    void startLayer(const char* pName);

    // The table: a header line, then one tab-separated line a call, in drawing order:
    // index kind layer x y w h sheet tx ty tw th angle mirror colour alpha covered covered_by turn_x
    // turn_y text
    // (colour as six hexadecimal digits RRGGBB; tabs and line breaks in texts as spaces).
    // Written whole or not at all; false with the reason naming the path.
    bool write(const std::string& path, std::string* pError = nullptr) const;
    // The table's name for a screenshot: FILE.png gives FILE.draws.tsv.
    static std::string pathBeside(const std::string& screenshot);

private:
    std::vector<Call> m_Calls;
    int m_nLayer = 0;
};
