// The square crop.
#include "ui/ImageCropView.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/GraphicsContext.h"
#include "ui/PaintedImage.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Keeps a picture behind a centred square frame and cuts out what the frame holds. The state is
// one scale and one origin in view coordinates; drags and pinches change them, and clamp() then
// pulls them back so that the picture covers the frame. Drawing and cropping both read that pair,
// so the cut-out matches what is shown. A changed frame leads through layout back to setImage,
// which drops the user's pan and zoom.
const ClassInfo& ImageCropView::staticClass()
{
    return platform::defineClassOnce<ImageCropView, View>("ImageCropView");
}

ImageCropView::ImageCropView()
{
    setBackgroundColour(Colour::black());
    setClipsToBounds(true);
}

// A 320 x 480 view gives a side of 300 at (10, 90). The floor of 1 keeps the side positive in tiny
// views, as scales and crops derive from it.
Rect ImageCropView::cropFrame() const
{
    const Rect b = bounds();
    const double side = std::max(1.0, std::min(b.size.width, b.size.height) - 2 * MARGIN);
    return {b.origin.x + (b.size.width - side) / 2, b.origin.y + (b.size.height - side) / 2, side, side};
}

double ImageCropView::minimumScale() const
{
    if (!m_pImage || m_pImage->width() <= 0 || m_pImage->height() <= 0)
        return 1.0;
    const Rect box = cropFrame();
    // The larger ratio covers both directions: a 600 x 400 picture behind a 300 frame needs
    // max(0.5, 0.75) = 0.75 and is shown 450 x 300.
    return std::max(box.size.width / m_pImage->width(), box.size.height / m_pImage->height());
}

void ImageCropView::setImage(const Ref<Image>& image)
{
    m_pImage = image;
    m_fittedFrame = cropFrame();
    m_dScale = minimumScale();
    if (m_pImage) {
        const Rect box = m_fittedFrame;
        m_origin = {box.midX() - m_pImage->width() * m_dScale / 2, box.midY() - m_pImage->height() * m_dScale / 2};
    }
    clamp();
    setNeedsDisplay();
}

void ImageCropView::clamp()
{
    if (!m_pImage)
        return;
    // The scale is bounded before the origin, whose range below exists only while the picture is
    // at least as large as the frame.
    m_dScale = std::clamp(m_dScale, minimumScale(), minimumScale() * MAX_ZOOM);
    const Rect box = cropFrame();
    const double w = m_pImage->width() * m_dScale, h = m_pImage->height() * m_dScale;
    // The picture's edges stay outside the frame's.
    m_origin.x = std::clamp(m_origin.x, box.maxX() - w, box.minX());
    m_origin.y = std::clamp(m_origin.y, box.maxY() - h, box.minY());
}

void ImageCropView::moveBy(Point offset)
{
    m_origin.x += offset.x;
    m_origin.y += offset.y;
    clamp();
    setNeedsDisplay();
}

void ImageCropView::zoomBy(double factor, Point centre)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!m_pImage || !(factor > 0))
        return;
    const double before = m_dScale;
    m_dScale = std::clamp(m_dScale * factor, minimumScale(), minimumScale() * MAX_ZOOM);
    // The picture's point under the centre stays there.
    const double k = m_dScale / before;
    // k comes from the clamped scale, so a pinch at the zoom limit moves nothing. With centre 160,
    // origin -65 and k = 2, the new origin is 160 - 225 * 2 = -290.
    m_origin = {centre.x - (centre.x - m_origin.x) * k, centre.y - (centre.y - m_origin.y) * k};
    clamp();
    setNeedsDisplay();
}

Rect ImageCropView::cropRectInImage() const
{
    const Rect box = cropFrame();
    return {(box.minX() - m_origin.x) / m_dScale, (box.minY() - m_origin.y) / m_dScale, box.size.width / m_dScale,
            box.size.height / m_dScale};
}

Ref<Image> ImageCropView::croppedImage() const
{
    if (!m_pImage)
        return nullptr;
    const Rect crop = cropRectInImage();
    const int side = std::clamp(static_cast<int>(std::lround(crop.size.width)), 1, MAX_CROP_SIDE);
    // Below 1 only when the cap applies, rounding aside: a crop 2000 pixels wide gives side 1024
    // and k = 0.512.
    const double k = side / crop.size.width;  // output pixels per picture pixel
    const Ref<Image> source = m_pImage;
    return paintedImage(side, side, [&](GraphicsContext& context) {
        context.drawImage(*source, {-crop.minX() * k, -crop.minY() * k, source->width() * k, source->height() * k});
    });
}

void ImageCropView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    setNeedsLayout();
}

void ImageCropView::layoutSubviews()
{
    // A new size fits the picture again.
    const Rect box = cropFrame();
    // Height needs no check, the frame being square.
    if (m_pImage && (box.size.width != m_fittedFrame.size.width || box.origin.x != m_fittedFrame.origin.x ||
                     box.origin.y != m_fittedFrame.origin.y))
        setImage(m_pImage);
}

void ImageCropView::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    context.setFillColour(Colour::black());
    context.fillRect(b);
    if (m_pImage)
        context.drawImage(*m_pImage, {m_origin.x, m_origin.y, m_pImage->width() * m_dScale, m_pImage->height() * m_dScale});
    // Outside the frame the picture is dimmed; the frame is a thin white line.
    const Rect box = cropFrame();
    context.setFillColour(Colour::grey(0, 0.6));
    // The four bands do not overlap, since a translucent fill laid twice would show darker.
    context.fillRect({b.minX(), b.minY(), b.size.width, box.minY() - b.minY()});
    context.fillRect({b.minX(), box.maxY(), b.size.width, b.maxY() - box.maxY()});
    context.fillRect({b.minX(), box.minY(), box.minX() - b.minX(), box.size.height});
    context.fillRect({box.maxX(), box.minY(), b.maxX() - box.maxX(), box.size.height});
    context.setStrokeColour(Colour::white());
    context.setLineWidth(1.0);
    context.beginPath();
    // Inset by half the line width, so the stroke falls just inside the frame.
    context.addRect({box.minX() + 0.5, box.minY() + 0.5, box.size.width - 1, box.size.height - 1});
    context.strokePath();
}

void ImageCropView::touchesMoved(const TouchList& touches)
{
    if (touches.empty())
        return;
    const Point now = touches.front()->locationInView(this), before = touches.front()->previousLocationInView(this);
    moveBy({now.x - before.x, now.y - before.y});
}

bool ImageCropView::pinched(double scale, Point centre)
{
    zoomBy(scale, centre);
    return true;
}

namespace {
// Initialising this constant runs staticClass() for its effect; the comma discards the result.
const bool s_bImageCropViewRegistered = (ImageCropView::staticClass(), true);
} // namespace

} // namespace platform::ui
