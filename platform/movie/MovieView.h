// What the movie player shows: the movie's picture over the whole screen, upright on the
// landscape screen whatever the window's orientation, black where the picture does not reach;
// with the default controls a tap shows a bar with Done, the time played, a progress bar and the
// time left, which hides again CONTROLS_SECONDS after the last tap.
#pragma once

#include "movie/MoviePlayer.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <functional>

namespace platform {

namespace ui {
class Window;
}

// The bar of the default controls: Done (a subview) and the progress, drawn.
class MovieControlsView final : public ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double HEIGHT = 44.0;  // points

    MovieControlsView();
    ui::Button* doneButton() const { return m_pDone.get(); }
    // Seconds played and the movie's length (0 when unknown); redrawn when the shown text moves.
    void setProgress(double fElapsed, double fDuration);
    // Where the progress bar is drawn, and how much of it is full (0..1).
    ui::Rect trackRect() const;
    double fraction() const;

    bool drawsContent() const override { return true; }
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void layoutSubviews() override;

private:
    Ref<ui::Button> m_pDone;
    double m_fElapsed = 0.0;
    double m_fDuration = 0.0;
};

class MovieView final : public ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double CONTROLS_SECONDS = 3.0;

    MovieView();
    ~MovieView() override;

    // Covers the window, unturned: the screen shows the window upright either way round.
    void fitInto(const ui::Window& window);

    // The picture (borrowed by the view from now on) and where it goes in the view's bounds.
    void setPicture(const Ref<ui::Image>& picture, const ui::Rect& rect);
    ui::Image* picture() const { return m_pPicture.get(); }
    ui::Rect pictureRect() const { return m_pictureRect; }
    // The rectangle a picture of that shape (width / height) takes in bounds of that size.
    static ui::Rect fitPicture(ui::Size bounds, double fAspect, ui::Size natural, MovieScalingMode mode);

    void setControlMode(MovieControlMode mode) { m_eControls = mode; }
    void setProgress(double fElapsed, double fDuration) { m_pControls->setProgress(fElapsed, fDuration); }
    // Told when Done is tapped.
    void setDoneHandler(std::function<void()> handler) { m_done = std::move(handler); }
    MovieControlsView* controls() const { return m_pControls.get(); }
    bool areControlsShown() const { return !m_pControls->isHidden(); }
    // Shows the controls (with the default controls only) until CONTROLS_SECONDS pass.
    void showControls();

    bool drawsContent() const override { return true; }
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void layoutSubviews() override;
    void touchesBegan(const ui::TouchList& touches) override;
    void touchesEnded(const ui::TouchList& touches) override;

private:
    Ref<ui::Image> m_pPicture;
    ui::Rect m_pictureRect;
    Ref<MovieControlsView> m_pControls;
    MovieControlMode m_eControls = MovieControlMode::Default;
    std::function<void()> m_done;
    uint64_t m_nHideTimer = 0;  // the main loop's call that hides the controls, 0 when none
};

} // namespace platform
