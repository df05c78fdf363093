// A page's drawing written down once and replayed within a frame's share.
#include "ui/web/PageDrawing.h"

#include "clock/Clock.h"
#include "ui/web/PageStages.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform::ui {

void PageDrawing::clear()
{
    m_ops.clear();
    m_clips.clear();
    m_blocks.clear();
    m_cuts.clear();
    m_nOpen = 0;
}

void PageDrawing::add(OpKind kind, uint32_t index, const Box& drawnWithin)
{
    if (m_ops.size() % kBlockOps == 0)
        m_blocks.emplace_back();
    Block& block = m_blocks.back();
    const bool bFixedX = drawnWithin.x >= kFixedMark / 2;
    const bool bFixedY = drawnWithin.y >= kFixedMark / 2;
    if (bFixedX != bFixedY)
        block.bMixed = true;
    else
        (bFixedX ? block.fixed : block.page).add(drawnWithin);
    m_ops.push_back({kind, index, m_nOpen});
}

void PageDrawing::clip(const Box& box)
{
    const auto index = static_cast<uint32_t>(m_clips.size());
    m_clips.push_back({box, m_nOpen});
    if (m_ops.size() % kBlockOps == 0)
        m_blocks.emplace_back();
    m_ops.push_back({OpKind::Clip, index, m_nOpen});
    m_nOpen = index + 1;
}

void PageDrawing::unclip()
{
    if (m_nOpen == 0)
        return;  // no clip to end
    const uint32_t index = m_nOpen - 1;
    const uint32_t parent = m_clips[index].parent;
    m_nOpen = parent;
    // The engine sets a clip for every clipping element in each of its passes (one a stacking
    // level), whether or not anything of the pass lies within it: one that clips nothing is not
    // kept, nor replayed.
    if (!m_ops.empty() && m_ops.back().kind == OpKind::Clip && m_ops.back().index == index) {
        m_ops.pop_back();
        m_clips.pop_back();
        if (m_ops.size() % kBlockOps == 0)
            m_blocks.pop_back();
        return;
    }
    if (m_ops.size() % kBlockOps == 0)
        m_blocks.emplace_back();
    m_ops.push_back({OpKind::Unclip, index, index + 1});
}

void PageDrawing::finish()
{
    m_cuts.assign(m_clips.size(), Cut{});
    m_ops.shrink_to_fit();
    m_clips.shrink_to_fit();
    m_blocks.shrink_to_fit();
}

void PageDrawing::Reach::add(const Box& box)
{
    const int r = box.x + std::max(0, box.width), b = box.y + std::max(0, box.height);
    if (right <= left) {
        *this = {box.x, box.y, std::max(r, box.x + 1), std::max(b, box.y + 1)};
        return;
    }
    left = std::min(left, box.x);
    top = std::min(top, box.y);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
}

bool PageDrawing::Reach::meets(const Rect& area, int dx, int dy, bool bFixed) const
{
    if (right <= left)
        return false;
    // Moved as the operations' own boxes are, with two pixels to spare: an operation is drawn
    // when its box comes within a pixel of the area (inArea(), nearArea()).
    const double mx = bFixed ? -kFixedMark : dx, my = bFixed ? -kFixedMark : dy;
    return left + mx < area.origin.x + area.size.width + 2 && right + mx > area.origin.x - 2 &&
           top + my < area.origin.y + area.size.height + 2 && bottom + my > area.origin.y - 2;
}

uint32_t PageDrawing::clipAfter(size_t op) const
{
    const Op& o = m_ops[op];
    switch (o.kind) {
    case OpKind::Clip:
        return o.index + 1;
    case OpKind::Unclip:
        return m_clips[o.index].parent;
    default:
        return o.clip;
    }
}

bool PageDrawing::blockShows(size_t block) const
{
    const Block& b = m_blocks[block];
    return b.bMixed || b.page.meets(m_area, m_nDx, m_nDy, false) || b.fixed.meets(m_area, m_nDx, m_nDy, true);
}

bool PageDrawing::inArea(double& x, double& y, double& w, double& h) const
{
    const double left = std::max(x, m_area.origin.x - 1);
    const double top = std::max(y, m_area.origin.y - 1);
    const double right = std::min(x + w, m_area.origin.x + m_area.size.width + 1);
    const double bottom = std::min(y + h, m_area.origin.y + m_area.size.height + 1);
    if (!(right > left && bottom > top))
        return false;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    return true;
}

bool PageDrawing::nearArea(const Box& box) const
{
    const int left = static_cast<int>(std::floor(m_area.origin.x));
    const int top = static_cast<int>(std::floor(m_area.origin.y));
    const int right = left + static_cast<int>(std::ceil(m_area.size.width)) + 1;
    const int bottom = top + static_cast<int>(std::ceil(m_area.size.height)) + 1;
    // Edges that touch meet, as the engine's own test has it.
    return box.x <= right && box.x + box.width >= left && box.y <= bottom && box.y + box.height >= top;
}

const PageDrawing::Cut& PageDrawing::cutOf(uint32_t clip)
{
    // The clips around it first, each worked out once a drawing: a drawing that goes on deep
    // within clips works out those around where it goes on, once.
    m_chain.clear();
    for (uint32_t at = clip; at != 0 && m_cuts[at - 1].nDrawing != m_nDrawing; at = m_clips[at - 1].parent)
        m_chain.push_back(at);
    for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it) {
        const ClipEntry& entry = m_clips[*it - 1];
        Cut& cut = m_cuts[*it - 1];
        cut.nDrawing = m_nDrawing;
        double x = movedX(entry.box.x, m_nDx), y = movedY(entry.box.y, m_nDy);
        double w = entry.box.width, h = entry.box.height;
        cut.bEmpty = !inArea(x, y, w, h);
        if (!cut.bEmpty && entry.parent != 0) {
            const Cut& around = m_cuts[entry.parent - 1];
            const double right = std::min(x + w, around.x + around.w), bottom = std::min(y + h, around.y + around.h);
            x = std::max(x, around.x);
            y = std::max(y, around.y);
            w = right - x;
            h = bottom - y;
            cut.bEmpty = around.bEmpty || !(w > 0 && h > 0);
        }
        cut.x = x;
        cut.y = y;
        cut.w = w;
        cut.h = h;
        // Worked out as an operation is looked at.
        if (m_pShare != nullptr)
            m_pShare->work += PageStages::kDrawOpWork;
    }
    return m_cuts[clip - 1];
}

