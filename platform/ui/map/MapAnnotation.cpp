// Annotations, their views and the callout.
#include "ui/map/MapAnnotation.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// Keeps a map marker centred on its place and draws the bubble shown over it. MapAnnotationView
// holds the annotation, picture, offsets and accessories; MapDotAnnotationView draws its own dot
// instead of needing a picture. For the bubble, showFor comes first, since it fills the labels and
// accessories that sizeForWidth measures. placeAt then sets the frame from that size and stores
// m_dPointerX, which drawRect uses for the point, while layoutSubviews divides the body among
// accessories and texts.
const ClassInfo& MapAnnotation::staticClass()
{
    return platform::defineClassOnce<MapAnnotation, Object>("MapAnnotation");
}

const ClassInfo& MapAnnotationView::staticClass()
{
    return platform::defineClassOnce<MapAnnotationView, View>("MapAnnotationView");
}

MapAnnotationView::MapAnnotationView() : m_pImageView(makeRef<ImageView>())
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    m_pImageView->setOpaque(false);
    m_pImageView->setUserInteractionEnabled(false);
    addSubview(m_pImageView.get());
}

Ref<MapAnnotationView> MapAnnotationView::make(MapAnnotation* annotation, const std::string& reuseIdentifier)
{
    Ref<MapAnnotationView> view = makeRef<MapAnnotationView>();
    view->setReuseIdentifier(reuseIdentifier);
    view->setAnnotation(annotation);
    return view;
}

void MapAnnotationView::setAnnotation(MapAnnotation* annotation)
{
    m_pAnnotation.reset(annotation);
}

// A null image shrinks the view to zero size, but its centre stays where it was.
void MapAnnotationView::setImage(const Ref<Image>& image)
{
    m_pImageView->setImage(image);
    // Read before the bounds change, so that a picture of another size stays centred on the same
    // spot.
    const Point keep = center();
    const Size size = image ? image->size() : Size{};
    setBounds({0, 0, size.width, size.height});
    m_pImageView->setFrame({0, 0, size.width, size.height});
    setCenter(keep);
}

void MapAnnotationView::setCenterOffset(Point offset)
{
    // Taking the old offset off the centre gives back the place itself, so repeated calls don't
    // add up. With the centre at (100, 80) and an old offset of (0, -10) the place is (100, 90); a
    // new offset of (0, -20) puts the centre at (100, 70).
    const Point place = {center().x - m_centerOffset.x, center().y - m_centerOffset.y};
    m_centerOffset = offset;
    setCenter(centerFor(place));
}

const ClassInfo& MapDotAnnotationView::staticClass()
{
    return platform::defineClassOnce<MapDotAnnotationView, MapAnnotationView>("MapDotAnnotationView");
}

MapDotAnnotationView::MapDotAnnotationView()
{
    // There is no picture to give the view a size, so it is fixed here; the radii in drawRect fit
    // inside it.
    setBounds({0, 0, 16, 16});
    setCanShowCallout(true);
}

void MapDotAnnotationView::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect box = bounds();
    const Point middle = {box.midX(), box.midY()};
    context.setFillColour(Colour::white());
    context.beginPath();
    // The white disc reaches 7.5 of the 8 points from the middle to the edge. The red one drawn
    // over it stops at 5.5, which leaves a white ring 2 points wide.
    context.addArc(middle, 7.5, 0, 2 * std::numbers::pi);
    context.fillPath();
    context.setFillColour(Colour::rgb255(200, 40, 40));
    context.beginPath();
    context.addArc(middle, 5.5, 0, 2 * std::numbers::pi);
    context.fillPath();
}

const ClassInfo& MapCalloutView::staticClass()
{
    return platform::defineClassOnce<MapCalloutView, View>("MapCalloutView");
}

MapCalloutView::MapCalloutView() : m_pTitle(makeRef<Label>()), m_pSubtitle(makeRef<Label>())
{
    setOpaque(false);
    for (Label* label : {m_pTitle.get(), m_pSubtitle.get()}) {
        label->setBackgroundColour(Colour::clear());
        label->setOpaque(false);
        label->setNumberOfLines(1);
        label->setLineBreakMode(LineBreakMode::TailTruncation);
        addSubview(label);
    }
    m_pTitle->setFont(Font::boldSystemFont(15));
    m_pTitle->setTextColour(Colour::white());
    m_pSubtitle->setFont(Font::systemFont(12));
    m_pSubtitle->setTextColour(Colour::grey(0.85));
}

// Takes over the texts and accessories as they are now; later changes to the annotation show only
// after another call. It neither sizes nor places the bubble, so placeAt has to follow.
void MapCalloutView::showFor(MapAnnotationView& annotationView)
{
    MapAnnotation* annotation = annotationView.annotation();
    m_pTitle->setText(annotation != nullptr ? annotation->title() : std::string());
    m_pSubtitle->setText(annotation != nullptr ? annotation->subtitle() : std::string());
    // The hidden flag also steers sizeForWidth and layoutSubviews, which leave out a hidden
    // subtitle and centre the title.
    m_pSubtitle->setHidden(m_pSubtitle->text().empty());
    // The old accessories go before the new ones replace them in the members. One that has since
    // moved to another superview is left there.
    for (View* side : {m_pLeft.get(), m_pRight.get()})
        if (side != nullptr && side->superview() == this)
            side->removeFromSuperview();
    m_pLeft.reset(annotationView.leftCalloutAccessoryView());
    m_pRight.reset(annotationView.rightCalloutAccessoryView());
    for (View* side : {m_pLeft.get(), m_pRight.get()})
        if (side != nullptr) {
            // An accessory made without a size gets the one it asks for.
            if (side->bounds().isEmpty())
                side->sizeToFit();
            // Still empty after sizeToFit, the accessory gets a fixed size, since the width and
            // the layout are both worked out from its bounds.
            if (side->bounds().isEmpty())
                side->setBounds({0, 0, 29, 31});
            addSubview(side);
        }
    setNeedsLayout();
    setNeedsDisplay();
}

