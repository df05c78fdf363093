// The dashboard's news ticker: a strip with a close button that scrolls one message at a time
// from right to left at 75 points a second. A message given while another scrolls is dropped.
// Main thread only.
#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <string>

class VRTickerViewDelegate {
public:
    virtual ~VRTickerViewDelegate() = default;
    virtual void textFinishedScrolling() {}
    virtual void onXPressed() {}
};

class VRTickerView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kPointsPerSecond = 75.0;
    static constexpr double kFontSize = 10.0;
    static constexpr const char* kScrollAnimation = "scrollText";

    // A message as wide as textWidth crossing a ticker as wide as tickerWidth (points).
    static double scrollSecondsFor(double textWidth, double tickerWidth) { return (textWidth + tickerWidth) / kPointsPerSecond; }

    VRTickerView() = default;
    ~VRTickerView() override;
    static platform::Ref<VRTickerView> initWithDelegate(VRTickerViewDelegate* delegate, const platform::ui::Rect& frame);

    // Ignored while a scroll runs; else a new label starts at the right edge and moves left
    // until it has gone past the left one, taking (text width + ticker width) / 75 seconds.
    void setText(const std::string& text);
    // The scrolling label's text, or "" when there is none.
    std::string text() const;
    VRTickerViewDelegate* delegate() const { return mDelegate; }
    // Borrowed; clear it before the delegate goes. The close button tells it onXPressed.
    void setDelegate(VRTickerViewDelegate* delegate) { mDelegate = delegate; }
    bool scrollInProgress() const { return mScrollInProgress; }

    platform::ui::View* cropView() const { return mCropView.get(); }
    platform::ui::Label* label() const { return mLabel.get(); }
    platform::ui::Button* xButton() const { return mXButton.get(); }
    // The seconds of the running (or last) scroll.
    double scrollSeconds() const { return mScrollSeconds; }

    void applyInterfaceDefaults() override;

private:
    void _commonInit();
    void scrollFinished();

    platform::Ref<platform::ui::ImageView> mBackgroundView;
    platform::Ref<platform::ui::View> mCropView;    // clips the label
    platform::Ref<platform::ui::Label> mLabel;      // the message being scrolled
    platform::Ref<platform::ui::Button> mXButton;   // the close button
    VRTickerViewDelegate* mDelegate = nullptr;      // borrowed
    bool mScrollInProgress = false;
    double mScrollSeconds = 0.0;
};
