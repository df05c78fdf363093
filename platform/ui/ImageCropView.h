// The square crop of a picture: the picture behind a square frame in the middle of the view,
// moved by dragging and scaled by pinching (never smaller than the frame, never more than
// MAX_ZOOM times the smallest scale), and what the frame holds cut out as a square picture.
#pragma once

#include "ui/Image.h"
#include "ui/Pinch.h"
#include "ui/View.h"

namespace platform::ui {

class ImageCropView : public View, public PinchReceiver {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double MARGIN = 10.0;        // points between the frame and the view's edges
    static constexpr double MAX_ZOOM = 8.0;
    static constexpr int MAX_CROP_SIDE = 1024;    // pixels of the cut-out picture at most

    ImageCropView();

    // A new picture, fitted: as small as covers the frame, centred.
    void setImage(const Ref<Image>& image);
    Image* image() const { return m_pImage.get(); }

    // The square frame, in the view's coordinates.
    Rect cropFrame() const;
    // The picture's scale (points per pixel) and where its top-left corner is.
    double scale() const { return m_dScale; }
    Point imageOrigin() const { return m_origin; }
    // The smallest scale at which the picture covers the frame.
    double minimumScale() const;
    // The part of the picture inside the frame, in the picture's pixels.
    Rect cropRectInImage() const;

    // Moves the picture by the offset, and scales it about a point of the view; both keep the
    // frame covered.
    void moveBy(Point offset);
    void zoomBy(double factor, Point centre);
    // What the frame holds, as a square picture of its pixels (at most MAX_CROP_SIDE a side).
    Ref<Image> croppedImage() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void touchesMoved(const TouchList& touches) override;
    bool pinched(double scale, Point centre) override;

private:
    void clamp();

    Ref<Image> m_pImage;
    double m_dScale = 1.0;
    Point m_origin;
    Rect m_fittedFrame;  // the frame the picture was last fitted to
};

} // namespace platform::ui