// Measures what showFor put in, so it gives the size of the previous contents if called earlier.
Size MapCalloutView::sizeForWidth(double mapWidth) const
{
    const Size unlimited{10'000, 100};
    double texts = std::max(m_pTitle->sizeThatFits(unlimited).width,
                            m_pSubtitle->isHidden() ? 0.0 : m_pSubtitle->sizeThatFits(unlimited).width);
    // The 2 * kMargin + 8 matches the insets of kMargin + 4 that layoutSubviews leaves at both
    // ends. A text of 100 points with one accessory of 29 gives 100 + 20 + 29 + 6 = 155.
    double width = texts + 2 * kMargin + 8;
    for (const Ref<View>& side : {m_pLeft, m_pRight})
        if (side)
            width += side->bounds().size.width + kMargin;
    // Leaves 5 points free at either side of the map but never goes below 80. The inner max keeps
    // the upper bound from falling under the lower one, which std::clamp does not allow. Texts
    // that no longer fit are cut at the tail by their labels.
    width = std::clamp(width, 80.0, std::max(80.0, mapWidth - 10.0));
    return {std::ceil(width), kBodyHeight + kPointerHeight};
}

void MapCalloutView::placeAt(Point anchor, double mapWidth)
{
    const Size size = sizeForWidth(mapWidth);
    double x = anchor.x - size.width / 2.0;
    // On a map too narrow for the bubble and its gaps both bounds are 5, so the left edge is kept
    // and the right one runs over.
    x = std::clamp(x, 5.0, std::max(5.0, mapWidth - 5.0 - size.width));
    setFrame({std::round(x), std::round(anchor.y - size.height), size.width, size.height});
    // The point follows the anchor even when the bubble was pushed sideways. For a width of 155 on
    // a map of 320, an anchor at x = 20 moves the frame to 5 and the point to 15; an anchor at x =
    // 10 would give 5, which is held at 14.
    m_dPointerX = std::clamp(anchor.x - std::round(x), 14.0, size.width - 14.0);
    setNeedsLayout();
    setNeedsDisplay();
}

void MapCalloutView::layoutSubviews()
{
    const double width = bounds().size.width;
    // The texts get what remains between left and right; an accessory moves its side inwards by
    // its own width and the margins. One of 29 points at the left makes the texts start at 6 + 2 +
    // 29 + 6 = 43.
    double left = kMargin + 4;
    double right = width - kMargin - 4;
    if (m_pLeft) {
        const Size size = m_pLeft->bounds().size;
        m_pLeft->setFrame({kMargin + 2, std::round((kBodyHeight - size.height) / 2.0), size.width, size.height});
        left = kMargin + 2 + size.width + kMargin;
    }
    if (m_pRight) {
        const Size size = m_pRight->bounds().size;
        m_pRight->setFrame({width - kMargin - 2 - size.width, std::round((kBodyHeight - size.height) / 2.0), size.width, size.height});
        right = width - kMargin - 2 - size.width - kMargin;
    }
    // Wide accessories in a narrow bubble can make right smaller than left; the texts then get no
    // width rather than a negative one.
    const double textWidth = std::max(0.0, right - left);
    if (m_pSubtitle->isHidden()) {
        m_pTitle->setFrame({left, std::round((kBodyHeight - 20) / 2.0), textWidth, 20});
    } else {
        m_pTitle->setFrame({left, 5, textWidth, 20});
        m_pSubtitle->setFrame({left, 25, textWidth, 16});
    }
}

void MapCalloutView::drawRect(GraphicsContext& context, const Rect&)
{
    const double width = bounds().size.width;
    const Colour body = Colour::rgb255(28, 34, 32, 0.92);
    context.setFillColour(body);
    context.beginPath();
    // The half-point inset lets the 1-point outline, stroked later on the same path, cover whole
    // points instead of straddling the edge.
    context.addRoundedRect({0.5, 0.5, width - 1, kBodyHeight - 1}, 8);
    context.fillPath();
    context.beginPath();
    // The triangle starts slightly inside the body, so no gap shows between them, and its tip ends
    // half a point above the bottom of the view.
    context.moveTo({m_dPointerX - kPointerHeight, kBodyHeight - 1});
    context.lineTo({m_dPointerX, kBodyHeight + kPointerHeight - 0.5});
    context.lineTo({m_dPointerX + kPointerHeight, kBodyHeight - 1});
    context.closePath();
    context.fillPath();
    context.setStrokeColour(Colour::grey(1.0, 0.35));
    context.setLineWidth(1);
    context.beginPath();
    context.addRoundedRect({0.5, 0.5, width - 1, kBodyHeight - 1}, 8);
    context.strokePath();
}

namespace {
// Runs the staticClass calls while the program's statics are set up instead of at first use; the
// comma operator drops their results and leaves true.
const bool s_bMapAnnotationRegistered = (MapAnnotationView::staticClass(), MapDotAnnotationView::staticClass(), MapCalloutView::staticClass(), true);
} // namespace

} // namespace platform::ui
