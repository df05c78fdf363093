// What a map shows at a coordinate: an annotation (a place with a title and a subtitle), the
// view that marks it (a picture at the place, offset, reusable by identifier) and the callout
// that a selected annotation's view shows above it: title, subtitle and a view at either side.
#pragma once

#include "location/Location.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <string>

namespace platform::ui {

class MapAnnotation : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    virtual Location coordinate() const = 0;
    // Empty for none; an annotation without a title shows no callout.
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

// Marks an annotation: its picture centred on the place, moved by centerOffset. The map view
// takes the touches on it (the view itself is not interactive); its accessories are.
class MapAnnotationView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    MapAnnotationView();

    static Ref<MapAnnotationView> make(MapAnnotation* annotation, const std::string& reuseIdentifier);

    const std::string& reuseIdentifier() const { return m_sReuseIdentifier; }
    void setReuseIdentifier(const std::string& identifier) { m_sReuseIdentifier = identifier; }
    MapAnnotation* annotation() const { return m_pAnnotation.get(); }
    virtual void setAnnotation(MapAnnotation* annotation);
    // Called as the map hands the view out again for another annotation.
    virtual void prepareForReuse() {}

    // The picture; the view takes its size.
    Image* image() const { return m_pImageView->image(); }
    void setImage(const Ref<Image>& image);
    ImageView* imageView() const { return m_pImageView.get(); }

    Point centerOffset() const { return m_centerOffset; }
    void setCenterOffset(Point offset);
    Point calloutOffset() const { return m_calloutOffset; }
    void setCalloutOffset(Point offset) { m_calloutOffset = offset; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool b) { m_bEnabled = b; }
    bool canShowCallout() const { return m_bCanShowCallout; }
    void setCanShowCallout(bool b) { m_bCanShowCallout = b; }
    bool isSelected() const { return m_bSelected; }
    void setSelected(bool b) { m_bSelected = b; }
    bool isMultipleTouchEnabled() const { return m_bMultipleTouch; }
    void setMultipleTouchEnabled(bool b) { m_bMultipleTouch = b; }

    View* leftCalloutAccessoryView() const { return m_pLeftAccessory.get(); }
    void setLeftCalloutAccessoryView(View* view) { m_pLeftAccessory.reset(view); }
    View* rightCalloutAccessoryView() const { return m_pRightAccessory.get(); }
    void setRightCalloutAccessoryView(View* view) { m_pRightAccessory.reset(view); }

    // Where the view's centre goes for a place at point (the map's coordinates).
    Point centerFor(Point point) const { return {point.x + m_centerOffset.x, point.y + m_centerOffset.y}; }

private:
    std::string m_sReuseIdentifier;
    Ref<MapAnnotation> m_pAnnotation;
    Ref<ImageView> m_pImageView;
    Point m_centerOffset;
    Point m_calloutOffset;
    bool m_bEnabled = true;
    bool m_bCanShowCallout = false;
    bool m_bSelected = false;
    bool m_bMultipleTouch = false;
    Ref<View> m_pLeftAccessory;
    Ref<View> m_pRightAccessory;
};

// A map's own marker for an annotation its delegate gave no view for: a round dot.
class MapDotAnnotationView : public MapAnnotationView {
    PLATFORM_OBJECT_CLASS()
public:
    MapDotAnnotationView();
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
};

// The bubble over a selected annotation: the annotation view's two accessories at its sides, the
// title over the subtitle between them, and a point under it towards the place.
class MapCalloutView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBodyHeight = 46.0;   // points, without the point under it
    static constexpr double kPointerHeight = 10.0;
    static constexpr double kMargin = 6.0;        // points around the accessories and the texts

    MapCalloutView();

    // Fills the callout from the annotation view; the frame is the map's to set (sizeToFit
    // gives its size for a map of that width).
    void showFor(MapAnnotationView& annotationView);
    // Places the bubble so that its point touches anchor (the map's coordinates), kept inside
    // the map's width.
    void placeAt(Point anchor, double mapWidth);
    Size sizeForWidth(double mapWidth) const;

    Label* titleLabel() const { return m_pTitle.get(); }
    Label* subtitleLabel() const { return m_pSubtitle.get(); }
    View* leftAccessory() const { return m_pLeft.get(); }
    View* rightAccessory() const { return m_pRight.get(); }

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;
    // Touches on the bubble stay on it (a tap there does not close it).
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

private:
    Ref<Label> m_pTitle;
    Ref<Label> m_pSubtitle;
    Ref<View> m_pLeft;
    Ref<View> m_pRight;
    double m_dPointerX = 0.0;  // where the point sits, in the bubble's coordinates
};

} // namespace platform::ui