bool PageDrawing::shows()
{
    if (m_nClip != m_nSetClip) {
        // Clips within clips are set as one: the box they leave, a box as Cairo keeps them.
        if (m_bClipSaved)
            cairo_restore(m_pCairo);
        m_bClipSaved = false;
        m_bClippedOut = false;
        m_nSetClip = m_nClip;
        if (m_nClip != 0) {
            const Cut& cut = cutOf(m_nClip);
            m_bClippedOut = cut.bEmpty;
            if (!cut.bEmpty) {
                cairo_save(m_pCairo);
                cairo_rectangle(m_pCairo, cut.x, cut.y, cut.w, cut.h);
                cairo_clip(m_pCairo);
                m_bClipSaved = true;
            }
        }
    }
    return !m_bClippedOut;
}

void PageDrawing::charge(double weighedPixels, int64_t work)
{
    if (m_pShare != nullptr)
        m_pShare->work += static_cast<int64_t>(std::max(0.0, weighedPixels) / PageStages::kWorkPerPixel) + work;
}

bool PageDrawing::spent()
{
    if (m_pShare == nullptr)
        return false;
    if (m_bStopped || (m_pShare->share > 0 && m_pShare->work >= m_pShare->share))
        return true;
    return m_pShare->micros > 0 && m_pShare->clock != nullptr &&
           m_pShare->clock->threadMicros() - m_nStartMicros >= m_pShare->micros;
}

bool PageDrawing::replaying()
{
    if (m_pShare == nullptr)
        return true;
    if (spent()) {
        m_bStopped = true;
        m_pShare->complete = false;
        return false;
    }
    m_pShare->work += PageStages::kDrawOpWork;
    return true;
}

void PageDrawing::resumeText(size_t& at, Font::Pen& pen, PageTextMask& mask) const
{
    if (m_pShare == nullptr || m_nOp != m_pShare->from.ops || m_pShare->from.textBytes == 0)
        return;
    at = m_pShare->from.textBytes;
    pen = m_pShare->from.textPen;
    mask = m_pShare->from.textMask;
}

void PageDrawing::stopInText(size_t at, const Font::Pen& pen, PageTextMask mask)
{
    m_bStopped = true;
    m_pShare->complete = false;
    m_pShare->reached = {m_nOp, at, pen, std::move(mask)};
}

void PageDrawing::replay(cairo_t* cr, Point origin, const Rect& clip, PageDrawShare* share, Painter& painter)
{
    m_pShare = share;
    m_bStopped = false;
    if (share != nullptr) {
        share->work = 0;
        share->spentMicros = 0;
        share->complete = true;
        share->reached = share->from;
        if (share->clock != nullptr)
            m_nStartMicros = share->clock->threadMicros();
    }
    m_pCairo = cr;
    m_area = Rect{{clip.origin.x + origin.x, clip.origin.y + origin.y}, clip.size};
    m_nDx = static_cast<int>(std::lround(origin.x));
    m_nDy = static_cast<int>(std::lround(origin.y));
    ++m_nDrawing;
    const size_t from = share != nullptr ? static_cast<size_t>(std::min<uint64_t>(share->from.ops, m_ops.size())) : 0;
    // The clips in force where the drawing goes on, as each operation knows them: set as the
    // first operation drawn needs them.
    m_nClip = from < m_ops.size() ? m_ops[from].clip : 0;
    m_nSetClip = 0;
    m_bClipSaved = false;
    m_bClippedOut = false;
    cairo_save(cr);
    // Every operation replayed, of every kind, and every stretch of them passed over, passes here:
    // charged, and the share's clock read before it, so that no frame draws more than one past
    // its share (a text, drawn a piece at a time, goes on in the next frame from the piece it
    // stopped at).
    for (size_t i = from; i < m_ops.size();) {
        const bool bPassedOver = i % kBlockOps == 0 && !blockShows(i / kBlockOps);
        if (!replaying())
            break;
        if (bPassedOver) {
            // Nothing of it lands in the area: only its clips are taken, as they stand after it.
            i = std::min(i + kBlockOps, m_ops.size());
            m_nClip = clipAfter(i - 1);
        } else {
            m_nOp = i;
            const Op& op = m_ops[i];
            switch (op.kind) {
            case OpKind::Clip:
                m_nClip = op.index + 1;
                break;
            case OpKind::Unclip:
                m_nClip = m_clips[op.index].parent;
                break;
            default:
                painter.paint(op, m_nDx, m_nDy);
                break;
            }
            if (m_bStopped)
                break;  // within a text
            ++i;
        }
        if (share != nullptr)
            share->reached = {i, 0, {}, {}};
    }
    if (m_bClipSaved)
        cairo_restore(cr);
    m_bClipSaved = false;
    cairo_restore(cr);
    if (share != nullptr && share->clock != nullptr)
        share->spentMicros = share->clock->threadMicros() - m_nStartMicros;
    m_pCairo = nullptr;
    m_pShare = nullptr;
}

} // namespace platform::ui
