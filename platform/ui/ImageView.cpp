// An image view.
#include "ui/ImageView.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// The selector names follow the pattern setterName() builds in InterfaceFile.cpp, so a key such as
// highlightedImage in an interface file reaches "setHighlightedImage:".
const ClassInfo& ImageView::staticClass()
{
    return platform::defineClassOnce<ImageView, View>("ImageView", [](ClassInfo& cls) {
        addSetter(cls, "setImage:", &ImageView::setImage);
        addSetter(cls, "setHighlightedImage:", &ImageView::setHighlightedImage);
        addSetter(cls, "setHighlighted:", &ImageView::setHighlighted);
    });
}

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Ref<ImageView> ImageView::withImage(const Ref<Image>& image)
{
    auto view = makeRef<ImageView>();
    view->setImage(image);
    // Without a picture the view keeps its default frame.
    if (image)
        view->setFrame({{0, 0}, image->size()});
    return view;
}

// Only asks for a redraw; the frame stays as it was, even if the new picture has another size.
void ImageView::setImage(const Ref<Image>& image)
{
    m_pImage = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Ref<Image>& image)
{
    m_pHighlighted = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool b)
{
    m_bHighlighted = b;
    setNeedsDisplay();
}

// Falls back to the normal picture when highlighted without a highlighted one. The result is
// borrowed and may be null; placing, drawing and measuring all go through here, so they agree on
// the picture.
const Image* ImageView::shown() const
{
    if (m_bHighlighted && m_pHighlighted)
        return m_pHighlighted.get();
    return m_pImage.get();
}

Rect ImageView::imageRect() const
{
    const Image* image = shown();
    const Rect b = bounds();
    if (image == nullptr)
        return b;
    const Size s = image->size();
    switch (contentMode()) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An empty picture would divide by zero below.
        if (s.width <= 0 || s.height <= 0)
            return b;
        const double kx = b.size.width / s.width;
        const double ky = b.size.height / s.height;
        // The smaller factor fits the whole picture in, the larger covers the bounds. A 100x50
        // picture in 200x200 has factors 2 and 4: fit gives 200x100 at (0, 50), fill gives 400x200
        // at (-100, 0).
        const double k = contentMode() == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
        const double w = s.width * k;
        const double h = s.height * k;
        return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    default:
        break;
    }
    // The fixed-size modes: centre, edges and corners.
    double x = std::floor(b.midX() - s.width / 2);
    // Rounded down to a whole coordinate: 25 high in bounds of 44 from 0 gives 22 - 12.5 = 9.5, so
    // 9.
    double y = std::floor(b.midY() - s.height / 2);
    const ContentMode m = contentMode();
    // Each test replaces one axis of the centred position. Corner modes match on both axes, while
    // an edge mode such as Left keeps the centred y.
    if (m == ContentMode::Left || m == ContentMode::TopLeft || m == ContentMode::BottomLeft)
        x = b.minX();
    if (m == ContentMode::Right || m == ContentMode::TopRight || m == ContentMode::BottomRight)
        x = b.maxX() - s.width;
    if (m == ContentMode::Top || m == ContentMode::TopLeft || m == ContentMode::TopRight)
        y = b.minY();
    if (m == ContentMode::Bottom || m == ContentMode::BottomLeft || m == ContentMode::BottomRight)
        y = b.maxY() - s.height;
    return {x, y, s.width, s.height};
}

void ImageView::drawRect(GraphicsContext& context, const Rect&)
{
    // imageRect() has already settled the proportions, so the picture is simply stretched to that
    // rectangle.
    if (const Image* image = shown())
        context.drawImage(*image, imageRect(), ImageFit::Stretch);
}

// The offered size is ignored, and without a picture the result is a default Size.
Size ImageView::sizeThatFits(Size) const
{
    const Image* image = shown();
    return image != nullptr ? image->size() : Size{};
}

} // namespace platform::ui
