// The background of a dashboard table cell: a picture stretched (or tiled) over the cell and
// clipped to the table's rounded edge, corners of radius 10 at the top of the first row, the
// bottom of the last row, all four of a lone row, or none.
#pragma once

#include "ui/Image.h"
#include "ui/View.h"

#include <string>

class VRTableCellBackgroundView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    // Which corners are rounded.
    enum EdgeStyle : int {
        kEdgeStyleTop = 0,     // the two top corners
        kEdgeStyleBottom = 1,  // the two bottom corners
        kEdgeStyleAll = 2,     // all four
        kEdgeStyleNone = 3,    // square (and any other value)
    };
    static constexpr double kCornerRadius = 10.0;  // points

    VRTableCellBackgroundView();

    // Clear and not opaque; the picture of the bundle when the name is not empty; not tiled.
    static platform::Ref<VRTableCellBackgroundView> initWithFrame(const platform::ui::Rect& frame, const std::string& imageName,
                                                                  int edgeStyle);
    // A zero frame, no picture, square edges.
    static platform::Ref<VRTableCellBackgroundView> defaultBackgroundView();

    // Each redraws the view only when the value changes.
    void setImage(const platform::Ref<platform::ui::Image>& image);
    void setEdgeStyle(int edgeStyle);
    void setTileImage(bool bTile);
    platform::ui::Image* image() const { return mImage.get(); }
    int edgeStyle() const { return mEdgeStyle; }
    bool tileImage() const { return mTileImage; }

    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;

private:
    platform::Ref<platform::ui::Image> mImage;
    int mEdgeStyle = kEdgeStyleNone;
    bool mTileImage = false;  // true repeats the picture, false stretches it
};
