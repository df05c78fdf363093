// The framed navigation's views: the content frame image drawn around a page, the wrapper that
// keeps a page's own view inside the frame's border, and the banner strip's frame.
#pragma once

#include "ui/ImageView.h"
#include "ui/View.h"

class VRBannerCell;

// Page insets inside the frame, in points.
struct VREdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const VREdgeInsets&, const VREdgeInsets&) = default;
};

// The frame image around the dashboard's pages, stretched over the whole view.
class VRContentFrameView : public platform::ui::ImageView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kCap = 25;  // points, both caps of the frame picture

    // A new frame has rounded corners on a large screen.
    VRContentFrameView();
    void applyInterfaceDefaults() override;

    bool roundedCorners() const { return mRoundedCorners; }
    // "VRContentFrameBorderRound.png" or "VRContentFrameBorder.png", stretched.
    void setRoundedCorners(bool bRounded);
    // Top 8, left 6, bottom 8 (0 on a large screen), right 6.
    static VREdgeInsets getContentInsets();

    // Where the frame stops short of its superview's bottom (the intro frame leaves room below
    // it) over a superview with a ground of its own, a ground of the frame's border colour is laid
    // over what lies there: the page inside the frame ends at the frame's edge, and the frame
    // reaches the bottom in its own colour.
    void layoutSubviews() override;
    // That ground, or null while the frame reaches its superview's bottom.
    platform::ui::View* groundBelow() const { return mGroundBelow.get(); }

private:
    bool mRoundedCorners = false;
    platform::Ref<platform::ui::View> mGroundBelow;
};

class VRFramedContentWrapperView;

// Sets the insets of a wrapper whose frame changed; false leaves that to the wrapper.
class VRFramedContentWrapperViewDelegate {
public:
    virtual ~VRFramedContentWrapperViewDelegate() = default;
    virtual bool frameWasSet(platform::ui::View& view) = 0;
};

// A page's view inside the frame: the wrapped view placed within the insets.
class VRFramedContentWrapperView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRFramedContentWrapperView() = default;
    // Takes the wrapped view's frame, zero insets, and holds the view as its only child.
    static platform::Ref<VRFramedContentWrapperView> initWithWrappedView(platform::ui::View* wrapped);

    platform::ui::View* wrappedView() const { return mWrappedView.get(); }
    const VREdgeInsets& contentInsets() const { return mContentInsets; }
    void setContentInsets(const VREdgeInsets& insets);
    // Borrowed.
    void setDelegate(VRFramedContentWrapperViewDelegate* delegate) { mDelegate = delegate; }
    VRFramedContentWrapperViewDelegate* delegate() const { return mDelegate; }

    // Asks the delegate to set the insets; re-places the wrapped view when it does not.
    void setFrame(const platform::ui::Rect& frame) override;

private:
    void replace();

    platform::Ref<platform::ui::View> mWrappedView;
    VREdgeInsets mContentInsets;
    VRFramedContentWrapperViewDelegate* mDelegate = nullptr;  // borrowed
};

// The banner strip: a square-cornered content frame over the whole strip, with the banner cell
// wrapped inside it.
class VRBannerFrame : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRBannerFrame() = default;
    void applyInterfaceDefaults() override;

    VRFramedContentWrapperView* wrapperView() const { return mWrapperView.get(); }
    VRBannerCell* bannerSubview() const { return mBannerSubview.get(); }
    // Replaces the cell shown (null empties the strip).
    void setBannerSubview(VRBannerCell* cell);
    void setFrame(const platform::ui::Rect& frame) override;

private:
    void addFrameView();

    platform::Ref<VRFramedContentWrapperView> mWrapperView;
    platform::Ref<VRBannerCell> mBannerSubview;
    platform::Ref<VRContentFrameView> mFrameView;
};
