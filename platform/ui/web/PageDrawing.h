// A page's drawing as its layout writes it down, once, and every drawing of the page replays
// it: the operations in the engine's order (each an entry of its kind's table, kept by the
// layout), the clips they are drawn within, and the one place every operation replayed passes
// through, where it is charged to the frame's share and the share's clock is read.
#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/web/PageLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform::ui {

class PageDrawing {
public:
    enum class OpKind : uint8_t { Background, Borders, Text, Marker, Clip, Unclip };
    struct Op {
        OpKind kind;
        uint32_t index;  // into the kind's table; of a clip or its end, into the clips
        uint32_t clip;   // the clip in force where it is drawn: 1 + its index, 0 for none
    };
    // A rectangle as the engine gives it, in whole pixels of the coordinates written down.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where boxes fixed to the view are written down (the engine's view lies there then), told
    // apart from the page's by it: a page's lengths are clamped to 2^24 pixels (CssNumbers), and
    // its boxes lie within some times that.
    static constexpr int kFixedMark = 1 << 28;

    // Writing down, in the engine's order.
    void clear();
    // An operation drawing within the box (nothing of it lands outside, or it is not drawn
    // there), of the kind's table entry at index.
    void add(OpKind kind, uint32_t index, const Box& drawnWithin);
    // A clip and its end: what is drawn between them is drawn within the box, and within the
    // clips around it. A clip that ends with nothing drawn within it is left out.
    void clip(const Box& box);
    void unclip();
    // The operations written down, made ready to be replayed.
    void finish();
    size_t size() const { return m_ops.size(); }

    // Draws an operation (a box, a text, a picture, a marker) moved by (dx, dy) unless it is
    // fixed to the view (movedX(), movedY()); the drawing's clips are PageDrawing's.
    class Painter {
    public:
        virtual ~Painter() = default;
        virtual void paint(const Op& op, int dx, int dy) = 0;
    };
    // Draws the part of the page in clip (page coordinates) with the page's origin at origin,
    // through the painter; within share, when given, going on from where it says (PageLayout::draw).
    void replay(cairo_t* cr, Point origin, const Rect& clip, PageDrawShare* share, Painter& painter);

    // For the painter, while it draws an operation:
    // The part of the rectangle inside the area being drawn, with a pixel around it; false when
    // none. Cairo's paths hold about 8 million pixels either way, and a page's boxes may lie and
    // reach far beyond: what is drawn is cut to the area first. Set while writing down too.
    bool inArea(double& x, double& y, double& w, double& h) const;
    void setArea(const Rect& area) { m_area = area; }
    // The part drawn, as the engine was given it: a text outside it is not drawn.
    bool nearArea(const Box& box) const;
    // Whether what the operation draws may show, its clips set on the context (the painter's
    // first call into it, before its own saves): false when they leave nothing of the area.
    bool shows();
    // The work of the operation, as it is drawn: the pixels it covers, weighed by how they are
    // drawn (in PageStages::kWorkPerPixel-ths), and what else it does.
    void charge(double weighedPixels, int64_t work = 0);
    // Whether this frame's share is spent: the work counted so far, or the share's clock, read now.
    bool spent();
    // Of a text an earlier frame drew in part: where it goes on (left as they are otherwise).
    void resumeText(size_t& at, Font::Pen& pen, PageTextMask& mask) const;
    // A text that stops there, this frame's share spent: the next frame goes on from it.
    void stopInText(size_t at, const Font::Pen& pen, PageTextMask mask);

    // A coordinate written down, where it is drawn: moved with the page, or one of a box fixed to
    // the view, as the engine draws those.
    static int movedX(int x, int dx) { return x >= kFixedMark / 2 ? x - kFixedMark : x + dx; }
    static int movedY(int y, int dy) { return y >= kFixedMark / 2 ? y - kFixedMark : y + dy; }

private:
    struct ClipEntry {
        Box box;
        uint32_t parent;  // the clip it lies within, as Op::clip
    };
    // A stretch of kBlockOps operations: the boxes its operations draw within, the page's and
    // those fixed to the view apart (each in its own coordinates, whole pixels, right and bottom
    // past the last). A stretch none of whose operations would be drawn is passed over whole.
    struct Reach {
        int left = 0, top = 0, right = 0, bottom = 0;  // empty while right <= left
        void add(const Box& box);
        bool meets(const Rect& area, int dx, int dy, bool bFixed) const;
    };
    struct Block {
        Reach page, fixed;
        bool bMixed = false;  // a box fixed to the view along one axis only: always looked at
    };
    static constexpr size_t kBlockOps = 64;
    // The clip in force after the operation.
    uint32_t clipAfter(size_t op) const;
    bool blockShows(size_t block) const;
    // Before an operation or a stretch of them: false once the share is spent (nothing more is
    // drawn this frame); else it is charged.
    bool replaying();
    // The clip's box where the drawing is, within the clips around it and the area.
    struct Cut {
        double x = 0, y = 0, w = 0, h = 0;
        bool bEmpty = true;
        uint64_t nDrawing = 0;  // the drawing it was worked out for
    };
    const Cut& cutOf(uint32_t clip);

    std::vector<Op> m_ops;
    std::vector<ClipEntry> m_clips;
    std::vector<Block> m_blocks;
    uint32_t m_nOpen = 0;  // while writing down: the clip in force, as Op::clip

    // While replaying.
    cairo_t* m_pCairo = nullptr;        // borrowed
    PageDrawShare* m_pShare = nullptr;  // borrowed; null: no bound
    Rect m_area;                        // the part being drawn, in the drawing's coordinates
    int m_nDx = 0, m_nDy = 0;           // where the page's origin is drawn, whole pixels
    size_t m_nOp = 0;                   // the operation being drawn
    bool m_bStopped = false;            // this frame's share is spent: nothing more is drawn
    int64_t m_nStartMicros = 0;         // the share's clock when this drawing began
    uint32_t m_nClip = 0;               // the clip in force, as Op::clip
    uint32_t m_nSetClip = 0;            // the clip set on the context
    bool m_bClipSaved = false;          // the context saved under the clip set
    bool m_bClippedOut = false;         // the clip set leaves nothing of the area
    uint64_t m_nDrawing = 0;            // counts the drawings, for the cuts worked out
    std::vector<Cut> m_cuts;            // of each clip, worked out as a drawing needs it
    std::vector<uint32_t> m_chain;      // cutOf()'s clips still to work out
};

} // namespace platform::ui
