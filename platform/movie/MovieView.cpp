// The movie's picture and its default controls.
#include "movie/MovieView.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform {

using ui::Colour;
using ui::Rect;

namespace {

// m:ss of whole seconds.
std::string clockText(double fSeconds)
{
    // Fractions are cut off and negative times count as 0: 65.9 becomes 65 and reads 1:05.
    const int n = std::max(0, static_cast<int>(fSeconds));
    const int s = n % 60;
    return std::to_string(n / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

constexpr double kTimeWidth = 48.0;  // points of each time text

} // namespace

const ClassInfo& MovieControlsView::staticClass()
{
    return defineClassOnce<MovieControlsView, View>("MovieControlsView");
}

MovieControlsView::MovieControlsView()
{
    // The bar's background is partly transparent, so the picture beneath has to be drawn as well.
    setOpaque(false);
    m_pDone = ui::Button::withType(ui::ButtonType::Custom);
    m_pDone->setFrame({8, 7, 64, 30});
    m_pDone->setNormalTitle("Done");
    m_pDone->setNormalTitleColour(Colour::white());
    m_pDone->setBackgroundColour(Colour::rgb255(52, 88, 170));
    addSubview(m_pDone.get());
}

void MovieControlsView::setProgress(double fElapsed, double fDuration)
{
    // What the bar shows: the two times in whole seconds and the full part in whole points.
    const auto shown = [this] {
        return std::make_tuple(static_cast<int>(m_fElapsed), static_cast<int>(std::max(0.0, m_fDuration - m_fElapsed)),
                               std::lround(trackRect().size.width * fraction()));
    };
    // Compared before and after so that frequent calls cost no redraw. On a 100-point track, going
    // from 10.2 to 10.4 s of 100 changes neither the times nor the bar.
    const auto before = shown();
    m_fElapsed = fElapsed;
    m_fDuration = fDuration;
    if (shown() != before)
        setNeedsDisplay();
}

double MovieControlsView::fraction() const
{
    // An unknown duration gives an empty bar instead of a division by zero, and a time past the
    // end stays at full.
    return m_fDuration > 0 ? std::clamp(m_fElapsed / m_fDuration, 0.0, 1.0) : 0.0;
}

Rect MovieControlsView::trackRect() const
{
    // The Done button ends at 72, so the elapsed time starts at 80 and the track at 128. In a view
    // 480 wide the track ends at 424 and is 296 long; below 184 its width is held at 0.
    const double x0 = 80.0 + kTimeWidth;
    const double x1 = bounds().size.width - 8.0 - kTimeWidth;
    return {x0, HEIGHT / 2 - 4, std::max(0.0, x1 - x0), 8};
}

void MovieControlsView::layoutSubviews()
{
    m_pDone->setFrame({8, 7, 64, 30});
}

void MovieControlsView::drawRect(ui::GraphicsContext& context, const Rect&)
{
    context.setFillColour(Colour::grey(0.1, 0.75));
    context.fillRect(bounds());
    const Ref<ui::Font> font = ui::Font::boldSystemFont(13);
    context.setFillColour(Colour::white());
    const Rect track = trackRect();
    const double textY = HEIGHT / 2 - 8;
    context.drawText(clockText(m_fElapsed), {80, textY, kTimeWidth - 4, 18}, *font, ui::LineBreakMode::Clip,
                     ui::TextAlignment::Right);
    context.drawText("-" + clockText(std::max(0.0, m_fDuration - m_fElapsed)), {track.maxX() + 4, textY, kTimeWidth - 4, 18},
                     *font, ui::LineBreakMode::Clip, ui::TextAlignment::Left);
    context.setFillColour(Colour::grey(0.45));
    context.fillRect(track);
    context.setFillColour(Colour::white());
    // Painted over the grey track, so the part not yet played stays visible.
    context.fillRect({track.origin, {track.size.width * fraction(), track.size.height}});
}

const ClassInfo& MovieView::staticClass()
{
    return defineClassOnce<MovieView, View>("MovieView");
}

MovieView::MovieView()
{
    setBackgroundColour(Colour::black());
    setOpaque(true);
    m_pControls = makeRef<MovieControlsView>();
    m_pControls->setHidden(true);
    m_pControls->doneButton()->addHandler(
        [this](ui::Control&, ui::ControlEvent) {
            // Looked at when the button is pressed, so the callback may be set after construction
            // or left empty.
            if (m_done)
                m_done();
        },
        ui::TouchUpInside);
    addSubview(m_pControls.get());
}

MovieView::~MovieView()
{
    // The pending call that hides the controls captures this view and must not run after it is
    // gone.
    RunLoop::main().cancelCalls(this);
}

void MovieView::fitInto(const ui::Window& window)
{
    // The screen shows the window upright, whichever way it is laid out: the view fills it.
    const ui::Size size = window.bounds().size;
    // Bounds and centre are set with no transform in force, so the view covers the window's area
    // exactly.
    setTransform(ui::AffineTransform::identity());
    setBounds({0, 0, size.width, size.height});
    setCenter({size.width / 2, size.height / 2});
    setNeedsLayout();
}

Rect MovieView::fitPicture(ui::Size bounds, double fAspect, ui::Size natural, MovieScalingMode mode)
{
    // The negated comparison also catches NaN, which would pass a plain test for 0 or less.
    if (bounds.width <= 0 || bounds.height <= 0 || !(fAspect > 0) || !std::isfinite(fAspect))
        return {};
    double w = bounds.width;
    double h = bounds.height;
    switch (mode) {
    case MovieScalingMode::None:
        w = natural.width;
        h = natural.height;
        break;
    case MovieScalingMode::AspectFit:
    case MovieScalingMode::AspectFill: {
        const bool bWide = fAspect > bounds.width / bounds.height;
        // Fit and fill keep opposite sides. In 480 x 320 an aspect of 16:9 is wider than the
        // screen's 1.5, so fit keeps the width and gives 480 x 270, while fill keeps the height
        // and gives 569 x 320.
        if (bWide == (mode == MovieScalingMode::AspectFit))
            h = std::round(bounds.width / fAspect);
        else
            w = std::round(bounds.height * fAspect);
        break;
    }
    case MovieScalingMode::Fill:
        break;
    }
    // A picture of an absurd shape is kept within reach of the scaler.
    w = std::clamp(w, 1.0, 4096.0);
    h = std::clamp(h, 1.0, 4096.0);
    // Centres the picture. The fit above starts at y 25; the fill gets x -45, so its sides are cut
    // off by the screen.
    return {std::round((bounds.width - w) / 2), std::round((bounds.height - h) / 2), w, h};
}

void MovieView::setPicture(const Ref<ui::Image>& picture, const Rect& rect)
{
    m_pPicture = picture;
    m_pictureRect = rect;
    setNeedsDisplay();
}

void MovieView::drawRect(ui::GraphicsContext& context, const Rect&)
{
    context.setFillColour(Colour::black());
    // Black goes down first, so the bars around a fitted picture, and the whole view before the
    // first picture, are black.
    context.fillRect(bounds());
    if (m_pPicture)
        context.drawImage(*m_pPicture, m_pictureRect);
}

void MovieView::layoutSubviews()
{
    m_pControls->setFrame({0, 0, bounds().size.width, MovieControlsView::HEIGHT});
}

void MovieView::showControls()
{
    // With the other control modes a tap shows nothing.
    if (m_eControls != MovieControlMode::Default)
        return;
    m_pControls->setHidden(false);
    // The call is registered under this view, which is how the destructor finds and cancels it.
    RunLoop::main().restartAfter(
        m_nHideTimer, static_cast<int64_t>(CONTROLS_SECONDS * 1e6), [this] { m_pControls->setHidden(true); }, this);
}

void MovieView::touchesBegan(const ui::TouchList&)
{
    // The movie takes every touch: none reaches the game below.
}

void MovieView::touchesEnded(const ui::TouchList&)
{
    // Shown when the finger lifts, so a held touch does not use up the display time.
    showControls();
}

} // namespace platform
