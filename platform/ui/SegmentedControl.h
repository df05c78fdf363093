// A row of segments, each a title or a picture, side by side in one rounded bar. A tap inside a
// segment selects it and sends ValueChanged; a momentary control shows the segment pressed only
// while the touch lasts (the tapped index stays readable for the action), as bar buttons do.
#pragma once

#include "ui/Control.h"
#include "ui/Image.h"

#include <string>
#include <vector>

namespace platform::ui {

enum class SegmentedControlStyle { Plain, Bordered, Bar };

class SegmentedControl : public Control {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int NO_SEGMENT = -1;
    static constexpr double BAR_HEIGHT = 30.0;     // points, the bar style
    static constexpr double PLAIN_HEIGHT = 44.0;   // points, the other styles
    static constexpr double TITLE_PADDING = 10.0;  // points each side of a title
    static constexpr double IMAGE_PADDING = 8.0;   // points each side of a picture

    // A segment: a title, or a picture when it has one.
    struct Item {
        std::string title;
        Ref<Image> image;
    };

    SegmentedControl() { setOpaque(false); }
    // Sized to fit its items in the bar style.
    static Ref<SegmentedControl> withItems(std::vector<Item> items);

    int numberOfSegments() const { return static_cast<int>(m_items.size()); }
    std::string titleForSegmentAtIndex(int index) const;
    Image* imageForSegmentAtIndex(int index) const;

    bool isMomentary() const { return m_bMomentary; }
    void setMomentary(bool b);
    SegmentedControlStyle segmentedControlStyle() const { return m_style; }
    void setSegmentedControlStyle(SegmentedControlStyle style);
    // The last segment tapped (or set), NO_SEGMENT for none.
    int selectedSegmentIndex() const { return m_nSelected; }
    // A program change: no event.
    void setSelectedSegmentIndex(int index);
    // The segment drawn pressed: the touched one, or the selected one unless momentary.
    int highlightedSegmentIndex() const;
    // The segment under a point of the control's own coordinates, NO_SEGMENT outside.
    int segmentAtPoint(Point local) const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    // Each segment as wide as its widest item needs, all of one width.
    Size sizeThatFits(Size size) const override;

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    void cancelTracking() override;

private:
    double segmentWidth() const;

    std::vector<Item> m_items;
    bool m_bMomentary = false;
    SegmentedControlStyle m_style = SegmentedControlStyle::Plain;
    int m_nSelected = NO_SEGMENT;
    int m_nTouched = NO_SEGMENT;  // the segment under the touch while one lasts
};

} // namespace platform::ui
