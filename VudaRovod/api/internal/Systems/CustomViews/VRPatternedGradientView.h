// Backgrounds of the dashboard: a two-stop grey gradient along an angle with a bundle pattern
// tiled over it, both kept 8 points inside the edges while a content frame shows. Made in code
// (the default page background, the intro background) or by class in interface files (the
// button panel's, the profile's and the two intro backgrounds).
#pragma once

#include "ui/Colour.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <optional>
#include <string>

// A gradient from one colour at 0 to another at 1.
struct VRGradient {
    platform::ui::Colour start;
    platform::ui::Colour end;
};

class VRPatternedGradientView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kContentFrameInset = 8.0;  // points, each side
    static constexpr double kIntroAngle = 1.2741;      // radians
    static constexpr int kContentFrameTag = 101;

    VRPatternedGradientView() = default;

    // Opaque, resizing with its superview; the pattern is a bundle picture ("" for none).
    static platform::Ref<VRPatternedGradientView> viewWithFrame(const platform::ui::Rect& frame,
                                                                const std::optional<VRGradient>& gradient,
                                                                const std::string& patternImage);
    // Grey 128/255 to 87/255, and 230/255 to 155/255.
    static VRGradient createDefaultGradient();
    static VRGradient createLightGradient();
    // The page background: the default gradient down the frame with the intro pattern.
    static platform::Ref<VRPatternedGradientView> defaultView(const platform::ui::Rect& frame);
    // The intro background: the light gradient over the dashboard's bounds at the intro angle.
    static platform::Ref<VRPatternedGradientView> introView();

    // Radians, the direction the gradient runs (0 to the right, pi / 2 down).
    void setGradientAngle(double radians);
    platform::ui::Point direction() const { return mDirection; }
    const std::optional<VRGradient>& gradient() const { return mGradient; }
    platform::ui::Image* pattern() const { return mPattern.get(); }
    // The content frame drawn over the view (from the framed navigation), when there is one.
    platform::ui::View* contentFrameView() const { return mContentFrameView.get(); }
    void setContentFrameView(platform::ui::View* view);

    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;

protected:
    void setUp(const std::optional<VRGradient>& gradient, const std::string& patternImage);

private:
    std::optional<VRGradient> mGradient;
    platform::Ref<platform::ui::Image> mPattern;
    platform::ui::Point mDirection{1, 0};  // unit vector
    platform::Ref<platform::ui::View> mContentFrameView;
};

// The subclasses interface files name, set up once the file is read.
class VRButtonPanelPatternedGradientView : public VRPatternedGradientView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};

class VRProfilePatternedGradientView : public VRPatternedGradientView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};

class VRUnframedIntroPatternedGradientView : public VRPatternedGradientView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};

// The intro background with the content frame (the class "VRContentFrameView", when the program
// has it) of its size at tag 101.
class VRIntroPatternedGradientView : public VRUnframedIntroPatternedGradientView {
    PLATFORM_OBJECT_CLASS()
public:
    void awakeFromNib() override;
};
