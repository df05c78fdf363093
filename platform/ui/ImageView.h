// An image view: shows one picture (or its highlighted one) fitted by the content mode.
#pragma once

#include "ui/Image.h"
#include "ui/View.h"

namespace platform::ui {

class ImageView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // Not interactive and not opaque, in code and from interface files alike.
    ImageView();
    // A view the size of the picture at the origin.
    static Ref<ImageView> withImage(const Ref<Image>& image);

    Image* image() const { return m_pImage.get(); }
    void setImage(const Ref<Image>& image);
    Image* highlightedImage() const { return m_pHighlighted.get(); }
    void setHighlightedImage(const Ref<Image>& image);
    bool isHighlighted() const { return m_bHighlighted; }
    void setHighlighted(bool b);

    // Where the picture lands in the bounds under the content mode.
    Rect imageRect() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    // The picture's size.
    Size sizeThatFits(Size size) const override;

private:
    const Image* shown() const;

    Ref<Image> m_pImage;
    Ref<Image> m_pHighlighted;
    bool m_bHighlighted = false;
};

} // namespace platform::ui
