// An activity indicator: twelve spokes turning once a second while it animates, in three
// styles (large white 37 points, white and grey 20 points); hidden when stopped unless told not
// to hide.
#pragma once

#include "ui/View.h"

namespace platform::ui {

enum class ActivityIndicatorStyle { WhiteLarge = 0, White, Gray };

class ActivityIndicator : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // White style, stopped, hidden while stopped, not interactive.
    ActivityIndicator();
    static Ref<ActivityIndicator> withStyle(ActivityIndicatorStyle style);

    ActivityIndicatorStyle style() const { return m_style; }
    // Sets the style and the size that goes with it (keeping the centre).
    void setStyle(ActivityIndicatorStyle style);
    bool hidesWhenStopped() const { return m_bHidesWhenStopped; }
    void setHidesWhenStopped(bool b);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_bAnimating; }
    // The lit spoke, 0..11, from the toolkit's clock while animating.
    int step() const { return m_nStep; }

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void willDraw() override;
    Size sizeThatFits(Size) const override;

private:
    ActivityIndicatorStyle m_style = ActivityIndicatorStyle::White;
    bool m_bHidesWhenStopped = true;
    bool m_bAnimating = false;
    int64_t m_nStart = 0;  // microseconds on the toolkit clock when animation began
    int m_nStep = 0;
};

extern const char* const ACTIVITY_STYLE_NAMES[3];

} // namespace platform::ui
